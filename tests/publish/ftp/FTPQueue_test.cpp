// The FTP queue against a real FTP server on loopback, ticked by a driven clock:
// single and paired uploads arrive whole; each way a server fails is bounded in
// time, named, retried as often as is useful and holds up no other account; a
// refused login ends its account's requests for the run; quitting stops a waiting
// curl; the password never shows on a command line; a curl that cannot
// start is a failed attempt; a pair with a missing file does not fail as a whole;
// requests without an account, folder or file are dropped with their lines; the
// overflow's report and mail; the stale queue; a system without curl.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "peers/LoopbackRelay.h"
#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/SecretStore.h"
#include "platform/WorkerThread.h"
#include "support/SharedFtpPassword.h"
#include "tests/publish/ftp/FTPQueue_fixture.h"

namespace ftptest {
namespace {

using qnd::test::LoopbackFtpServer;

// The quote, space, backslash and hash are characters with a meaning in a curl config file, which
// is how the login reaches curl (see the check for -K below). A password written there without
// quoting and escaping would arrive cut or changed, and the uploads with this password would be
// refused.
const QString kPassword = QStringLiteral("pa\"ss \\word#1");

// The prefix belongs to the queue with number 0, which startQueue() makes by default. The queue
// with number 1 logs as "FTP2: ", so expected lines of another queue can't be built with this.
QString prefixed(const QString& line) {
    return QStringLiteral("FTP1: ") + line;
}
QStringList prefixed(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines) out << prefixed(line);
    return out;
}

// Logged once at the first tick of a run that finds work, before the line of the first attempt, so
// it heads the expected lines of a fresh queue.
const QString kStarting = QStringLiteral("FTP upload starting.");
// The number in brackets is curl's exit code. The tests look both for curl's own words, such as
// "curl: (67) ", and for this line with the same number.
const QString kLoginError =
    QStringLiteral("FTP ERROR (67) - Login error - check user name and password.");
const QString kRefused = QStringLiteral("FTP ERROR (7) - Couldn't connect to host. Server down?");
// Serves twice: as the line logged when a request had no room, and as the whole content of the
// admin mail, so both have to change together.
const QString kOverdrive = QStringLiteral(
    "***FTP ERROR 1000*** Files are being generated faster than they can be uploaded - this may "
    "be a temporary problem. If the problem doesn't cure itself, slow down the web page update "
    "rate.");

// The 910 and 911 lines name a file by its URL, not its path. Full encoding matters once a name
// holds a space: "gauge 1.jpg" becomes "gauge%201.jpg".
QString fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// Google Test builds a new object for each test, so clock, host, passwords, settings and queue
// start afresh between tests. Inside one test that loops over cases they are shared, and the loop
// has to put back what a case changed.
class FTPQueueTest : public ::testing::Test, public FTPQueueFixture {
protected:
    /// Queue 1 on a thread of its own, as in the program, with `page` (kind 1) queued
    /// and the first tick due: handed over from this thread's clock, it runs curl
    /// there while this thread looks on. False when the queue did not start.
    bool firstTickOnItsThread(qnd::WorkerThread& thread, const QString& page) {
        // The queue is built here, but its thread method is posted, so that its timer belongs to
        // the worker. Ownership goes to the thread, and the plain pointer is only for calls while
        // that thread is running.
        FTPQueueThread* queue = thread.start(makeQueue());
        // The order counts. A nextTickIn() of 0 or more is taken as the sign that the posted
        // method has run. If the clock moved before that, the 15 s would be counted from the later
        // time and the tick that the callers wait for would not be due.
        if (!queue || !thread.post([queue] { queue->FTPThreadMethod(nullptr); }) ||
            !qnd::test::waitUntil([&] { return queue->nextTickIn() >= 0.0; }) ||
            !queue->add(page, 1))
            return false;
        // Makes the first tick due. Unlike in the tests that use startQueue(), curl does not run
        // inside this call, so the caller can watch it while it works.
        clock.advance(15.0);
        return true;
    }
};

// Shows how requests are grouped: neighbours of one account go up two at a time in one curl run, a
// request of another account ends the pair, and the order of the queue is kept. One attempt is
// made per tick, a second apart, and the finish line comes on the tick after the last one.
TEST_F(FTPQueueTest, SingleAndPairedUploadsArriveWithTheirBytes) {
    LoopbackFtpServer server({QStringLiteral("station"), kPassword, {}});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    pointAt(server, kPassword);

    // The kind picks both ends of the upload: kind 1 is read from the custom folder and lands in
    // custom/, kind 2 is read from the web folder and lands in simple/.
    struct Request {
        int kind;
        const char* name;
        int size;
    };
    struct Case {
        const char* name;
        QList<Request> requests;
        QStringList lines;  // without the prefix; %B is the bytes counted, %S the seconds
        // The same as the number of attempts, as the time runs from the first upload tick to the
        // finish tick. With uploads at 15 s and 16 s and the finish at 17 s, it is 2.
        int seconds;
        // The sum of the sizes over all attempts of the run, for example 3000 + 70000 + 500 =
        // 73500. An empty file adds nothing but is still uploaded and named.
        int countedBytes;
    };
    // Each line names every file its attempt sends and counts what waits after them.
    const Case cases[] = {
        {"a pair of one account, then another account's file",
         {{1, "index.html", 3000}, {1, "gauge 1.jpg", 70000}, {2, "simple.html", 500}},
         {kStarting, "Uploading index.html & gauge 1.jpg. (1 file left to upload.)",
          "Uploading simple.html."},
         2,
         73500},
        {"a pair and nothing else",
         {{1, "a.html", 10}, {1, "b.html", 0}},
         {kStarting, "Uploading a.html & b.html."},
         1,
         10},
        {"a pair and one more file of the same account",
         {{1, "a.html", 10}, {1, "b.html", 20}, {1, "c.html", 30}},
         {kStarting, "Uploading a.html & b.html. (1 file left to upload.)", "Uploading c.html."},
         2,
         60},
        {"a pair, then one file of another account and one of the first",
         {{1, "a.html", 10}, {1, "b.html", 20}, {2, "s.html", 30}, {1, "c.html", 40}},
         {kStarting, "Uploading a.html & b.html. (2 files left to upload.)",
          "Uploading s.html. (1 file left to upload.)", "Uploading c.html."},
         3,
         100},
        {"eight files of one account",
         {{1, "p1.html", 100},
          {1, "p2.html", 200},
          {1, "p3.html", 300},
          {1, "p4.html", 400},
          {1, "p5.html", 500},
          {1, "p6.html", 600},
          {1, "p7.html", 700},
          {1, "p8.html", 800}},
         {kStarting, "Uploading p1.html & p2.html. (6 files left to upload.)",
          "Uploading p3.html & p4.html. (4 files left to upload.)",
          "Uploading p5.html & p6.html. (2 files left to upload.)", "Uploading p7.html & p8.html."},
         4,
         3600},
        {"one file", {{2, "one.txt", 65536}}, {kStarting, "Uploading one.txt."}, 1, 65536},
    };
    // Counts on through all cases. Names such as a.html come back in several cases on the same
    // server, and a new seed gives them other bytes, so a file left by an earlier case can't pass
    // for a new upload.
    int seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.takeLines();
        // A new queue per case waits its own 15 s, counted from the present clock time. The clock
        // itself runs on from case to case.
        auto queue = startQueue();
        QMap<QString, QByteArray> expected;
        for (const Request& r : c.requests) {
            const QByteArray bytes = binaryBytes(r.size, ++seed);
            const QString name = QString::fromLatin1(r.name);
            const QString path = r.kind == 1 ? customFile(name, bytes) : webFile(name, bytes);
            ASSERT_TRUE(queue->add(path, r.kind));
            // The key is the path below the server's root, in the folders that pointAt() made and
            // put in the two URLs.
            expected[(r.kind == 1 ? QStringLiteral("custom/") : QStringLiteral("simple/")) + name] =
                bytes;
        }
        clock.advance(14.0);
        EXPECT_TRUE(host.takeLines().isEmpty()) << "the first tick comes after 15 s";
        // From 14 s on: 1 s to the first tick, c.seconds to the finish tick, and 1 s to spare.
        // With two attempts this goes to 18 s, while the finish line is due at 17 s.
        clock.advance(1.0 + c.seconds + 1.0);
        QStringList lines = c.lines;
        // Whole bytes per second, with the fraction cut off: 73500 / 2 = 36750, and 3600 / 4 =
        // 900.
        const int rate = c.countedBytes / c.seconds;
        lines << QStringLiteral("Finished. Uploaded %1 bytes in %2 seconds at %3 bytes per second.")
                     .arg(c.countedBytes)
                     .arg(c.seconds)
                     .arg(rate);
        EXPECT_EQ(host.takeLines(), prefixed(lines));
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            // Presence is asked for separately because b.html of the second case is meant to
            // arrive empty, so its content alone would say little.
            ASSERT_TRUE(server.has(it.key())) << it.key().toStdString();
            EXPECT_EQ(server.uploaded(it.key()), it.value()) << it.key().toStdString();
        }
        EXPECT_TRUE(queue->queuedPaths().isEmpty());
        // The queue keeps ticking once a second with nothing to do, and these five ticks must log
        // nothing.
        clock.advance(5.0);
        EXPECT_TRUE(host.takeLines().isEmpty()) << "the finish line comes once";
    }
    // The host keeps the flags of all cases, so this one check after the loop covers every attempt
    // above.
    EXPECT_FALSE(host.failFlags().contains(true));
}

// Each way an FTP server can fail, on loopback: every attempt ends within its
// limits, curl's words and ours are logged, a refused login is tried once and the
// other failures four times (ERROR 910 after the first and second, 911 after the
// fourth), another account's request goes through right after the first failure,
// and the run reports only the bytes the servers took.
TEST_F(FTPQueueTest, EachWayAServerFailsIsBoundedNamedAndHoldsNoOtherAccount) {
    // This server stays up through all cases and takes account 2's file. The failing server of
    // account 1 is made anew for each case.
    LoopbackFtpServer good({QStringLiteral("station"), kPassword, {}});
    ASSERT_TRUE(good.isRunning()) << good.error().toStdString();
    QDir().mkpath(good.root() + QStringLiteral("/simple"));
    // Where the failure comes from. With Mode the server itself misbehaves in the way c.mode
    // names. The other three leave the server normal and spoil account 1's password, folder or
    // port instead.
    enum class Peer { Mode, WrongPassword, NoFolder, ClosedPort };
    struct Case {
        const char* name;
        Peer peer;
        QString mode;
        // More than one start is allowed because a cut connection can be noticed while sending
        // (55) or while receiving (56), and which of the two happens depends on timing.
        QStringList curlSays;  // the start of curl's line: one of these
        // Left empty for the cut connection, as its exit code, and so the line, is not fixed. The
        // check for this text is then left out.
        QString text;
        // Either 1 or 4, and 1 only for the refused login. The counts of the 910, 911 and 912
        // lines below are chosen by this number.
        int attempts;
    };
    const QString timedOut = QStringLiteral("FTP ERROR (28) - Upload timed out.");
    const Case cases[] = {
        {"no banner", Peer::Mode, QStringLiteral("silent"), {"curl: (28) "}, timedOut, 4},
        {"banner, then silence",
         Peer::Mode,
         QStringLiteral("banner-only"),
         {"curl: (28) "},
         timedOut,
         4},
        {"login refused", Peer::WrongPassword, {}, {"curl: (67) "}, kLoginError, 1},
        {"directory refused",
         Peer::NoFolder,
         {},
         {"curl: (9) "},
         QStringLiteral("FTP ERROR (9) - The server refused the folder. Check that the folder in "
                        "the FTP URL exists and that the account may write there."),
         4},
        // Cut while curl still sends, or while it waits for the server's word.
        {"cut mid-transfer",
         Peer::Mode,
         QStringLiteral("cut"),
         {"curl: (55) ", "curl: (56) "},
         {},
         4},
        {"disk full",
         Peer::Mode,
         QStringLiteral("disk-full"),
         {"curl: (18) "},
         QStringLiteral("FTP ERROR (18) - The server did not keep the whole file: the transfer "
                        "was cut short, or the server's disk is full."),
         4},
        {"connection refused", Peer::ClosedPort, {}, {"curl: (7) "}, kRefused, 4},
    };
    // Curl's limits run in real time, although the queue's clock is driven. Short limits keep the
    // two cases that end in a timeout to about 3 s an attempt, or some 12 s for four.
    FTPQueueThread::Options options;
    options.limits.connect_s = 2;
    options.limits.baseMax_s = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has changed the FTP URLs. The settings are thrown away and made anew
        // here, which is possible only because the queue that refers to them ended with the last
        // pass of the loop. Passwords are not reset by this and are set again below.
        resetSettings();
        LoopbackFtpServer failing({QStringLiteral("station"), kPassword, {}}, c.mode);
        ASSERT_TRUE(failing.isRunning()) << failing.error().toStdString();
        QDir().mkpath(failing.root() + QStringLiteral("/custom"));
        settings().set(qnd::setting::CustomWebFTPURL, failing.url(QStringLiteral("custom")));
        settings().set(qnd::setting::FTPURL, good.url(QStringLiteral("simple")));
        passwords.set(1, kPassword);
        passwords.set(2, kPassword);
        // Only account 1 gets the wrong password. Account 2 must keep the right one, or the check
        // on the other account's upload would fail for a reason of its own.
        if (c.peer == Peer::WrongPassword) passwords.set(1, QStringLiteral("not the password"));
        if (c.peer == Peer::NoFolder)
            settings().set(qnd::setting::CustomWebFTPURL, failing.url(QStringLiteral("missing")));
        // The server made above still runs, but the URL now leads to a port where nothing listens,
        // so curl is turned away at once instead of waiting for its limit.
        if (c.peer == Peer::ClosedPort) {
            settings().set(
                qnd::setting::CustomWebFTPURL,
                QStringLiteral("ftp://127.0.0.1:%1/custom/").arg(qnd::test::closedPort()));
        }
        host.takeLines();
        // The flags pile up over the cases, so the place where this case starts is noted and only
        // the flags after it are counted.
        const int flagsBefore = static_cast<int>(host.failFlags().size());
        auto queue = startQueue(options);
        const QString page = customFile(QStringLiteral("bad.html"), binaryBytes(200000, 1));
        const QByteArray goodBytes = binaryBytes(3000, 2);
        const QString other = webFile(QStringLiteral("good.html"), goodBytes);
        // The failing request goes in first, so it is at the head when the first tick comes. The
        // good one is behind it and would be held up if a retry kept its place.
        ASSERT_TRUE(queue->add(page, 1));
        ASSERT_TRUE(queue->add(other, 2));

        QElapsedTimer took;
        took.start();
        // The first tick, at 15 s, tries bad.html, and its curl runs to its end inside this call.
        // The next one, a second later, has to take good.html even when bad.html still waits for a
        // retry.
        clock.advance(15.0);
        clock.advance(1.0);
        EXPECT_EQ(good.uploaded(QStringLiteral("simple/good.html")), goodBytes)
            << "the other account's request goes right after the first failure";
        // At most three more attempts are due, one per tick. The limit of ten makes a request that
        // is never given up fail the test instead of hanging it.
        for (int tick = 0; tick < 10 && !queue->queuedPaths().isEmpty(); ++tick) clock.advance(1.0);
        // One more tick for the finish line, which comes after the queue has become empty.
        clock.advance(1.0);
        EXPECT_TRUE(queue->queuedPaths().isEmpty());
        // Real time, with 5 s of slack per attempt: 4 * (3 + 5) * 1000 = 32000 ms for the failures
        // tried four times, and 8000 ms for the refused login.
        EXPECT_LT(took.elapsed(), c.attempts * (options.limits.baseMax_s + 5) * 1000);

        const QStringList lines = host.takeLines();
        const auto count = [&](const std::function<bool(const QString&)>& match) {
            return std::count_if(lines.begin(), lines.end(), match);
        };
        // Compared by its start only, because the first attempt also says that one file is left to
        // upload while the later ones may not.
        const QString attempt = prefixed(QStringLiteral("Uploading bad.html"));
        EXPECT_EQ(count([&](const QString& l) { return l.startsWith(attempt); }), c.attempts)
            << lines.join(QLatin1Char('\n')).toStdString();
        // One matching line per attempt: a line counts once however many of the allowed starts
        // there are.
        EXPECT_EQ(count([&](const QString& l) {
                      for (const QString& says : c.curlSays)
                          if (l.startsWith(prefixed(says))) return true;
                      return false;
                  }),
                  c.attempts);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(lines.count(prefixed(c.text)), c.attempts);
        }
        // One true per failed attempt. The upload of good.html adds a false, which is not counted
        // here.
        EXPECT_EQ(host.failFlags().mid(flagsBefore).count(true), c.attempts);
        const QString retry =
            prefixed(QStringLiteral("FTP ERROR 910: Failed to start upload %1 - retrying in 1 "
                                    "second.")
                         .arg(fileUrl(page)));
        const QString abort =
            prefixed(QStringLiteral("FTP ERROR 911: Could not upload %1 - Aborting upload.")
                         .arg(fileUrl(page)));
        // The number counts the refused request itself: bad.html is the one request of account 1
        // in the queue, hence 1.
        const QString refused = prefixed(
            QStringLiteral("FTP ERROR 912: The server refused the login - no more uploads to this "
                           "account until the next run (requests left out: 1)."));
        // Of four attempts the first two announce a retry, the third says nothing of its own and
        // the fourth gives up, which makes two 910 lines and one 911 line. After a refused login
        // there is neither, only the 912 line.
        EXPECT_EQ(lines.count(retry), c.attempts == 4 ? 2 : 0);
        EXPECT_EQ(lines.count(abort), c.attempts == 4 ? 1 : 0);
        EXPECT_EQ(lines.count(refused), c.attempts == 1 ? 1 : 0);
        // The seconds are left out of the comparison because they depend on the number of retries.
        // The count must be 3000, the size of good.html, with nothing for the 200000 bytes of the
        // failed file.
        EXPECT_EQ(count([&](const QString& l) {
                      return l.startsWith(prefixed(
                          QStringLiteral("Finished. Uploaded %1 bytes in ").arg(goodBytes.size())));
                  }),
                  1)
            << "only the bytes the server took";
        // The next case uploads the same bytes under the same name. Without the removal its check
        // could pass on the file that this case left behind.
        QFile::remove(good.root() + QStringLiteral("/simple/good.html"));
    }
}

// A refused login is not tried again in the run: what comes for that account meanwhile
// is dropped without a login, other accounts go on, and the next run tries again.
TEST_F(FTPQueueTest, ARefusedLoginEndsThatAccountsRequestsUntilTheNextRun) {
    LoopbackFtpServer server({QStringLiteral("station"), kPassword, {}});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    pointAt(server, kPassword);
    passwords.set(1, QStringLiteral("not the password"));
    auto queue = startQueue();
    // Two files of one account go as a pair, so a single refused login settles both of them.
    const QString first = customFile(QStringLiteral("first.html"), "1");
    const QString second = customFile(QStringLiteral("second.html"), "2");
    const QString other = webFile(QStringLiteral("other.html"), "other");
    ASSERT_TRUE(queue->add(first, 1));
    ASSERT_TRUE(queue->add(second, 1));
    ASSERT_TRUE(queue->add(other, 2));
    clock.advance(15.0);
    // Both files of the pair are counted as left out. Only the request of the other account may
    // still be waiting after this tick.
    EXPECT_TRUE(host.takeLines().contains(prefixed(
        QStringLiteral("FTP ERROR 912: The server refused the login - no more uploads to this "
                       "account until the next run (requests left out: 2)."))));
    EXPECT_EQ(queue->queuedPaths(), QStringList{other});

    const QString late = customFile(QStringLiteral("late.html"), "late");
    // The request is accepted although its account is shut out. It is dropped later by the tick,
    // so a true from add() does not promise an attempt.
    ASSERT_TRUE(queue->add(late, 1));
    clock.advance(1.0);
    // The whole list is compared on purpose. The line says nothing of files left to upload, so
    // late.html was dropped before the count was made, and it got no line of its own.
    EXPECT_EQ(host.takeLines(), QStringList{prefixed(QStringLiteral("Uploading other.html."))});
    EXPECT_EQ(server.uploaded(QStringLiteral("simple/other.html")), "other");
    // The tick with the finish line ends the run, and with it the ban on account 1.
    clock.advance(1.0);
    EXPECT_TRUE(host.takeLines().value(0).startsWith(prefixed(QStringLiteral("Finished."))));
    // One flag for the refused pair and one for other.html. No third flag means that late.html
    // never reached a login.
    EXPECT_EQ(host.failFlags(), (QList<bool>{true, false})) << "one login refused, not four";

    // The queue is the same one, but a new run begins. late.html has to be asked for again because
    // the first request for it was dropped, and its arrival shows that the login is tried once
    // more.
    passwords.set(1, kPassword);
    ASSERT_TRUE(queue->add(late, 1));
    clock.advance(1.0);
    EXPECT_EQ(server.uploaded(QStringLiteral("custom/late.html")), "late");
}

TEST_F(FTPQueueTest, ASuccessStartsTheCountOfFailuresAfresh) {
    LoopbackFtpServer server({QStringLiteral("station"), kPassword, {}});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    pointAt(server, kPassword);
    auto queue = startQueue();
    const QString first = customFile(QStringLiteral("first.html"), "1");
    const QString second = customFile(QStringLiteral("second.html"), "2");
    // Takes the lines with it, so each call looks only at what was logged since the last one. Two
    // calls in a row both succeed only if the line was logged again in between.
    const auto said910 = [&](const QString& path) {
        return host.takeLines().contains(prefixed(
            QStringLiteral("FTP ERROR 910: Failed to start upload %1 - retrying in 1 second.")
                .arg(fileUrl(path))));
    };

    // Moves account 1 to another folder while the queue is running. The queue reads the account
    // anew for each attempt, so the next tick already uses the new URL. A folder that isn't there
    // fails without ending the account's run, as a refused login would.
    const auto folder = [&](const char* name) {
        settings().set(qnd::setting::CustomWebFTPURL, server.url(QString::fromLatin1(name)));
    };

    // Two failures, at 15 s and 16 s, bring the count to 2. The third attempt, at 17 s, finds the
    // folder and succeeds, which must set the count back to 0.
    folder("missing");
    ASSERT_TRUE(queue->add(first, 1));
    clock.advance(15.0);
    EXPECT_TRUE(said910(first));
    clock.advance(1.0);
    EXPECT_TRUE(said910(first));
    folder("custom");
    clock.advance(1.0);
    EXPECT_TRUE(server.has(QStringLiteral("custom/first.html")));
    folder("missing");
    ASSERT_TRUE(queue->add(second, 1));
    // If the count went on from 2, the next failure would be the silent third and the one after it
    // the fourth with its 911 line. Neither of these two ticks could then log 910 for second.html.
    clock.advance(2.0);
    EXPECT_TRUE(said910(second)) << "the third failure in a row would be silent";
}

// Producers ask for the same files at every run. While an account keeps failing, each
// of its requests is tried four times before it is given up, more slowly than the
// runs come, and the queue held more runs' worth of requests at every run. A file
// that waits already is read when its turn comes, so asking for it again adds
// nothing: the queue holds one run's worth (and the pair being tried once more), and
// once the server takes uploads again each file goes up as it stands then.
TEST_F(FTPQueueTest, AFailingAccountHoldsAtMostOneRunsWorthOfRequests) {
    // Account 1 points at a port where nothing listens. Each attempt fails quickly, and by a cause
    // that allows retries.
    passwords.set(1, kPassword);
    settings().set(qnd::setting::CustomWebFTPURL,
                   QStringLiteral("ftp://127.0.0.1:%1/custom/").arg(qnd::test::closedPort()));
    auto queue = startQueue();
    QStringList run;
    for (int i = 1; i <= 7; ++i) run << customFile(QStringLiteral("page%1.html").arg(i), "old");
    qsizetype most = 0;
    // Stops a second before the first tick, so the first requests are in the queue when it comes.
    clock.advance(14.0);
    for (int runs = 0; runs < 12; ++runs) {  // a run every 10 s
        // Asking again for a file that already waits must still return true: the request is
        // covered by the one in the queue, and only a queue that can't take it says false.
        for (const QString& page : run) ASSERT_TRUE(queue->add(page, 1));
        for (int tick = 0; tick < 10; ++tick) {
            clock.advance(1.0);
            // Sampled after every tick, as the greatest length matters and not the last one.
            // Twelve runs of seven files are 84 requests in all, far above the limit checked
            // below.
            most = std::max(most, queue->queuedPaths().size());
        }
    }
    // Seven files and a pair, so 9. The pair on its retries can be asked for again while it is
    // still being tried.
    EXPECT_LE(most, run.size() + 2);
    // Guards the check above: the queue would stay short as well if the uploads had simply gone
    // through.
    EXPECT_TRUE(host.failFlags().contains(true));

    LoopbackFtpServer server({QStringLiteral("station"), kPassword, {}});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    pointAt(server, kPassword);
    for (const QString& page : run) {
        // The content changes before the request is made. For a page that is already waiting,
        // add() puts nothing new in the queue, so "new" can arrive only if the file is read at its
        // turn.
        ASSERT_TRUE(qnd::test::writeFile(page, "new"));
        ASSERT_TRUE(queue->add(page, 1));
    }
    // At most nine requests wait, and they go in pairs, so thirty ticks leave plenty of room for
    // one that is being retried.
    for (int tick = 0; tick < 30 && !queue->queuedPaths().isEmpty(); ++tick) clock.advance(1.0);
    EXPECT_TRUE(queue->queuedPaths().isEmpty());
    for (int i = 1; i <= 7; ++i) {
        const QString name = QStringLiteral("custom/page%1.html").arg(i);
        EXPECT_EQ(server.uploaded(name), "new") << name.toStdString();
    }
}

TEST_F(FTPQueueTest, ThePasswordIsOnNoCommandLineWhileCurlRuns) {
    // The server is given the path of a file that does not exist yet and holds the upload until it
    // does. That keeps curl alive for as long as the test needs to look at it.
    const QString release =
        qnd::test::makeScratchFolder(QStringLiteral("hold")) + QStringLiteral("/release");
    LoopbackFtpServer server({QStringLiteral("station"), kPassword, release});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    pointAt(server, kPassword);
    const QString page = customFile(QStringLiteral("held.html"), "held page");

    // The queue needs a thread of its own here. On the test's thread, advance() would return only
    // after curl had ended, and there would be no process left to look at.
    qnd::WorkerThread thread(QStringLiteral("FTP 1"));
    ASSERT_TRUE(firstTickOnItsThread(thread, page));

    qint64 curl = 0;
    QByteArray cmdline;
    // Linux shows the arguments of a running process under /proc. An empty read, as from a process
    // that has just ended, counts as not ready and is tried again.
    ASSERT_TRUE(qnd::test::waitUntil([&] {
        const QList<qint64> children = qnd::test::childProcesses("curl");
        if (children.isEmpty()) return false;
        curl = children.first();
        cmdline = qnd::test::readFile(QStringLiteral("/proc/%1/cmdline").arg(curl));
        return !cmdline.isEmpty();
    }));
    // Read before the release, while curl is certainly still held by the server. Once curl has
    // ended, this file is gone.
    const QByteArray environment =
        qnd::test::readFile(QStringLiteral("/proc/%1/environ").arg(curl));
    qnd::test::writeFile(release, "go");
    ASSERT_TRUE(
        qnd::test::waitUntil([&] { return server.has(QStringLiteral("custom/held.html")); }));

    // The arguments are separated by zero bytes in /proc. Finding -K and the server's URL shows
    // that this really is the upload's command line, so the absence of the password means
    // something.
    const QList<QByteArray> args = cmdline.split('\0');
    EXPECT_TRUE(args.contains("-K")) << cmdline.constData();
    EXPECT_TRUE(args.contains(server.url(QStringLiteral("custom")).toUtf8()));
    // The second value is the part of the password before its space. It would show up alone if the
    // password had been split into several arguments.
    for (const QByteArray& secret : {kPassword.toUtf8(), QByteArray("pa\"ss")}) {
        EXPECT_FALSE(cmdline.contains(secret)) << cmdline.constData();
        EXPECT_FALSE(environment.contains(secret));
    }
    for (const QString& line : host.lines()) EXPECT_FALSE(line.contains(kPassword));
    // The file being there does not say that curl has finished. The bytes are compared only once
    // the queue has reported its one success.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return host.failFlags() == QList<bool>{false}; }));
    EXPECT_EQ(server.uploaded(QStringLiteral("custom/held.html")), "held page");
}

// Quitting does not wait for curl's own limits: a queue whose curl waits for a
// server that never answers stops at once.
TEST_F(FTPQueueTest, QuittingStopsACurlThatWaitsForASilentServer) {
    LoopbackFtpServer silent({QStringLiteral("station"), kPassword, {}}, QStringLiteral("silent"));
    ASSERT_TRUE(silent.isRunning()) << silent.error().toStdString();
    pointAt(silent, kPassword);
    const QString page = customFile(QStringLiteral("page.html"), "page");

    qnd::WorkerThread thread(QStringLiteral("FTP 1"));
    ASSERT_TRUE(firstTickOnItsThread(thread, page));
    // Without this wait the thread might be asked to quit before curl had started, and the test
    // would pass without having stopped anything.
    ASSERT_TRUE(qnd::test::waitUntil([] { return !qnd::test::childProcesses("curl").isEmpty(); }));

    // The queue keeps its default limits here, so this tests the stop itself and not a short
    // timeout. The call returns false if the thread has not ended within 5 s.
    EXPECT_TRUE(thread.quitAndWait(std::chrono::milliseconds(5000)));
    EXPECT_TRUE(qnd::test::childProcesses("curl").isEmpty());
}

TEST_F(FTPQueueTest, ACurlThatCannotStartIsAFailedAttempt) {
    // The file exists, so the queue takes it for curl and accepts requests. It can't be started,
    // though: its interpreter is missing and it has no right to execute. A path with no file
    // behind it is handled differently, with add() refusing at once.
    const QString notAProgram = customFile(QStringLiteral("not-curl"), "#!/nowhere/at/all\n");
    QFile::setPermissions(notAProgram, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    passwords.set(1, kPassword);
    FTPQueueThread::Options options;
    options.curlPath = notAProgram;
    auto queue = startQueue(options);
    const QString page = customFile(QStringLiteral("page.html"), "page");
    ASSERT_TRUE(queue->add(page, 1));

    clock.advance(15.0);
    const QStringList lines = host.takeLines();
    // The four lines are the start of the run, the upload line, the reason why the program did not
    // run, and the announcement of the retry. The system's words after the colon are not compared.
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        lines[2].startsWith(prefixed(QStringLiteral("Could not run %1: ").arg(notAProgram))))
        << lines[2].toStdString();
    EXPECT_EQ(lines[3],
              prefixed(QStringLiteral("FTP ERROR 910: Failed to start upload %1 - retrying in 1 "
                                      "second.")
                           .arg(fileUrl(page))));
    EXPECT_EQ(host.failFlags(), QList<bool>{true});
    EXPECT_EQ(queue->queuedPaths(), QStringList{page}) << "the request waits for its retry";
    ASSERT_EQ(host.traces().size(), 1);
    EXPECT_TRUE(host.traces()[0].startsWith(
        QStringLiteral("***Detected FTP malfunction, handled. Error was: ")));
    // Attempts two to four follow at 16, 17 and 18 s. A program that can't start counts towards
    // the four attempts just like a failed upload.
    clock.advance(3.0);
    EXPECT_TRUE(queue->queuedPaths().isEmpty()) << "given up after the fourth attempt";
    EXPECT_EQ(host.failFlags(), (QList<bool>{true, true, true, true}));
}

TEST_F(FTPQueueTest, APairWhoseSecondFileIsMissingDoesNotFailAsAWhole) {
    LoopbackFtpServer server({QStringLiteral("station"), kPassword, {}});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    pointAt(server, kPassword);
    auto queue = startQueue();
    const QString a = customFile(QStringLiteral("a.html"), "A");
    // Only the path is built and nothing is written, so the middle request of the three has no
    // file.
    const QString missing = missingCustomFile(QStringLiteral("b.html"));
    const QString c = customFile(QStringLiteral("c.html"), "C");
    for (const QString& path : {a, missing, c}) ASSERT_TRUE(queue->add(path, 1));

    // The ticks are a.html alone at 15 s, the missing file dropped at 16 s, c.html at 17 s and the
    // finish at 18 s. That gives the 3 seconds, and 2 bytes / 3 is 0 in whole numbers.
    clock.advance(18.0);
    EXPECT_EQ(
        host.takeLines(),
        prefixed(QStringList{
            kStarting, QStringLiteral("Uploading a.html. (2 files left to upload.)"),
            QStringLiteral("FTP advice - file wasn't ready to upload - will try again "
                           "shortly. Path was: ") +
                missing,
            QStringLiteral("Uploading c.html."),
            QStringLiteral("Finished. Uploaded 2 bytes in 3 seconds at 0 bytes per second.")}));
    EXPECT_EQ(server.uploaded(QStringLiteral("custom/a.html")), "A");
    EXPECT_EQ(server.uploaded(QStringLiteral("custom/c.html")), "C");
    // Two flags for three requests: a missing file is dropped before any attempt, so it counts
    // neither as a success nor as a failure.
    EXPECT_EQ(host.failFlags(), (QList<bool>{false, false}));
}

// Requests that no account can take: each is dropped with its line (none for an
// unknown kind) and the queue pauses 10 s; a file that is not there is dropped with
// advice and the queue goes on a second later.
TEST_F(FTPQueueTest, RequestsThatCannotBeUploadedAreDroppedWithTheirLines) {
    // This line comes before the URL, the user name and the password are checked, so it can appear
    // although curl never runs. The folder and the file are checked before it.
    const QString uploading = QStringLiteral("Uploading page.html.");
    struct Case {
        const char* name;
        int kind;
        bool fileThere;
        std::function<void(FTPQueueFixture&)> setUp;
        QStringList lines;  // after "FTP upload starting."
        // The time to the next tick after the drop: 10 s when the account can't be used, 1 s when
        // only the file is missing.
        double pause_s;
    };
    // Takes the key out of the settings altogether, so the account has no value there at all, not
    // even an old one.
    const auto drop = [](qnd::Defaults& s, const QString& key) { s.removeObject(key); };
    const Case cases[] = {
        {"an unknown kind", 4, true, {}, {}, 10.0},
        {"no account folder",
         1,
         true,
         [](FTPQueueFixture& f) {
             // The page itself is still written to the scratch folder, so only the folder named in
             // the settings is missing. It is the first thing to be reported.
             f.settings().set(qnd::setting::CustomWebPageSavePath1, QStringLiteral("/nowhere/x"));
         },
         {QStringLiteral("***Error*** Directory doesn't exist?. Path was: /nowhere/x")},
         10.0},
        {"no URL",
         1,
         true,
         [&](FTPQueueFixture& f) { drop(f.settings(), qnd::setting::CustomWebFTPURL.name()); },
         {uploading, QStringLiteral("FTP ERROR 900: Not uploading as URL is blank.")},
         10.0},
        {"no web cam upload host",
         3,
         true,
         {},
         {uploading, QStringLiteral("FTP ERROR 900: Not uploading as URL is blank."),
          QStringLiteral("The web cam picture needs the weather service's web cam upload host: "
                         "fill in \"Web cam upload host\" beside the camera ID in the "
                         "Preferences' weather-service pane.")},
         10.0},
        {"no user name",
         2,
         true,
         [&](FTPQueueFixture& f) { drop(f.settings(), qnd::setting::FTPUser.name()); },
         {uploading, QStringLiteral("FTP ERROR 901: Not uploading as FTP user name is blank.")},
         10.0},
        {"no password",
         1,
         true,
         {},
         {uploading, QStringLiteral("FTP ERROR 902: Not uploading as FTP password is blank.")},
         10.0},
        {"no Secret Service",
         2,
         true,
         [](FTPQueueFixture& f) {
             f.passwords.setResult(2, {false,
                                       SecretResult::Status::NoService,
                                       {},
                                       QStringLiteral("No Secret Service is running.")});
         },
         {uploading,
          QStringLiteral("The FTP password could not be read from the Secret Service: No Secret "
                         "Service is running."),
          QStringLiteral("FTP ERROR 902: Not uploading as FTP password is blank.")},
         10.0},
        {"no file",
         1,
         false,
         {},
         {QStringLiteral("FTP advice - file wasn't ready to upload - will try again shortly. "
                         "Path was: %1")},
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettings();
        // Account 1 has no password unless a case sets one. The case without a URL has no password
        // either and still reports 900, so the URL is checked first. setUp comes after these two
        // lines so that a case can replace them.
        passwords.setResult(1, {false, SecretResult::Status::NotFound, {}, {}});
        passwords.set(2, kPassword);
        if (c.setUp) c.setUp(*this);
        host.takeLines();
        auto queue = startQueue();
        // An unknown kind uses the web folder as well. The path is only a name at this point, and
        // the file is written just below when the case wants one.
        const QString path = c.kind == 1 ? missingCustomFile(QStringLiteral("page.html"))
                                         : webFolder() + QStringLiteral("/page.html");
        if (c.fileThere) {
            ASSERT_TRUE(qnd::test::writeFile(path, "page"));
        }
        ASSERT_TRUE(queue->add(path, c.kind));
        clock.advance(15.0);
        // Where an expected line holds %1, the path of this case takes its place, as the path is
        // not known when the table is built.
        QStringList lines{kStarting};
        for (const QString& line : c.lines)
            lines << (line.contains(QLatin1String("%1")) ? line.arg(path) : line);
        EXPECT_EQ(host.takeLines(), prefixed(lines));
        EXPECT_TRUE(queue->queuedPaths().isEmpty());
        // The clock stands exactly on the tick at 15 s, so the pause can be compared as a whole
        // number without any tolerance.
        EXPECT_EQ(queue->nextTickIn(), c.pause_s);
        EXPECT_TRUE(host.failFlags().isEmpty()) << "no attempt was made";
        // All kind 1 cases use the same name. A page left by an earlier one would turn the last
        // case, which needs the file to be missing, into an upload.
        QFile::remove(path);
    }
}

TEST_F(FTPQueueTest, NothingIsLoggedWhileFTPLogIsOff) {
    // The setting silences the log only. The request is still taken and dropped by the tick at 15
    // s, which the empty queue shows.
    settings().set(qnd::setting::FTPLog, false);
    auto queue = startQueue();
    ASSERT_TRUE(queue->add(missingCustomFile(QStringLiteral("x.html")), 1));
    clock.advance(20.0);
    EXPECT_TRUE(queue->queuedPaths().isEmpty());
    EXPECT_TRUE(host.lines().isEmpty());
}

TEST_F(FTPQueueTest, AFullQueueRefusesAndTheNextTickReportsItAndMailsAtMostEveryFourHours) {
    auto queue = startQueue();
    int n = 0;
    // Requests whose files are not there: each tick drops one, so the queue can be
    // filled again.
    const auto overflow = [&] {
        // Fills the queue until add() refuses, and the refusal is what the next tick reports. Each
        // name is new, because a file that is already waiting adds nothing and would never fill
        // the queue.
        while (queue->add(missingCustomFile(QStringLiteral("f%1.html").arg(++n)), 1)) {
        }
        EXPECT_EQ(queue->queuedPaths().size(), FTPQueueThread::kMaxQueuedRequests);
    };
    // Leaves out what the missing files and the start of the run log at each fill, so that only
    // the lines about the overflow remain.
    const auto linesAbout = [&](const QStringList& lines) {
        QStringList out;
        for (const QString& line : lines)
            if (!line.contains(QLatin1String("advice")) && !line.contains(kStarting)) out << line;
        return out;
    };
    const QStringList mailed = prefixed(QStringList{
        kOverdrive, QStringLiteral("Sending admin alert email because of FTP overdrive."),
        QStringLiteral("Admin alert sent to email address 1.")});

    overflow();
    clock.advance(15.0);
    EXPECT_EQ(linesAbout(host.takeLines()), mailed);
    ASSERT_EQ(host.mails().size(), 1);
    EXPECT_EQ(host.mails()[0].subject, QStringLiteral("QND Admin Alert (FTP Overdrive)"));
    EXPECT_EQ(host.mails()[0].content, kOverdrive);
    EXPECT_EQ(host.mails()[0].address, QStringLiteral("admin@example.invalid"));
    // The clock still stands on the tick that sent the mail, so this is the time from which the
    // four hours count.
    const double mailedAt = clock.now();

    // Overflowing every second: the report each time, the mail not again...
    for (int i = 0; i < 3; ++i) {
        // The last tick has freed a place, so the queue fills up and refuses once more within the
        // same second.
        overflow();
        clock.advance(1.0);
        EXPECT_EQ(linesAbout(host.takeLines()), prefixed(QStringList{kOverdrive}));
    }
    clock.advance(1.0);
    EXPECT_TRUE(linesAbout(host.takeLines()).isEmpty()) << "reported once per overflow";
    // ... until four hours have passed; exactly four hours are not enough.
    overflow();
    // Jumps to half a second before the end of the gap, so that the advance lands exactly on it.
    // The tick there reports but does not mail, and the one a second later is past the gap and
    // mails again.
    clock.setNow(mailedAt + FTPQueueThread::kOverdriveMailGap_s - 0.5);
    clock.advance(0.5);
    EXPECT_EQ(linesAbout(host.takeLines()), prefixed(QStringList{kOverdrive}));
    overflow();
    clock.advance(1.0);
    EXPECT_EQ(linesAbout(host.takeLines()), mailed);
    EXPECT_EQ(host.mails().size(), 2);

    // A mail the service could not send is not said to be sent.
    host.setMailSucceeds(false);
    overflow();
    // Counts from the second mail, which was sent at the present clock time. With the extra second
    // the gap is exceeded and a third mail is tried.
    clock.setNow(clock.now() + FTPQueueThread::kOverdriveMailGap_s);
    clock.advance(1.0);
    const QStringList failed = linesAbout(host.takeLines());
    // The attempt is announced as before, and only the line that confirms the sending is missing.
    EXPECT_EQ(failed.mid(0, 2), mailed.mid(0, 2));
    EXPECT_FALSE(failed.contains(mailed[2]));
}

TEST_F(FTPQueueTest, WithoutAdminMailsTheOverflowIsReportedAndTheMailsTimeStillTaken) {
    settings().set(qnd::setting::sendAdminEmail, false);
    auto queue = startQueue();
    // Counts up to and including the maximum, so one more request than fits. The last one is
    // refused, which makes the overflow.
    for (int i = 0; i <= FTPQueueThread::kMaxQueuedRequests; ++i)
        queue->add(missingCustomFile(QStringLiteral("f%1.html").arg(i)), 1);
    clock.advance(15.0);
    EXPECT_TRUE(host.lines().contains(prefixed(kOverdrive)));
    // Turned on at once, the next overflow is still inside the four hours.
    settings().set(qnd::setting::sendAdminEmail, true);
    // One name is enough because the tick has freed just one place: the first g.html fills it, and
    // the full queue then refuses even a file that already waits. With two free places this loop
    // would not end.
    while (queue->add(missingCustomFile(QStringLiteral("g.html")), 1)) {
    }
    // No mail went out at the first overflow, but its time was noted. One second later the gap is
    // still running, so turning the mails on changes nothing yet.
    clock.advance(1.0);
    EXPECT_TRUE(host.mails().isEmpty());
}

TEST_F(FTPQueueTest, AQueueOfMissingFilesIsTakenAsStaleAfter500Ticks) {
    const QString warning = prefixed(QStringLiteral("FTP WARNING 5: Upload timed out."));
    auto queue = startQueue();
    // Stops a second short of the first tick, so that each round of the loop below is exactly one
    // tick.
    clock.advance(14.0);
    int advice = 0;
    int n = 0;
    // The warning is looked for in lines() although takeLines() runs in every round, so this needs
    // lines() to keep what takeLines() has already handed out. The 600 rounds are only there to
    // stop a test that never sees the warning.
    for (int tick = 0; tick < 600 && !host.lines().contains(warning); ++tick) {
        // Topped up to three before each tick, so the queue never runs empty. An empty queue would
        // end the run, and the count of ticks with it.
        while (queue->queuedPaths().size() < 3)
            queue->add(missingCustomFile(QStringLiteral("m%1.html").arg(++n)), 1);
        clock.advance(1.0);
        for (const QString& line : host.takeLines())
            if (line.contains(QLatin1String("advice"))) ++advice;
    }
    EXPECT_TRUE(host.lines().contains(warning));
    // One missing file is dropped with advice per tick, so this number fixes the tick on which the
    // queue is given up.
    EXPECT_EQ(advice, FTPQueueThread::kStaleTicks + 1);
    // A normal tick would leave two of the three requests. An empty queue shows that the waiting
    // ones were thrown away together.
    EXPECT_TRUE(queue->queuedPaths().isEmpty());
}

TEST_F(FTPQueueTest, WithoutCurlEveryRequestIsRefusedWithALineAtMostEvery900Seconds) {
    FTPQueueThread::Options options;
    // There is no file at this path, which the queue notices as it starts. It logs that once and
    // refuses every request from then on.
    options.curlPath = QStringLiteral("/nowhere/bin/curl");
    auto queue = startQueue(options);
    const QString unavailable = prefixed(QStringLiteral(
        "***ERROR***FTP is not available because QND could not find cURL on your system. Please "
        "contact Quillmoor for assistance."));
    EXPECT_EQ(host.takeLines(),
              QStringList{prefixed(QStringLiteral(
                  "***ERROR*** Could not find cURL on your system - FTP WILL NOT BE AVAILABLE. "
                  "Please contact Quillmoor for advice."))});
    const QString page = customFile(QStringLiteral("p.html"), "p");
    // Both requests are refused, but only the first one logs, which keeps a busy producer from
    // filling the log.
    EXPECT_FALSE(queue->add(page, 1));
    EXPECT_FALSE(queue->add(page, 1));
    EXPECT_EQ(host.takeLines(), QStringList{unavailable});
    // Exactly 900 s after the last line is still too early, and half a second more is enough. The
    // refusal itself does not depend on this time.
    clock.advance(900.0);
    EXPECT_FALSE(queue->add(page, 1));
    EXPECT_TRUE(host.takeLines().isEmpty());
    clock.advance(0.5);
    EXPECT_FALSE(queue->add(page, 1));
    EXPECT_EQ(host.takeLines(), QStringList{unavailable});
    EXPECT_TRUE(queue->queuedPaths().isEmpty());
    // The ticks go on with an empty queue.
    EXPECT_GT(queue->nextTickIn(), 0.0);
    EXPECT_LE(queue->nextTickIn(), 1.0);
}

TEST_F(FTPQueueTest, EachQueueSaysHelloWithItsOwnIdAndTicksFirstAfter15Seconds) {
    QList<qnd::PortMessage> hellos;
    // Declared before the queue that is given its address, so it is destroyed after it. The same
    // holds for the list that its handler fills.
    qnd::MessagePort mainPort([&](const qnd::PortMessage& m) { hellos << m; });
    auto second = makeQueue({}, 1);
    second->FTPThreadMethod(&mainPort);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !hellos.isEmpty(); }));
    // The number of the queue is added to the message id, so the receiver can tell which queue is
    // calling. The reply port lets it answer.
    EXPECT_EQ(hellos[0].msgid, kFTPThreadHello + 1);
    EXPECT_NE(hellos[0].replyPort.data(), nullptr);
    // The wait above took real time, but the driven clock has not moved, so the full 15 s are
    // still to go.
    EXPECT_EQ(second->nextTickIn(), 15.0);
    // With the folder missing, the request is dropped before any upload is tried. The test needs
    // no server, only a line that shows the prefix.
    settings().set(qnd::setting::CustomWebPageSavePath1, QStringLiteral("/nowhere/x"));
    second->add(customFile(QStringLiteral("x.html"), "x"), 1);
    clock.advance(15.0);
    ASSERT_FALSE(host.lines().isEmpty());
    EXPECT_TRUE(host.lines()[0].startsWith(QStringLiteral("FTP2: ")));
}

// The passwords in the Secret Service (the private keyring of
// scripts/with-test-session): what the preferences store, a queue reads.
TEST(FTPPasswords, WhatIsStoredForAnAccountIsWhatItsUploadsRead) {
    const qnd::SecretStore& store = qnd::SecretStore::shared();
    const QString password = qnd::test::kSharedFtpPassword;
    const SecretResult written = qnd::publish::writeFTPPassword(2, password, store);
    // Only a missing service skips the test. A service that is there but refuses to store the
    // password makes the next check fail.
    if (written.status == SecretResult::Status::NoService)
        GTEST_SKIP() << "no Secret Service: run under scripts/with-test-session";
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    // The web cam account is number 3 and has a password entry of its own, so it is written
    // separately even though the password is the same.
    ASSERT_TRUE(qnd::publish::writeFTPPassword(3, password, store).ok);

    const QString file =
        qnd::test::makeScratchFolder(QStringLiteral("conf")) + QStringLiteral("/QND2.conf");
    qnd::Defaults settings(file);
    settings.set(qnd::setting::FTPUser, QStringLiteral("station"));
    settings.set(qnd::setting::FTPURL, QStringLiteral("ftp://127.0.0.1:1/"));
    settings.set(qnd::setting::wundergroundCameraID, QStringLiteral("cam"));
    // The accounts refer to both the settings and this reader, so the two are made first and
    // outlive them.
    qnd::publish::SecretStoreFTPPasswords passwords(store);
    qnd::publish::SettingsFTPAccounts accounts(settings, passwords);

    const qnd::publish::FTPAccount simple = accounts.account(2);
    ASSERT_TRUE(simple.password.has_value());
    EXPECT_EQ(*simple.password, password);
    // The settings file never holds it.
    EXPECT_FALSE(qnd::test::readFile(file).contains(password.toUtf8()));

    // The web cam account has no server until the user names the weather service's;
    // then it uploads with the weather service's password.
    EXPECT_FALSE(accounts.account(3).url.has_value());
    // No new accounts object is needed: the next call of account() reads the setting as it is then
    // and returns the server's address unchanged.
    settings.set(qnd::setting::webCamUploadServer, QStringLiteral("ftp://127.0.0.1:1"));
    const qnd::publish::FTPAccount webCam = accounts.account(3);
    // An unset optional compares as unequal to any string, so these two checks fail cleanly
    // without testing for a value first.
    EXPECT_EQ(webCam.url, QStringLiteral("ftp://127.0.0.1:1"));
    EXPECT_EQ(webCam.password, password);
    EXPECT_TRUE(webCam.passwordProblem.isEmpty());
}

}  // namespace
}  // namespace ftptest
