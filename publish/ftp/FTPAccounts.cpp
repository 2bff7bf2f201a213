#include "publish/ftp/FTPAccounts.h"

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/worker/WebFolder.h"

namespace qnd::publish {

namespace {

const char* passwordAccount(int kind) {
    switch (kind) {
        case kCustomPagesKind:
            return kCustomPagesPasswordAccount;
        case kSimplePagesKind:
            return kSimplePagesPasswordAccount;
        case kWebCamKind:
            return kWeatherServicePasswordAccount;
        default:
            return nullptr;
    }
}

/// A setting's text; missing when the settings hold neither a value nor a default.
std::optional<QString> text(const Defaults& settings, const setting::Key<QString>& key) {
    const QString value = settings.get(key);
    if (value.isEmpty() && !settings.registeredDefaults().contains(key.name())) return std::nullopt;
    return value;
}

}  // namespace

SecretResult SecretStoreFTPPasswords::read(int kind) {
    const char* account = passwordAccount(kind);
    if (!account) return {false, SecretResult::Status::NotFound, {}, {}};
    return store_.read(QString::fromLatin1(kFTPPasswordService), QString::fromLatin1(account));
}

SecretResult writeFTPPassword(int kind, const QString& password, const SecretStore& store) {
    const char* account = passwordAccount(kind);
    if (!account) {
        return {false,
                SecretResult::Status::Failed,
                {},
                QStringLiteral("There is no FTP account of kind %1.").arg(kind)};
    }
    return store.write(QString::fromLatin1(kFTPPasswordService), QString::fromLatin1(account),
                       password);
}

SettingsFTPAccounts::SettingsFTPAccounts(Defaults& settings, FTPPasswordSource& passwords)
    : settings_(settings), passwords_(passwords) {}

FTPAccount SettingsFTPAccounts::account(int kind) {
    FTPAccount account;
    switch (kind) {
        case kCustomPagesKind:
            account.folder = settings_.get(setting::CustomWebPageSavePath1);
            account.user = text(settings_, setting::CustomWebFTPUser);
            account.url = text(settings_, setting::CustomWebFTPURL);
            break;
        case kSimplePagesKind:
            account.folder = webFolder(settings_);
            account.user = text(settings_, setting::FTPUser);
            account.url = text(settings_, setting::FTPURL);
            break;
        case kWebCamKind:
            account.folder = webFolder(settings_);
            account.user = text(settings_, setting::wundergroundCameraID);
            // The weather service names its web cam server; until the user has set
            // it, the picture is not uploaded (the queue says the URL is blank).
            account.url = text(settings_, setting::webCamUploadServer);
            break;
        default:
            return account;
    }
    // Read only when it is needed: an account without URL or user is not uploaded to.
    if (!account.url || !account.user) return account;
    const SecretResult password = passwords_.read(kind);
    if (password.ok) {
        account.password = password.secret;
    } else if (password.status != SecretResult::Status::NotFound) {
        account.passwordProblem = password.error;
    }
    return account;
}

}  // namespace qnd::publish
