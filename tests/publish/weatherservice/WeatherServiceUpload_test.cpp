// The weather-service upload on a driven clock against HTTP servers on loopback: the
// count-down and the first upload, the normal and rapid-fire hosts, the service's
// replies and the silent or absent server, the login checks that hold until the
// user restarts the service, the age of the live reading, the catch-up after an
// outage (its edge, its steps, its retries, and a gap with no stored samples that
// must not hold back the current readings), and the web cam picture's turn.

#include <gtest/gtest.h>

#include <QList>

#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "publish/ftp/FTPAccounts.h"
#include "support/CaseNames.h"
#include "tests/publish/weatherservice/WeatherService_fixture.h"

namespace wstest {
namespace {

using qnd::test::PrintTo;

const QByteArray kAccepted = "success\n";

// A request without the parameter yields an empty string rather than an out-of-range access, so a
// missing date shows up as a failed comparison.
QString dateOf(const LoopbackHttpServer::Request& request) {
    return request.query.value(QStringLiteral("dateutc")).value(0);
}
QStringList datesOf(const QList<LoopbackHttpServer::Request>& requests) {
    QStringList dates;
    for (const auto& r : requests) dates << dateOf(r);
    return dates;
}

class WeatherServiceUploadTest : public ::testing::Test, public WeatherServiceFixture {};

// Drives one enabled worker across the end of its count-down, stopping half a second short so that
// both sides of the 90 s edge are seen, and then across one normal period of 300 s, the fixture's
// rate of 5 minutes.
TEST_F(WeatherServiceUploadTest, CountsDownThenUploadsAndStoresTheTimeExactly) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    server.setReply({200, kAccepted, 0.0});
    pointAt(server);
    // The fixture's start time ends in .25, which a double holds exactly. The stored time can
    // therefore be compared with plain equality further down, and a time cut to whole seconds
    // would fail.
    const double start = clock.now();
    auto worker = startWorker();

    clock.advance(kFirstUpload_s - 0.5);
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing goes during the count-down";
    // One report at the start and one after each full second: by 89.5 s that makes the 90 states 0
    // to 89, each the number of seconds gone.
    QList<int> countDown;
    for (int i = 0; i <= 89; ++i) countDown << i;
    EXPECT_EQ(reportedStates(), countDown);

    advanceAndSettle(clock, *worker, 0.5);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    // The password pa&ss must travel as pa%26ss; a bare & would end the parameter and the server
    // would read only "pa". The check on the parsed query below confirms that it decodes back to
    // the whole password.
    EXPECT_TRUE(requests[0].line.startsWith(
        "GET /weatherstation/updateweatherstation.php?ID=KTEST1&PASSWORD=pa%26ss&dateutc="))
        << requests[0].line.toStdString();
    EXPECT_EQ(requests[0].query.value(QStringLiteral("PASSWORD")), QStringList{kPassword});
    EXPECT_EQ(requests[0].query.value(QStringLiteral("action")), QStringList{"updateraw"});
    EXPECT_EQ(worker->currentState(), status::kRunning);
    // The time at which the cycle began, to the fraction of a second.
    EXPECT_EQ(lastUpload(), start + kFirstUpload_s);
    const auto& counters = worker->uploadCounters();
    EXPECT_EQ(counters.sent_packets, 1);
    // The byte counter covers the characters of the full URL and no headers. Taking the 13
    // characters of "GET  HTTP/1.0", both spaces included, off the request line leaves path and
    // query; the scheme and the host with its port are then added back.
    const int urlLength =
        static_cast<int>(requests[0].line.size()) -
        static_cast<int>(QByteArray("GET  HTTP/1.0").size()) +
        static_cast<int>(QStringLiteral("http://").size() + address(server).size());
    EXPECT_EQ(counters.bytes_sent, urlLength);

    // The next one a period later.
    advanceAndSettle(clock, *worker, 299.0);
    EXPECT_EQ(server.requests().size(), 1);
    advanceAndSettle(clock, *worker, 1.0);
    EXPECT_EQ(server.requests().size(), 2);
}

// Starts with uploads switched off and drives 120 s, well past the 90 s count-down: the single
// disabled report shows that no count-down ran.
TEST_F(WeatherServiceUploadTest, DisabledAtStartWaitsForTheUserWithoutCountingDown) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setReply({200, kAccepted, 0.0});
    pointAt(server);
    settings().set(qnd::setting::wundergroundEnabled, false);
    auto worker = startWorker();
    clock.advance(120.0);
    EXPECT_EQ(reportedStates(), QList<int>{status::kDisabled});
    EXPECT_DOUBLE_EQ(worker->nextCycleIn(), 1.0) << "a disabled worker polls every second";

    // The steps run in order on one worker, each beginning with the setting and the timer that the
    // one before it left behind.
    struct Step {
        const char* name;
        int command;
        bool enabledAfter;
        int state;
        double nextCycle_s;
    };
    // The timer values follow from the half second driven before each command. The poll has 1.0 s
    // to go at first, so the unknown command finds and leaves 0.5. Another half second brings the
    // poll due and arms the next, hence 1.0 at the start command. The stop again finds 0.5 and
    // leaves it. The last command shortens the wait to 0.2 without enabling anything.
    const Step steps[] = {
        {"an unknown command only reports", 3, false, status::kDisabled, 0.5},
        {"start", 1, true, status::kRunning, 1.0},
        {"stop", 0, false, status::kDisabled, 0.5},
        {"a cycle now", 2, false, status::kDisabled, 0.2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        clock.advance(0.5);
        // Counted before the command so that exactly one new report is demanded of each, including
        // the unknown one.
        const qsizetype reports = host.recorded.reports().size();
        worker->SetRunStateCommand(step.command);
        EXPECT_EQ(settings().get(qnd::setting::wundergroundEnabled), step.enabledAfter);
        EXPECT_EQ(worker->currentState(), step.state);
        EXPECT_EQ(host.recorded.reports().size(), reports + 1);
        EXPECT_NEAR(worker->nextCycleIn(), step.nextCycle_s, 1e-6);
    }
    // The start step was followed by a stop half a second later, before its cycle came due, so
    // even now nothing may have been sent.
    advanceAndSettle(clock, *worker, 1.0);
    EXPECT_TRUE(server.requests().isEmpty());
    worker->SetRunState(true);
    advanceAndSettle(clock, *worker, 1.0);
    EXPECT_EQ(server.requests().size(), 1) << "no count-down after the user's start";
}

// Gives each kind of upload its own server, so that a request sent to the wrong host shows in the
// totals at the end.
TEST_F(WeatherServiceUploadTest, RapidFireGoesToItsOwnHostAsRealTime) {
    LoopbackHttpServer normal;
    LoopbackHttpServer rapid;
    ASSERT_TRUE(normal.isRunning() && rapid.isRunning());
    normal.setReply({200, kAccepted, 0.0});
    rapid.setReply({200, kAccepted, 0.0});
    pointAt(normal, rapid);
    struct Case {
        const char* name;
        bool rapidFire;
        double period_s;
        bool toRapid;
    };
    const Case cases[] = {{"normal", false, 300.0, false}, {"rapid fire", true, 2.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().set(qnd::setting::wundergroundRapdFire, c.rapidFire);
        // Starting disabled and then calling SetRunState(true) brings the first upload after 1 s
        // instead of after the count-down. Other tests here use the same short cut.
        settings().set(qnd::setting::wundergroundEnabled, false);
        auto worker = startWorker();
        worker->SetRunState(true);
        const qsizetype before = (c.toRapid ? rapid : normal).requests().size();
        advanceAndSettle(clock, *worker, 1.0);
        const auto requests = (c.toRapid ? rapid : normal).requests();
        ASSERT_EQ(requests.size(), before + 1);
        const auto& query = requests.last().query;
        EXPECT_EQ(query.contains(QStringLiteral("realtime")), c.rapidFire);
        if (c.rapidFire) {
            EXPECT_EQ(query.value(QStringLiteral("rtfreq")), QStringList{"2.5"});
        }
        // The cycle came due exactly at the end of the advance, so the whole period still lies
        // ahead: 5 minutes is 300 s on the normal host, against 2.5 s for rapid fire.
        EXPECT_DOUBLE_EQ(worker->nextCycleIn(), c.period_s);
    }
    // One request on each server over both cases: neither case also sent something to the other's
    // host.
    EXPECT_EQ(normal.requests().size(), 1);
    EXPECT_EQ(rapid.requests().size(), 1);
}

// Feeds one running worker a series of replies. The body alone decides: only the exact text with
// its newline counts as accepted and stores the time, whatever the HTTP status.
TEST_F(WeatherServiceUploadTest, RepliesDecideTheStatus) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    pointAt(server);
    struct Case {
        const char* name;
        int httpStatus;
        QByteArray body;
        int state;
        bool stored;
    };
    // The padded body is 8 bytes of accepted text plus 92 spaces, 100 in all, and still no match.
    // The body with a leading NUL needs its explicit length of 9, since a plain C string would end
    // at the NUL and leave the body empty.
    const Case cases[] = {
        {"accepted", 200, kAccepted, status::kRunning, true},
        {"accepted though the status line says otherwise", 500, kAccepted, status::kRunning, true},
        {"without its newline", 200, "success", status::kOtherReply, false},
        {"with more after it", 200, "success\nmore", status::kOtherReply, false},
        {"the login refused", 200, "INVALIDPASSWORDID|Password and/or id are incorrect\n",
         status::kRejected, false},
        {"100 bytes starting well", 200, kAccepted + QByteArray(92, ' '), status::kOtherReply,
         false},
        {"nothing", 200, "", status::kReplyUnreadable, false},
        {"a NUL first", 200, QByteArray("\0success\n", 9), status::kReplyUnreadable, false},
        {"no text", 200, "\xff\xfe", status::kReplyUnreadable, false},
    };
    settings().set(qnd::setting::wundergroundEnabled, false);
    auto worker = startWorker();
    worker->SetRunState(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the removal, the time stored by an earlier accepted case would still be there
        // and a refused reply would look as if it had been stored.
        QFile::remove(qnd::publish::weatherservice::lastUploadFile());
        server.setReply({c.httpStatus, c.body, 0.0});
        // Driving by the worker's own remaining time lands on its next cycle whatever interval the
        // previous reply led to.
        advanceAndSettle(clock, *worker, worker->nextCycleIn());
        EXPECT_EQ(worker->currentState(), c.state);
        EXPECT_EQ(lastUpload() > 0.0, c.stored);
    }
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

// Two kinds of time are at work: the transfer limit runs out in real time while the test waits,
// and the reply deadline runs on the driven clock. Each case lets only one of them expire.
TEST_F(WeatherServiceUploadTest, AbsentAndSilentServers) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setReply({200, kAccepted, LoopbackHttpServer::kNever_s});
    struct Case {
        const char* name;
        bool listening;
        double transferLimit_s;
        double driven_s;  // how far the clock is driven after the start
        int state;
    };
    // The stall case leaves the clock alone after the start and waits out 0.3 s of real time. The
    // deadline case sets a 600 s transfer limit, too long to interfere, and drives the clock 30 s
    // instead, which gives a different status.
    const Case cases[] = {
        {"nothing listens", false, 9.0, 0.0, status::kConnectionFailed},
        {"the transfer stalls past its limit", true, 0.3, 0.0, status::kConnectionFailed},
        {"no reply by the deadline", true, 600.0, 30.0, status::kNoResponse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.listening) {
            pointAt(server);
        } else {
            const QString closed =
                QStringLiteral("127.0.0.1:%1").arg(LoopbackHttpServer::closedPort());
            settings().set(qnd::setting::wundergroundUploadHost, closed);
        }
        settings().set(qnd::setting::wundergroundEnabled, false);
        WeatherServiceUploadThread::Options options;
        options.transferLimit_s = c.transferLimit_s;
        auto worker = startWorker(options);
        worker->SetRunState(true);
        clock.advance(1.0);
        // The wait below succeeds at once when nothing is in flight, so this makes sure that an
        // upload really began. The second half allows for a refused connection that has already
        // failed by the time the advance returns.
        ASSERT_TRUE(worker->uploadInFlight() || worker->currentState() == c.state);
        clock.advance(c.driven_s);
        ASSERT_TRUE(waitForOutcome(*worker));
        EXPECT_EQ(worker->currentState(), c.state);
        EXPECT_EQ(lastUpload(), -1.0);
    }
}

// Each case starts a worker with part of the login missing, then supplies it and shows that
// waiting is not enough: only a stop followed by a start makes the worker look again.
TEST_F(WeatherServiceUploadTest, MissingLoginHoldsUntilTheUserRestarts) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setReply({200, kAccepted, 0.0});
    pointAt(server);
    struct Case {
        const char* name;
        QString id;
        std::optional<qnd::SecretResult> password;  // none: the item is missing
        int state;
        bool problemLogged;
    };
    // Stands for a password store that cannot be asked at all, unlike an item that is merely
    // absent. Only this kind of failure is logged, with its error text.
    const qnd::SecretResult noService{false,
                                      qnd::SecretResult::Status::NoService,
                                      {},
                                      QStringLiteral("No Secret Service is running.")};
    // With both ID and password missing, the password status is the one reported.
    const Case cases[] = {
        {"no station ID", QString(),
         qnd::SecretResult{true, qnd::SecretResult::Status::Ok, kPassword, {}}, status::kNoIdOrURL,
         false},
        {"no password", QStringLiteral("KTEST1"), std::nullopt, status::kNoPassword, false},
        {"neither", QString(), std::nullopt, status::kNoPassword, false},
        {"no keyring", QStringLiteral("KTEST1"), noService, status::kNoPassword, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case logged, so that the count below belongs to this start
        // alone.
        host.recorded.takeLines();
        settings().set(qnd::setting::wundergroundStationID, c.id);
        // An empty optional becomes a NotFound result, the ordinary case of a password never
        // entered, for which no log line is expected.
        passwords.setResult(3, c.password.value_or(qnd::SecretResult{
                                   false, qnd::SecretResult::Status::NotFound, {}, {}}));
        settings().set(qnd::setting::wundergroundEnabled, false);
        auto worker = startWorker();
        worker->SetRunState(true);
        clock.advance(1.0);
        EXPECT_EQ(worker->currentState(), c.state);
        const QStringList lines = host.recorded.takeLines();
        EXPECT_EQ(lines.size(), c.problemLogged ? 1 : 0) << lines.join('\n').toStdString();
        if (c.problemLogged) {
            EXPECT_TRUE(lines.value(0).contains(noService.error));
        }

        // Filled in: the status stays and nothing goes until a stop and a start.
        const qsizetype before = server.requests().size();
        settings().set(qnd::setting::wundergroundStationID, QStringLiteral("KTEST1"));
        passwords.set(3, kPassword);
        // Ten minutes is two normal periods of 300 s, so the silence comes from the hold and not
        // from a cycle still to come.
        clock.advance(600.0);
        EXPECT_EQ(worker->currentState(), c.state);
        EXPECT_EQ(server.requests().size(), before);
        worker->SetRunState(false);
        worker->SetRunState(true);
        advanceAndSettle(clock, *worker, worker->nextCycleIn());
        EXPECT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(worker->currentState(), status::kRunning);
    }
}

// One worker meets a series of host conditions, one cycle each. Everything must be in order for a
// reading to go; a cycle that sends nothing still arms the next one, which the loop relies on.
TEST_F(WeatherServiceUploadTest, OnlyAFreshReadingAfterTheFirstSampleGoes) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setReply({200, kAccepted, 0.0});
    pointAt(server);
    struct Case {
        const char* name;
        bool comms;
        double age_s;
        bool firstSample;
        bool sampling;
        bool sent;
    };
    // The age limit excludes its own edge: 9.9 s still goes, 10.0 s does not. The last three cases
    // use an age of 0 and spoil one other condition each, so no other cause can hide the one under
    // test.
    const Case cases[] = {
        {"9.9 s old", true, 9.9, true, false, true},
        {"10 s old", true, 10.0, true, false, false},
        {"stale", false, 0.0, true, false, false},
        {"before the first sample", true, 0.0, false, false, false},
        {"while a sample is stored", true, 0.0, true, true, false},
    };
    settings().set(qnd::setting::wundergroundEnabled, false);
    auto worker = startWorker();
    worker->SetRunState(true);
    qsizetype seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeatherReading reading = liveReading();
        reading.got_comms = c.comms;
        host.setReading(reading);
        host.followClock(&clock, c.age_s);
        host.setFirstSampleTaken(c.firstSample);
        host.setSampling(c.sampling);
        advanceAndSettle(clock, *worker, worker->nextCycleIn());
        const qsizetype now = server.requests().size();
        // The server keeps its requests over all cases, so only the growth since the previous case
        // counts.
        EXPECT_EQ(now - seen, c.sent ? 1 : 0);
        seen = now;
    }
}

/// A worker that starts 90 s before `firstCycle_s`, so that its first real cycle
/// comes then.
class CatchUpTest : public ::testing::Test, public WeatherServiceFixture {
public:
    // The clock starts at 10:38:30, which puts the first cycle on 10:40:00, a whole ten-minute
    // mark that keeps the expected record dates easy to work out. The sum must agree with
    // firstCycle().
    CatchUpTest() : WeatherServiceFixture(kMidnight_s + 10 * 3600 + 40 * 60 - kFirstUpload_s) {}
    double firstCycle() const { return kMidnight_s + 10 * 3600 + 40 * 60; }
};

// Finds the shortest gap that starts a catch-up. A gap of 1920 s, or 32 minutes, puts the last
// upload at 10:08:00, which is rounded down to the ten-minute mark, so the record of 10:00:00 goes
// first. One second less and the live reading goes, dated 10:40:00.
TEST_F(CatchUpTest, GapEdge) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setReply({200, kAccepted, 0.0});
    pointAt(server);
    struct Case {
        const char* name;
        double gap_s;
        bool catchUpAllowed;
        QString firstDate;
    };
    const Case cases[] = {
        {"1919 s: the live reading", 1919.0, true, QStringLiteral("2023-11-14 10:40:00")},
        {"1920 s: a stored record", 1920.0, true, QStringLiteral("2023-11-14 10:00:00")},
        {"catch-up turned off", 7200.0, false, QStringLiteral("2023-11-14 10:40:00")},
    };
    host.storeSample(kMidnight_s + 10 * 3600, storedReading(10.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left the clock at its first cycle. Winding it back makes each new
        // worker reach its own at 10:40:00 again, so that the gaps are measured from the same
        // moment.
        clock.setNow(firstCycle() - kFirstUpload_s);
        // Also replaces the time that the previous case's accepted upload stored.
        writeLastUpload(firstCycle() - c.gap_s);
        settings().set(qnd::setting::wundergroundEnableHistoricalUploads, c.catchUpAllowed);
        const qsizetype before = server.requests().size();
        auto worker = startWorker();
        advanceAndSettle(clock, *worker, kFirstUpload_s);
        const auto requests = server.requests();
        // One request only, even where a catch-up began, because its next step is still 3 s away.
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(dateOf(requests.last()), c.firstDate);
    }
}

TEST_F(CatchUpTest, DamagedLastUploadFileIsKeptAsideAndBeginsNoCatchUp) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setReply({200, "busy\n", 0.0});
    pointAt(server);
    const QString file = qnd::publish::weatherservice::lastUploadFile();
    ASSERT_TRUE(qnd::test::writeFile(file, "not a property list"));
    // Gives a catch-up something to send: if the unreadable time were taken for an old one, a pass
    // reaching this record would send its date and not that of the live reading.
    host.storeSample(kMidnight_s, storedReading(10.0f));
    auto worker = startWorker();
    advanceAndSettle(clock, *worker, kFirstUpload_s);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(dateOf(server.requests()[0]), QStringLiteral("2023-11-14 10:40:00"));
    // The damaged content survives unchanged under the new name, and the one log line tells the
    // user where it went.
    EXPECT_EQ(qnd::test::readFile(file + QStringLiteral(".bad")), "not a property list");
    const QStringList lines = host.recorded.lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Wunderground: ***Error*** ")));
    EXPECT_TRUE(lines[0].contains(file + QStringLiteral(".bad")));
}

// Follows a whole pass. The gap from 10:07:30 to 10:40:00 is 1950 s, just over the 1920 s edge.
// Rounded down, the pass begins at 10:00 and sends four records at 10:40:00, :03, :06 and :09.
TEST_F(CatchUpTest, TenMinuteStepsEveryThreeSecondsOnTheNormalHostThenTheLiveReading) {
    LoopbackHttpServer normal;
    LoopbackHttpServer rapid;
    ASSERT_TRUE(normal.isRunning() && rapid.isRunning());
    normal.setReply({200, kAccepted, 0.0});
    rapid.setReply({200, kAccepted, 0.0});
    pointAt(normal, rapid);
    settings().set(qnd::setting::wundergroundRapdFire, true);
    writeLastUpload(kMidnight_s + 10 * 3600 + 7 * 60 + 30);  // 10:07:30
    // The temperatures rise by one degree per record, 10 to 13 °C, so that each request can be
    // matched to its own sample.
    for (int step = 0; step < 4; ++step) {
        host.storeSample(kMidnight_s + 10 * 3600 + step * 600, storedReading(10.0f + step));
    }
    auto worker = startWorker();
    advanceAndSettle(clock, *worker, kFirstUpload_s);
    EXPECT_TRUE(worker->catchingUp());
    EXPECT_EQ(worker->currentState(), status::kRunning);
    for (int step = 1; step < 4; ++step) advanceAndSettle(clock, *worker, 3.0);
    EXPECT_FALSE(worker->catchingUp());

    const auto requests = normal.requests();
    EXPECT_EQ(datesOf(requests), QStringList({"2023-11-14 10:00:00", "2023-11-14 10:10:00",
                                              "2023-11-14 10:20:00", "2023-11-14 10:30:00"}));
    // Rapid fire is switched on, yet stored records must go as ordinary uploads without the
    // real-time parameters.
    for (const auto& r : requests) {
        EXPECT_FALSE(r.query.contains(QStringLiteral("realtime"))) << r.line.toStdString();
        EXPECT_EQ(r.query.value(QStringLiteral("action")), QStringList{"updateraw"});
    }
    // The second record holds 11 °C: 11 × 1.8 + 32 = 51.8 °F, sent with three decimals.
    EXPECT_EQ(requests[1].query.value(QStringLiteral("tempf")), QStringList{"51.800"});
    // The stored time is 10:40:00, which is both the cycle that began the pass and the mark after
    // the last record. It is neither the 10:30 of that record nor the 10:40:09 at which it was
    // sent.
    EXPECT_EQ(lastUpload(), kMidnight_s + 10 * 3600 + 40 * 60);
    const QStringList lines = host.recorded.takeLines();
    EXPECT_EQ(lines.first(), QStringLiteral("Wunderground: Uploading historical data to "
                                            "Wunderground for 2023-11-14 10:00:00 +0000"));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("Wunderground: Finished uploading historical data to Wunderground.")));
    EXPECT_EQ(lines.count(QStringLiteral("Wunderground: Historical record upload OK")), 4);

    // Then the live readings, on the rapid-fire host.
    EXPECT_TRUE(rapid.requests().isEmpty());
    advanceAndSettle(clock, *worker, worker->nextCycleIn());
    ASSERT_EQ(rapid.requests().size(), 1);
    EXPECT_TRUE(rapid.requests()[0].query.contains(QStringLiteral("realtime")));
    EXPECT_EQ(normal.requests().size(), 4);
}

// An hour's gap from 09:40 with nothing stored in it. The pass must still walk through its steps,
// come to an end and give way to live readings, and not begin again for the same gap.
TEST_F(CatchUpTest, GapWithoutStoredSamplesDoesNotHoldBackTheLiveReadings) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setReply({200, kAccepted, 0.0});
    pointAt(server);
    writeLastUpload(firstCycle() - 3600.0);
    auto worker = startWorker();
    advanceAndSettle(clock, *worker, kFirstUpload_s);
    ASSERT_TRUE(worker->catchingUp());
    // Six marks, 09:40 to 10:30, are looked up: the first at 10:40:00 and five more at 3 s
    // intervals, the last at 10:40:15.
    for (int step = 1; step < 6; ++step) advanceAndSettle(clock, *worker, 3.0);
    EXPECT_FALSE(worker->catchingUp());
    EXPECT_TRUE(server.requests().isEmpty()) << "there was nothing to send";
    EXPECT_EQ(host.historyAsked().size(), 6);
    EXPECT_TRUE(host.recorded.lines().contains(QStringLiteral(
        "Wunderground: ***No data to upload to Wunderground for 2023-11-14 09:40:00 +0000***")));

    // The next cycle sends the live reading instead of the same empty pass.
    advanceAndSettle(clock, *worker, worker->nextCycleIn());
    // The live reading follows 3 s after the last lookup, at 10:40:18. The unchanged count of six
    // history lookups shows that no second pass began.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(dateOf(server.requests()[0]), QStringLiteral("2023-11-14 10:40:18"));
    EXPECT_EQ(host.historyAsked().size(), 6);
}

// Every reply is a refusal, so the same record has to be offered again and again: a failed record
// is never skipped, and the stored last-upload time stays where it was.
TEST_F(CatchUpTest, RefusedRecordEndsThePassAndItIsRetriedAMinuteApart) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setReply({200, "busy\n", 0.0});
    pointAt(server);
    writeLastUpload(kMidnight_s + 10 * 3600);
    host.storeSample(kMidnight_s + 10 * 3600, storedReading(10.0f));
    auto worker = startWorker();
    advanceAndSettle(clock, *worker, kFirstUpload_s);
    EXPECT_EQ(worker->currentState(), status::kOtherReply);
    EXPECT_FALSE(worker->catchingUp());
    // The step armed before the failure, then a minute apart.
    advanceAndSettle(clock, *worker, 3.0);
    EXPECT_EQ(server.requests().size(), 2);
    advanceAndSettle(clock, *worker, 59.0);
    EXPECT_EQ(server.requests().size(), 2);
    advanceAndSettle(clock, *worker, 1.0);
    EXPECT_EQ(datesOf(server.requests()),
              QStringList({"2023-11-14 10:00:00", "2023-11-14 10:00:00", "2023-11-14 10:00:00"}));
    EXPECT_TRUE(host.recorded.lines().contains(
        QStringLiteral("Wunderground: Historical record upload FAILED - retrying in 1 minute")));
    // Unchanged from what the test wrote, which is why each new pass works out the same starting
    // record.
    EXPECT_EQ(lastUpload(), kMidnight_s + 10 * 3600);
}

}  // namespace
}  // namespace wstest
