// The station driver thread with the host: its pace, its hello, pausing it, and
// the rule that the driver is never used from two threads at once.
//
// These tests run the real thread at the fastest pace the driver allows; where
// they wait, they wait for something to happen (the limits are only safety nets).

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>
#include <functional>
#include <thread>

#include "core/stationhost/StationPlugInManager.h"
#include "core/stationhost/WeatherStationThreadObject.h"
#include "core/stationhost_fixture.h"
#include "platform/PortMessage.h"
#include "store/ArchiveCatchUp.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::PrintTo;  // cases print as their names

using namespace stationhost_test;
using qnd::test::waitUntil;

struct RateCase {
    std::string name;
    float rate_s;
    int expected_ms;
};

class ThreadPace : public ::testing::TestWithParam<RateCase> {};

TEST_P(ThreadPace, SleepsTheRateInWholeMilliseconds) {
    EXPECT_EQ(WeatherStationThreadObject::sleepMillisecondsFor(GetParam().rate_s),
              GetParam().expected_ms);
}

INSTANTIATE_TEST_SUITE_P(Rates, ThreadPace,
                         ::testing::Values(RateCase{"OneSecond", 1.0f, 1000},
                                           RateCase{"ThreeSeconds", 3.0f, 3000},
                                           RateCase{"TenMilliseconds", 0.01f, 10},
                                           RateCase{"BelowAMillisecond", 0.0005f, 0},
                                           RateCase{"Zero", 0.0f, 0},
                                           RateCase{"Negative", -1.0f, 0}),
                         clocklog_test::CaseName{});

/// A host whose driver runs on its thread as fast as it can.
class DriverThread : public StationHostTest {
protected:
    void startDriver() {
        control->setUpdateRate(0.001f);
        ASSERT_TRUE(host->connectToStation(kTestStation, QStringLiteral("/dev/ttyS0"), QString()));
        ASSERT_TRUE(host->startThread(kTestStation, QString()));
        ASSERT_NE(host->driverThread(), nullptr);
    }
    int updates() const { return control->calls().count(QStringLiteral("updateData")); }
    /// Waits for the driver to be caught inside an update.
    void catchAnUpdate() {
        control->holdUpdates(true);
        ASSERT_TRUE(waitUntil([this] { return control->isHoldingUpdate(); }));
    }
};

TEST_F(DriverThread, SaysHelloThenPreparesTheDriverAndPollsIt) {
    QList<qnd::PortMessage> received;
    qnd::MessagePort port([&received](const qnd::PortMessage& m) { received.append(m); });
    controller.port = &port;
    control->clearCalls();
    startDriver();

    ASSERT_TRUE(
        waitUntil([&] { return !received.isEmpty() && controller.immediateUpdates() >= 3; }));
    EXPECT_EQ(received.first().msgid, WeatherStationThreadObject::kHelloMessageId);
    EXPECT_FALSE(received.first().replyPort.isNull()) << "the thread's own port";
    EXPECT_TRUE(
        controller.logs().contains(QStringLiteral("Station Driver Thread V1.00: Running.")));
    const QStringList calls = control->calls();
    EXPECT_EQ(calls.count(QStringLiteral("prepareToRun")), 1);
    EXPECT_LT(calls.indexOf(QStringLiteral("prepareToRun")),
              calls.indexOf(QStringLiteral("updateData")));
    EXPECT_GE(updates(), 3);
    EXPECT_TRUE(controller.mainThreadCallsOnMainThread());
}

TEST_F(DriverThread, PausesNestAndEachNeedsItsOwnResume) {
    startDriver();
    ASSERT_TRUE(waitUntil([this] { return updates() >= 1; }));
    WeatherStationThreadObject* thread = host->driverThread();

    EXPECT_TRUE(host->stopUpdateThread(true));
    EXPECT_TRUE(thread->isIdle());
    EXPECT_TRUE(host->stopUpdateThread(false));
    EXPECT_EQ(host->stopCount(), 2);
    host->startUpdateThread();
    EXPECT_FALSE(thread->canUpdate()) << "one pause is still in force";
    ASSERT_TRUE(waitUntil([thread] { return !thread->isRunning(); }));

    host->startUpdateThread();
    EXPECT_EQ(host->stopCount(), 0);
    EXPECT_TRUE(thread->canUpdate());
    const int before = updates();
    EXPECT_TRUE(waitUntil([&] { return updates() > before; }));
    host->startUpdateThread();
    EXPECT_EQ(host->stopCount(), 0) << "never below zero";
}

TEST_F(DriverThread, APauseAskedBeforeTheStartHoldsUntilUndone) {
    EXPECT_TRUE(host->stopUpdateThread(true)) << "no thread yet: nothing to wait for";
    startDriver();
    EXPECT_FALSE(host->driverThread()->canUpdate());
    ASSERT_TRUE(
        waitUntil([this] { return control->calls().contains(QStringLiteral("prepareToRun")); }));

    host->startUpdateThread();
    EXPECT_TRUE(waitUntil([this] { return updates() >= 1; }));
}

TEST_F(DriverThread, AWaitingPauseGivesUpAfterSixteenPollsAndStillCounts) {
    startDriver();
    catchAnUpdate();
    host->setStopPollInterval(std::chrono::milliseconds(1));
    clocklog_test::ConsoleCapture console;

    EXPECT_FALSE(host->stopUpdateThread(true));
    EXPECT_EQ(host->stopCount(), 1);
    EXPECT_TRUE(console.lines().contains(
        QStringLiteral("Debug: ***Station Driver did not stop updating***")));

    control->holdUpdates(false);
    EXPECT_TRUE(waitUntil([this] { return host->driverThread()->isIdle(); }));
    host->startUpdateThread();
    const int before = updates();
    EXPECT_TRUE(waitUntil([&] { return updates() > before; })) << "the give-up was undone";
}

TEST_F(DriverThread, APauseAskedFromInsideTheDriversOwnUpdateAnswersAtOnce) {
    startDriver();
    control->setPauseDuringUpdate(true);
    ASSERT_TRUE(waitUntil([this] { return control->calls().contains(QStringLiteral("pause:1")); }));
    EXPECT_FALSE(control->calls().contains(QStringLiteral("pause:0")));
    control->setPauseDuringUpdate(false);
    EXPECT_EQ(host->stopCount(), 0);
}

// ---- One thread at a time ------------------------------------------------------------------

struct OffThreadCase {
    std::string name;
    std::function<void(StationPlugInManager&)> call;
    const char* driver_call;
    bool waits_for_pause;  // the call pauses the thread and waits for it first
};

class OffThreadCalls : public DriverThread, public ::testing::WithParamInterface<OffThreadCase> {};

TEST_P(OffThreadCalls, WaitForTheUpdateInProgressInsteadOfRunningBesideIt) {
    const OffThreadCase& c = GetParam();
    startDriver();
    catchAnUpdate();
    const int overlaps = control->overlappingCalls();

    // Lets the update go once the main thread's call is seen waiting for it.
    const bool pause = c.waits_for_pause;
    std::thread releaser([this, pause] {
        QDeadlineTimer safety(20000);
        const auto waiting = [this, pause] {
            return pause ? host->stopCount() >= 1 : host->callersWaitingForDriver() >= 1;
        };
        while (!waiting() && !safety.hasExpired()) QThread::msleep(1);
        control->holdUpdates(false);
    });
    c.call(*host);
    releaser.join();

    EXPECT_EQ(control->overlappingCalls(), overlaps);
    EXPECT_TRUE(control->calls().contains(QString::fromLatin1(c.driver_call)));
    EXPECT_EQ(host->stopCount(), 0);
}

const QDateTime kMinute = QDateTime::fromSecsSinceEpoch(1262304000, Qt::UTC);
// A catch-up's first minute after the newest reading that has not begun.
constexpr double kNoMinutesSince = 1.0e18;

INSTANTIATE_TEST_SUITE_P(
    Calls, OffThreadCalls,
    ::testing::Values(
        OffThreadCase{"History",
                      [](StationPlugInManager& h) {
                          HistoricalReading r;
                          h.getHistoricalFromHW(kMinute, &r);
                      },
                      "getHistoricalFromHW:2010-01-01T00:00:00Z", false},
        OffThreadCase{"OldestHistory",
                      [](StationPlugInManager& h) {
                          HistoricalReading r;
                          h.getOldestHistoricalFromHW(&r);
                      },
                      "getOldestHistoricalFromHW", true},
        OffThreadCase{"HistoryDownload",
                      [](StationPlugInManager& h) { h.downloadHistoricalFromHW(kMinute); },
                      "getHistoricalFromHW:2010-01-01T00:00:00Z", false},
        OffThreadCase{"Sleep", [](StationPlugInManager& h) { h.doSleep(); }, "sleep", false},
        OffThreadCase{"Wake", [](StationPlugInManager& h) { h.doAwake(); }, "awake", false}),
    clocklog_test::CaseName{});

// ---- History jobs ---------------------------------------------------------------------------

TEST_F(DriverThread, AHistoryJobRunsOnTheThreadAndAWaitingPauseWaitsForIt) {
    startDriver();
    ASSERT_TRUE(waitUntil([this] { return updates() >= 1; }));
    const QDateTime before = QDateTime::fromSecsSinceEpoch(1262300000, Qt::UTC);
    QDateTime stored = before;
    controller.last_good_date = [&stored] { return stored; };
    const int overlaps = control->overlappingCalls();
    control->holdArchive(true);

    // The store's catch-up: one minute asked (and none after it), the stored history
    // ending where it stood.
    const double minute = static_cast<double>(kMinute.toSecsSinceEpoch());
    auto job = std::make_shared<ArchiveCatchUp>(
        ArchiveRequest{minute, minute, minute, 1}, kNoMinutesSince,
        ArchiveCatchUp::StoredEnd{static_cast<double>(before.toSecsSinceEpoch()), 0.0f});
    bool handedBack = false;
    bool handedBackOnMainThread = false;
    host->readHistoryAside(job, [&] {
        handedBack = true;
        handedBackOnMainThread = onMainThread();
    });
    // Returned while the job waits inside the driver: it runs on the driver thread.
    ASSERT_TRUE(waitUntil([this] { return control->isHoldingArchive(); }));
    // The store moves on meanwhile; the job's driver is told it as it was.
    stored = before.addSecs(600);

    // A driver's own station command (its preferences) waits for the job as for an
    // update, and gives up while the download goes on.
    host->setStopPollInterval(std::chrono::milliseconds(1));
    EXPECT_FALSE(host->stopUpdateThread(true));
    host->startUpdateThread();

    control->holdArchive(false);
    ASSERT_TRUE(waitUntil([&] { return handedBack; }));
    EXPECT_TRUE(job->hasEnded());
    EXPECT_EQ(job->outcome(), ArchiveCatchUp::Outcome::Read);
    EXPECT_TRUE(handedBackOnMainThread);
    EXPECT_EQ(control->storedEndTold(), before);
    EXPECT_EQ(host->getLastKnownGoodDataDate(), stored) << "outside the job: the store as it is";
    EXPECT_EQ(control->overlappingCalls(), overlaps);
    EXPECT_EQ(host->stopCount(), 0);
    const int after = updates();
    EXPECT_TRUE(waitUntil([&] { return updates() > after; })) << "the driver runs on";
    controller.last_good_date = nullptr;
}

TEST_F(DriverThread, TheHostGoingAwayStopsAHistoryDownloadAndJoinsTheThread) {
    // A quit during the catch-up: the download is told to stop between two pages, the
    // thread is joined before the host goes, and the catch-up ends cancelled.
    startDriver();
    control->holdArchive(true);
    const double minute = static_cast<double>(kMinute.toSecsSinceEpoch());
    auto job = std::make_shared<ArchiveCatchUp>(ArchiveRequest{minute, minute, minute, 1},
                                                kNoMinutesSince, ArchiveCatchUp::StoredEnd{});
    host->readHistoryAside(job, [] {});
    ASSERT_TRUE(waitUntil([this] { return control->isHoldingArchive(); }));
    QDeadlineTimer limit(std::chrono::seconds(4));
    host.reset();
    EXPECT_FALSE(limit.hasExpired()) << "stopped at the next look, not after the thread limit";
    EXPECT_TRUE(job->hasEnded());
    EXPECT_FALSE(control->isHoldingArchive());
}

// ---- Stale data seen by the running thread -----------------------------------------------

TEST_F(DriverThread, StaleDataAreMailedAsSoonAsTheThreadSeesThemWithoutASample) {
    control->setReading(ChannelType::OutsideTemperature, 11.0f);
    startDriver();
    ASSERT_TRUE(waitUntil([this] { return controller.immediateUpdates() >= 2; }));
    control->clearReadings();
    // A whole update after the readings went, so none stamps the time moved on below.
    const int cleared = updates();
    ASSERT_TRUE(waitUntil([&] { return updates() >= cleared + 2; }));
    clock.setNow(clock.now() + 601.0);

    ASSERT_TRUE(waitUntil([this] { return mail.sent().size() == 1; }));
    EXPECT_EQ(mail.sent().at(0).subject,
              QStringLiteral("QND:StationPlugInManager: ***Stale Data Alert***"));
    EXPECT_GE(controller.commsFails(), 1);

    control->setReading(ChannelType::OutsideTemperature, 11.5f);
    ASSERT_TRUE(waitUntil([this] { return mail.sent().size() == 2; }));
    EXPECT_EQ(mail.sent().at(1).subject,
              QStringLiteral("QND:StationPlugInManager: ***Stale Data Alert Cleared***"));
}

}  // namespace
