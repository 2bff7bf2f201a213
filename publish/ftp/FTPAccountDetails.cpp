/*
 * Loads and saves one account's user name, URL and password, which live in two places: the first
 * two in the settings, the password in a secret store. The kind number selects the pair of
 * settings keys and is also passed on to the password reader or writer. Both directions look up
 * the keys first, so an unknown kind touches neither place.
 */
#include "publish/ftp/FTPAccountDetails.h"

#include <QCoreApplication>
#include <QStringList>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/FTPAccounts.h"

namespace qnd::publish {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QND2", text);
}

struct AccountKeys {
    const setting::Key<QString>& user;
    const setting::Key<QString>& url;
};

// Returns null for an unknown kind, which callers must check. The pairs are static, so the pointer
// stays valid after the call.
const AccountKeys* keysOf(int kind) {
    static const AccountKeys custom{setting::CustomWebFTPUser, setting::CustomWebFTPURL};
    static const AccountKeys simple{setting::FTPUser, setting::FTPURL};
    switch (kind) {
        case kCustomPagesKind:
            return &custom;
        case kSimplePagesKind:
            return &simple;
        default:
            return nullptr;
    }
}

}  // namespace

int FTPAccountDetails::kindFor(bool customWeb) {
    return customWeb ? kCustomPagesKind : kSimplePagesKind;
}

FTPAccountDetails::FTPAccountDetails(Defaults& settings, FTPPasswordSource& passwords,
                                     PasswordWriter writePassword)
    : settings_(settings), passwords_(passwords), writePassword_(std::move(writePassword)) {
    // Tests the member, since the parameter has already been moved from.
    if (!writePassword_) {
        writePassword_ = [](int kind, const QString& password) {
            return writeFTPPassword(kind, password);
        };
    }
}

FTPAccountTexts FTPAccountDetails::load(int kind) const {
    FTPAccountTexts texts;
    const AccountKeys* keys = keysOf(kind);
    if (!keys) return texts;
    texts.user = settings_.get(keys->user);
    texts.url = settings_.get(keys->url);
    const SecretResult password = passwords_.read(kind);
    if (password.ok) {
        // A password that was never stored is a normal state, so NotFound leaves both the password
        // and the problem empty; other failures are reported, in the store's words if it gave
        // some.
        texts.password = password.secret;
    } else if (password.status != SecretResult::Status::NotFound) {
        texts.problem = password.error.isEmpty() ? tr("The stored FTP password could not be read.")
                                                 : password.error;
    }
    return texts;
}

Status FTPAccountDetails::save(int kind, const QString& user, const QString& password,
                               const QString& url) {
    const AccountKeys* keys = keysOf(kind);
    if (!keys) {
        return Status::invalidData(
            tr("There is no FTP account of kind %1 to store the details in.").arg(kind));
    }
    QStringList problems;
    settings_.set(keys->user, user);
    settings_.set(keys->url, url);
    // One write covers both values set above.
    if (!settings_.synchronize()) {
        problems << tr("The FTP user name and URL could not be written to \"%1\".")
                        .arg(settings_.filePath());
    }
    // Stored even when the settings file could not be written: the user typed it once.
    const SecretResult stored = writePassword_(kind, password);
    if (!stored.ok) {
        problems << (stored.error.isEmpty() ? tr("The FTP password could not be stored.")
                                            : stored.error);
    }
    // If both parts fail, the status carries both messages, one per line; a failure of one does
    // not undo the other.
    if (problems.isEmpty()) return Status::success();
    return Status::ioError(problems.join(QLatin1Char('\n')));
}

}  // namespace qnd::publish
