/*
 * Builds the form once in the constructor, then reuses it: showForm attaches it to a window and
 * shows it, and OK or Cancel only hides it, so typed text is still there the next time. OK passes
 * the fields to submit, turns the answer into a title and message, and shows them in a separate
 * box on the window showForm remembered.
 */
#include "ui/prefs/WebDirectoryDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/update/WebDirectorySubmission.h"

namespace {

// The class has no Q_OBJECT, so tr() would search under QDialog's context; naming the context
// "QND2" here finds the program's own strings.
QString localText(const char* text) {
    return QCoreApplication::translate("QND2", text);
}

}  // namespace

WebDirectoryDialog::WebDirectoryDialog(qnd::Defaults& settings, MailService& mail, QWidget* parent)
    : QDialog(parent), settings_(settings), mail_(mail) {
    setWindowTitle(localText("Web Directory"));
    urlText_ = new QLineEdit(this);
    urlText_->setPlaceholderText(QStringLiteral("http://"));
    notesTextField_ = new QPlainTextEdit(this);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(localText("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(localText("Cancel"), QDialogButtonBox::RejectRole);
    // Return in the address field presses OK, while in the notes field it starts a new line.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { webDirectoryOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { webDirectoryCancel(); });

    auto* form = new QFormLayout;
    form->addRow(localText("URL of your QND web pages:"), urlText_);
    form->addRow(localText("Notes:"), notesTextField_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        localText(
            "Send the address of your weather pages to Quillmoor's directory of weather sites."),
        this));
    layout->addLayout(form);
    layout->addWidget(buttons);
}

WebDirectoryDialog::~WebDirectoryDialog() = default;

void WebDirectoryDialog::showForm(QWidget* window) {
    // Kept for the result box, which opens after this form is hidden. The QPointer turns null if
    // the window is destroyed first.
    parentWindow_ = window;
    // A sheet: a window of its own over `window`, blocking only that window.
    setParent(window, windowFlags() | Qt::Sheet);
    // Modality has to be set before show(), and setParent has just hidden the widget, so show() is
    // needed even when the form was visible.
    setWindowModality(Qt::WindowModal);
    show();
    raise();
    activateWindow();
}

void WebDirectoryDialog::webDirectoryOK() {
    hide();
    using namespace qnd::publish::update;
    const SubmissionResult result = submit(mail_, settings_.get(qnd::setting::webDirectoryAddress),
                                           urlText_->text(), notesTextField_->toPlainText());
    const ResultSheet sheet = qnd::publish::update::resultSheet(result);

    // At most one result box stays open. Closing also deletes the old one, as WA_DeleteOnClose is
    // set on each box below.
    if (resultSheet_) resultSheet_->close();
    auto* box = new QMessageBox(QMessageBox::Information, sheet.title, sheet.message,
                                QMessageBox::NoButton, parentWindow_.data());
    // Otherwise the box would guess the format, and text resembling markup would not appear as
    // written.
    box->setTextFormat(Qt::PlainText);
    box->addButton(localText("OK"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parentWindow_ ? Qt::WindowModal : Qt::ApplicationModal);
    resultSheet_ = box;
    // open() returns at once, so the box must live on the heap and delete itself when closed.
    box->open();
}

void WebDirectoryDialog::webDirectoryCancel() {
    hide();
}
