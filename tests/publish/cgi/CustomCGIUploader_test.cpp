// The custom CGI upload on a driven clock against a real HTTP server on loopback:
// the count-down and the first upload, a disabled start, the user's commands, the
// missing address, stale readings, each reply and failure with its status and
// counters, the query as it arrives, the period, and the upload on a worker thread
// of its own.

#include "publish/cgi/CustomCGIUploader.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <thread>
#include <utility>

#include "peers/LoopbackHttpServer.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerThread.h"
#include "support/FakeCustomCGIHost.h"
#include "support/TestSupport.h"

namespace {

using qnd::publish::CustomCGIUploader;
using qnd::publish::WorkerStatusReport;
using qnd::test::LoopbackHttpServer;
namespace status = qnd::publish::status;
namespace setting = qnd::setting;

// 2023-11-14 22:13:20 UTC.
constexpr double kStart_s = 1700000000.0;
const QString kPath = QStringLiteral("/wx.cgi?station=7");

// Keeps the order of the reports, so that a test can compare a whole sequence of states at once.
QList<int> states(const QList<WorkerStatusReport>& reports) {
    QList<int> out;
    for (const WorkerStatusReport& report : reports) out << report.state;
    return out;
}

// The uploader under test runs on the test's thread unless a test makes a worker. Its cycles
// happen inside clock.advance(), while replies come over a real socket in real time, so a test
// first advances the clock and then waits with settled().
class CustomCGIUploaderTest : public ::testing::Test {
protected:
    // A constructor cannot use the ASSERT macros, which return from the function, so a server that
    // did not start is reported with EXPECT.
    CustomCGIUploaderTest() {
        EXPECT_TRUE(server.isRunning()) << server.error().toStdString();
        settings = std::make_unique<qnd::Defaults>(
            qnd::test::makeScratchFolder(QStringLiteral("conf")) + QStringLiteral("/QND2.conf"));
        // The fallbacks for keys a test does not store: disabled, a cycle every 5 s, no address,
        // and UTC time. Several tests rely on the 5 s.
        settings->registerDefaults(QVariantMap{
            {setting::CustomCGIEnabled.name(), QStringLiteral("NO")},
            {setting::CustomCGIUpdateRate.name(), QStringLiteral("5")},
            {setting::CustomCGIURL.name(), QString()},
            {setting::send_local_CB.name(), QStringLiteral("0")},
        });
        settings->setString(setting::CustomCGIURL.name(), server.url(kPath));
        freshReading();
    }

    /// A reading written just now, with a temperature and a humidity of 0.
    void freshReading(double age_s = 0.0, bool comms = true) {
        WeatherReading w{};
        w.ext_temperature_in_C = 20.0f;
        w.got_ext_temperature = true;
        w.ext_humidity = 0;
        w.got_ext_hum = true;
        w.got_comms = comms;
        // The age counts back from the driven clock's present time, so a negative age stamps the
        // reading in the future.
        w.time_of_last_write = clock.now() - age_s;
        host.setReading(w);
    }

    std::unique_ptr<CustomCGIUploader> startUploader(bool enabled,
                                                     CustomCGIUploader::Options options = {}) {
        // The setting has to be stored before the start below, since it decides between the
        // count-down and the idle polling.
        settings->setString(setting::CustomCGIEnabled.name(),
                            enabled ? QStringLiteral("1") : QStringLiteral("0"));
        auto uploader = std::make_unique<CustomCGIUploader>(host, *settings, clock, options);
        // Begins the cycle on the calling thread; with no port given, no test using this helper
        // looks for a hello.
        uploader->customCGIThreadMethod(nullptr);
        return uploader;
    }

    /// Started disabled, then started by the user: the next cycle, a second later,
    /// uploads without a count-down.
    std::unique_ptr<CustomCGIUploader> runningUploader(CustomCGIUploader::Options options = {}) {
        auto uploader = startUploader(false, options);
        // The reports of the disabled start and of this command are then taken away, so a test
        // sees only what follows.
        uploader->SetRunState(true);
        (void)host.takeReports();
        return uploader;
    }

    /// Waits until the upload in flight has ended.
    bool settled(const CustomCGIUploader& uploader) {
        // Also true at once when no upload was begun, so a test that expects one has to check the
        // server's requests or the reports as well.
        return qnd::test::waitUntil([&] { return !uploader.uploadInFlight(); });
    }

    // An uploader is a local variable of each test, so it is destroyed before the server, clock,
    // host and settings it works with.
    LoopbackHttpServer server;
    qnd::ManualClock clock{kStart_s};
    qnd::test::FakeCustomCGIHost host;
    std::unique_ptr<qnd::Defaults> settings;
};

/// The query of `freshReading()` at `time` (UTC, "hh%3Amm%3Ass" on 2023-11-14).
QString expectedQuery(const QString& time) {
    // The time is passed in already escaped, as it stands in the URL. Only the two quantities
    // flagged in freshReading() appear: 20 °C as 68.000 °F, and the humidity of 0.
    return QStringLiteral("&dateutc=2023-11-14+") + time +
           QStringLiteral("&humidity=0&tempf=68.000&action=update");
}

TEST_F(CustomCGIUploaderTest, EnabledAtStartItCountsDownTo74AndUploadsFirstAfter75Seconds) {
    auto uploader = startUploader(true);
    // The state doubles as the count-down step, and the start itself reports step 0.
    EXPECT_EQ(states(host.takeReports()), QList<int>{0});
    EXPECT_EQ(uploader->nextCycleIn(), 1.0);

    // 74 cycles of one second each report the next step, without taking a reading or contacting
    // the server.
    clock.advance(74.0);
    QList<int> countDown;
    for (int step = 1; step <= status::kCustomCGICountDown; ++step) countDown << step;
    EXPECT_EQ(states(host.takeReports()), countDown);
    EXPECT_EQ(host.readingsTaken(), 0);
    EXPECT_TRUE(server.requests().isEmpty());

    // The upload falls 75 s after the start: 22:13:20 becomes 22:14:35. The reading dates from the
    // constructor and is 75 s old by now, still under the limit of 120 s.
    clock.advance(1.0);
    ASSERT_TRUE(settled(*uploader));
    const QList<WorkerStatusReport> reports = host.takeReports();
    // An upload reports three times with the same state here: when it begins, when its bytes are
    // counted, and when the reply has been judged.
    ASSERT_EQ(states(reports), (QList<int>{status::kRunning, status::kRunning, status::kRunning}));
    const QString url = server.url(kPath) + expectedQuery(QStringLiteral("22%3A14%3A35"));
    EXPECT_EQ(reports[0].url_string, url) << "the URL goes with the report at the start";
    EXPECT_TRUE(reports[1].url_string.isEmpty());
    EXPECT_TRUE(reports[2].url_string.isEmpty());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_DOUBLE_EQ(uploader->nextCycleIn(), 5.0) << "CustomCGIUpdateRate's default";
}

TEST_F(CustomCGIUploaderTest, TheQueryArrivesAsBuiltByteForByteAndKeyByKey) {
    // The address brings a query of its own with an escaped space. It must pass through unchanged:
    // escaping it again would turn %20 into %2520.
    settings->setString(setting::CustomCGIURL.name(),
                        server.url(QStringLiteral("/cgi-bin/up.pl?id=a%20b&pw=x")));
    auto uploader = runningUploader();
    clock.advance(1.0);
    ASSERT_TRUE(settled(*uploader));
    const QList<LoopbackHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    // The raw request line shows the exact bytes, while the map below shows what a script would
    // read after decoding, where both %20 and the plus sign have become spaces.
    EXPECT_EQ(requests[0].line, "GET /cgi-bin/up.pl?id=a%20b&pw=x" +
                                    expectedQuery(QStringLiteral("22%3A13%3A21")).toLatin1() +
                                    " HTTP/1.1");
    const QMap<QString, QStringList> expected{
        {"id", {"a b"}},     {"pw", {"x"}},         {"dateutc", {"2023-11-14 22:13:21"}},
        {"humidity", {"0"}}, {"tempf", {"68.000"}}, {"action", {"update"}},
    };
    EXPECT_EQ(requests[0].query, expected);
}

TEST_F(CustomCGIUploaderTest, LocalTimeGoesAsDateWhenChosen) {
    settings->setString(setting::send_local_CB.name(), QStringLiteral("1"));
    auto uploader = runningUploader();
    clock.advance(1.0);
    ASSERT_TRUE(settled(*uploader));
    ASSERT_EQ(server.requests().size(), 1);
    const QMap<QString, QStringList> query = server.requests()[0].query;
    // Only the key is checked, because the value depends on the time zone of the machine that runs
    // the test.
    EXPECT_TRUE(query.contains(QStringLiteral("date")));
    EXPECT_FALSE(query.contains(QStringLiteral("dateutc")));
}

TEST_F(CustomCGIUploaderTest, DisabledAtStartItPollsAndUploadsAtTheNextCycleOnceStarted) {
    auto uploader = startUploader(false);
    EXPECT_EQ(states(host.takeReports()), QList<int>{status::kDisabled});
    // Thirty polls go by in silence: the disabled state was reported once at the start and is not
    // repeated.
    clock.advance(30.0);
    EXPECT_TRUE(host.takeReports().isEmpty()) << "no count-down, nothing new to report";
    EXPECT_EQ(host.readingsTaken(), 0);
    EXPECT_EQ(uploader->nextCycleIn(), 1.0) << "polled every second";

    uploader->SetRunState(true);
    EXPECT_TRUE(settings->get(setting::CustomCGIEnabled));
    // The command reports the new state at once, but the upload itself waits for the next poll.
    EXPECT_EQ(states(host.takeReports()), QList<int>{status::kRunning});
    clock.advance(1.0);
    ASSERT_TRUE(settled(*uploader));
    EXPECT_EQ(server.requests().size(), 1);

    uploader->SetRunState(false);
    EXPECT_FALSE(settings->get(setting::CustomCGIEnabled));
    (void)host.takeReports();
    // Four periods of 5 s, each of which would have sent a request had the upload stayed enabled.
    clock.advance(20.0);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(uploader->currentState(), status::kDisabled);
}

TEST_F(CustomCGIUploaderTest, TheUsersCommandsStoreTheSettingSetTheStateAndAlwaysReport) {
    struct Case {
        int command;
        QString stored;
        int state;
        double nextCycle_s;
    };
    // Commands 1 and 0 store the setting and change the state. Command 2 only brings the next
    // cycle forward to 0.2 s from now. Other numbers, here 3 and -1, change nothing, yet the
    // current state is still reported.
    const Case cases[] = {
        {1, QStringLiteral("YES"), status::kRunning, 5.0},
        {0, QStringLiteral("NO"), status::kDisabled, 5.0},
        {2, QStringLiteral("untouched"), status::kNoIdOrURL, 0.2},
        {3, QStringLiteral("untouched"), status::kNoIdOrURL, 5.0},
        {-1, QStringLiteral("untouched"), status::kNoIdOrURL, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // With no address the first cycle ends in kNoIdOrURL without touching the network. That
        // state differs from both running and disabled, so a change made by a command shows.
        settings->setString(setting::CustomCGIURL.name(), QString());
        auto uploader = runningUploader();
        clock.advance(1.0);
        ASSERT_EQ(uploader->currentState(), status::kNoIdOrURL);
        // A marker value that tells a setting left alone from one written again. It is stored
        // after the cycle has run, since runningUploader() writes this key itself.
        settings->setString(setting::CustomCGIEnabled.name(), QStringLiteral("untouched"));
        (void)host.takeReports();

        uploader->SetRunCommand(c.command);
        EXPECT_EQ(settings->stringForKey(setting::CustomCGIEnabled.name()), c.stored);
        EXPECT_EQ(uploader->currentState(), c.state);
        EXPECT_EQ(states(host.takeReports()), QList<int>{c.state});
        // The clock counts seconds since 1970: a tenth of a microsecond is its grain.
        EXPECT_NEAR(uploader->nextCycleIn(), c.nextCycle_s, 1e-6);
    }
}

TEST_F(CustomCGIUploaderTest, ACommandFromAnotherThreadIsCarriedOutOnTheUploadsOwn) {
    auto uploader = startUploader(false);
    (void)host.takeReports();
    // Joining the thread proves that the call has returned, so the state checked next shows that
    // the command was handed over and not carried out on the caller's thread.
    std::thread preferences([&] { uploader->SetRunCommand(1); });
    preferences.join();
    EXPECT_EQ(uploader->currentState(), status::kDisabled) << "not yet: handed over";
    // reports() keeps everything since the start, so 2 means the disabled start plus this command,
    // whereas takeReports() gives only what has come since it was last called.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return host.reports().size() == 2; }));
    EXPECT_EQ(states(host.takeReports()), QList<int>{status::kRunning});
    EXPECT_TRUE(settings->get(setting::CustomCGIEnabled));
}

TEST_F(CustomCGIUploaderTest, WithoutAnAddressItSaysSoUntilOneIsEntered) {
    settings->setString(setting::CustomCGIURL.name(), QString());
    auto uploader = runningUploader();
    // The first cycle comes after 1 s and the second 5 s later, and each reports the missing
    // address again. The address is checked before a reading is asked for, so the host is not
    // bothered.
    clock.advance(1.0);
    clock.advance(5.0);
    EXPECT_EQ(states(host.takeReports()), (QList<int>{status::kNoIdOrURL, status::kNoIdOrURL}));
    EXPECT_EQ(host.readingsTaken(), 0);

    settings->setString(setting::CustomCGIURL.name(), server.url(kPath));
    freshReading();
    // No command or restart is needed: the address is read anew in each cycle.
    clock.advance(5.0);
    ASSERT_TRUE(settled(*uploader));
    EXPECT_EQ(uploader->currentState(), status::kRunning);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(CustomCGIUploaderTest, OnlyAFreshReadingIsSentAndAStaleOneLeavesTheStatus) {
    struct Case {
        const char* name;
        double age_s;
        bool comms;
        bool sent;
    };
    // The limit is exclusive: 119.9 s is sent and 120 s is not. A reading stamped ahead of the
    // clock counts as fresh, and one without comms is held back however new it is.
    const Case cases[] = {
        {"just written", 0.0, true, true},       {"119.9 seconds old", 119.9, true, true},
        {"120 seconds old", 120.0, true, false}, {"an hour old", 3600.0, true, false},
        {"no comms", 0.0, false, false},         {"written ahead of the clock", -30.0, true, true},
    };
    auto uploader = runningUploader();
    clock.advance(1.0);
    ASSERT_TRUE(settled(*uploader));
    // A refused reply leaves a status of its own, which a skipped cycle keeps.
    server.setReply({200, "NOT OK", 0.0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = static_cast<int>(server.requests().size());
        const int stateBefore = uploader->currentState();
        (void)host.takeReports();
        // The reading as it will be at the next cycle.
        clock.advance(4.0);
        // The stamp is one second short of the wanted age because the cycle is still a second
        // away. For the 120 s case the reading is 119 s old here and exactly 120 s old when the
        // cycle looks at it.
        freshReading(c.age_s - 1.0, c.comms);
        clock.advance(1.0);
        ASSERT_TRUE(settled(*uploader));
        EXPECT_EQ(server.requests().size(), before + (c.sent ? 1 : 0));
        if (c.sent) {
            EXPECT_EQ(uploader->currentState(), status::kOtherReply);
        } else {
            // A skipped cycle neither changes the state nor reports.
            EXPECT_EQ(uploader->currentState(), stateBefore);
            EXPECT_TRUE(host.takeReports().isEmpty());
        }
    }
}

TEST_F(CustomCGIUploaderTest, EachOutcomeHasItsStatusAndCounters) {
    const int closed = LoopbackHttpServer::closedPort();
    ASSERT_GT(closed, 0);
    // Two letters and 97 spaces make 99 bytes, the longest reply accepted here. One more space
    // makes 100 and is refused for its length, although its first word is still OK.
    const QByteArray ninetyNine = "OK" + QByteArray(97, ' ');
    // Settles means that the upload ends in real time while the driven clock stands still;
    // AtDeadline means that it ends only when the test moves the clock.
    enum class Ends { Settles, AtDeadline };
    // bytesKept tells whether the last report still counts the URL's bytes as sent, and notAcked
    // is the expected count of unacknowledged packets. The transfer limit runs in real time, so
    // 0.3 s expires on its own, while 600 s keeps it out of the way of the deadline on the driven
    // clock.
    struct Case {
        const char* name;
        LoopbackHttpServer::Reply reply;
        bool closedPort;
        double transferLimit_s;
        Ends ends;
        int state;
        bool bytesKept;
        int notAcked;
    };
    const double never = LoopbackHttpServer::kNever_s;
    const Case cases[] = {
        {"accepted", {200, "OK\n", 0.0}, false, 9.0, Ends::Settles, status::kRunning, true, 0},
        {"NOT OK", {200, "NOT OK", 0.0}, false, 9.0, Ends::Settles, status::kOtherReply, false, 1},
        {"TOKEN EXPIRED",
         {200, "TOKEN EXPIRED", 0.0},
         false,
         9.0,
         Ends::Settles,
         status::kOtherReply,
         false,
         1},
        {"99 bytes", {200, ninetyNine, 0.0}, false, 9.0, Ends::Settles, status::kRunning, true, 0},
        {"100 bytes",
         {200, ninetyNine + ' ', 0.0},
         false,
         9.0,
         Ends::Settles,
         status::kReplyTooLong,
         false,
         1},
        {"no text", {200, "", 0.0}, false, 9.0, Ends::Settles, status::kReplyUnreadable, false, 1},
        {"refused connection", {}, true, 9.0, Ends::Settles, status::kMalformedURL, false, 1},
        {"transfer limit",
         {200, "OK\n", never},
         false,
         0.3,
         Ends::Settles,
         status::kConnectionFailed,
         true,
         1},
        {"silent server",
         {200, "OK\n", never},
         false,
         600.0,
         Ends::AtDeadline,
         status::kNoResponse,
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply(c.reply);
        const QString address = c.closedPort
                                    ? QStringLiteral("http://127.0.0.1:%1/wx").arg(closed) + kPath
                                    : server.url(kPath);
        settings->setString(setting::CustomCGIURL.name(), address);
        CustomCGIUploader::Options options;
        options.transferLimit_s = c.transferLimit_s;
        auto uploader = runningUploader(options);
        // The cycle runs one second from now, and that moment is the expected send time. The
        // reading is stamped with the same moment by an age of -1.
        const double started_s = clock.now() + 1.0;
        freshReading(-1.0);
        clock.advance(1.0);
        const QList<WorkerStatusReport> atStart = host.takeReports();
        // Both reports are made while the clock advances, before any reply is handled: the first
        // carries the URL and the second counts its bytes and the packet.
        ASSERT_EQ(atStart.size(), 2);
        const int length = static_cast<int>(atStart[0].url_string.size());
        ASSERT_GT(length, address.size());
        EXPECT_EQ(atStart[0].sent, 0) << "the URL is counted once the connection is made";
        EXPECT_EQ(atStart[1].sent, length);
        EXPECT_EQ(atStart[1].packets_sent, 1);
        EXPECT_EQ(atStart[1].time_sent, 0.0);

        // Stays 0 when a reply settles the upload, because the driven clock does not move while
        // the server answers.
        double flight_s = 0.0;
        if (c.ends == Ends::AtDeadline) {
            // The request has to reach the server before the clock moves, so that the case is an
            // unanswered request and not an unfinished connection.
            ASSERT_TRUE(qnd::test::waitUntil([&] { return !server.requests().isEmpty(); }));
            // The deadline is 12 s after the start. Up to 11.9 s the upload is still in flight,
            // and the 5 s cycles that fall due meanwhile start no second one and report nothing.
            clock.advance(11.9);
            EXPECT_TRUE(uploader->uploadInFlight());
            EXPECT_TRUE(host.takeReports().isEmpty()) << "cycles skip while in flight";
            clock.advance(0.1);
            flight_s = 12.0;
        }
        ASSERT_TRUE(settled(*uploader));
        const QList<WorkerStatusReport> atEnd = host.takeReports();
        ASSERT_EQ(atEnd.size(), 1);
        const WorkerStatusReport& report = atEnd[0];
        EXPECT_EQ(report.state, c.state);
        EXPECT_EQ(report.packets_sent, 1);
        EXPECT_EQ(report.packets_not_acked, c.notAcked);
        // Most failures take the URL's bytes back out of the count; the transfer limit leaves them
        // in.
        EXPECT_EQ(report.sent, c.bytesKept ? length : 0);
        EXPECT_TRUE(report.url_string.isEmpty());
        // Only a refused connection and an expired transfer limit count as failed connections and
        // leave a trace. The silent server takes the other branch, with its send time and a flight
        // of 12 s.
        const bool failed = c.closedPort || c.state == status::kConnectionFailed;
        if (failed) {
            EXPECT_EQ(report.time_sent, 0.0);
            EXPECT_EQ(report.av, 0.0) << "a failure adds no flight time";
            ASSERT_FALSE(host.traces().isEmpty());
            EXPECT_TRUE(
                host.traces().last().startsWith(QStringLiteral("Connection failed! Error - ")));
            // The trace names the address without its query, which leaves out the station's own
            // parameters as well as the readings.
            EXPECT_TRUE(host.traces().last().endsWith(
                QUrl(atStart[0].url_string).adjusted(QUrl::RemoveQuery).toString()));
            EXPECT_FALSE(host.traces().last().contains(QLatin1Char('?'))) << "no readings";
        } else {
            EXPECT_EQ(report.time_sent, started_s);
            EXPECT_DOUBLE_EQ(report.av, flight_s);
        }
        EXPECT_TRUE(host.lines().isEmpty()) << "it writes no log lines";
    }
}

// A server that stays away failed every cycle with a trace of its whole query, three
// times a minute: the pane keeps each cycle's status, the trace says it once, and
// again only after the connection has worked in between.
TEST_F(CustomCGIUploaderTest, AConnectionThatKeepsFailingIsTracedOnceUntilItWorksAgain) {
    const int closed = LoopbackHttpServer::closedPort();
    ASSERT_GT(closed, 0);
    const QString away = QStringLiteral("http://127.0.0.1:%1/wx").arg(closed) + kPath;
    settings->setString(setting::CustomCGIUpdateRate.name(), QStringLiteral("20"));
    server.setReply({200, "OK\n", 0.0});
    auto uploader = runningUploader();
    double wait_s = 1.0;  // the first cycle a second after the start, then every 20 s
    // A failed ASSERT in here leaves only the lambda, so the test goes on with its next step.
    const auto cycle = [&](const QString& address) {
        settings->setString(setting::CustomCGIURL.name(), address);
        freshReading();
        // Yields 1 s on the first call and leaves 20 s in wait_s for all later ones, matching the
        // rate set above.
        clock.advance(std::exchange(wait_s, 20.0));
        ASSERT_TRUE(settled(*uploader));
    };
    // The host's traces add up over the whole test, so the counts below are running totals.
    const auto failures = [&] {
        return host.traces().filter(QStringLiteral("Connection failed!"));
    };
    // Three failures in a row give one trace. The success that follows re-arms it, and the two
    // later failures add one more, which makes 2.
    for (int i = 0; i < 3; ++i) cycle(away);
    ASSERT_EQ(failures().size(), 1);
    EXPECT_FALSE(failures().first().contains(QLatin1Char('?'))) << failures().first().toStdString();
    EXPECT_EQ(uploader->currentState(), status::kMalformedURL) << "the pane shows every cycle's";
    cycle(server.url(kPath));
    EXPECT_EQ(uploader->currentState(), status::kRunning);
    for (int i = 0; i < 2; ++i) cycle(away);
    EXPECT_EQ(failures().size(), 2);
    EXPECT_TRUE(host.lines().isEmpty()) << "it writes no log lines";
}

TEST_F(CustomCGIUploaderTest, ThePeriodIsReadAtEachCycle) {
    struct Case {
        QString rate;
        double period_s;
    };
    const Case cases[] = {
        {QStringLiteral("2.5"), 2.5},
        {QStringLiteral("60"), 60.0},
        // A period of nothing would run the cycle without pause.
        {QStringLiteral("0"), 1.0},
        {QStringLiteral("-3"), 1.0},
    };
    // Without an address a cycle ends at once, so the period can be checked without waiting for
    // the network.
    settings->setString(setting::CustomCGIURL.name(), QString());
    auto uploader = runningUploader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate.toStdString());
        settings->setString(setting::CustomCGIUpdateRate.name(), c.rate);
        // Command 2 brings the next cycle to 0.2 s from now. Without it, the new rate would be
        // read only when the old period had run out, up to 60 s later.
        uploader->SetRunCommand(2);
        clock.advance(0.2);
        EXPECT_DOUBLE_EQ(uploader->nextCycleIn(), c.period_s);
    }
}

TEST_F(CustomCGIUploaderTest, OnItsOwnThreadItSaysHelloAndUploadsThere) {
    QList<qnd::PortMessage> hellos;
    qnd::MessagePort mainPort([&](const qnd::PortMessage& m) { hellos << m; });
    settings->setString(setting::CustomCGIEnabled.name(), QStringLiteral("0"));
    // Declared after the port and the list of hellos, so the thread is destroyed before them.
    qnd::WorkerThread thread(QStringLiteral("Custom CGI"));
    // The thread takes ownership of the uploader and the test keeps a plain pointer, which is good
    // only while the thread object lives.
    CustomCGIUploader* uploader =
        thread.start(std::make_unique<CustomCGIUploader>(host, *settings, clock));
    ASSERT_NE(uploader, nullptr);
    // The start is posted so that it runs on the worker thread; calling it directly would run it
    // on this one.
    ASSERT_TRUE(thread.post([uploader, &mainPort] { uploader->customCGIThreadMethod(&mainPort); }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !hellos.isEmpty(); }));
    EXPECT_EQ(hellos[0].msgid, kCustomCGIThreadHello);
    EXPECT_NE(hellos[0].replyPort.data(), nullptr);

    uploader->SetRunState(true);
    // The two reports are the disabled start and the command. The clock may move only after the
    // second, or the cycle could still find the upload disabled.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return host.reports().size() == 2; }));
    clock.advance(1.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] {
        const QList<WorkerStatusReport> reports = host.reports();
        // Two earlier reports and three of the upload make five.
        return reports.size() == 5 && reports.last().packets_sent == 1;
    }));
    EXPECT_EQ(states(host.reports()),
              (QList<int>{status::kDisabled, status::kRunning, status::kRunning, status::kRunning,
                          status::kRunning}));
    EXPECT_EQ(server.requests().size(), 1);
}

}  // namespace
