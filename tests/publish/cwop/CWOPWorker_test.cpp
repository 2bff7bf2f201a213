// The CWOP worker against TCP listeners on loopback, cycled by a driven clock: the
// count-down and a whole exchange byte for byte; a first server that is closed,
// unknown, or drops the connection before the login or the report is passed over
// for the next, and the report counts as delivered only after both lines were sent;
// five failing servers; a withheld report still saved as WXNOW.txt; the reasons a
// cycle sends nothing; the log switch and the pause; the hello, the alive messages
// and an exchange on a worker thread of its own.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>
#include <atomic>

#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/WorkerThread.h"
#include "publish/cwop/AprsReport.h"
#include "tests/publish/cwop/AprsDecoder_fixture.h"
#include "tests/publish/cwop/CWOPWorker_fixture.h"

namespace cwoptest {
namespace {

using Manner = AprsListener::Manner;

const QByteArray kLogin = "user CW1234 pass -1 vers QND \r\n";
/// The report of fullReading() at 51°30' S, 1°15' E, sent at `stamp` ("281905z").
QByteArray fullReport(const QByteArray& stamp) {
    return "CW1234>APRS,TCPXX*:@" + stamp +
           "5130.00S/00115.00E_271/024g039t070r011p078P059h56b10132L045QNDV210B1813\r\n";
}
const QString kNext = QStringLiteral("CWOP: Next transmission in 10 minutes and 15 seconds.");

QStringList prefixed(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines) out << QStringLiteral("CWOP: ") + line;
    return out;
}

class CWOPWorkerTest : public ::testing::Test, public CWOPWorkerFixture {
protected:
    /// Drives one exchange with the server that has just been connected to: the login
    /// after a second, the report three seconds later, the close three seconds after.
    void runExchange(const AprsListener& server, int connection = 0) {
        ASSERT_TRUE(qnd::test::waitUntil([&] { return server.connections() > connection; }));
        clock.advance(1.0);
        ASSERT_TRUE(qnd::test::waitUntil([&] { return server.received(connection) == kLogin; }))
            << server.received(connection).toStdString();
        EXPECT_EQ(worker_state(), qnd::publish::cwop::code::kRunning);
        clock.advance(3.0);
        ASSERT_TRUE(
            qnd::test::waitUntil([&] { return server.received(connection).count("\r\n") == 2; }));
        clock.advance(3.0);
    }
    int worker_state() const { return worker_ ? worker_->currentState() : -1; }

    std::unique_ptr<CWOPWorker> worker_;
};

/// The report's time stamp for a report built at `t_s`.
QByteArray stampAt(double t_s) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t_s), QTimeZone::utc())
        .toString(QStringLiteral("ddHHmm'z'"))
        .toLatin1();
}

TEST_F(CWOPWorkerTest, AfterItsCountDownTheWorkerSendsTheLoginAndTheReport) {
    AprsListener server(Manner::Capture);
    ASSERT_TRUE(server.isListening());
    point(1, server);
    worker_ = makeWorker();
    worker_->CWOPThreadMethod(nullptr);
    EXPECT_EQ(host.takeStates(), QList<int>{0});

    clock.advance(91.0);
    QList<int> countDown;
    for (int s = 1; s <= 91; ++s) countDown << s;
    EXPECT_EQ(host.takeStates(), countDown);
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(host.lines().isEmpty());

    clock.advance(1.0);  // 92 s after the start: 19:07:14 UTC
    EXPECT_EQ(host.takeStates(), QList<int>{210});
    runExchange(server);
    ASSERT_TRUE(waitForLine(QStringLiteral("Finished.")));
    EXPECT_TRUE(receives(server, 0, kLogin + fullReport("281907z")));
    EXPECT_TRUE(decodeAprs(fullReport("281907z")).contains(QStringLiteral("temperature 70")));
    EXPECT_EQ(host.takeStates(), (QList<int>{250, 250}));
    const auto last = host.reports().last();
    EXPECT_EQ(last.packets_sent, 1);
    EXPECT_EQ(last.packets_not_acked, 1);
    EXPECT_EQ(host.lines(),
              prefixed({"Starting connection...", "Trying to connect to 127.0.0.1.",
                        "Connecting to 127.0.0.1.", "Sending data to 127.0.0.1. Success.",
                        "Finished.", "Next transmission in 10 minutes and 15 seconds."}));
    EXPECT_DOUBLE_EQ(worker_->nextCycleIn(), 615.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return server.closed() == 1; }));

    // The next report comes at the interval, jittered.
    clock.advance(615.0);
    runExchange(server, 1);
    ASSERT_TRUE(waitForLine(QStringLiteral("Finished."), 1));
    EXPECT_TRUE(receives(server, 1, kLogin + fullReport("281917z")));
    EXPECT_EQ(host.reports().last().packets_sent, 2);
    EXPECT_EQ(host.reports().last().packets_not_acked, 2);
}

// Whatever stops the first server, the second gets the whole report, and "Running
// (Server 1)" is never claimed for a report the first did not get.
TEST_F(CWOPWorkerTest, AServerThatFailsBeforeTheReportWasSentIsPassedOverForTheNext) {
    struct Case {
        const char* name;
        std::optional<Manner> first;  // empty: a closed port
        QString firstHost;            // instead of 127.0.0.1
        QStringList firstLines;       // after "Starting connection..."
        QByteArray firstReceived;
    };
    const Case cases[] = {
        {"nothing listens",
         std::nullopt,
         {},
         {"Trying to connect to 127.0.0.1.", "Cannot connect to host: 127.0.0.1."},
         {}},
        {"a blank host name",
         std::nullopt,
         QStringLiteral(""),
         {"Trying to connect to .", "DNS lookup failed. Host  is not known."},
         {}},
        {"closed before the login",
         Manner::CloseAtOnce,
         {},
         {"Trying to connect to 127.0.0.1.", "Connecting to 127.0.0.1.",
          "Could not send the login to 127.0.0.1."},
         {}},
        {"closed after the login",
         Manner::CloseAfterLogin,
         {},
         {"Trying to connect to 127.0.0.1.", "Connecting to 127.0.0.1.",
          "Could not send the report to 127.0.0.1."},
         kLogin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.takeLines();
        host.takeStates();
        std::unique_ptr<AprsListener> first;
        if (c.first) {
            first = std::make_unique<AprsListener>(*c.first);
            ASSERT_TRUE(first->isListening());
            point(1, *first);
        } else {
            pointAtClosedPort(1);
            if (!c.firstHost.isNull()) settings().set(qnd::setting::CWOPURL(1), c.firstHost);
        }
        AprsListener second(Manner::Capture);
        ASSERT_TRUE(second.isListening());
        point(2, second);
        worker_ = startedByTheUser();
        clock.advance(0.2);
        const QByteArray stamp = stampAt(clock.now());
        if (c.first == Manner::CloseAtOnce) {
            // The close has reached the worker before its login is due.
            ASSERT_TRUE(waitForTrace(QStringLiteral("closed the connection")));
            clock.advance(1.0);
        } else if (c.first == Manner::CloseAfterLogin) {
            ASSERT_TRUE(qnd::test::waitUntil([&] { return first->connections() == 1; }));
            clock.advance(1.0);
            ASSERT_TRUE(qnd::test::waitUntil([&] { return first->closed() == 1; }));
            ASSERT_TRUE(waitForTrace(QStringLiteral("closed the connection")));
            clock.advance(3.0);
        }
        runExchange(second);
        ASSERT_TRUE(waitForLine(QStringLiteral("Finished.")));

        QStringList lines =
            prefixed(QStringList{"Starting connection..."} + c.firstLines +
                     QStringList{"Trying to connect to 127.0.0.1.", "Connecting to 127.0.0.1.",
                                 "Sending data to 127.0.0.1. Success.", "Finished."});
        lines << kNext;
        EXPECT_EQ(host.takeLines(), lines);
        const QList<int> states = host.takeStates();
        EXPECT_EQ(states, (QList<int>{100, 200, 210, 251, 251}));
        EXPECT_EQ(worker_->currentState(), 251);
        EXPECT_EQ(qnd::publish::cwop::statusWords(251), QStringLiteral("Running (Server 2)"));
        EXPECT_EQ(second.received(0), kLogin + fullReport(stamp));
        if (first) {
            EXPECT_EQ(first->received(0), c.firstReceived);
        }
        worker_.reset();
    }
}

TEST_F(CWOPWorkerTest, WhenNoServerTakesTheReportTheNextTryComesIn30Seconds) {
    worker_ = startedByTheUser();
    clock.advance(0.2);
    ASSERT_TRUE(waitForLine(QStringLiteral("***FAILED***")));
    EXPECT_EQ(countLines(QStringLiteral("Cannot connect to host: 127.0.0.1.")), 5);
    EXPECT_EQ(host.lines().mid(host.lines().size() - 2),
              (QStringList{"CWOP:  ***FAILED***", "CWOP: Next transmission in 30 seconds."}));
    EXPECT_EQ(host.takeStates(), (QList<int>{100, 200, 210, 801, 801}));
    EXPECT_EQ(host.reports().last().packets_sent, 1);
    EXPECT_EQ(host.reports().last().packets_not_acked, 0);
    EXPECT_DOUBLE_EQ(worker_->nextCycleIn(), 30.0);

    AprsListener server(Manner::Capture);
    point(3, server);
    clock.advance(30.0);
    runExchange(server);
    ASSERT_TRUE(waitForLine(QStringLiteral("Finished.")));
    EXPECT_EQ(worker_->currentState(), 252);
    EXPECT_DOUBLE_EQ(worker_->nextCycleIn(), 615.0);
}

TEST_F(CWOPWorkerTest, AReportMissingASensorIsSavedButWithheld) {
    AprsListener server(Manner::Capture);
    point(1, server);
    settings().set(qnd::setting::CWOPSaveWXNOW, true);
    WeatherReading reading = fullReading();
    reading.got_winddirection = false;
    host.setReading(reading);
    worker_ = startedByTheUser();
    clock.advance(0.2);

    const QString wxnow = webFolder() + QStringLiteral("/WXNOW.txt");
    EXPECT_EQ(qnd::test::readFile(wxnow),
              "CW1234>APRS,TCPXX*:@281905z5130.00S/00115.00E/024g039t070r011p078P059h56b10132L045"
              "QNDV210B1813\r\n");
    EXPECT_EQ(host.takeStates(), (QList<int>{100, 200, 210, 400, 400}));
    EXPECT_EQ(host.takeLines(),
              prefixed({"Not sending due to missing data. Check LiveDataTable from Tools menu.",
                        "Sensor data error - data not sent, will retry later...",
                        "Next transmission in 10 minutes and 15 seconds."}));
    EXPECT_EQ(qnd::publish::cwop::statusWords(400), QStringLiteral("Sensor error - will retry."));
    qnd::test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(server.connections(), 0);

    // The vane back: the next cycle sends, and the file follows the new report.
    host.setReading(fullReading());
    clock.advance(615.0);
    runExchange(server);
    ASSERT_TRUE(waitForLine(QStringLiteral("Finished.")));
    EXPECT_EQ(qnd::test::readFile(wxnow), fullReport("281915z"));
    EXPECT_TRUE(receives(server, 0, kLogin + fullReport("281915z")));
}

TEST_F(CWOPWorkerTest, ACycleWithoutWhatAReportNeedsSendsNothing) {
    struct Case {
        const char* name;
        std::function<void(CWOPWorkerFixture&)> setUp;
        int state;
        bool staleTrace;
    };
    const Case cases[] = {
        {"no station ID",
         [](CWOPWorkerFixture& f) { f.settings().set(qnd::setting::CWOPStationID, QString()); },
         500, false},
        {"no location",
         [](CWOPWorkerFixture& f) { f.settings().set(qnd::setting::locationSet, false); }, 720,
         false},
        {"no sample stored yet", [](CWOPWorkerFixture& f) { f.host.setFirstSampleTaken(false); },
         200, false},
        {"history being downloaded",
         [](CWOPWorkerFixture& f) { f.host.setHistoricalDownload(true); }, 200, false},
        {"no comms",
         [](CWOPWorkerFixture& f) {
             WeatherReading w = fullReading();
             w.got_comms = false;
             f.host.setReading(w);
         },
         200, true},
        {"a reading 10 s old",
         [](CWOPWorkerFixture& f) {
             f.host.keepFreshOn(nullptr);
             WeatherReading w = fullReading();
             w.time_of_last_write = f.clock.now() + 0.2 - 10.0;
             f.host.setReading(w);
         },
         200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWOPWorkerFixture f;
        AprsListener server(Manner::Capture);
        f.point(1, server);
        c.setUp(f);
        auto worker = f.startedByTheUser();
        f.host.takeStates();
        f.clock.advance(0.2);
        EXPECT_EQ(f.host.takeStates(), QList<int>{c.state});
        EXPECT_EQ(f.host.lines(), QStringList{kNext});
        EXPECT_EQ(f.host.traces().contains(QStringLiteral(
                      "CWOP - no weather from main thread (may be busy) - not sending just now.")),
                  c.staleTrace);
        EXPECT_DOUBLE_EQ(worker->nextCycleIn(), 615.0);
        qnd::test::waitUntil([] { return false; }, 100);
        EXPECT_EQ(server.connections(), 0);
    }
}

// A missing station ID or location holds until the user starts the worker again.
TEST_F(CWOPWorkerTest, AStationIdErrorHoldsUntilTheUserStartsAgain) {
    AprsListener server(Manner::Capture);
    point(1, server);
    settings().set(qnd::setting::CWOPStationID, QString());
    worker_ = startedByTheUser();
    clock.advance(0.2);
    EXPECT_EQ(worker_->currentState(), 500);
    settings().set(qnd::setting::CWOPStationID, QStringLiteral("CW1234"));
    clock.advance(615.0);
    EXPECT_EQ(worker_->currentState(), 500);
    EXPECT_EQ(server.connections(), 0);
    worker_->SetRunState(true);
    clock.advance(0.2);
    runExchange(server);
    ASSERT_TRUE(waitForLine(QStringLiteral("Finished.")));
    EXPECT_EQ(worker_->currentState(), 250);
}

TEST_F(CWOPWorkerTest, TheUserSwitchThePauseAndTheLogSwitch) {
    AprsListener server(Manner::Capture);
    point(1, server);
    settings().set(qnd::setting::CWOPEnabled, false);
    worker_ = makeWorker();
    worker_->CWOPThreadMethod(nullptr);
    EXPECT_EQ(host.takeStates(), QList<int>{100});
    clock.advance(5.0);  // disabled: no count-down, a look at the setting every second
    EXPECT_EQ(host.takeStates(), (QList<int>(5, 100)));

    // Paused (stale station data, or supervision): cycles go on and do nothing.
    worker_->setRunState(false);
    worker_->SetRunState(true);
    EXPECT_EQ(settings().get(qnd::setting::CWOPEnabled), true);
    EXPECT_EQ(host.takeStates(), QList<int>{200});
    clock.advance(3.0);
    EXPECT_TRUE(host.takeStates().isEmpty());
    worker_->setRunState(true);
    clock.advance(1.0);
    runExchange(server);
    ASSERT_TRUE(waitForLine(QStringLiteral("Finished.")));
    EXPECT_EQ(worker_->currentState(), 250);

    // No log lines while the log switch is off; the work is the same.
    host.takeLines();
    settings().set(qnd::setting::CWOPLogOperationCheckBox, false);
    worker_->emergencyStop();
    clock.advance(615.0);
    EXPECT_EQ(server.connections(), 1);
    worker_->setRunState(true);
    clock.advance(615.0);
    runExchange(server, 1);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return server.received(1).size() > kLogin.size(); }));
    EXPECT_TRUE(host.takeLines().isEmpty());

    worker_->SetRunState(false);
    EXPECT_EQ(settings().get(qnd::setting::CWOPEnabled), false);
    EXPECT_EQ(host.takeStates().last(), 100);
}

TEST_F(CWOPWorkerTest, OnItsOwnThreadTheWorkerSaysHelloStaysAliveAndSends) {
    using qnd::test::kLoadedMachineLimit_ms;
    AprsListener server(Manner::Capture);
    point(1, server);
    settings().set(qnd::setting::CWOPEnabled, false);
    QList<qnd::PortMessage> messages;
    qnd::MessagePort mainPort([&](const qnd::PortMessage& m) { messages << m; });
    qnd::WorkerThread thread(QStringLiteral("CWOP"));
    CWOPWorker* worker = thread.start(makeWorker());
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(thread.post([worker, &mainPort] { worker->CWOPThreadMethod(&mainPort); }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !messages.isEmpty(); }, kLoadedMachineLimit_ms));
    EXPECT_EQ(messages[0].msgid, kCWOPThreadHello);
    EXPECT_NE(messages[0].replyPort.data(), nullptr);
    // The hello goes before the worker starts its alive timer: wait for the start to
    // end (work posted after it runs after it) before the clock moves on.
    std::atomic<bool> started{false};
    ASSERT_TRUE(thread.post([&started] { started.store(true); }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return started.load(); }, kLoadedMachineLimit_ms));

    clock.advance(120.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return messages.size() >= 2; }, kLoadedMachineLimit_ms))
        << messages.size() << " messages";
    EXPECT_EQ(messages[1].msgid, kCWOPAlive);
    EXPECT_EQ(messages.size(), 2) << "one alive message in 120 s";

    // The user starts the worker while it waits for its next cycle, as the clock's
    // 120 s left it once that cycle is armed. A cycle that ran at the start would take
    // the start up itself, and the forced cycle would find it busy and re-arm itself
    // every second until the exchange ends.
    ASSERT_TRUE(
        qnd::test::waitUntil([&] { return worker->nextCycleIn() >= 0.0; }, kLoadedMachineLimit_ms));
    // The clock moves on only once the worker's thread has armed the pause it waits
    // through next: each line and state of the exchange comes before its pause.
    worker->SetRunState(true);
    clock.advance(0.2);
    ASSERT_TRUE(waitForLine(QStringLiteral("Connecting to 127.0.0.1."), 0, kLoadedMachineLimit_ms));
    ASSERT_TRUE(waitForPause(1.0, kLoadedMachineLimit_ms)) << "the pause before the login";
    clock.advance(1.0);
    ASSERT_TRUE(receives(server, 0, kLogin, kLoadedMachineLimit_ms));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return worker->currentState() == 200; },
                                     kLoadedMachineLimit_ms));
    ASSERT_TRUE(waitForPause(3.0, kLoadedMachineLimit_ms)) << "the pause after the login";
    clock.advance(3.0);
    ASSERT_TRUE(waitForLine(QStringLiteral("Success."), 0, kLoadedMachineLimit_ms));
    ASSERT_TRUE(waitForPause(3.0, kLoadedMachineLimit_ms)) << "the pause after the report";
    clock.advance(3.0);
    ASSERT_TRUE(waitForLine(QStringLiteral("Finished."), 0, kLoadedMachineLimit_ms));
    // Written is not yet read: the listener takes the bytes in on this thread.
    EXPECT_TRUE(receives(server, 0, kLogin + fullReport("281907z"), kLoadedMachineLimit_ms));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return worker->currentState() == 250; },
                                     kLoadedMachineLimit_ms));

    // The alive messages go on, paused or not.
    worker->emergencyStop();
    clock.advance(120.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return messages.size() >= 3; }, kLoadedMachineLimit_ms));
    EXPECT_EQ(messages[2].msgid, kCWOPAlive);
}

}  // namespace
}  // namespace cwoptest
