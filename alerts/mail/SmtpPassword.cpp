#include "alerts/mail/SmtpPassword.h"

#include <QSettings>
#include <QStringList>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace qnd::mail {

namespace {
// The entry older versions kept the password under. It is deliberately not a key of
// the settings catalogue, so nothing reads it as a setting; only the move below
// looks at it, through the file itself.
const QString kLegacyPasswordEntry = QStringLiteral("emailPassword");

QString service() {
    return QString::fromLatin1(kSmtpPasswordService);
}
}  // namespace

SecretResult SecretServicePasswordSource::read(const QString& userName) {
    return readSmtpPassword(userName);
}

SecretResult readSmtpPassword(const QString& userName, const SecretStore& store) {
    return store.read(service(), userName);
}

SecretResult writeSmtpPassword(const QString& userName, const QString& password,
                               const SecretStore& store) {
    return store.write(service(), userName, password);
}

PasswordMigration migrateSmtpPassword(Defaults& settings, const SecretStore& store,
                                      const std::function<void(const QString&)>& log) {
    // Whatever the program has changed goes to the file first, and the file's entry
    // is read as it stands there.
    (void)settings.synchronize();
    QSettings file(settings.filePath(), QSettings::IniFormat);
    if (!file.contains(kLegacyPasswordEntry)) return PasswordMigration::NothingToMove;
    const QVariant value = file.value(kLegacyPasswordEntry);
    // An unquoted text with commas reads as a list.
    const QString password = value.typeId() == QMetaType::QStringList
                                 ? value.toStringList().join(QLatin1Char(','))
                                 : value.toString();
    const QString userName = settings.get(setting::emailUserName);

    const auto removeEntry = [&]() {
        file.remove(kLegacyPasswordEntry);
        file.sync();
        // The program's own view of the file reads it again.
        (void)settings.synchronize();
        return file.status() == QSettings::NoError && !file.contains(kLegacyPasswordEntry);
    };

    if (password.isEmpty()) {
        if (removeEntry()) return PasswordMigration::Removed;
        log(QStringLiteral("The empty SMTP password entry could not be removed from the settings "
                           "file %1.")
                .arg(settings.filePath()));
        return PasswordMigration::Failed;
    }

    const SecretResult stored = writeSmtpPassword(userName, password, store);
    if (!stored.ok) {
        log(QStringLiteral("The SMTP password is still in clear text in the settings file %1: it "
                           "could not be moved to the Secret Service (%2). Mail that needs the "
                           "password fails until it is there; QND tries again at its next start.")
                .arg(settings.filePath(), stored.error));
        return PasswordMigration::Failed;
    }
    if (!removeEntry()) {
        log(QStringLiteral("The SMTP password was stored in the Secret Service, but could not be "
                           "removed from the settings file %1; remove the line \"%2=...\" from it "
                           "by hand.")
                .arg(settings.filePath(), kLegacyPasswordEntry));
        return PasswordMigration::Failed;
    }
    log(
        QStringLiteral("The SMTP password was moved from the settings file into the Secret "
                       "Service."));
    return PasswordMigration::Moved;
}

}  // namespace qnd::mail
