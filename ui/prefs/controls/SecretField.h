#pragma once
// A password field over one Secret Service item. It shows the stored password as
// dots, writes it back only when the user changed it, and says in a note under the
// field when the Secret Service cannot be reached or refused the password, so the
// user is never left believing a password was kept that was not. The password
// never goes to the settings file.
//
// Thread-safety: main thread only.

#include <QWidget>
#include <functional>

#include "platform/SecretStore.h"

class QLabel;
class QLineEdit;

namespace qnd::prefs {

class SecretField final : public QWidget {
    Q_OBJECT
public:
    using Reader = std::function<SecretResult()>;
    using Writer = std::function<SecretResult(const QString& secret)>;

    explicit SecretField(QWidget* parent = nullptr);

    /// Where the password is read from and written to.
    void setStore(Reader reader, Writer writer);

    /// Shows the stored password (none stored: an empty field). A failure other than
    /// "no such item" is shown in the note and returned.
    SecretResult load();
    /// Writes the field's text when the user changed it since the last load or save;
    /// an unchanged field writes nothing and answers ok. A failed write keeps the
    /// field as typed, shows the note and is returned.
    SecretResult save();

    bool edited() const { return edited_; }
    /// The problem shown under the field; empty when there is none.
    QString note() const;
    QLineEdit* edit() const { return edit_; }

Q_SIGNALS:
    /// The user typed in the field.
    void textEdited();

private:
    void showProblem(const SecretResult& result);

    QLineEdit* edit_;
    QLabel* note_;
    Reader reader_;
    Writer writer_;
    bool edited_ = false;
};

/// The words for the user when a password could not be read or kept.
QString secretProblemText(const SecretResult& result);

}  // namespace qnd::prefs
