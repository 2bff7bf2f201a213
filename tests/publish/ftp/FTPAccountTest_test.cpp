// The FTP account test on a driven clock: the checks before any connection, each
// with its texts and progress in order; curl against a real FTP server on loopback
// (success, refused login, closed port) and stand-ins for curl that cannot start,
// crash, fail silently or talk; the argument list and the credentials on standard
// input; the windows' thread free while curl runs; a restart that drops the
// running curl's result.

#include "publish/ftp/FTPAccountTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>
#include <memory>

#include "peers/LoopbackFtpServer.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/CurlUpload.h"
#include "support/TestSupport.h"

namespace {

using qnd::publish::FTPAccountTest;
using qnd::publish::FTPTestFields;
using qnd::test::LoopbackFtpServer;

constexpr double kStart_s = 1700000000.0;
// Long enough for every step and more: a stopped test takes no further step.
constexpr double kAllSteps_s = 3.0;
// Only a safety net for a broken test; curl on loopback ends in well under a second.
constexpr int kCurlLimit_ms = 90000;

// The quote, the space, the backslash and the `#` all matter to curl's configuration syntax.
// `curlCredentials` writes this as `user = "station:pa\"ss \\word#1"`, and the login at the real
// server succeeds only if curl turns that back into the same text.
const QString kPassword = QStringLiteral("pa\"ss \\word#1");
const QByteArray kPage = "<html><body>Test page</body></html>\n";

const QString kCheckUser = QStringLiteral("Checking user name length is not 0.");
const QString kCheckPassword = QStringLiteral("Checking password length is not 0.");
const QString kCheckUrl = QStringLiteral("Checking URL is valid.");
const QString kOpening = QStringLiteral("Opening connection.");
const QString kAllOK =
    QStringLiteral("All OK - the file 'QND_test.html' was uploaded successfully");
const QString kLoginError =
    QStringLiteral("FTP ERROR (67) - Login error - check user name and password.");
const QString kRefused = QStringLiteral("FTP ERROR (7) - Couldn't connect to host. Server down?");

// Two kinds of time meet here: the steps come due on `clock`, which stands still until a test
// advances it, while curl is a real process whose end is awaited in real time.
class FTPAccountTestTest : public ::testing::Test {
protected:
    FTPAccountTestTest()
        : pageFolder_(qnd::test::makeScratchFolder(QStringLiteral("QND_html"))),
          settings_(qnd::test::makeScratchFolder(QStringLiteral("conf")) +
                    QStringLiteral("/QND2.conf")) {
        EXPECT_TRUE(qnd::test::writeFile(pageFolder_ + QStringLiteral("/QND_test.html"), kPage));
        settings_.set(qnd::setting::UsePortFTP, false);
    }

    /// A test whose curl is `curlPath`, recording every text and progress it shows.
    FTPAccountTest& makeTest(const QString& curlPath = QStringLiteral("/usr/bin/curl")) {
        FTPAccountTest::Options options;
        options.curlPath = curlPath;
        options.pageFolder = pageFolder_;
        // The fields are handed over as a function, so edits a test makes to `fields` later are
        // seen. The assignment destroys the test made before, which ends any reference an earlier
        // call returned. `texts` and `progresses` are not cleared here, so a test that makes
        // several and compares them must clear them itself.
        test_ =
            std::make_unique<FTPAccountTest>([this] { return fields; }, settings_, clock, options);
        QObject::connect(test_.get(), &FTPAccountTest::textChanged, test_.get(),
                         [this](const QString& text) { texts << text; });
        QObject::connect(test_.get(), &FTPAccountTest::progressChanged, test_.get(),
                         [this](double progress) { progresses << progress; });
        return *test_;
    }

    /// Presses Test and takes the steps up to curl's start (or an earlier stop).
    void runToCurl(FTPAccountTest& test) {
        test.startTest();
        // The four steps check the user name, the password and the URL, then open the connection,
        // which starts curl. If a check fails earlier, no step is left and the rest of the advance
        // does nothing.
        clock.advance(4 * FTPAccountTest::kStep_s);
    }

    /// Runs the whole test and waits for curl's end; the text it ended with.
    QString runToEnd(FTPAccountTest& test) {
        runToCurl(test);
        // Once curl has started, its end is what finishes the test, so this waits in real time and
        // leaves the clock alone. On a timeout the check fails, but the text so far is still
        // returned.
        EXPECT_TRUE(qnd::test::waitUntil([&] { return !test.isRunning(); }, kCurlLimit_ms));
        return test.text();
    }

    /// A stand-in for curl: a shell script with `body`.
    QString fakeCurl(const QByteArray& body) const {
        // `body` goes into the script as it is, so callers quote paths for the shell themselves.
        // The script needs execute permission to start; one case takes it away again to get a
        // program that cannot.
        const QString path =
            qnd::test::makeScratchFolder(QStringLiteral("bin")) + QStringLiteral("/curl");
        EXPECT_TRUE(qnd::test::writeFile(path, "#!/bin/sh\n" + body + "\n"));
        QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    /// The test stopped: the progress stands at 10.0 and no step is due.
    void expectStopped(const FTPAccountTest& test) const {
        EXPECT_FALSE(test.isRunning());
        EXPECT_FALSE(test.isUploading());
        EXPECT_EQ(test.progress(), FTPAccountTest::kStopped);
        EXPECT_EQ(clock.pendingTimers(), 0);
    }

    QString pageFolder() const { return pageFolder_; }

    qnd::ManualClock clock{kStart_s};
    FTPTestFields fields{QStringLiteral("station"), kPassword,
                         QStringLiteral("ftp://127.0.0.1:1/")};
    QStringList texts;
    QList<double> progresses;

private:
    const QString pageFolder_;

protected:
    qnd::Defaults settings_;
    // Declared last, so destroyed first: its field function and its signal handlers use `fields`,
    // `texts` and `progresses`, which must still exist while it does.
    std::unique_ptr<FTPAccountTest> test_;
};

TEST_F(FTPAccountTestTest, EachCheckBeforeAnyConnectionStopsTheTestWithItsText) {
    struct Case {
        const char* name;
        FTPTestFields fields;
        QStringList texts;
        // `startTest` itself brings an empty text and 0.1; the user, password and URL checks then
        // bring 0.1, 0.2 and 0.3, and a stop brings 10.0. Opening the connection has a text but no
        // progress of its own, so the cases that fail there list the same numbers as those failing
        // at the URL check.
        QList<double> progresses;
    };
    const QString badScheme =
        QStringLiteral("Failed: Badly formed FTP URL; must begin with 'ftp://'");
    // The final slash and the URL's validity are checked in the fourth step, so `kOpening` already
    // stands before these failures although no curl has run.
    const QString noSlash =
        QStringLiteral("Failed: The URL to the directory should end in a / character.");
    const Case cases[] = {
        {"empty user name",
         {"", "pw", "ftp://127.0.0.1/"},
         {"", kCheckUser, "Failed: User Name is blank. Test Stopped."},
         {0.1, 0.1, 10.0}},
        {"empty password",
         {"station", "", "ftp://127.0.0.1/"},
         {"", kCheckUser, kCheckPassword, "Failed: Password is blank. Test Stopped."},
         {0.1, 0.1, 0.2, 10.0}},
        {"empty URL",
         {"station", "pw", ""},
         {"", kCheckUser, kCheckPassword, kCheckUrl, "Failed: URL is blank. Test Stopped."},
         {0.1, 0.1, 0.2, 0.3, 10.0}},
        {"another scheme",
         {"station", "pw", "http://127.0.0.1/"},
         {"", kCheckUser, kCheckPassword, kCheckUrl, badScheme},
         {0.1, 0.1, 0.2, 0.3, 10.0}},
        {"shorter than the scheme",
         {"station", "pw", "ftp:/"},
         {"", kCheckUser, kCheckPassword, kCheckUrl, badScheme},
         {0.1, 0.1, 0.2, 0.3, 10.0}},
        {"the scheme in capitals",
         {"station", "pw", "FTP://127.0.0.1/"},
         {"", kCheckUser, kCheckPassword, kCheckUrl, badScheme},
         {0.1, 0.1, 0.2, 0.3, 10.0}},
        {"a folder without the final slash",
         {"station", "pw", "ftp://127.0.0.1/pages"},
         {"", kCheckUser, kCheckPassword, kCheckUrl, kOpening, noSlash},
         {0.1, 0.1, 0.2, 0.3, 10.0}},
        {"not a URL",
         {"station", "pw", "ftp://127.0.0.1/my pages/"},
         {"", kCheckUser, kCheckPassword, kCheckUrl, kOpening, "Failed: The URL is not valid."},
         {0.1, 0.1, 0.2, 0.3, 10.0}},
    };
    // A curl that leaves a mark: none of these checks may get as far as running it.
    const QString mark =
        qnd::test::makeScratchFolder(QStringLiteral("mark")) + QStringLiteral("/ran");
    const QString curl = fakeCurl("touch '" + mark.toUtf8() + "'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        texts.clear();
        progresses.clear();
        fields = c.fields;
        FTPAccountTest& test = makeTest(curl);
        test.startTest();
        EXPECT_TRUE(test.isRunning());
        clock.advance(kAllSteps_s);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(progresses, c.progresses);
        expectStopped(test);
        EXPECT_FALSE(QFile::exists(mark));
    }
}

// The user name starts blank and the URL with the wrong scheme; each is mended before its own
// step. Stopping only at the missing slash shows that the steps read the fields when they run, not
// when Test is pressed.
TEST_F(FTPAccountTestTest, EachStepChecksWhatIsTypedAtThatStep) {
    FTPAccountTest& test = makeTest(fakeCurl("exit 0"));
    fields = {QString(), QStringLiteral("pw"), QStringLiteral("http://127.0.0.1/")};
    test.startTest();
    // Typed after Test was pressed, before the first step.
    fields.user = QStringLiteral("station");
    clock.advance(FTPAccountTest::kStep_s);
    EXPECT_EQ(test.text(), kCheckUser);
    EXPECT_EQ(test.step(), 1);
    clock.advance(FTPAccountTest::kStep_s);
    EXPECT_EQ(test.text(), kCheckPassword);
    // Mended before the URL's step.
    fields.url = QStringLiteral("ftp://127.0.0.1/pages");
    clock.advance(FTPAccountTest::kStep_s);
    EXPECT_EQ(test.text(), kCheckUrl);
    clock.advance(FTPAccountTest::kStep_s);
    EXPECT_EQ(texts.last(),
              QStringLiteral("Failed: The URL to the directory should end in a / character."));
    expectStopped(test);
}

TEST_F(FTPAccountTestTest, UploadsTheTestPageToARealServer) {
    // The third value names a file the server waits for before it lets a login through; it is
    // empty here, so nothing is held back.
    LoopbackFtpServer server({QStringLiteral("station"), kPassword, {}});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // curl is not told to create folders, so `pages` has to exist before the upload.
    ASSERT_TRUE(QDir().mkpath(server.root() + QStringLiteral("/pages")));
    struct Case {
        const char* name;
        QString password;
        QString url;
        QString result;
        bool arrives;
    };
    const Case cases[] = {
        {"the account's login", kPassword, server.url(QStringLiteral("pages")), kAllOK, true},
        {"a wrong password", QStringLiteral("wrong"), server.url(QStringLiteral("pages")),
         kLoginError, false},
        {"a closed port", kPassword, QStringLiteral("ftp://127.0.0.1:1/"), kRefused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page from the first case would otherwise still be there and make the refused cases
        // look like uploads.
        QFile::remove(server.root() + QStringLiteral("/pages/QND_test.html"));
        texts.clear();
        fields = {QStringLiteral("station"), c.password, c.url};
        FTPAccountTest& test = makeTest();
        EXPECT_EQ(runToEnd(test), c.result);
        EXPECT_EQ(texts,
                  (QStringList{"", kCheckUser, kCheckPassword, kCheckUrl, kOpening, c.result}));
        expectStopped(test);
        if (c.arrives)
            EXPECT_EQ(server.uploaded(QStringLiteral("pages/QND_test.html")), kPage);
        else
            EXPECT_FALSE(server.has(QStringLiteral("pages/QND_test.html")));
    }
}

TEST_F(FTPAccountTestTest, ACurlThatDoesNotReportAnUploadIsNeverAllOK) {
    struct Case {
        const char* name;
        QString curl;  // empty: the body below, as a stand-in script
        QByteArray body;
        QString result;  // the whole text; with `prefix`, its beginning
        // Set where the text goes on with the system's own reason for not starting the program, or
        // with a path that differs by run; just the fixed beginning is compared.
        bool prefix;
    };
    // Being killed outranks anything curl said: its output is added below the fixed sentence.
    // Otherwise output decides before the exit code. Output with a known code, such as `(28)`,
    // becomes the text of `curlErrorText`; `(26)` and `(8)` have no text there, so curl's words
    // are shown with their final newline. The exit code itself is named when there are no words at
    // all.
    const Case cases[] = {
        {"no such program",
         QStringLiteral("/nonexistent/bin/curl"),
         {},
         "Failed: The FTP test could not run curl (/nonexistent/bin/curl): ",
         true},
        {"not a program", {}, {}, "Failed: The FTP test could not run curl (", true},
        {"an error code and not a word",
         {},
         "exit 3",
         "Failed: curl ended with exit code 3 without saying why. Test Stopped.",
         false},
        {"killed", {}, "kill -KILL $$", "Failed: curl stopped unexpectedly. Test Stopped.", false},
        {"killed after a word",
         {},
         "echo partial; kill -KILL $$",
         "Failed: curl stopped unexpectedly. Test Stopped.\npartial\n",
         false},
        // Its own words, unchanged, when they hold none of the known codes.
        {"a code of no known meaning",
         {},
         "echo 'curl: (26) Failed to open/read local data'; exit 26",
         "curl: (26) Failed to open/read local data\n",
         false},
        {"words on its error output",
         {},
         "echo 'curl: (8) Weird server reply' >&2; exit 8",
         "curl: (8) Weird server reply\n",
         false},
        {"words but a good exit", {}, "echo 'Warning: something'", "Warning: something\n", false},
        {"a known code",
         {},
         "echo 'curl: (28) Operation timed out'; exit 28",
         "FTP ERROR (28) - Upload timed out.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString curl = c.curl;
        if (curl.isEmpty()) {
            curl = fakeCurl(c.body);
            // An empty body marks the file that exists but cannot be executed, so the start fails
            // through permissions and not through a missing path.
            if (c.body.isEmpty())  // readable but not executable
                QFile::setPermissions(curl, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        FTPAccountTest& test = makeTest(curl);
        const QString result = runToEnd(test);
        if (c.prefix)
            EXPECT_TRUE(result.startsWith(c.result)) << result.toStdString();
        else
            EXPECT_EQ(result, c.result);
        EXPECT_NE(result, kAllOK);
        expectStopped(test);
    }
}

TEST_F(FTPAccountTestTest, CurlGetsItsArgumentsAndTheCredentialsOnlyOnItsInput) {
    const QString record = qnd::test::makeScratchFolder(QStringLiteral("record"));
    // Records its arguments one a line, what it was given to read, and where it ran.
    const QString curl = fakeCurl("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                  record.toUtf8() + "/args'\ncat > '" + record.toUtf8() +
                                  "/input'\npwd > '" + record.toUtf8() + "/folder'");
    const QString url = QStringLiteral("ftp://127.0.0.1:2121/pages/");
    struct Case {
        bool usePort;
        QByteArray args;
    };
    // One argument a line: `-K` and `-` are two arguments, while `-P -` is a single one. The
    // page's name is relative after `-T` and is appended to the folder's URL for the target.
    const Case cases[] = {
        {false,
         "-m\n240\n-T\nQND_test.html\nftp://127.0.0.1:2121/pages/QND_test.html\n-K\n-\n"
         "--disable-epsv\n-s\n-S\n"},
        {true,
         "-m\n240\n-T\nQND_test.html\nftp://127.0.0.1:2121/pages/QND_test.html\n-K\n-\n"
         "--disable-epsv\n-P -\n-s\n-S\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usePort ? "active mode" : "passive mode");
        settings_.set(qnd::setting::UsePortFTP, c.usePort);
        fields = {QStringLiteral("station"), kPassword, url};
        FTPAccountTest& test = makeTest(curl);
        EXPECT_EQ(runToEnd(test), kAllOK);
        const QByteArray args = qnd::test::readFile(record + QStringLiteral("/args"));
        EXPECT_EQ(args, c.args);
        EXPECT_FALSE(args.contains(kPassword.toUtf8()));
        EXPECT_EQ(qnd::test::readFile(record + QStringLiteral("/input")),
                  qnd::publish::curlCredentials(fields.user, kPassword));
        // The relative file name works only if curl runs in the page folder. Both paths are made
        // canonical because `pwd` may name the folder through a different link than the test does.
        EXPECT_EQ(QDir(QString::fromUtf8(
                           qnd::test::readFile(record + QStringLiteral("/folder")).trimmed()))
                      .canonicalPath(),
                  QDir(pageFolder()).canonicalPath());
    }
}

// While the server keeps curl waiting at the login: the password is on no command
// line, the thread that started the test goes on with its events, and no step is due.
TEST_F(FTPAccountTestTest, CurlRunsWithoutHoldingTheThreadOrShowingThePassword) {
    // The server holds the login back until this file exists, which keeps curl running for as long
    // as the checks below need.
    const QString release =
        qnd::test::makeScratchFolder(QStringLiteral("hold")) + QStringLiteral("/release");
    LoopbackFtpServer server({QStringLiteral("station"), kPassword, release});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    fields = {QStringLiteral("station"), kPassword, server.url()};
    FTPAccountTest& test = makeTest();

    runToCurl(test);
    ASSERT_TRUE(test.isUploading());
    EXPECT_EQ(test.text(), kOpening);
    EXPECT_EQ(clock.pendingTimers(), 0) << "a step came between while curl runs";

    qint64 curl = 0;
    QByteArray cmdline;
    // The child may not be there yet, or its command line may still read as empty, so both are
    // polled until there is something to check.
    ASSERT_TRUE(qnd::test::waitUntil([&] {
        const QList<qint64> children = qnd::test::childProcesses("curl");
        if (children.isEmpty()) return false;
        curl = children.first();
        cmdline = qnd::test::readFile(QStringLiteral("/proc/%1/cmdline").arg(curl));
        return !cmdline.isEmpty();
    }));
    const QByteArray environment =
        qnd::test::readFile(QStringLiteral("/proc/%1/environ").arg(curl));
    // The kernel separates the arguments with NUL bytes. Finding `-K` shows that curl's real
    // command line was read, without which the password's absence would prove nothing.
    EXPECT_TRUE(cmdline.split('\0').contains("-K")) << cmdline.constData();
    EXPECT_FALSE(cmdline.contains(kPassword.toUtf8())) << cmdline.constData();
    EXPECT_FALSE(environment.contains(kPassword.toUtf8()));

    bool fired = false;
    // A real Qt timer, unlike the test's steps: it fires only if this thread handles its events
    // while curl runs.
    QTimer::singleShot(0, test_.get(), [&] { fired = true; });
    ASSERT_TRUE(qnd::test::waitUntil([&] { return fired; }));
    clock.advance(kAllSteps_s);
    EXPECT_TRUE(test.isUploading()) << "curl ended before the server let it log in";
    EXPECT_EQ(test.text(), kOpening);
    // Still the value from the URL check: neither opening the connection nor the running upload
    // moves the progress.
    EXPECT_EQ(test.progress(), 0.3);

    ASSERT_TRUE(qnd::test::writeFile(release, "go"));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !test.isRunning(); }, kCurlLimit_ms));
    EXPECT_EQ(test.text(), kAllOK);
    EXPECT_EQ(server.uploaded(QStringLiteral("QND_test.html")), kPage);
    expectStopped(test);
}

TEST_F(FTPAccountTestTest, TestingAgainDropsTheRunningCurlAndItsResult) {
    const QString release =
        qnd::test::makeScratchFolder(QStringLiteral("hold")) + QStringLiteral("/release");
    LoopbackFtpServer server({QStringLiteral("station"), kPassword, release});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // The first run would end in a refused login, once the server answers it.
    fields = {QStringLiteral("station"), QStringLiteral("wrong"), server.url()};
    FTPAccountTest& test = makeTest();
    runToCurl(test);
    ASSERT_TRUE(test.isUploading());
    // Without waiting for the process to appear, the later check that it is gone could pass before
    // it had even started.
    ASSERT_TRUE(qnd::test::waitUntil([] { return !qnd::test::childProcesses("curl").isEmpty(); }));

    fields.password = kPassword;
    texts.clear();
    progresses.clear();
    test.startTest();
    EXPECT_FALSE(test.isUploading());
    EXPECT_EQ(test.step(), 0);
    EXPECT_EQ(test.progress(), 0.1);
    // The first curl is gone before the server would let it log in.
    ASSERT_TRUE(qnd::test::waitUntil([] { return qnd::test::childProcesses("curl").isEmpty(); }));
    // The login is let through only now. The second curl starts with the clock's next steps, after
    // this file exists, so the server does not hold it up.
    ASSERT_TRUE(qnd::test::writeFile(release, "go"));

    clock.advance(4 * FTPAccountTest::kStep_s);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !test.isRunning(); }, kCurlLimit_ms));
    EXPECT_EQ(texts, (QStringList{"", kCheckUser, kCheckPassword, kCheckUrl, kOpening, kAllOK}));
    EXPECT_EQ(progresses, (QList<double>{0.1, 0.1, 0.2, 0.3, 10.0}));
    EXPECT_EQ(server.uploaded(QStringLiteral("QND_test.html")), kPage);
    expectStopped(test);
}

}  // namespace
