#pragma once
// The SMTP relay's password: one Secret Service item, service "QND SMTP", account
// the relay user name (`emailUserName`). Never in the settings file.
//
// Settings files of older versions held the password in clear text under
// "emailPassword". migrateSmtpPassword() moves it into the Secret Service once and
// removes the key from the file; without a Secret Service it says so in the log and
// leaves the file as it found it (it writes no clear text of its own anywhere).
//
// Thread-safety: every function may be called from any thread; each blocks for at
// most the secret store's time limit.

#include <QString>
#include <functional>

#include "platform/SecretStore.h"

namespace qnd {
class Defaults;
}

namespace qnd::mail {

/// The Secret Service's service name of the item.
inline constexpr const char* kSmtpPasswordService = "QND SMTP";

/// Where the mail service gets the password from; tests give one without a keyring.
class SmtpPasswordSource {
public:
    virtual ~SmtpPasswordSource() = default;
    virtual SecretResult read(const QString& userName) = 0;
};

/// The Secret Service through the program's secret store.
class SecretServicePasswordSource final : public SmtpPasswordSource {
public:
    SecretResult read(const QString& userName) override;
};

/// For the preferences: the stored password of a relay user, and storing a new one.
SecretResult readSmtpPassword(const QString& userName,
                              const SecretStore& store = SecretStore::shared());
SecretResult writeSmtpPassword(const QString& userName, const QString& password,
                               const SecretStore& store = SecretStore::shared());

enum class PasswordMigration {
    NothingToMove,  ///< the settings file holds no password
    Moved,          ///< stored in the Secret Service and removed from the file
    Removed,        ///< an empty password entry, removed from the file
    Failed,         ///< left in the file: the Secret Service or the file refused
};

/// Moves a clear-text password of an older settings file into the Secret Service, under
/// the file's `emailUserName`, and removes it from the file. `log` receives one line
/// for the user when something was done or failed (never the password itself).
PasswordMigration migrateSmtpPassword(Defaults& settings, const SecretStore& store,
                                      const std::function<void(const QString&)>& log);

}  // namespace qnd::mail
