// The two web pages' FTP passwords kept by the preferences window, judged from
// outside by secret-tool against the real Secret Service: one item per account
// however often it is saved, the exact password of any length, readable from an
// upload thread, and none of it in the settings file or the log. Without a Secret
// Service a save fails, says so in the log and hands the failure back.
//
// Other tests of the same run store these very accounts, so the keyring checks run
// in a child with a Secret Service of its own (scripts/with-test-session again).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/Defaults.h"
#include "platform/SecretStore.h"
// GCC 12 takes the moved-from optional in the fake's chooser queue for an
// uninitialised one once it is inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "support/FakePrefsDialogs.h"
#pragma GCC diagnostic pop
#include "support/TestSupport.h"
#include "ui/prefs/window/MyPrefsController.h"
#include "ui/prefs/window/PrefsFrameHost.h"

namespace {

using qnd::SecretResult;
using qnd::prefs::MyPrefsController;

const char* const kChildMark = "QND_FRAME_PASSWORDS_CHILD";

class QuietHost final : public qnd::prefs::PrefsFrameHost {
public:
    void update_dock_icon() override {}
    void force_redraw(bool) override {}
};

struct Account {
    const char* name;
    const char* item;  ///< the Secret Service account
    std::function<SecretResult(MyPrefsController&, const QString&)> write;
    std::function<std::optional<QString>(const MyPrefsController&)> read;
};

const Account kAccounts[] = {
    {"simple web pages", "QND FTP Password",
     [](MyPrefsController& w, const QString& p) { return w.setPassword(p); },
     [](const MyPrefsController& w) { return w.getFTPPasswordString(); }},
    {"custom web pages", "QND NewFTP Password",
     [](MyPrefsController& w, const QString& p) { return w.CustomWebsetPassword(p); },
     [](const MyPrefsController& w) { return w.CustomWebGetFTPPasswordString(); }},
};

struct Window {
    Window()
        : path(qnd::test::makeScratchFolder(QStringLiteral("conf")) + QStringLiteral("/QND2.conf")),
          settings(path),
          window(recorder.context(settings), host, {}, {}, store) {}
    QString path;
    qnd::Defaults settings;
    qnd::test::PaneContextRecorder recorder;
    QuietHost host;
    qnd::SecretStore store;
    MyPrefsController window;
};

/// Runs this very test again in a child process with `env`, behind the `wrapper`
/// command if one is given; passes when it passed.
void runInChild(const QProcessEnvironment& env, QStringList wrapper = {}) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QStringList args = wrapper;
    args << QCoreApplication::applicationFilePath()
         << QStringLiteral("--gtest_filter=%1.%2")
                .arg(QLatin1String(info->test_suite_name()), QLatin1String(info->name()));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = args.takeFirst();
    child.start(program, args);
    ASSERT_TRUE(child.waitForStarted(20000));
    // A safety net for a hang only.
    const bool finished = child.waitForFinished(180000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray output = child.readAll();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

/// secret-tool's standard output; `attributes` gets its standard error, where
/// `search` lists the items' attributes.
QByteArray secretTool(const QStringList& args, QByteArray* attributes = nullptr) {
    QByteArray out;
    QByteArray err;
    const int status =
        qnd::test::runProgram(QStringLiteral("secret-tool"), args, {}, &out, &err, 60000);
    EXPECT_TRUE(status == 0 || (status == 1 && out.isEmpty())) << err.toStdString();
    if (attributes) *attributes = err;
    return out;
}

/// The items of the FTP passwords' service whose account is `account`.
int itemsOf(const char* account) {
    QByteArray listing;
    secretTool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"),
                QStringLiteral("Quillmoor Nimbus Desk")},
               &listing);
    int count = 0;
    for (const QByteArray& line : listing.split('\n'))
        if (line.trimmed() == QByteArray("attribute.user = ") + account) ++count;
    return count;
}

QByteArray lookup(const char* account) {
    return secretTool({QStringLiteral("lookup"), QStringLiteral("server"),
                       QStringLiteral("Quillmoor Nimbus Desk"), QStringLiteral("user"),
                       QString::fromLatin1(account)});
}

QStringList filesContaining(const QString& folder, const QByteArray& needle) {
    QStringList hits;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (qnd::test::readFile(path).contains(needle)) hits << path;
    }
    return hits;
}

TEST(PrefsWindowPasswords, OneWholeItemPerAccountInTheSecretService) {
    if (qgetenv(kChildMark) != "keyring") {
        ASSERT_EQ(qgetenv("QND_IN_TEST_SESSION"), "1")
            << "Run the tests through scripts/with-test-session.";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QND_IN_TEST_SESSION"));
        env.remove(QStringLiteral("QND_SESSION_SCRATCH"));
        env.insert(QString::fromLatin1(kChildMark), QStringLiteral("keyring"));
        runInChild(env, {QStringLiteral("bash"),
                         qnd::test::sourceDir() + QStringLiteral("/scripts/with-test-session")});
        return;
    }

    Window w;
    QString longPassword;
    for (int i = 0; i < 1000; ++i) longPassword += QChar(u'!' + i % 90);
    ASSERT_EQ(longPassword.size(), 1000);
    QStringList written;
    for (const Account& account : kAccounts) {
        SCOPED_TRACE(account.name);
        EXPECT_EQ(account.read(w.window), std::nullopt);
        EXPECT_EQ(itemsOf(account.item), 0);

        const QString first = QStringLiteral("first-%1").arg(QLatin1String(account.name));
        const QString second = QStringLiteral("second %1, with spaces").arg(account.name);
        ASSERT_TRUE(account.write(w.window, first).ok);
        ASSERT_TRUE(account.write(w.window, second).ok);
        EXPECT_EQ(itemsOf(account.item), 1);
        EXPECT_EQ(lookup(account.item), second.toUtf8());
        EXPECT_EQ(account.read(w.window), second);

        ASSERT_TRUE(account.write(w.window, longPassword).ok);
        EXPECT_EQ(itemsOf(account.item), 1);
        EXPECT_EQ(lookup(account.item), longPassword.toUtf8());
        // The FTP queues read it on their own threads.
        std::optional<QString> fromThread;
        std::thread upload([&] { fromThread = account.read(w.window); });
        upload.join();
        EXPECT_EQ(fromThread, longPassword);
        written << first << second;
    }
    // The other account's item was left alone.
    EXPECT_EQ(lookup(kAccounts[0].item), longPassword.toUtf8());

    w.window.handle_prefs();
    EXPECT_TRUE(w.recorder.logged.isEmpty()) << w.recorder.logged.join(u'\n').toStdString();
    written << longPassword;
    for (const QString& password : written) {
        EXPECT_FALSE(qnd::test::readFile(w.path).contains(password.toUtf8()));
        EXPECT_EQ(filesContaining(qnd::test::scratchHome(), password.toUtf8()), QStringList());
    }
}

TEST(PrefsWindowPasswords, WithoutASecretServiceASaveFailsAndSaysSo) {
    const QByteArray password = "never-kept-password";
    if (qgetenv(kChildMark) != "no-service") {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildMark), QStringLiteral("no-service"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=%1/no-bus-here")
                       .arg(qnd::test::makeScratchFolder(QStringLiteral("nobus"))));
        runInChild(env);
        return;
    }

    Window w;
    for (const Account& account : kAccounts) {
        SCOPED_TRACE(account.name);
        w.recorder.logged.clear();
        const SecretResult result = account.write(w.window, QString::fromLatin1(password));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.status, SecretResult::Status::NoService);
        ASSERT_EQ(w.recorder.logged.size(), 1);
        const QString line = w.recorder.logged[0];
        EXPECT_TRUE(line.contains(QStringLiteral("No Secret Service"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String(account.name))) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromLatin1(password)));
        EXPECT_EQ(account.read(w.window), std::nullopt);
    }
    w.window.handle_prefs();
    EXPECT_EQ(filesContaining(qnd::test::scratchHome(), password), QStringList());
}

}  // namespace
