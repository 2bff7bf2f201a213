#pragma once
// The two FTP accounts the user sets up by hand, as the account sheet shows and
// stores them: the simple pages' (kind 2: FTPUser, FTPURL, "QND FTP Password") and
// the custom pages' (kind 1: CustomWebFTPUser, CustomWebFTPURL, "QND NewFTP
// Password").
//
// load() gives the three texts the sheet is filled with; a value that is missing is
// an empty text. When the Secret Service could not be asked at all, the password is
// empty and `problem` says why, so that the sheet can tell the user rather than show
// an empty password as if none were stored.
//
// save() is what the preferences do with the sheet's OK: user name and URL into the
// settings, written to disk, and the password into the Secret Service. Every part is
// attempted; any that failed is in the returned status.
//
// Thread-safety: the settings and the password source are safe on any thread; a
// password read or write blocks for at most the secret store's time limit.

#include <QString>
#include <functional>

#include "platform/SecretStore.h"
#include "platform/Status.h"

namespace qnd {
class Defaults;
}

namespace qnd::publish {

class FTPPasswordSource;

struct FTPAccountTexts {
    QString user;
    QString password;
    QString url;
    /// Why the password could not be read, for the user; empty when it was read or
    /// when there simply is none.
    QString problem;
};

class FTPAccountDetails {
public:
    /// Stores a kind's password; the program's is writeFTPPassword() on the shared store.
    using PasswordWriter = std::function<SecretResult(int kind, const QString& password)>;

    /// The kind of the account the sheet edits: the custom pages' or the simple pages'.
    static int kindFor(bool customWeb);

    /// `settings` and `passwords` must outlive the object. An empty `writePassword`
    /// stores into the Secret Service.
    FTPAccountDetails(Defaults& settings, FTPPasswordSource& passwords,
                      PasswordWriter writePassword = {});

    /// Kinds 1 and 2; any other kind has no texts.
    FTPAccountTexts load(int kind) const;
    Status save(int kind, const QString& user, const QString& password, const QString& url);

private:
    Defaults& settings_;
    FTPPasswordSource& passwords_;
    PasswordWriter writePassword_;
};

}  // namespace qnd::publish
