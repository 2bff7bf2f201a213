// The two hand-made FTP accounts as the account sheet loads and stores them: each
// account's own keys and password item, missing values as empty texts, a Secret
// Service that cannot be asked said in words, and a save whose every failure is
// returned.

#include "publish/ftp/FTPAccountDetails.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/FTPAccounts.h"
#include "support/FakeFTPPasswords.h"
#include "support/TestSupport.h"

namespace {

using qnd::SecretResult;
using qnd::publish::FTPAccountDetails;
using qnd::publish::FTPAccountTexts;

// The tests count on a path with no settings stored yet: the missing-values test expects an empty
// user and URL from it, so a path shared between cases would carry one account's texts into the
// next.
QString settingsFile() {
    return qnd::test::makeScratchFolder(QStringLiteral("conf")) + QStringLiteral("/QND2.conf");
}

/// Records what is stored, and answers with `result`.
struct RecordingWriter {
    // One entry per call, in call order. The saving tests compare or count the whole list, so a
    // second store of the same password would fail them too.
    QList<QPair<int, QString>> written;
    // Success unless a test replaces it. The function from `writer()` reads it at each call, so it
    // may be changed after that function was handed over, as long as that happens before `save`.
    SecretResult result{true, SecretResult::Status::Ok, {}, {}};

    // The function keeps `this`, not a copy of the recorder, which is how a test sees afterwards
    // what was stored. The recorder must therefore outlive every call to it; the saving tests keep
    // it as a local declared before the details.
    FTPAccountDetails::PasswordWriter writer() {
        return [this](int kind, const QString& password) {
            written.append({kind, password});
            return result;
        };
    }
};

TEST(FTPAccountDetails, TheSheetsChoiceNamesTheAccount) {
    EXPECT_EQ(FTPAccountDetails::kindFor(true), qnd::publish::kCustomPagesKind);
    EXPECT_EQ(FTPAccountDetails::kindFor(false), qnd::publish::kSimplePagesKind);
}

// Both accounts are filled with different texts before either is loaded, so a key or password
// taken from the other account shows up as a wrong value.
TEST(FTPAccountDetails, EachAccountLoadsItsOwnSettingsAndPassword) {
    qnd::Defaults settings(settingsFile());
    using namespace qnd::setting;
    settings.set(CustomWebFTPUser, QStringLiteral("custom-user"));
    settings.set(CustomWebFTPURL, QStringLiteral("ftp://custom.example/pages/"));
    settings.set(FTPUser, QStringLiteral("simple-user"));
    settings.set(FTPURL, QStringLiteral("ftp://simple.example/"));
    qnd::test::FakeFTPPasswords passwords;
    passwords.set(1, QStringLiteral("custom-pw"));
    passwords.set(2, QStringLiteral("simple-pw"));
    FTPAccountDetails details(settings, passwords, RecordingWriter{}.writer());

    struct Case {
        int kind;
        FTPAccountTexts expected;
    };
    // The texts stand in the order user, password, URL, problem. Kind 1 reads the CustomWeb keys
    // and kind 2 the plain ones; kind 3 yields four empty texts, with no problem reported.
    const Case cases[] = {
        {1, {"custom-user", "custom-pw", "ftp://custom.example/pages/", {}}},
        {2, {"simple-user", "simple-pw", "ftp://simple.example/", {}}},
        // The web cam's account is not edited in the sheet.
        {3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const FTPAccountTexts texts = details.load(c.kind);
        EXPECT_EQ(texts.user, c.expected.user);
        EXPECT_EQ(texts.password, c.expected.password);
        EXPECT_EQ(texts.url, c.expected.url);
        EXPECT_EQ(texts.problem, c.expected.problem);
    }
}

TEST(FTPAccountDetails, MissingValuesAreEmptyAndAnUnreachableServiceIsSaid) {
    struct Case {
        const char* name;
        SecretResult read;
        QString password;
        QString problem;
    };
    const QString noService = QStringLiteral(
        "Cannot read the password of \"QND FTP Password\" for \"Quillmoor Nimbus Desk\": no "
        "Secret Service is running.");
    // A missing item is not a problem: its words "no such item" are dropped and the problem stays
    // empty. For the other failures the service's own words are passed on unchanged, and where it
    // gave none, as in the last case, a fixed sentence stands in.
    const Case cases[] = {
        {"no password stored", {false, SecretResult::Status::NotFound, {}, "no such item"}, {}, {}},
        {"an empty password stored", {true, SecretResult::Status::Ok, {}, {}}, {}, {}},
        {"no Secret Service",
         {false, SecretResult::Status::NoService, {}, noService},
         {},
         noService},
        {"no answer in time",
         {false, SecretResult::Status::TimedOut, {}, "did not answer"},
         {},
         "did not answer"},
        {"a refusal without words",
         {false, SecretResult::Status::Failed, {}, {}},
         {},
         "The stored FTP password could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qnd::Defaults settings(settingsFile());
        qnd::test::FakeFTPPasswords passwords;
        passwords.setResult(2, c.read);
        FTPAccountDetails details(settings, passwords, RecordingWriter{}.writer());
        const FTPAccountTexts texts = details.load(2);
        // Qt compares a null and an empty QString as equal, so these checks accept either.
        EXPECT_EQ(texts.user, QString());
        EXPECT_EQ(texts.url, QString());
        EXPECT_EQ(texts.password, c.password);
        EXPECT_EQ(texts.problem, c.problem);
    }
}

TEST(FTPAccountDetails, SavingWritesTheAccountsSettingsToDiskAndStoresItsPassword) {
    struct Case {
        int kind;
        const qnd::setting::Key<QString>& user;
        const qnd::setting::Key<QString>& url;
        const qnd::setting::Key<QString>& otherUser;
    };
    using namespace qnd::setting;
    const Case cases[] = {
        {1, CustomWebFTPUser, CustomWebFTPURL, FTPUser},
        {2, FTPUser, FTPURL, CustomWebFTPUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString file = settingsFile();
        qnd::Defaults settings(file);
        // The other account's user is set first, so that a save writing to both accounts' keys, or
        // to the wrong one, is noticed when the file is read again.
        settings.set(c.otherUser, QStringLiteral("untouched"));
        qnd::test::FakeFTPPasswords passwords;
        RecordingWriter writer;
        FTPAccountDetails details(settings, passwords, writer.writer());

        const qnd::Status saved =
            details.save(c.kind, QStringLiteral("station"), QStringLiteral("pw 1"),
                         QStringLiteral("ftp://127.0.0.1/pages/"));
        EXPECT_TRUE(saved.ok()) << saved.message().toStdString();
        EXPECT_EQ(writer.written, (QList<QPair<int, QString>>{{c.kind, QStringLiteral("pw 1")}}));
        // On disk: another reader of the file sees it.
        qnd::Defaults reread(file);
        // `settings` is still alive here, so the values must have reached the file during `save`,
        // not when the object is destroyed.
        EXPECT_EQ(reread.get(c.user), QStringLiteral("station"));
        EXPECT_EQ(reread.get(c.url), QStringLiteral("ftp://127.0.0.1/pages/"));
        EXPECT_EQ(reread.get(c.otherUser), QStringLiteral("untouched"));
        // The password is never in the settings file.
        EXPECT_FALSE(qnd::test::readFile(file).contains("pw 1"));
    }
}

// A refused password does not prevent or undo the writing of the settings: the caller gets a
// failure with the writer's words unchanged, and the user name is on disk all the same.
TEST(FTPAccountDetails, APasswordThatCouldNotBeStoredIsReturned) {
    const QString file = settingsFile();
    qnd::Defaults settings(file);
    qnd::test::FakeFTPPasswords passwords;
    RecordingWriter writer;
    const QString refusal = QStringLiteral(
        "Cannot store the password of \"QND NewFTP Password\" for \"Quillmoor Nimbus Desk\": no "
        "Secret Service is running.");
    writer.result = {false, SecretResult::Status::NoService, {}, refusal};
    FTPAccountDetails details(settings, passwords, writer.writer());

    const qnd::Status saved = details.save(1, QStringLiteral("station"), QStringLiteral("pw"),
                                           QStringLiteral("ftp://h/"));
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(saved.message(), refusal);
    // What could be stored was.
    EXPECT_EQ(qnd::Defaults(file).get(qnd::setting::CustomWebFTPUser), QStringLiteral("station"));
}

TEST(FTPAccountDetails, SettingsThatCouldNotBeWrittenAreReturned) {
    // The settings file's folder is a file: nothing can be written there.
    const QString blocker =
        qnd::test::makeScratchFolder(QStringLiteral("blocked")) + QStringLiteral("/not-a-folder");
    ASSERT_TRUE(qnd::test::writeFile(blocker, "x"));
    // A path that runs through a plain file cannot be created whatever the permissions, so the
    // write fails even for a user allowed to write everywhere.
    qnd::Defaults settings(blocker + QStringLiteral("/QND2.conf"));
    qnd::test::FakeFTPPasswords passwords;
    RecordingWriter writer;
    FTPAccountDetails details(settings, passwords, writer.writer());

    const qnd::Status saved = details.save(2, QStringLiteral("station"), QStringLiteral("pw"),
                                           QStringLiteral("ftp://h/"));
    EXPECT_FALSE(saved.ok());
    // The message must name the path that failed; its other words are left open.
    EXPECT_TRUE(saved.message().contains(blocker)) << saved.message().toStdString();
    // The password still went to its store.
    EXPECT_EQ(writer.written.size(), 1);
}

// Kind 3, which loads as empty texts, is refused here without the password writer being called, so
// the failed save leaves no password behind.
TEST(FTPAccountDetails, NoOtherAccountIsSaved) {
    qnd::Defaults settings(settingsFile());
    qnd::test::FakeFTPPasswords passwords;
    RecordingWriter writer;
    FTPAccountDetails details(settings, passwords, writer.writer());
    const qnd::Status saved =
        details.save(3, QStringLiteral("cam"), QStringLiteral("pw"), QStringLiteral("ftp://h/"));
    EXPECT_FALSE(saved.ok());
    EXPECT_TRUE(writer.written.isEmpty());
}

}  // namespace
