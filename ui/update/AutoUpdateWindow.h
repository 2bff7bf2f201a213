#pragma once
// The update window: the release text of a newer version, with Update (opens the
// product page in the user's browser and closes) and Cancel (closes). Nothing is
// downloaded or installed here. The update check tells it from its worker thread
// through showUpdate(), which hands the text to the main thread; the text is shown
// as plain text, whatever markup it holds.
//
// Thread-safety: showUpdate() may be called from any thread; everything else is
// main thread only.

#include <QString>
#include <QWidget>
#include <functional>

#include "publish/update/UpdateCheck.h"

class QPlainTextEdit;
class QPushButton;

class AutoUpdateWindow final : public QWidget, public qnd::publish::update::UpdateNotice {
public:
    using LineSink = std::function<void(const QString& line)>;

    /// `productPage` gives the address Update opens, read when it is pressed; `log`
    /// takes the line that says the browser could not be opened.
    AutoUpdateWindow(std::function<QString()> productPage, LineSink log, QWidget* parent = nullptr);
    ~AutoUpdateWindow() override;

    void showUpdate(const QString& releaseText) override;

    // The buttons' actions.
    void doUpdate();
    void cancelUpdate();

    /// For tests.
    QPlainTextEdit* versionInfoText() const { return versionInfoText_; }
    QPushButton* updateButton() const { return update_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void present(const QString& releaseText);

    const std::function<QString()> productPage_;
    const LineSink log_;
    QPlainTextEdit* versionInfoText_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
