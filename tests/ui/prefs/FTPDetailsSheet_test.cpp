// The FTP account sheet offscreen: filled from the account it is opened for, modal
// to its window only, OK handing over the three texts as typed and Cancel nothing,
// the test's texts and progress shown as the test goes (also once hidden), and its
// frame kept.

#include "ui/prefs/FTPDetailsSheet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <optional>

#include "peers/LoopbackFtpServer.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/FTPAccountDetails.h"
#include "support/FakeFTPPasswords.h"
#include "support/TestSupport.h"

namespace {

using qnd::publish::FTPAccountTest;
using qnd::test::LoopbackFtpServer;

const QString kPassword = QStringLiteral("s3cret-pw");
const QString kAllOK =
    QStringLiteral("All OK - the file 'QND_test.html' was uploaded successfully");

// One call of the sheet's OK callback, kept in the order of its arguments.
struct Handed {
    QString user;
    QString password;
    QString url;
};

// Members are built in the order they are declared: the settings need settingsFile_, and accounts
// needs the settings and passwords. They are destroyed in reverse, so the sheet goes before
// prefsWindow. That order matters, since showDetails makes prefsWindow the sheet's parent: a
// parent destroyed first would delete the sheet, and the unique_ptr would delete it again.
class FTPDetailsSheetTest : public ::testing::Test {
protected:
    FTPDetailsSheetTest()
        : settingsFile_(qnd::test::makeScratchFolder(QStringLiteral("conf")) +
                        QStringLiteral("/QND2.conf")),
          settings(settingsFile_),
          pageFolder_(qnd::test::makeScratchFolder(QStringLiteral("QND_html"))) {
        using namespace qnd::setting;
        // The two accounts differ in every text, so a field filled from the wrong one shows up.
        // Password kind 1 belongs to the custom pages and kind 2 to the simple pages.
        settings.set(CustomWebFTPUser, QStringLiteral("custom-user"));
        settings.set(CustomWebFTPURL, QStringLiteral("ftp://127.0.0.1:1/custom/"));
        settings.set(FTPUser, QStringLiteral("simple-user"));
        settings.set(FTPURL, QStringLiteral("ftp://127.0.0.1:1/simple/"));
        settings.set(UsePortFTP, false);
        passwords.set(1, QStringLiteral("custom-pw"));
        passwords.set(2, QStringLiteral("simple-pw"));
        EXPECT_TRUE(qnd::test::writeFile(pageFolder_ + QStringLiteral("/QND_test.html"),
                                         "<html>test</html>\n"));
        prefsWindow.resize(600, 400);
        prefsWindow.show();
    }

    // The new sheet is built before an old one is released, so a test that needs the old one gone
    // first resets the pointer itself.
    FTPDetailsSheet& makeSheet() {
        FTPAccountTest::Options options;
        options.pageFolder = pageFolder_;
        sheet = std::make_unique<FTPDetailsSheet>(
            [this](const QString& user, const QString& password, const QString& url) {
                // The call is recorded before it is answered, so a refused password counts as
                // handed over too.
                handed.push_back({user, password, url});
                // Read at the moment of the click, which lets a test change the answer between two
                // clicks on the same sheet.
                return answer;
            },
            accounts, settings, clock, options);
        return *sheet;
    }

    /// What the sheet's owner stores: the settings file's text and the passwords.
    QByteArray stored() const { return qnd::test::readFile(settingsFile_); }

    const QString settingsFile_;
    qnd::Defaults settings;
    qnd::test::FakeFTPPasswords passwords;
    // Filled by the store function given to accounts. It stays empty as long as nothing is stored
    // through accounts, which is how the tests tell handing over from storing.
    QList<std::pair<int, QString>> written;
    qnd::publish::FTPAccountDetails accounts{
        settings, passwords, [this](int kind, const QString& password) {
            written.append({kind, password});
            return qnd::SecretResult{true, qnd::SecretResult::Status::Ok, {}, {}};
        }};
    // Time stands still until a test advances it, so each timed step of the account test can be
    // looked at by itself.
    qnd::ManualClock clock{1700000000.0};
    QWidget prefsWindow;
    std::vector<Handed> handed;
    /// What the preferences answer for the password.
    qnd::SecretResult answer{true, qnd::SecretResult::Status::Ok, {}, {}};
    std::unique_ptr<FTPDetailsSheet> sheet;

private:
    const QString pageFolder_;
};

TEST_F(FTPDetailsSheetTest, ShowsTheChosenAccountModalToItsWindow) {
    struct Case {
        bool customWeb;
        const char* user;
        const char* password;
        const char* url;
    };
    const Case cases[] = {
        {true, "custom-user", "custom-pw", "ftp://127.0.0.1:1/custom/"},
        {false, "simple-user", "simple-pw", "ftp://127.0.0.1:1/simple/"},
    };
    FTPDetailsSheet& s = makeSheet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customWeb ? "custom pages" : "simple pages");
        // Left over from the account shown before.
        s.testText()->setText(QStringLiteral("earlier result"));
        s.testProgress()->setValue(100);
        // Both the text and the progress set just above must be gone after this call, for the
        // second account as well as the first.
        s.showDetails(&prefsWindow, c.customWeb);
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(s.windowModality(), Qt::WindowModal);
        EXPECT_EQ(s.parentWidget(), &prefsWindow);
        // Having a parent would normally embed a widget in it; the sheet must stay a window of its
        // own.
        EXPECT_TRUE(s.isWindow());
        EXPECT_EQ(s.userField()->text(), QString::fromLatin1(c.user));
        EXPECT_EQ(s.passwordField()->text(), QString::fromLatin1(c.password));
        EXPECT_EQ(s.passwordField()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(s.urlField()->text(), QString::fromLatin1(c.url));
        EXPECT_EQ(s.testText()->text(), QString());
        EXPECT_EQ(s.testProgress()->value(), 0);
        // Closes the sheet so that the next account is shown from the hidden state, as a new
        // opening would be.
        s.FTPDetailsCancel();
    }
    // The progress bar holds the stopped test's 10.0.
    EXPECT_EQ(s.testProgress()->maximum(),
              static_cast<int>(FTPAccountTest::kStopped * FTPDetailsSheet::kProgressScale));
}

TEST_F(FTPDetailsSheetTest, SaysWhenThePasswordCouldNotBeRead) {
    const QString noService = QStringLiteral("no Secret Service is running.");
    // Both failures carry a message, so what decides between showing and silence is the status:
    // the one for NoService must appear and "no such item" must not.
    passwords.setResult(2, {false, qnd::SecretResult::Status::NoService, {}, noService});
    passwords.setResult(1, {false, qnd::SecretResult::Status::NotFound, {}, "no such item"});
    FTPDetailsSheet& s = makeSheet();
    s.showDetails(&prefsWindow, false);
    EXPECT_EQ(s.passwordField()->text(), QString());
    EXPECT_EQ(s.testText()->text(), noService);
    s.FTPDetailsCancel();
    // No item at all is no problem: the field is simply empty.
    s.showDetails(&prefsWindow, true);
    EXPECT_EQ(s.passwordField()->text(), QString());
    // An empty text also shows that the message of the previous opening was cleared.
    EXPECT_EQ(s.testText()->text(), QString());
}

TEST_F(FTPDetailsSheetTest, OKHandsOverTheTextsAsTypedAndStoresNothingItself) {
    FTPDetailsSheet& s = makeSheet();
    s.showDetails(&prefsWindow, true);
    s.userField()->setText(QStringLiteral("new-user"));
    s.passwordField()->setText(QStringLiteral("new pw"));
    // Nothing is checked at OK: even a URL the test would refuse goes.
    s.urlField()->setText(QStringLiteral("not a url"));
    s.okButton()->click();
    EXPECT_FALSE(s.isVisible());
    // Stops the test here when nothing was handed over, since the lines below index the first
    // entry.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].user, QStringLiteral("new-user"));
    EXPECT_EQ(handed[0].password, QStringLiteral("new pw"));
    EXPECT_EQ(handed[0].url, QStringLiteral("not a url"));
    EXPECT_TRUE(written.isEmpty());
    // The old values must still be in the settings: saving the handed texts is left to whoever
    // receives the callback.
    EXPECT_EQ(settings.get(qnd::setting::CustomWebFTPUser), QStringLiteral("custom-user"));
    EXPECT_EQ(settings.get(qnd::setting::CustomWebFTPURL),
              QStringLiteral("ftp://127.0.0.1:1/custom/"));
}

TEST_F(FTPDetailsSheetTest, APasswordTheSecretServiceRefusedKeepsTheSheetOpenSayingWhy) {
    // The refusal brings no message of its own, so the text looked for below has to come from the
    // sheet.
    answer = {false, qnd::SecretResult::Status::NoService, {}, {}};
    FTPDetailsSheet& s = makeSheet();
    s.showDetails(&prefsWindow, false);
    s.passwordField()->setText(QStringLiteral("secret pw"));
    s.okButton()->click();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_TRUE(s.isVisible());
    EXPECT_TRUE(s.testText()->text().contains(QStringLiteral("Secret Service")));
    // The explanation stays on the screen in plain text, so it must not repeat the password.
    EXPECT_FALSE(s.testText()->text().contains(QStringLiteral("secret pw")));
    // Stored the second time: the sheet closes.
    answer = {true, qnd::SecretResult::Status::Ok, {}, {}};
    // Nothing is typed again; the sheet has to keep its texts through the refusal for this second
    // click.
    s.okButton()->click();
    EXPECT_FALSE(s.isVisible());
}

TEST_F(FTPDetailsSheetTest, CancelAfterASuccessfulTestStoresNothing) {
    // The server knows a different user and password from the stored account, so the test succeeds
    // with what was typed into the fields.
    LoopbackFtpServer server({QStringLiteral("station"), kPassword, {}});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    FTPDetailsSheet& s = makeSheet();
    s.showDetails(&prefsWindow, false);
    s.userField()->setText(QStringLiteral("station"));
    s.passwordField()->setText(kPassword);
    s.urlField()->setText(server.url());

    s.testButton()->click();
    // One jump passes the four timed steps. The exchange with the server takes real time, so the
    // next line runs events until the test has ended.
    clock.advance(4 * FTPAccountTest::kStep_s);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !s.accountTest().isRunning(); }, 90000));
    EXPECT_EQ(s.testText()->text(), kAllOK);
    // Checks the upload at the receiving end, not just the sheet's own message.
    EXPECT_TRUE(server.has(QStringLiteral("QND_test.html")));

    s.cancelButton()->click();
    EXPECT_FALSE(s.isVisible());
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(settings.get(qnd::setting::FTPUser), QStringLiteral("simple-user"));
    EXPECT_EQ(settings.get(qnd::setting::FTPURL), QStringLiteral("ftp://127.0.0.1:1/simple/"));
    // Looks at the raw bytes of the settings file, so the password would be found under any key.
    EXPECT_FALSE(stored().contains(kPassword.toUtf8()));
}

TEST_F(FTPDetailsSheetTest, TheTestShowsItsStepsAndGoesOnOnceTheSheetIsClosed) {
    FTPDetailsSheet& s = makeSheet();
    s.showDetails(&prefsWindow, false);
    // The address passes the validity check and fails the one after it for lack of a final slash,
    // so no server is needed.
    s.urlField()->setText(QStringLiteral("ftp://127.0.0.1/no-slash"));

    // The click moves the progress to 1 but leaves the text empty. The texts follow the clock: the
    // first advance gives the user name line, still at 1, the second gives 2 and the third 3. The
    // fourth, after the sheet is closed, brings the failure and fills the bar.
    s.testButton()->click();
    EXPECT_EQ(s.testText()->text(), QString());
    EXPECT_EQ(s.testProgress()->value(), 1);
    struct Step {
        const char* text;
        int progress;
    };
    const Step steps[] = {
        {"Checking user name length is not 0.", 1},
        {"Checking password length is not 0.", 2},
        {"Checking URL is valid.", 3},
    };
    for (const Step& step : steps) {
        clock.advance(FTPAccountTest::kStep_s);
        EXPECT_EQ(s.testText()->text(), QString::fromLatin1(step.text));
        EXPECT_EQ(s.testProgress()->value(), step.progress);
    }
    // Closed before the last step: the test still ends, on the hidden sheet.
    s.cancelButton()->click();
    clock.advance(FTPAccountTest::kStep_s);
    EXPECT_EQ(s.testText()->text(),
              QStringLiteral("Failed: The URL to the directory should end in a / character."));
    EXPECT_EQ(s.testProgress()->value(), s.testProgress()->maximum());
    EXPECT_FALSE(s.accountTest().isRunning());
    // A timer left behind would still call into the sheet when the clock moves on.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(FTPDetailsSheetTest, KeepsItsFrame) {
    FTPDetailsSheet& s = makeSheet();
    s.showDetails(&prefsWindow, false);
    s.resize(520, 300);
    // The size is read back instead of assumed, since the layout may not allow exactly 520 by 300.
    const QSize size = s.size();
    s.okButton()->click();
    EXPECT_FALSE(settings.get(qnd::setting::FTPDetailsFrame).isEmpty());

    // With the old sheet gone, the settings are what carries the size over to the next one.
    sheet.reset();
    FTPDetailsSheet& again = makeSheet();
    // Compared before showDetails is called, so the frame has to be restored when the sheet is
    // built.
    EXPECT_EQ(again.size(), size);
}

}  // namespace
