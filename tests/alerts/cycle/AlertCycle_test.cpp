// The alert cycle on a driven clock: when ticks come, what a tick runs for which
// location, pausing, the silent run without a station, and the lock-out; and once
// on a real worker thread, with a lock-out arriving while a tick is held up.

#include "alerts/cycle/AlertCycle.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "alerts/fixed/clearSkyAlert.h"
#include "alerts/fixed/iceAlert.h"
#include "alerts/fixed/rainAlert.h"
#include "alerts/fixed/rainBucketAlert.h"
#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/WorkerThread.h"
#include "support/TestSupport.h"
#include "tests/alerts/fixed/FixedAlerts_fixture.h"

using namespace std::chrono_literals;

namespace alertstest {
namespace {

using qnd::test::PrintTo;

const QString kNowRunning = QStringLiteral("Custom alerts now running.");
const QString kResetting = QStringLiteral("Custom alerts resetting as result of edit");

class AlertCycleTest : public FixedAlertsTest {
protected:
    AlertCycleTest() {
        for (int l = 0; l < 3; ++l) {
            ice[static_cast<size_t>(l)] = std::make_unique<iceAlert>(l, host, mail, sms, &clock);
            sky[static_cast<size_t>(l)] =
                std::make_unique<clearSkyAlert>(l, host, mail, sms, &clock);
            rain[static_cast<size_t>(l)] = std::make_unique<rainAlert>(l, host, mail, sms, &clock);
        }
        // Nothing triggers unless a test says so.
        for (auto& d : host.data) d.temperature_C = 10.0f;
        for (int l = 0; l < 3; ++l) host.setConditions(l, QStringLiteral("Overcast"));
    }

    /// The cycle over this fixture's alerts. Each location's custom rules write
    /// "rules <location> <conditions>" to the log, then run `duringRules`.
    std::unique_ptr<AlertCycle> makeCycle() {
        std::array<AlertCycleLocation, 3> locations;
        for (int l = 0; l < 3; ++l) {
            auto& at = locations[static_cast<size_t>(l)];
            at.ice = ice[static_cast<size_t>(l)].get();
            at.clearSky = sky[static_cast<size_t>(l)].get();
            at.rain = rain[static_cast<size_t>(l)].get();
            at.customRules = [this, l](const QString& conditions) {
                host.do_log_entry(QStringLiteral("rules %1 %2").arg(l).arg(conditions));
                if (duringRules) duringRules(l);
            };
        }
        return std::make_unique<AlertCycle>(host, clock, std::move(locations), bucket);
    }

    /// The cycle started as its thread method starts it (no main-thread port).
    std::unique_ptr<AlertCycle> startCycle() {
        auto cycle = makeCycle();
        cycle->alertThreadMethod(nullptr);
        return cycle;
    }

    /// Seconds since the fixture's start.
    double elapsed() const { return clock.now() - kNoonUtc; }
    double nextTickIn() const { return clock.nextFireTime() - clock.now(); }
    /// The log since the last call.
    QStringList takeLog() {
        const QStringList all = host.logLines();
        const QStringList out = all.mid(seenLog_);
        seenLog_ = all.size();
        return out;
    }
    void setReading(float rate_mm_per_hour, float total_mm = 0.0f) {
        WeatherReading reading;
        reading.precipitation_in_mm_per_hour = rate_mm_per_hour;
        reading.precipitation_in_mm_24hour = total_mm;
        reading.got_precipitation_per_hour = true;
        reading.got_precipitation_per_24hour = true;
        host.setReading(reading);
    }

    std::array<std::unique_ptr<iceAlert>, 3> ice;
    std::array<std::unique_ptr<clearSkyAlert>, 3> sky;
    std::array<std::unique_ptr<rainAlert>, 3> rain;
    rainBucketAlert bucket{host, mail, sms, &clock};
    std::function<void(int location)> duringRules;

private:
    qsizetype seenLog_ = 0;
};

const QStringList kAllRules{QStringLiteral("rules 0 Overcast"), QStringLiteral("rules 1 Overcast"),
                            QStringLiteral("rules 2 Overcast")};

TEST_F(AlertCycleTest, FirstTickComesAfter120SecondsAndAnnouncesItselfFirst) {
    auto cycle = startCycle();
    clock.advance(119.0);
    EXPECT_EQ(takeLog(), QStringList());
    clock.advance(1.0);
    EXPECT_EQ(takeLog(), QStringList{kNowRunning} + kAllRules);
    EXPECT_EQ(nextTickIn(), 10.0);
    clock.advance(10.0);
    EXPECT_EQ(takeLog(), kAllRules) << "announced once";
}

TEST_F(AlertCycleTest, TheNextTickComesTenSecondsAfterTheEndOfTheLast) {
    auto cycle = startCycle();
    QList<double> starts;
    bool slow = true;
    duringRules = [&](int location) {
        if (location != 0) return;
        starts.append(elapsed());
        // The first tick spends 25 s, as a tick that waits on a mail server does.
        if (std::exchange(slow, false)) clock.setNow(clock.now() + 25.0);
    };
    clock.advance(170.0);
    EXPECT_EQ(starts, (QList<double>{120.0, 155.0, 165.0}));
}

TEST_F(AlertCycleTest, WhilePausedTicksKeepComingAndRunNoAlert) {
    auto cycle = startCycle();
    bool runningDuringTick = false;
    duringRules = [&](int) { runningDuringTick = cycle->is_running(); };
    cycle->stop();
    clock.advance(150.0);
    EXPECT_EQ(takeLog(), QStringList());
    EXPECT_FALSE(cycle->is_running());
    EXPECT_EQ(nextTickIn(), 10.0);
    cycle->run();
    clock.advance(10.0);
    EXPECT_EQ(takeLog(), QStringList{kNowRunning} + kAllRules);
    EXPECT_TRUE(runningDuringTick);
    EXPECT_FALSE(cycle->is_running());
}

// Every tick ends with is_running clear and the next tick armed, also the ones that
// find no station: otherwise the data manager's rebuild would wait its full two
// seconds for a tick that never ends.
TEST_F(AlertCycleTest, WithoutAStationEveryTickEndsSilentlyAndTheNextIsArmed) {
    host.haveStation = 0;
    setReading(5.0f, 0.3f);
    host.data[0].temperature_C = 0.5f;
    auto cycle = startCycle();
    for (int tick = 0; tick < 30; ++tick) {
        clock.advance(tick == 0 ? 120.0 : 10.0);
        EXPECT_FALSE(cycle->is_running()) << "tick " << tick;
        ASSERT_EQ(nextTickIn(), 10.0) << "tick " << tick;
    }
    EXPECT_EQ(takeLog(), QStringList());
    EXPECT_EQ(takeDeliveries(), QString());
}

TEST_F(AlertCycleTest, ALockOutInTheFirst120SecondsPutsTheFirstTick60SecondsAfterIt) {
    auto cycle = startCycle();
    clock.advance(100.0);
    cycle->lockOutForSomeTime();
    EXPECT_EQ(takeLog(), QStringList{kResetting});
    clock.advance(59.0);
    EXPECT_EQ(takeLog(), QStringList()) << "the first-tick timer was cancelled";
    clock.advance(1.0);
    EXPECT_EQ(takeLog(), QStringList{kNowRunning} + kAllRules);
}

TEST_F(AlertCycleTest, ALockOutJustBeforeATickWasDueSkipsItFor60Seconds) {
    auto cycle = startCycle();
    clock.advance(125.0);
    EXPECT_EQ(takeLog(), QStringList{kNowRunning} + kAllRules);
    cycle->lockOutForSomeTime();  // 5 s before the tick at 130
    EXPECT_EQ(takeLog(), QStringList{kResetting});
    clock.advance(59.0);
    EXPECT_EQ(takeLog(), QStringList());
    clock.advance(1.0);
    EXPECT_EQ(takeLog(), QStringList{kNowRunning} + kAllRules);
}

TEST_F(AlertCycleTest, ALockOutDuringATickIsNotReplacedByTheTicksOwnRearm) {
    auto cycle = startCycle();
    int ticks = 0;
    duringRules = [&](int location) {
        if (location == 0 && ++ticks == 2) cycle->lockOutForSomeTime();
    };
    clock.advance(130.0);
    ASSERT_EQ(ticks, 2);
    EXPECT_FALSE(cycle->is_running());
    EXPECT_EQ(nextTickIn(), 60.0);
    clock.advance(59.0);
    EXPECT_EQ(ticks, 2);
    clock.advance(1.0);
    EXPECT_EQ(ticks, 3);
}

struct InUseCase {
    const char* name;
    bool location1InUse;
    const char* deliveries;
    QStringList rules;
};

class AlertCycleInUse : public AlertCycleTest, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(AlertCycleInUse, ALocationNotInUseIsSkippedWhileTheRainBucketRuns) {
    const InUseCase& c = GetParam();
    // Every alert of location 1 has something to say, and only location 1's.
    namespace s = qnd::setting;
    settings().set(s::iceAlertLocationMenu, 1);
    settings().set(s::rainAlertLocationMenu, 1);
    settings().set(s::skyAlertLocationMenu, 1);
    settings().set(s::RBSMSWhenTriggeredCB, true);
    host.inUse[1] = c.location1InUse;
    host.setConditions(1, QStringLiteral("Clear"));
    host.data[1].temperature_C = 4.5f;
    setReading(0.0f, 0.0f);
    auto cycle = startCycle();
    clock.advance(120.0);
    // The bucket tips before the rate shows; the temperature crosses both levels.
    host.data[1].temperature_C = 0.5f;
    setReading(0.0f, 0.3f);
    clock.advance(10.0);
    setReading(2.0f, 0.3f);
    clock.advance(10.0);
    EXPECT_EQ(takeDeliveries(), QString::fromUtf8(c.deliveries));
    EXPECT_EQ(takeLog().filter(QStringLiteral("rules ")), c.rules);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, AlertCycleInUse,
    ::testing::Values(
        InUseCase{"NotInUse",
                  false,
                  "sms Rain Bucket Alert has triggered",
                  {QStringLiteral("rules 0 Overcast"), QStringLiteral("rules 2 Overcast"),
                   QStringLiteral("rules 0 Overcast"), QStringLiteral("rules 2 Overcast"),
                   QStringLiteral("rules 0 Overcast"), QStringLiteral("rules 2 Overcast")}},
        // The same readings with the location in use: every alert of it speaks.
        InUseCase{"InUse",
                  true,
                  "clear sky 1, clear sky 2, ice warning 1, ice warning 2, ice alert 1, "
                  "ice alert 2, rain 1, rain 2, sms Rain Bucket Alert has triggered",
                  {QStringLiteral("rules 0 Overcast"), QStringLiteral("rules 1 Clear"),
                   QStringLiteral("rules 2 Overcast"), QStringLiteral("rules 0 Overcast"),
                   QStringLiteral("rules 1 Clear"), QStringLiteral("rules 2 Overcast"),
                   QStringLiteral("rules 0 Overcast"), QStringLiteral("rules 1 Clear"),
                   QStringLiteral("rules 2 Overcast")}}));

struct RainSource {
    const char* name;
    float stationRate;
    float location2StoredRate;
    const char* deliveries;
};

class AlertCycleRainSource : public AlertCycleTest,
                             public ::testing::WithParamInterface<RainSource> {};

TEST_P(AlertCycleRainSource, TheRainAlertOfLocation2ReadsTheStationsRate) {
    const RainSource& c = GetParam();
    settings().set(qnd::setting::rainAlertLocationMenu, 3);  // location 2 alone
    setReading(c.stationRate);
    host.data[2].rainRate = c.location2StoredRate;
    auto cycle = startCycle();
    clock.advance(120.0);
    EXPECT_EQ(takeDeliveries(), QString::fromUtf8(c.deliveries));
    for (const auto& call : mail.calls()) EXPECT_EQ(call.location, 2);
}

INSTANTIATE_TEST_SUITE_P(Rates, AlertCycleRainSource,
                         ::testing::Values(RainSource{"StationRaining", 5.0f, 0.0f,
                                                      "rain 1, rain 2"},
                                           RainSource{"OnlyTheStoredRateRaining", 0.0f, 5.0f, ""}));

TEST_F(AlertCycleTest, EachLocationsIceAndClearSkyAlertsReadThatLocation) {
    host.data[1].temperature_C = 4.5f;
    host.setConditions(2, QStringLiteral("Sunny"));
    auto cycle = startCycle();
    clock.advance(120.0);
    host.data[1].temperature_C = 3.0f;
    clock.advance(20.0);
    QStringList got;
    for (const auto& call : mail.calls())
        got.append(QStringLiteral("%1 %2").arg(call.kind).arg(call.location));
    EXPECT_EQ(got, (QStringList{QStringLiteral("clear sky 2"), QStringLiteral("clear sky 2"),
                                QStringLiteral("ice warning 1"), QStringLiteral("ice warning 1")}));
}

// A location whose newest reading did not carry its temperature (filled in from an
// older one, or a default), and a station rate that is not valid: neither is taken
// for a reading. The ice alert skips those ticks and compares the next reading with
// the last one it had; the rain alert sees no rain.
TEST_F(AlertCycleTest, AValueTheReadingDidNotCarryRaisesNoAlert) {
    settings().set(qnd::setting::rainAlertLocationMenu, 0);
    host.data[1].temperature_C = 4.5f;
    WeatherReading stale;
    stale.precipitation_in_mm_per_hour = 5.0f;  // not valid
    host.setReading(stale);
    auto cycle = startCycle();
    clock.advance(120.0);
    host.data[1].setNotCarried({DataType::Temperature});
    host.data[1].temperature_C = 0.0f;
    clock.advance(30.0);
    host.data[1].setNotCarried({});
    host.data[1].temperature_C = 5.0f;
    clock.advance(30.0);
    for (const auto& call : mail.calls()) {
        EXPECT_NE(call.kind, QStringLiteral("ice warning")) << call.location;
        EXPECT_NE(call.kind, QStringLiteral("ice alert")) << call.location;
        EXPECT_NE(call.kind, QStringLiteral("rain")) << call.location;
    }
    // Carried again and below the level: the warning comes from the last reading had.
    host.data[1].temperature_C = 3.0f;
    clock.advance(20.0);
    QStringList ice;
    for (const auto& call : mail.calls())
        if (call.kind.startsWith(QStringLiteral("ice"))) ice.append(call.kind);
    EXPECT_FALSE(ice.isEmpty());
}

// The cycle on its own worker thread, its clock driven from the test's thread: the
// ticks run on the alert thread, and a lock-out from another thread neither waits for
// a tick that is held up (as by a slow mail server) nor is undone by it.
TEST_F(AlertCycleTest, OnItsOwnThreadALockOutNeverWaitsForATick) {
    std::atomic<int> helloId{0};
    qnd::MessagePort mainPort([&](const qnd::PortMessage& m) { helloId = m.msgid; });

    std::atomic<int> ticks{0};
    std::atomic<QThread*> tickThread{nullptr};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    duringRules = [&](int location) {
        if (location != 0) return;
        tickThread = QThread::currentThread();
        if (++ticks == 3) released.wait();
    };

    qnd::WorkerThread worker(QStringLiteral("Alerts under test"));
    AlertCycle* cycle = worker.start(makeCycle());
    ASSERT_NE(cycle, nullptr);
    ASSERT_TRUE(worker.post([cycle, &mainPort] { cycle->alertThreadMethod(&mainPort); }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return helloId.load() == kAlertsThreadHello; }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return clock.nextFireTime() == kNoonUtc + 120.0; }));

    clock.advance(120.0);
    ASSERT_TRUE(qnd::test::waitUntil(
        [&] { return ticks.load() == 1 && clock.nextFireTime() == kNoonUtc + 130.0; }));
    EXPECT_EQ(tickThread.load(), worker.thread());
    clock.advance(10.0);
    ASSERT_TRUE(qnd::test::waitUntil(
        [&] { return ticks.load() == 2 && clock.nextFireTime() == kNoonUtc + 140.0; }));

    clock.advance(10.0);  // the third tick holds on in its rules
    ASSERT_TRUE(qnd::test::waitUntil([&] { return ticks.load() == 3 && cycle->is_running(); }));
    auto fromMainThread = std::async(std::launch::async, [cycle] {
        cycle->lockOutForSomeTime();
        cycle->stop();
        cycle->run();
        return cycle->is_running();
    });
    const bool returned = fromMainThread.wait_for(20s) == std::future_status::ready;
    release.set_value();
    ASSERT_TRUE(returned) << "the lock-out waited for the tick";
    EXPECT_TRUE(fromMainThread.get()) << "asked while the tick was held";

    // The tick ends without arming; the lock-out's tick, armed on the alert thread,
    // comes 60 s after the lock-out.
    ASSERT_TRUE(qnd::test::waitUntil(
        [&] { return !cycle->is_running() && clock.nextFireTime() == kNoonUtc + 200.0; }));
    EXPECT_EQ(clock.pendingTimers(), 1);
    clock.advance(60.0);
    // The log is read once the tick has ended: its rules go on after the first
    // location's, and its last step arms the next tick.
    ASSERT_TRUE(qnd::test::waitUntil([&] {
        return ticks.load() == 4 && !cycle->is_running() &&
               clock.nextFireTime() == kNoonUtc + 210.0;
    }));
    EXPECT_EQ(tickThread.load(), worker.thread());
    const QStringList log = host.logLines();
    EXPECT_EQ(log.filter(kResetting).size(), 1);
    EXPECT_EQ(log.filter(kNowRunning).size(), 2);
    EXPECT_EQ(log.lastIndexOf(kNowRunning), log.size() - 4) << "announced before the rules";
}

}  // namespace
}  // namespace alertstest
