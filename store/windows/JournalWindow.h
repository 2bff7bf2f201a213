#pragma once
// The journal window: the entries of one location in a list, the editor of the
// entry being written, New Entry, Retro Entry (a date typed into a small sheet),
// Delete (after a confirmation) and Show (the graphs go to the entry's date). It
// drives a JournalModel and hands it every change of the editor as it happens, so
// the model, not this widget, is what the web pages' threads read.
//
// Thread-safety: a widget; main thread only.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class JournalModel;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qnd {
class Clock;
class Defaults;
}  // namespace qnd

class JournalWindow : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        /// The graphs go to the date of an entry (its time text).
        std::function<void(const QString&)> viewDate;
        /// The critical yes/no question before an entry is deleted; true for Yes.
        std::function<bool(QWidget*, const QString& title, const QString& message)> confirm;
        /// The back-dated entry's date as typed; none on Cancel.
        std::function<std::optional<QString>(QWidget*)> askRetroDate;
    };

    /// `model`, `defaults` and `clock` must outlive the window.
    JournalWindow(JournalModel& model, qnd::Defaults& defaults, qnd::Clock& clock, Hooks hooks,
                  QWidget* parent = nullptr);
    ~JournalWindow() override;

    /// Opens the journal of the location in `JournalLocation`.
    void loadJournal();
    /// The location names changed (the location menu shows them).
    void refreshLocationNames();

    // The window's actions.
    void newEntry();
    void retroEntry();
    void deleteEntry();
    void showEntry();
    void changeJournalLocation(int location);
    void editJournal(int row);

    QComboBox* locationMenu() const { return locationMenu_; }
    QListWidget* entryBrowser() const { return entryBrowser_; }
    QPlainTextEdit* journalText() const { return journalText_; }
    QLabel* journalTitle() const { return journalTitle_; }
    QPushButton* deleteButton() const { return deleteButton_; }
    QPushButton* showEntryButton() const { return showEntryButton_; }

protected:
    /// windowShouldClose: JournalWinOpen NO, and the journal saved.
    void closeEvent(QCloseEvent* event) override;

private:
    void showLoaded();
    void reloadList(int selectRow);
    void setEditor(const QString& text);
    void setEntryButtons(bool enabled);
    void textDidChange();

    JournalModel& model_;
    qnd::Defaults& defaults_;
    qnd::Clock& clock_;
    Hooks hooks_;
    QComboBox* locationMenu_ = nullptr;
    QListWidget* entryBrowser_ = nullptr;
    QPlainTextEdit* journalText_ = nullptr;
    QLabel* journalTitle_ = nullptr;
    QPushButton* newEntryButton_ = nullptr;
    QPushButton* retroEntryButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* showEntryButton_ = nullptr;
    bool settingText_ = false;
};
