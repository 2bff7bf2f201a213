#pragma once
// The web-directory sheet: the address of the user's weather pages and notes,
// mailed to the maker's directory of weather sites on OK (Cancel sends nothing).
// It is shown window-modal over the preferences window; the sheet with the result
// (an address too short, sent, or the mail failed) then appears on that window.
//
// Thread-safety: main thread only; OK holds it for the mail.

#include <QDialog>
#include <QPointer>

class MailService;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;

namespace qnd {
class Defaults;
}

class WebDirectoryDialog final : public QDialog {
public:
    /// The directory's mail address is read from `settings` at each OK.
    WebDirectoryDialog(qnd::Defaults& settings, MailService& mail, QWidget* parent = nullptr);
    ~WebDirectoryDialog() override;

    /// Shows the sheet window-modal over `window`, where its result will be shown.
    void showForm(QWidget* window);

    // The buttons' actions.
    void webDirectoryOK();
    void webDirectoryCancel();

    /// For tests.
    QLineEdit* urlText() const { return urlText_; }
    QPlainTextEdit* notesTextField() const { return notesTextField_; }
    /// The result sheet last shown, while it is open.
    QMessageBox* resultSheet() const { return resultSheet_; }

private:
    qnd::Defaults& settings_;
    MailService& mail_;
    QLineEdit* urlText_ = nullptr;
    QPlainTextEdit* notesTextField_ = nullptr;
    QPointer<QWidget> parentWindow_;
    QPointer<QMessageBox> resultSheet_;
};
