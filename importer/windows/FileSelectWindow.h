#pragma once
// The window the importer opens with: choose a folder of data files or one data file,
// then Import. The chosen path is handed on at once; the field shows it (a folder with
// a trailing "/"). A cancelled dialog clears the field and disables Import. Import
// first asks where the data goes; cancelled, the window stays.
//
// On resize the Import button keeps to the bottom right corner and the path field
// stretches to it; until the first resize the controls keep their first places.
//
// Thread-safety: main thread only.

#include <QMainWindow>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QMenuBar;

namespace qnd::importer {

class ImporterHost;

/// What the window hands on.
struct FileSelectActions {
    std::function<void(const QString& path, bool folder)> setFileToProcess;
    /// Asks where the data goes; false when the user cancelled.
    std::function<bool()> chooseTargets;
    std::function<void()> import;
    std::function<void()> quit;
};

class FileSelectWindow : public QMainWindow {
public:
    FileSelectWindow(ImporterHost& host, FileSelectActions actions, QMenuBar* menu_bar);

    void selectFolder();
    void selectFile();
    void importChosen();

    /// The area below the menu bar that holds the controls.
    QWidget* content() const { return centralWidget(); }
    QLineEdit* fileNameField() const { return file_name_field_; }
    QPushButton* importButton() const { return import_button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void choose(const std::optional<QString>& path, bool folder);
    void layOut();

    ImporterHost& host_;
    FileSelectActions actions_;
    QLineEdit* file_name_field_;
    QPushButton* import_button_;
    bool imported_ = false;
};

}  // namespace qnd::importer
