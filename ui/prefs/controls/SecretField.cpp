/*
 * Keeps a password edit, a problem note and an edited flag in step with a reader and a writer
 * given by the caller. Loading fills the edit through the reader and clears the flag, typing sets
 * it, and saving calls the writer only while it is set. Results from either callback go through
 * showProblem, which fills the note or hides it.
 */
#include "ui/prefs/controls/SecretField.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qnd::prefs {

QString secretProblemText(const SecretResult& result) {
    switch (result.status) {
        case SecretResult::Status::Ok:
        case SecretResult::Status::NotFound:
            return {};
        case SecretResult::Status::NoService:
            return QCoreApplication::translate(
                "SecretField",
                "No Secret Service is running, so passwords cannot be kept. Start the "
                "desktop's keyring and open the preferences again.");
        case SecretResult::Status::TimedOut:
            return QCoreApplication::translate(
                "SecretField", "The Secret Service did not answer; the password was not kept.");
        case SecretResult::Status::Failed:
            break;
    }
    return QCoreApplication::translate("SecretField", "The Secret Service refused: %1")
        .arg(result.error);
}

SecretField::SecretField(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), note_(new QLabel(this)) {
    edit_->setEchoMode(QLineEdit::Password);
    note_->setWordWrap(true);
    note_->setStyleSheet(QStringLiteral("color: #b00000;"));
    note_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    layout->addWidget(note_);
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        edited_ = true;
        Q_EMIT textEdited();
    });
}

void SecretField::setStore(Reader reader, Writer writer) {
    reader_ = std::move(reader);
    writer_ = std::move(writer);
}

QString SecretField::note() const {
    // isHidden tells whether the label itself was hidden, so a problem is reported even while the
    // window around the field is not on screen; isVisible would answer false then.
    return note_->isHidden() ? QString() : note_->text();
}

void SecretField::showProblem(const SecretResult& result) {
    const QString text = secretProblemText(result);
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
}

SecretResult SecretField::load() {
    SecretResult result;
    if (reader_) result = reader_();
    edit_->setText(result.ok ? result.secret : QString());
    // setText does not emit textEdited, so filling the field here does not mark it as edited; only
    // an earlier edit has to be forgotten.
    edited_ = false;
    showProblem(result);
    if (result.status == SecretResult::Status::NotFound) {
        result.ok = true;
        result.status = SecretResult::Status::Ok;
    }
    return result;
}

SecretResult SecretField::save() {
    SecretResult result;
    if (!edited_) {
        result.ok = true;
        result.status = SecretResult::Status::Ok;
        return result;
    }
    if (!writer_) {
        result.error = QStringLiteral("no password store");
        return result;
    }
    result = writer_(edit_->text());
    showProblem(result);
    // After a failed write the flag stays set, so the next save tries again instead of answering
    // ok.
    if (result.ok) edited_ = false;
    return result;
}

}  // namespace qnd::prefs
