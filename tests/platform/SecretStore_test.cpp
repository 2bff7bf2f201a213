// The secret store against a real Secret Service (the private keyring that
// scripts/with-test-session starts), and without one: a clear error, promptly, with
// no secret in any error text, log line or file.

#include "platform/SecretStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>
#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

using namespace std::chrono_literals;
using qnd::SecretResult;
using qnd::SecretStore;
using Status = SecretResult::Status;

namespace qnd {
// Failures name the status rather than its bytes.
void PrintTo(SecretResult::Status status, std::ostream* os) {
    // Indexed by the numeric value of the status, so the order here must follow the enum's, and a
    // new status needs its name added in the same place.
    static const char* const names[] = {"Ok", "NotFound", "NoService", "TimedOut", "Failed"};
    *os << names[static_cast<int>(status)];
}
}  // namespace qnd

namespace {

// Each test keeps its items under services of its own: the test processes of one
// run share the keyring.
QString uniqueService(const char* what) {
    // The random UUID keeps two runs, or two processes of one run, from meeting on the same item.
    // The text in front shows which test an item left in the keyring came from.
    return QStringLiteral("com.quillmoor.qnd.test.%1.%2")
        .arg(QLatin1String(what), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so outside the
        // test session nothing is written to or removed from the user's own keyring.
        ASSERT_EQ(qgetenv("QND_IN_TEST_SESSION"), "1")
            << "These tests need the private Secret Service: run them through "
               "scripts/with-test-session.";
    }
    SecretStore store_;
};

// Runs this same test in a child process (its own session bus, or none) with
// QND_SECRETS_CHILD set to `mode`; the child's checks decide its exit status.
void runInChild(const QString& mode, const QStringList& wrapper,
                const QProcessEnvironment& extraEnv = {}) {
    // The running test's own suite and name form the filter, so the child repeats exactly the test
    // that called this function.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The wrapper's words come first, followed by this program and its filter. With an empty
    // wrapper, the test program itself becomes the command.
    QStringList args = wrapper;
    args << QCoreApplication::applicationFilePath()
         << QStringLiteral("--gtest_filter=%1.%2")
                .arg(QLatin1String(info->test_suite_name()), QLatin1String(info->name()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QND_SECRETS_CHILD"), mode);
    // Applied after the inherited environment, so a value given here replaces the session's, as
    // the bus address does in the test without a bus.
    for (const QString& key : extraEnv.keys()) env.insert(key, extraEnv.value(key));
    QProcess child;
    child.setProcessEnvironment(env);
    // Puts the child's error output in with its results, so a failure message here shows both in
    // order.
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = args.takeFirst();
    child.start(program, args);
    ASSERT_TRUE(child.waitForStarted(20000)) << program.toStdString();
    // A safety net for a hang, far above what the child needs.
    const bool finished = child.waitForFinished(120000);
    if (!finished) {
        child.kill();
        // Waits for the killed child to end, so that its remaining output can be read and the
        // process is not left behind.
        child.waitForFinished();
    }
    const QByteArray output = child.readAll();
    ASSERT_TRUE(finished) << "the child hung:\n" << output.toStdString();
    // A crash is reported through the exit status, so the exit code below counts only together
    // with this check.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches nothing still exits with 0. Asking for one passed test catches that
    // case, which would otherwise look like success.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << "the child ran no test:\n"
                                                         << output.toStdString();
}

// Empty in the parent, where the variable is not set; the tests below use this to tell the two
// processes apart.
QString childMode() {
    return QString::fromLocal8Bit(qgetenv("QND_SECRETS_CHILD"));
}

// Every log line of the process, to show that none carries a secret.
QMutex logMutex;
QStringList logLines;  // guarded by logMutex
// Qt may call the message handler from any thread, hence the lock around the shared list.
void collectLog(QtMsgType, const QMessageLogContext&, const QString& text) {
    QMutexLocker lock(&logMutex);
    logLines << text;
}

// Every file under a folder that holds `needle` in its bytes.
QStringList filesContaining(const QString& folder, const QByteArray& needle) {
    QStringList hits;
    // Hidden files and subfolders are included, since a stray copy of a secret could well lie in a
    // dot file or a settings folder.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (qnd::test::readFile(path).contains(needle)) hits << path;
    }
    return hits;
}

}  // namespace

TEST_F(SecretStoreTest, WriteReadOverwriteRemove) {
    const QString service = uniqueService("cycle");
    const QString account = QStringLiteral("ftp-user");

    // An item that was never written gives NotFound with an error text and no secret, so a caller
    // can tell it from a keyring that failed.
    SecretResult r = store_.read(service, account);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, Status::NotFound) << r.error.toStdString();
    EXPECT_TRUE(r.secret.isEmpty());
    EXPECT_FALSE(r.error.isEmpty());

    r = store_.write(service, account, QStringLiteral("first password"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.error.isEmpty());
    r = store_.read(service, account);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.secret, QStringLiteral("first password"));

    r = store_.write(service, account, QStringLiteral("second"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(store_.read(service, account).secret, QStringLiteral("second"))
        << "an overwrite replaces the item, it does not add a second one";

    r = store_.remove(service, account);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    r = store_.read(service, account);
    EXPECT_EQ(r.status, Status::NotFound);
    EXPECT_TRUE(r.secret.isEmpty());

    // The item is already gone, so this second removal shows that a caller need not check for it
    // first.
    r = store_.remove(service, account);
    EXPECT_TRUE(r.ok) << "removing what is not there succeeds: " << r.error.toStdString();
}

TEST_F(SecretStoreTest, ItemsAreKeptApartByServiceAndAccount) {
    const QString serviceA = uniqueService("a");
    const QString serviceB = uniqueService("b");
    // One account name is the beginning of the other, so a lookup that matched by prefix would mix
    // them up.
    const QString one = QStringLiteral("station");
    const QString two = QStringLiteral("station2");
    struct Item {
        QString service, account, secret;
    };
    const std::vector<Item> items = {
        {serviceA, one, QStringLiteral("A1")},
        {serviceA, two, QStringLiteral("A2")},
        {serviceB, one, QStringLiteral("B1")},
    };
    // All the items are written before any is read: if two shared a slot, the later write would
    // show up in the earlier one's read.
    for (const Item& item : items)
        ASSERT_TRUE(store_.write(item.service, item.account, item.secret).ok);
    for (const Item& item : items) {
        const SecretResult r = store_.read(item.service, item.account);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.secret, item.secret)
            << item.service.toStdString() << " / " << item.account.toStdString();
    }
    // The one combination of the two services and two accounts that was not written. Finding
    // something here would mean that the lookup ignored one of the two parts.
    EXPECT_EQ(store_.read(serviceB, two).status, Status::NotFound);

    // Removes one item whose neighbours share its service or its account; both of them must
    // survive.
    ASSERT_TRUE(store_.remove(serviceA, one).ok);
    EXPECT_EQ(store_.read(serviceA, one).status, Status::NotFound);
    EXPECT_EQ(store_.read(serviceA, two).secret, QStringLiteral("A2"));
    EXPECT_EQ(store_.read(serviceB, one).secret, QStringLiteral("B1"));
    // Cleans up the shared keyring. The item removed above is in the list again, which does no
    // harm because removing a missing item succeeds.
    for (const Item& item : items) store_.remove(item.service, item.account);
}

TEST_F(SecretStoreTest, SecretsComeBackExactly) {
    const QString service = uniqueService("exact");
    const std::vector<QString> secrets = {
        QStringLiteral("pässwörd-Ünïcödé"),
        QString::fromUtf8("密码🔑 пароль كلمة"),
        QStringLiteral("  spaces at both ends  "),
        QStringLiteral("quotes \" ' and ; $(shell) `ticks` \\ backslash"),
        QStringLiteral("line one\nline two\ttab"),
        QString(4000, QLatin1Char('x')) + QStringLiteral("end"),
    };
    for (size_t i = 0; i < secrets.size(); ++i) {
        // The account name carries a non-ASCII letter too, so the lookup key has to survive the
        // encoding as well as the secret.
        const QString account = QStringLiteral("account-%1-ü").arg(i);
        ASSERT_TRUE(store_.write(service, account, secrets[i]).ok) << i;
        const SecretResult r = store_.read(service, account);
        EXPECT_TRUE(r.ok) << i << ": " << r.error.toStdString();
        // Compares the full text, so trimmed spaces, changed line ends or a value cut short (the
        // last one has 4003 characters) would fail.
        EXPECT_EQ(r.secret, secrets[i]) << i;
        store_.remove(service, account);
    }
}

TEST_F(SecretStoreTest, CallersOnManyThreadsAndStores) {
    // Uploaders read their passwords on their own threads, each with its own store.
    const QString service = uniqueService("threads");
    constexpr int kThreads = 6;
    constexpr int kRounds = 5;
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes to its own slot, so no lock is
    // needed.
    std::vector<QString> failures(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop changes it while the threads run; the rest
        // is captured by reference and outlives them through the joins below.
        threads.emplace_back([&, t] {
            SecretStore store;
            const QString account = QStringLiteral("worker-%1").arg(t);
            for (int round = 0; round < kRounds; ++round) {
                // The secret changes with the round while the account stays the same, so a read
                // that returned the previous round's value would be noticed.
                const QString secret = QStringLiteral("secret %1/%2").arg(t).arg(round);
                const SecretResult w = store.write(service, account, secret);
                const SecretResult r = store.read(service, account);
                if (!w.ok || !r.ok || r.secret != secret) {
                    failures[size_t(t)] = QStringLiteral("round %1: %2 %3 got \"%4\"")
                                              .arg(round)
                                              .arg(w.error, r.error, r.secret);
                    // Stops at the first failure, so the slot keeps the round in which things went
                    // wrong.
                    return;
                }
            }
            store.remove(service, account);
        });
    }
    // The slots may be read only after the joins, which also make the threads' writes visible
    // here.
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(failures[size_t(t)].isEmpty())
            << t << ": " << failures[size_t(t)].toStdString();
    // The program's own store shares the same service.
    EXPECT_EQ(SecretStore::shared().read(service, QStringLiteral("worker-0")).status,
              Status::NotFound);
}

// A session bus of the child's own that knows no services to start on demand, as
// on a desktop without a keyring.
QString bareBusConfig() {
    const QString path =
        qnd::test::makeScratchFolder(QStringLiteral("bus")) + QStringLiteral("/session.conf");
    // The configuration lists no service folder, so the bus has nothing it could start when the
    // keyring's name is asked for. Its policy lets the child connect, send and own names freely.
    qnd::test::writeFile(path, R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    return path;
}

TEST(SecretStoreWithoutService, SaysSoPromptlyAndKeepsTheSecretOutOfSight) {
    const QByteArray secret = "Tr0ub4dor&3-never-shown";
    // The parent runs this test twice as a child, once per kind of missing service, and returns;
    // the checks below run in the child.
    if (childMode() != QStringLiteral("no-service")) {
        {
            SCOPED_TRACE("no session bus at all");
            QProcessEnvironment env;
            // Points to a socket name in a new scratch folder where nothing listens, so connecting
            // to the bus fails.
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=%1/no-bus-here")
                           .arg(qnd::test::makeScratchFolder(QStringLiteral("nobus"))));
            runInChild(QStringLiteral("no-service"), {}, env);
        }
        {
            SCOPED_TRACE("a session bus without a keyring");
            runInChild(QStringLiteral("no-service"),
                       {QStringLiteral("dbus-run-session"),
                        QStringLiteral("--config-file=") + bareBusConfig(), QStringLiteral("--")});
        }
        return;
    }

    // Installed before the store is made, so messages from its construction are collected along
    // with those of the three calls.
    qInstallMessageHandler(collectLog);
    // The store's own limit stays at its default: a timeout here would mean the
    // store hung instead of seeing that there is no service.
    SecretStore store;
    const QString service = QStringLiteral("com.quillmoor.qnd.test.noservice");
    const QString account = QStringLiteral("ftp");
    // A braced list is evaluated from left to right, so the calls run as write, read, remove. All
    // of them finish before the handler is taken away and the checks begin.
    const std::vector<std::pair<const char*, SecretResult>> results = {
        {"write", store.write(service, account, QString::fromLatin1(secret))},
        {"read", store.read(service, account)},
        {"remove", store.remove(service, account)},
    };
    qInstallMessageHandler(nullptr);
    for (const auto& [what, r] : results) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(r.ok);
        // NoService rather than TimedOut shows that the store noticed the missing service instead
        // of waiting for an answer.
        EXPECT_EQ(r.status, Status::NoService) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QStringLiteral("No Secret Service is running")))
            << r.error.toStdString();
        EXPECT_TRUE(r.secret.isEmpty());
        EXPECT_FALSE(r.error.contains(QString::fromLatin1(secret)));
    }
    QMutexLocker lock(&logMutex);
    // Makes sure that something was collected; with an empty log, the search for the secret below
    // would prove nothing.
    EXPECT_TRUE(logLines.join(QLatin1Char('\n')).contains(QStringLiteral("No Secret Service")))
        << "the failure is logged";
    for (const QString& line : logLines)
        EXPECT_FALSE(line.contains(QString::fromLatin1(secret))) << line.toStdString();
    // No clear-text fallback: the secret is in no file the process could write.
    EXPECT_EQ(filesContaining(qnd::test::scratchHome(), secret), QStringList());
}

namespace {
// Owns the Secret Service's name and never answers a call.
class SilentService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Returning true tells Qt that the message has been dealt with, so no error reply goes out and
    // the caller is left waiting. False would bring an error at once, which is a different case
    // from silence.
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};
}  // namespace

TEST(SecretStoreWithoutService, AServiceThatNeverAnswersCostsOnlyTheTimeLimit) {
    if (childMode() != QStringLiteral("silent")) {
        // A bus of the child's own, where it can take the service's name.
        runInChild(QStringLiteral("silent"),
                   {QStringLiteral("dbus-run-session"), QStringLiteral("--")});
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    SilentService silent;
    // SubPath makes the object receive calls to paths below "/" as well, so a call to a deeper
    // path is met with silence too and not with an unknown-object error.
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath));
    // Taken after the object is in place, so no call to the name can arrive before there is
    // something to swallow it.
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.secrets")));

    // A limit of 300 ms keeps the test short, as each of the three calls below is expected to run
    // into it.
    SecretStore store(300ms);
    const QString service = QStringLiteral("com.quillmoor.qnd.test.silent");
    // The second attempt shows that the first timeout left the store usable: it has to report the
    // same status again, not hang or fail in another way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const SecretResult r = store.read(service, QStringLiteral("ftp"));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.status, Status::TimedOut) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QStringLiteral("did not answer"))) << r.error.toStdString();
    }
    const SecretResult w = store.write(service, QStringLiteral("ftp"), QStringLiteral("hidden-pw"));
    EXPECT_EQ(w.status, Status::TimedOut);
    // A write that timed out still holds the password it was given, so its error text is checked
    // for it.
    EXPECT_FALSE(w.error.contains(QStringLiteral("hidden-pw")));
}
