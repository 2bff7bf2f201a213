// The SMTP password in the Secret Service (the private keyring of
// scripts/with-test-session), and the move of an old settings file's clear-text
// password into it: the file loses it for good, the keyring has it, and no log line
// shows it; without a Secret Service the move says so and writes nothing.

#include "alerts/mail/SmtpPassword.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/TestSupport.h"

using qnd::Defaults;
using qnd::SecretStore;
using qnd::mail::migrateSmtpPassword;
using qnd::mail::PasswordMigration;

namespace {

// The test processes of one run share the keyring: each test its own account.
QString uniqueUser() {
    return QStringLiteral("station-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString settingsFileWith(const QByteArray& lines) {
    const QString path =
        qnd::test::makeScratchFolder(QStringLiteral("conf")) + QStringLiteral("/QND2.conf");
    EXPECT_TRUE(qnd::test::writeFile(path, "[General]\n" + lines));
    return path;
}

struct MigrationRun {
    PasswordMigration outcome;
    QStringList log;
};

MigrationRun migrate(Defaults& settings, const SecretStore& store) {
    MigrationRun run;
    run.outcome =
        migrateSmtpPassword(settings, store, [&](const QString& line) { run.log << line; });
    return run;
}

// Files under a folder holding `needle`.
QStringList filesContaining(const QString& folder, const QByteArray& needle) {
    QStringList hits;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (qnd::test::readFile(path).contains(needle)) hits << path;
    }
    return hits;
}

class SmtpPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qgetenv("QND_IN_TEST_SESSION"), "1")
            << "These tests need the private Secret Service: run them through "
               "scripts/with-test-session.";
    }
    SecretStore store_;
};

}  // namespace

TEST_F(SmtpPasswordTest, WrittenAndReadBackUnderTheUserName) {
    const QString user = uniqueUser();
    ASSERT_TRUE(qnd::mail::writeSmtpPassword(user, QStringLiteral("pw-1"), store_).ok);
    EXPECT_EQ(qnd::mail::readSmtpPassword(user, store_).secret, QStringLiteral("pw-1"));
    EXPECT_EQ(qnd::mail::readSmtpPassword(uniqueUser(), store_).status,
              qnd::SecretResult::Status::NotFound);
}

TEST_F(SmtpPasswordTest, AnOldSettingsFilesPasswordMovesIntoTheSecretService) {
    struct Case {
        const char* name;
        QByteArray entry;  ///< the file's password line
        PasswordMigration outcome;
        const char* stored;  ///< the keyring's password afterwards (null: none)
    };
    const Case cases[] = {
        {"a password", "emailPassword=old-Secret-1\n", PasswordMigration::Moved, "old-Secret-1"},
        {"a quoted password with a comma", "emailPassword=\"old,Secret 2\"\n",
         PasswordMigration::Moved, "old,Secret 2"},
        {"an unquoted password with a comma", "emailPassword=old,Secret3\n",
         PasswordMigration::Moved, "old,Secret3"},
        {"an empty entry", "emailPassword=\n", PasswordMigration::Removed, nullptr},
        {"no entry", "", PasswordMigration::NothingToMove, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString user = uniqueUser();
        const QString path = settingsFileWith(
            "Email1=reader@example.org\nemailUserName=" + user.toUtf8() + '\n' + c.entry);
        Defaults settings(path);
        const MigrationRun run = migrate(settings, store_);
        EXPECT_EQ(run.outcome, c.outcome);
        const QByteArray file = qnd::test::readFile(path);
        EXPECT_FALSE(file.contains("emailPassword")) << file.toStdString();
        EXPECT_TRUE(file.contains("Email1=reader@example.org")) << file.toStdString();
        const qnd::SecretResult stored = qnd::mail::readSmtpPassword(user, store_);
        if (c.stored) {
            EXPECT_EQ(stored.secret, QString::fromUtf8(c.stored));
            EXPECT_EQ(run.log, QStringList{QStringLiteral(
                                   "The SMTP password was moved from the settings file into "
                                   "the Secret Service.")});
        } else {
            EXPECT_EQ(stored.status, qnd::SecretResult::Status::NotFound);
            EXPECT_TRUE(run.log.isEmpty());
        }
        // Once moved, there is nothing left to move, and the program's own later saves
        // do not bring the entry back.
        EXPECT_EQ(migrate(settings, store_).outcome, PasswordMigration::NothingToMove);
        settings.set(qnd::setting::Email2, QStringLiteral("second@example.org"));
        EXPECT_TRUE(settings.synchronize());
        EXPECT_FALSE(qnd::test::readFile(path).contains("emailPassword"));
        EXPECT_TRUE(qnd::test::readFile(path).contains("second@example.org"));
    }
}

TEST(SmtpPasswordWithoutService, TheMoveSaysSoAndWritesNoClearText) {
    const QByteArray secret = "old-Secret-never-shown";
    if (qgetenv("QND_MAIL_CHILD") != "no-service") {
        // A child of this test without a session bus: the Secret Service is absent.
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QND_MAIL_CHILD"), QStringLiteral("no-service"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=%1/no-bus-here")
                       .arg(qnd::test::makeScratchFolder(QStringLiteral("nobus"))));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=%1.%2")
                 .arg(QLatin1String(info->test_suite_name()), QLatin1String(info->name()))});
        ASSERT_TRUE(child.waitForStarted(20000));
        // A safety net for a hang only.
        const bool finished = child.waitForFinished(120000);
        if (!finished) {
            child.kill();
            child.waitForFinished();
        }
        const QByteArray output = child.readAll();
        ASSERT_TRUE(finished) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
        EXPECT_FALSE(output.contains(secret)) << output.toStdString();
        return;
    }

    const QByteArray original = "emailUserName=station\nemailPassword=" + secret + '\n';
    const QString path = settingsFileWith(original);
    Defaults settings(path);
    const MigrationRun run = migrate(settings, SecretStore());
    EXPECT_EQ(run.outcome, PasswordMigration::Failed);
    ASSERT_EQ(run.log.size(), 1);
    EXPECT_TRUE(run.log[0].contains(QStringLiteral("still in clear text")))
        << run.log[0].toStdString();
    EXPECT_TRUE(run.log[0].contains(QStringLiteral("No Secret Service")))
        << run.log[0].toStdString();
    EXPECT_FALSE(run.log[0].contains(QString::fromLatin1(secret)));
    // The file is as it was: the entry stays for the next start to move, and no other
    // file of ours holds the password.
    EXPECT_EQ(qnd::test::readFile(path), "[General]\n" + original);
    EXPECT_EQ(filesContaining(qnd::test::scratchHome(), secret), QStringList{path});
}
