#pragma once
// The three FTP accounts a queue uploads to, by request kind, read afresh for every
// attempt so that a change in the preferences applies to the next one:
//
//   kind 1  custom pages     folder CustomWebPageSavePath1, user CustomWebFTPUser,
//                            URL CustomWebFTPURL, the custom-page account's password
//   kind 2  simple pages     the web folder, FTPUser, FTPURL, the simple-page password
//   kind 3  web cam picture  the web folder, wundergroundCameraID, the weather
//                            service's web cam server (webCamUploadServer), the
//                            weather-service password
//
// The passwords live in the Secret Service only (service "Quillmoor Nimbus Desk",
// one account name each); the preferences store them with writeFTPPassword().
//
// Thread-safety: every function may be called from any thread; a password read
// blocks for at most the secret store's time limit.

#include <QString>
#include <optional>

#include "platform/SecretStore.h"

namespace qnd {
class Defaults;
}

namespace qnd::publish {

/// The request kinds.
inline constexpr int kCustomPagesKind = 1;
inline constexpr int kSimplePagesKind = 2;
inline constexpr int kWebCamKind = 3;

/// The Secret Service item of each kind's password.
inline constexpr const char* kFTPPasswordService = "Quillmoor Nimbus Desk";
inline constexpr const char* kCustomPagesPasswordAccount = "QND NewFTP Password";
inline constexpr const char* kSimplePagesPasswordAccount = "QND FTP Password";
inline constexpr const char* kWeatherServicePasswordAccount = "QND Weather Service Password";

/// One account as read for one attempt. A value that is missing is empty
/// (std::nullopt); an empty text is a value.
struct FTPAccount {
    /// The folder the kind's files live in; missing for a kind that has no account.
    std::optional<QString> folder;
    std::optional<QString> user;
    std::optional<QString> url;
    std::optional<QString> password;
    /// Why the password could not be read, when the Secret Service did not simply
    /// answer that there is none (it is not running, or refused); empty otherwise.
    QString passwordProblem;
};

class FTPAccounts {
public:
    virtual ~FTPAccounts() = default;
    virtual FTPAccount account(int kind) = 0;
};

/// Reads the password of a kind's account; tests give one without a keyring.
class FTPPasswordSource {
public:
    virtual ~FTPPasswordSource() = default;
    virtual SecretResult read(int kind) = 0;
};

/// The Secret Service through the program's secret store.
class SecretStoreFTPPasswords final : public FTPPasswordSource {
public:
    explicit SecretStoreFTPPasswords(const SecretStore& store = SecretStore::shared())
        : store_(store) {}
    SecretResult read(int kind) override;

private:
    const SecretStore& store_;
};

/// For the preferences: stores a kind's password (kinds 1 to 3).
SecretResult writeFTPPassword(int kind, const QString& password,
                              const SecretStore& store = SecretStore::shared());

/// The accounts as the program's settings and the Secret Service hold them.
class SettingsFTPAccounts final : public FTPAccounts {
public:
    SettingsFTPAccounts(Defaults& settings, FTPPasswordSource& passwords);
    FTPAccount account(int kind) override;

private:
    Defaults& settings_;
    FTPPasswordSource& passwords_;
};

}  // namespace qnd::publish
