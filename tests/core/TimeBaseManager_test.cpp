// The clock service driven by a manual clock: the sampling grid, early ticks, the
// run flag, the movie and wake-up timers, which starts cancel the earlier timer,
// and the periods of the fixed timers.

#include "core/runtime/TimeBaseManager.h"

#include <gtest/gtest.h>

#include <QMap>
#include <cmath>
#include <functional>
#include <vector>

#include "core/clocklog_fixture.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/CaseNames.h"

using namespace clocklog_test;

namespace {

using qnd::test::PrintTo;  // cases print as their names

// Records every call with the clock's time.
class FakeController : public TimeBaseClient {
public:
    explicit FakeController(const StrictManualClock& clock) : clock_(clock) {}

    struct Call {
        QString name;
        double at_s;
    };
    std::vector<Call> calls;
    int webCamStatus = 2;
    std::function<void()> onUpdateWeather;

    int count(const QString& name) const {
        int n = 0;
        for (const Call& c : calls) n += c.name == name ? 1 : 0;
        return n;
    }
    std::vector<double> times(const QString& name) const {
        std::vector<double> out;
        for (const Call& c : calls) {
            if (c.name == name) out.push_back(c.at_s);
        }
        return out;
    }

    void reset_AS_lockout() override { note("reset_AS_lockout"); }
    void update_weather() override {
        note("update_weather");
        if (onUpdateWeather) onUpdateWeather();
    }
    void weather_is_ready() override { note("weather_is_ready"); }
    void timedReleaseNotes() override { note("timedReleaseNotes"); }
    void checkASTick() override { note("checkASTick"); }
    void checkThreads() override { note("checkThreads"); }
    void checkDailyCalcs() override { note("checkDailyCalcs"); }
    void kickWD() override { note("kickWD"); }
    void QNDQuit() override { note("QNDQuit"); }
    void update_dock_icon() override { note("update_dock_icon"); }
    void showBuildText() override { note("showBuildText"); }
    void testFTP() override { note("testFTP"); }
    void animationUpdate() override { note("animationUpdate"); }
    void timedIncrementLocationLookupIndicator() override {
        note("timedIncrementLocationLookupIndicator");
    }
    int getWebCamStatus() override { return webCamStatus; }
    void triggerMovieFrameCapture() override { note("triggerMovieFrameCapture"); }
    void doWebGenAndUpload() override { note("doWebGenAndUpload"); }
    void autoSaveJournal() override { note("autoSaveJournal"); }
    void handleSMSPoll() override { note("handleSMSPoll"); }

private:
    void note(const char* name) { calls.push_back({QString::fromLatin1(name), clock_.now()}); }
    const StrictManualClock& clock_;
};

// 12:04:10 UTC on a March day, SampleTime 600, stamps in 24-hour form.
class TimeBaseTest : public ::testing::Test {
protected:
    TimeBaseTest()
        : clock_(at(12, 4, 10)),
          controller_(clock_),
          sampleTime_(QStringLiteral("SampleTime"), QStringLiteral("600")),
          tbm_(&clock_) {
        // The registered defaults of the keys read here.
        qnd::Defaults::standard().registerDefaults(
            {{QStringLiteral("dockUpdateTime"), QStringLiteral("5.0")},
             {QStringLiteral("MovieCaptureRateInSeconds"), QStringLiteral("30")}});
        tbm_.init(&controller_);
    }

    static double at(int hour, int minute, double second) {
        return secondsAt("UTC", 2026, 3, 14, hour, minute, second);
    }

    StrictManualClock clock_;
    FakeController controller_;
    ScopedSetting sampleTime_;
    TimeBaseManager tbm_;
};

// ---- The sampling grid ----

struct GridCase {
    const char* name;
    int period_s;
    int hour, minute;
    double second;
    double expectedDelay_s;
};

class SamplingGridTest : public TimeBaseTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(SamplingGridTest, TicksThirtySecondsAfterTheNextMultipleOfThePeriod) {
    const GridCase& c = GetParam();
    ScopedSetting period(QStringLiteral("SampleTime"), QString::number(c.period_s));
    const double start_s = at(c.hour, c.minute, c.second);
    clock_.setNow(start_s);
    tbm_.setRunState(true);

    tbm_.reset_fetch_timer();
    clock_.advanceTo(start_s + c.expectedDelay_s + 2.5 * c.period_s);

    const std::vector<double> ticks = controller_.times(QStringLiteral("update_weather"));
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_NEAR(ticks[0] - start_s, c.expectedDelay_s, 1e-6);
    // From then on the ticks stay on the grid, one period apart.
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_NEAR(ticks[i] - ticks[i - 1], c.period_s, 1e-6) << "tick " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grid, SamplingGridTest,
    ::testing::Values(GridCase{"TenMinutesMidPeriod", 600, 12, 4, 10, 380},
                      GridCase{"TenMinutesOnAMultiple", 600, 12, 10, 0, 630},
                      GridCase{"TenMinutesJustBeforeTheTick", 600, 12, 10, 15, 615},
                      GridCase{"TenMinutesOnATick", 600, 12, 10, 30, 600},
                      // The fraction of a second is dropped from the delay.
                      GridCase{"TenMinutesWithAFraction", 600, 12, 4, 10.7, 379},
                      GridCase{"OneMinute", 60, 12, 4, 10, 80},
                      GridCase{"OneMinuteOnAMultiple", 60, 12, 4, 0, 90},
                      GridCase{"FiveMinutes", 300, 12, 4, 10, 80},
                      GridCase{"OneHour", 3600, 12, 4, 10, 3380},
                      GridCase{"OneHourOnAMultiple", 3600, 12, 0, 0, 3630}),
    CaseName());

struct EarlyTickCase {
    const char* name;
    std::function<void(TimeBaseManager&)> request;
    double first_s;  // after 12:10:35
};

class EarlyTickTest : public TimeBaseTest, public ::testing::WithParamInterface<EarlyTickCase> {};

TEST_P(EarlyTickTest, AnEarlyTickIsFollowedByTheNextGridPoint) {
    const EarlyTickCase& c = GetParam();
    tbm_.setRunState(true);
    tbm_.reset_fetch_timer();  // armed for 12:10:30
    clock_.advanceTo(at(12, 10, 35));
    controller_.calls.clear();

    c.request(tbm_);
    clock_.advanceTo(at(12, 30, 40));

    const std::vector<double> ticks = controller_.times(QStringLiteral("update_weather"));
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_DOUBLE_EQ(ticks[0], at(12, 10, 35) + c.first_s);
    EXPECT_DOUBLE_EQ(ticks[1], at(12, 20, 30));
    EXPECT_DOUBLE_EQ(ticks[2], at(12, 30, 30));
}

INSTANTIATE_TEST_SUITE_P(
    Early, EarlyTickTest,
    ::testing::Values(EarlyTickCase{"RescheduleInTenSeconds",
                                    [](TimeBaseManager& tb) { tb.rescheduleInNSecs(10); }, 10},
                      EarlyTickCase{"AdaptiveUpdate",
                                    [](TimeBaseManager& tb) { tb.adaptiveSampleUpdatePlease(); },
                                    1}),
    CaseName());

TEST_F(TimeBaseTest, ARetryAskedForDuringTheTickIsKept) {
    // The cycle asks for a retry from inside update_weather (station not ready): the
    // tick armed its next grid point first, so the retry replaces it.
    tbm_.setRunState(true);
    bool retried = false;
    controller_.onUpdateWeather = [&] {
        if (!retried) tbm_.rescheduleInNSecs(10);
        retried = true;
    };
    tbm_.reset_fetch_timer();
    clock_.advanceTo(at(12, 20, 30));

    const std::vector<double> ticks = controller_.times(QStringLiteral("update_weather"));
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_DOUBLE_EQ(ticks[0], at(12, 10, 30));
    EXPECT_DOUBLE_EQ(ticks[1], at(12, 10, 40));
    EXPECT_DOUBLE_EQ(ticks[2], at(12, 20, 30));
}

TEST_F(TimeBaseTest, ANewSampleTimeTakesEffectAtTheNextArming) {
    tbm_.setRunState(true);
    tbm_.reset_fetch_timer();  // armed for 12:10:30 with 600 s
    ScopedSetting shorter(QStringLiteral("SampleTime"), QStringLiteral("300"));
    clock_.advanceTo(at(12, 20, 31));

    const std::vector<double> ticks = controller_.times(QStringLiteral("update_weather"));
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_DOUBLE_EQ(ticks[0], at(12, 10, 30));
    EXPECT_DOUBLE_EQ(ticks[1], at(12, 15, 30));
    EXPECT_DOUBLE_EQ(ticks[2], at(12, 20, 30));
}

TEST_F(TimeBaseTest, WhileNotRunningTheTicksGoOnWithoutACycle) {
    ASSERT_FALSE(tbm_.run());
    tbm_.reset_fetch_timer();
    clock_.advanceTo(at(12, 30, 31));

    EXPECT_EQ(controller_.count(QStringLiteral("update_weather")), 0);
    EXPECT_EQ(controller_.count(QStringLiteral("reset_AS_lockout")), 0);

    // Running again: at the next grid tick the lockout is reset, then the cycle starts.
    tbm_.setRunState(true);
    controller_.calls.clear();
    clock_.advanceTo(at(12, 40, 31));
    QStringList order;
    for (const auto& call : controller_.calls) {
        if (call.name == "reset_AS_lockout" || call.name == "update_weather") order << call.name;
    }
    EXPECT_EQ(order, QStringList({"reset_AS_lockout", "update_weather"}));
    EXPECT_EQ(controller_.times(QStringLiteral("update_weather")),
              std::vector<double>({at(12, 40, 30)}));
}

TEST_F(TimeBaseTest, FirstSampleComesTenSecondsAfterStartUpThenOnTheGrid) {
    tbm_.setup_initial_fetch_timer(0);
    EXPECT_TRUE(tbm_.run());
    clock_.advanceTo(at(12, 20, 31));

    EXPECT_EQ(controller_.times(QStringLiteral("timedReleaseNotes")),
              std::vector<double>({at(12, 4, 11)}));
    EXPECT_EQ(controller_.times(QStringLiteral("update_weather")),
              std::vector<double>({at(12, 4, 20), at(12, 10, 30), at(12, 20, 30)}));
}

// ---- Time-lapse capture ----

struct MovieRateCase {
    const char* name;
    const char* rate;
    double interval_s;
};

class MovieRateTest : public TimeBaseTest, public ::testing::WithParamInterface<MovieRateCase> {};

TEST_P(MovieRateTest, FirstCaptureAfter120SecondsThenAtTheRate) {
    const MovieRateCase& c = GetParam();
    ScopedSetting rate(QStringLiteral("MovieCaptureRateInSeconds"), c.rate);
    const double start_s = clock_.now();

    tbm_.setupMovieCaptureTimer();
    clock_.advanceTo(start_s + 120 + 2 * c.interval_s);

    EXPECT_EQ(controller_.times(QStringLiteral("triggerMovieFrameCapture")),
              std::vector<double>(
                  {start_s + 120, start_s + 120 + c.interval_s, start_s + 120 + 2 * c.interval_s}));
}

INSTANTIATE_TEST_SUITE_P(Movie, MovieRateTest,
                         ::testing::Values(MovieRateCase{"Zero", "0", 10},
                                           MovieRateCase{"Five", "5", 10},
                                           MovieRateCase{"Ten", "10", 10},
                                           MovieRateCase{"Registered", nullptr, 30},
                                           MovieRateCase{"Minute", "60", 60}),
                         CaseName());

struct WebCamCase {
    const char* name;
    int status;
    int captures;
};

class MovieWebCamTest : public TimeBaseTest, public ::testing::WithParamInterface<WebCamCase> {};

TEST_P(MovieWebCamTest, CapturesOnlyWhileTheCameraRuns) {
    const WebCamCase& c = GetParam();
    controller_.webCamStatus = c.status;
    const double start_s = clock_.now();

    tbm_.setupMovieCaptureTimer();
    clock_.advanceTo(start_s + 120 + 30 * 2);
    EXPECT_EQ(controller_.count(QStringLiteral("triggerMovieFrameCapture")), c.captures);

    // The timer goes on either way: a camera that starts later is captured.
    controller_.webCamStatus = 2;
    clock_.advance(30);
    EXPECT_EQ(controller_.count(QStringLiteral("triggerMovieFrameCapture")), c.captures + 1);
}

INSTANTIATE_TEST_SUITE_P(WebCam, MovieWebCamTest,
                         ::testing::Values(WebCamCase{"NoCamera", 0, 0},
                                           WebCamCase{"Disabled", 1, 0},
                                           WebCamCase{"Running", 2, 3}),
                         CaseName());

// ---- Wake-up window ----

TEST_F(TimeBaseTest, WakeUpWindowLasts300Seconds) {
    EXPECT_FALSE(tbm_.isWakeUpTimerRunning());
    const double wake_s = clock_.now();
    tbm_.startJustWokenUpTimer();
    EXPECT_TRUE(tbm_.isWakeUpTimerRunning());
    clock_.advanceTo(wake_s + 299.9);
    EXPECT_TRUE(tbm_.isWakeUpTimerRunning());
    clock_.advanceTo(wake_s + 300);
    EXPECT_FALSE(tbm_.isWakeUpTimerRunning());
}

TEST_F(TimeBaseTest, TheEarlierWakesTimerEndsTheLaterWindow) {
    const double first_s = clock_.now();
    tbm_.startJustWokenUpTimer();
    clock_.advance(100);
    tbm_.startJustWokenUpTimer();

    clock_.advanceTo(first_s + 299.9);
    EXPECT_TRUE(tbm_.isWakeUpTimerRunning());
    clock_.advanceTo(first_s + 300);
    EXPECT_FALSE(tbm_.isWakeUpTimerRunning());
    clock_.advanceTo(first_s + 399.9);
    EXPECT_FALSE(tbm_.isWakeUpTimerRunning());

    // A later wake opens a new window as usual.
    tbm_.startJustWokenUpTimer();
    EXPECT_TRUE(tbm_.isWakeUpTimerRunning());
}

// ---- Which starts cancel the earlier timer ----

struct StartCase {
    const char* name;
    std::function<void(TimeBaseManager&)> start;
    const char* action;
    double wait_s;  // past the first fire, before a second period ends
    bool cancelsEarlier;
};

class StartTwiceTest : public TimeBaseTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTwiceTest, ASecondStartEitherReplacesOrAddsATimer) {
    const StartCase& c = GetParam();
    tbm_.setRunState(true);
    controller_.calls.clear();

    c.start(tbm_);
    c.start(tbm_);
    controller_.calls.clear();  // a movie fire captures at once
    clock_.advance(c.wait_s);

    EXPECT_EQ(controller_.count(QString::fromUtf8(c.action)), c.cancelsEarlier ? 1 : 2);
}

void nothing(TimeBaseManager&) {}

INSTANTIATE_TEST_SUITE_P(
    Slots, StartTwiceTest,
    ::testing::Values(
        StartCase{"ResetFetch", [](TimeBaseManager& tb) { tb.reset_fetch_timer(); },
                  "update_weather", 380 + 300, true},
        StartCase{"Reschedule", [](TimeBaseManager& tb) { tb.rescheduleInNSecs(10); },
                  "update_weather", 15, true},
        StartCase{"Adaptive", [](TimeBaseManager& tb) { tb.adaptiveSampleUpdatePlease(); },
                  "update_weather", 1.5, true},
        StartCase{"DockUpdate", [](TimeBaseManager& tb) { tb.update_dock_update_timer(); },
                  "update_dock_icon", 7.5, true},
        StartCase{"StatusBar", [](TimeBaseManager& tb) { tb.setupStatusBarUpdateTimer(); },
                  "showBuildText", 15, true},
        StartCase{"Movie", [](TimeBaseManager& tb) { tb.setupMovieCaptureTimer(); },
                  "triggerMovieFrameCapture", 125, true},
        StartCase{"MovieFire", [](TimeBaseManager& tb) { tb.movieTimerFire(); },
                  "triggerMovieFrameCapture", 35, true},
        StartCase{"ImageryAnimation", [](TimeBaseManager& tb) { tb.setImageryAnimationTimer(2.0); },
                  "animationUpdate", 3, true},
        StartCase{"SMSPoll", [](TimeBaseManager& tb) { tb.startSMSPollTimer(); }, "handleSMSPoll",
                  1.5, true},
        StartCase{"FTPTestPoll", [](TimeBaseManager& tb) { tb.startFTPTestPollTimer(); }, "testFTP",
                  0.45, true},
        StartCase{"InitialFetch", [](TimeBaseManager& tb) { tb.setup_initial_fetch_timer(0); },
                  "update_weather", 15, false},
        StartCase{"ReleaseNotes", [](TimeBaseManager& tb) { tb.setup_initial_fetch_timer(0); },
                  "timedReleaseNotes", 1.5, false},
        StartCase{"WDKick", [](TimeBaseManager& tb) { tb.setupWDKickTimer(); }, "kickWD", 18,
                  false},
        StartCase{"Quit", [](TimeBaseManager& tb) { tb.start_quit_timer(); }, "QNDQuit", 3, false},
        StartCase{"WeatherReady", [](TimeBaseManager& tb) { tb.send_weather_data(); },
                  "weather_is_ready", 0.15, false},
        StartCase{"WebGen", [](TimeBaseManager& tb) { tb.startWebGenTimer(); }, "doWebGenAndUpload",
                  3, false},
        StartCase{"JournalAutosave", [](TimeBaseManager& tb) { tb.startJournalAutosaveTimer(); },
                  "autoSaveJournal", 45, false},
        StartCase{"LookupProgress", [](TimeBaseManager& tb) { tb.startLookupProgressTimer(); },
                  "timedIncrementLocationLookupIndicator", 0.45, false}),
    CaseName());

struct StopCase {
    const char* name;
    std::function<void(TimeBaseManager&)> start;
    std::function<void(TimeBaseManager&)> stop;
    const char* action;
    double period_s;
    int firesAfterStopOfTwoStarts;  // over three periods
};

class StopTest : public TimeBaseTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, StopEndsTheTimerTheSlotHolds) {
    const StopCase& c = GetParam();
    const QString action = QString::fromUtf8(c.action);

    c.start(tbm_);
    c.stop(tbm_);
    clock_.advance(3.5 * c.period_s);
    EXPECT_EQ(controller_.count(action), 0);

    // Two starts, one stop: a start that does not cancel left its earlier timer running.
    c.start(tbm_);
    c.start(tbm_);
    c.stop(tbm_);
    clock_.advance(3.5 * c.period_s);
    EXPECT_EQ(controller_.count(action), c.firesAfterStopOfTwoStarts);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopTest,
    ::testing::Values(
        StopCase{"SMSPoll", [](TimeBaseManager& tb) { tb.startSMSPollTimer(); },
                 [](TimeBaseManager& tb) { tb.stopSMSPollTimer(); }, "handleSMSPoll", 1.0, 0},
        StopCase{"FTPTestPoll", [](TimeBaseManager& tb) { tb.startFTPTestPollTimer(); },
                 [](TimeBaseManager& tb) { tb.stopFTPTestPollTimer(); }, "testFTP", 0.3, 0},
        StopCase{"ImageryAnimation", [](TimeBaseManager& tb) { tb.setImageryAnimationTimer(0.5); },
                 [](TimeBaseManager& tb) { tb.stopImageryAnimationTimer(); }, "animationUpdate",
                 0.5, 0},
        StopCase{"LookupProgress", [](TimeBaseManager& tb) { tb.startLookupProgressTimer(); },
                 [](TimeBaseManager& tb) { tb.stopLookupProgressTimer(); },
                 "timedIncrementLocationLookupIndicator", 0.3, 3}),
    CaseName());

// ---- Periods and delays ----

struct PeriodCase {
    const char* name;
    std::function<void(TimeBaseManager&)> start;  // after init
    const char* action;
    double period_s;
    const char* dockUpdateTime;  // stored value, or null for the registered default
};

class PeriodTest : public TimeBaseTest, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(PeriodTest, RepeatsAtItsPeriod) {
    const PeriodCase& c = GetParam();
    ScopedSetting dock(QStringLiteral("dockUpdateTime"), c.dockUpdateTime);
    // A manager of its own, apart from the fixture's (which has its own timers).
    FakeController controller(clock_);
    TimeBaseManager tbm(&clock_);
    const double start_s = clock_.now();
    tbm.init(&controller);
    c.start(tbm);
    const QString action = QString::fromUtf8(c.action);

    clock_.advanceTo(start_s + c.period_s * 0.99);
    EXPECT_EQ(controller.count(action), 0);
    clock_.advanceTo(start_s + c.period_s);
    EXPECT_EQ(controller.count(action), 1);
    clock_.advanceTo(start_s + c.period_s * 3.5);
    EXPECT_EQ(controller.count(action), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodTest,
    ::testing::Values(
        PeriodCase{"DockRegistered", nothing, "update_dock_icon", 5.0, nullptr},
        PeriodCase{"DockStored", nothing, "update_dock_icon", 2.5, "2.5"},
        PeriodCase{"DockRestarted",
                   [](TimeBaseManager& tb) {
                       qnd::Defaults::standard().setObject(QStringLiteral("dockUpdateTime"),
                                                           QStringLiteral("8"));
                       tb.update_dock_update_timer();
                   },
                   "update_dock_icon", 8.0, "3"},
        PeriodCase{"ASCheck", nothing, "checkASTick", 1.0, nullptr},
        PeriodCase{"CheckThreads", nothing, "checkThreads", 900.0, nullptr},
        PeriodCase{"DailyCalcs", nothing, "checkDailyCalcs", 30.0, nullptr},
        PeriodCase{"WDKick", [](TimeBaseManager& tb) { tb.setupWDKickTimer(); }, "kickWD", 12.0,
                   nullptr},
        PeriodCase{"JournalAutosave", [](TimeBaseManager& tb) { tb.startJournalAutosaveTimer(); },
                   "autoSaveJournal", 30.0, nullptr},
        PeriodCase{"SMSPoll", [](TimeBaseManager& tb) { tb.startSMSPollTimer(); }, "handleSMSPoll",
                   1.0, nullptr},
        PeriodCase{"FTPTestPoll", [](TimeBaseManager& tb) { tb.startFTPTestPollTimer(); },
                   "testFTP", 0.3, nullptr},
        PeriodCase{"ImageryAnimation",
                   [](TimeBaseManager& tb) { tb.setImageryAnimationTimer(2.5); }, "animationUpdate",
                   2.5, nullptr},
        PeriodCase{"LookupProgress", [](TimeBaseManager& tb) { tb.startLookupProgressTimer(); },
                   "timedIncrementLocationLookupIndicator", 0.3, nullptr}),
    CaseName());

struct DelayCase {
    const char* name;
    std::function<void(TimeBaseManager&)> start;
    const char* action;
    double delay_s;
};

class OneShotTest : public TimeBaseTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(OneShotTest, FiresOnceAfterItsDelay) {
    const DelayCase& c = GetParam();
    const double start_s = clock_.now();
    c.start(tbm_);
    const QString action = QString::fromUtf8(c.action);

    clock_.advanceTo(start_s + c.delay_s * 0.99);
    EXPECT_EQ(controller_.count(action), 0);
    clock_.advanceTo(start_s + c.delay_s);
    EXPECT_EQ(controller_.count(action), 1);
    clock_.advanceTo(start_s + c.delay_s * 10);
    EXPECT_EQ(controller_.count(action), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Delays, OneShotTest,
    ::testing::Values(
        DelayCase{"ReleaseNotes", [](TimeBaseManager& tb) { tb.setup_initial_fetch_timer(0); },
                  "timedReleaseNotes", 1.0},
        DelayCase{"Quit", [](TimeBaseManager& tb) { tb.start_quit_timer(); }, "QNDQuit", 2.0},
        DelayCase{"StatusBar", [](TimeBaseManager& tb) { tb.setupStatusBarUpdateTimer(); },
                  "showBuildText", 10.0},
        DelayCase{"WeatherReady", [](TimeBaseManager& tb) { tb.send_weather_data(); },
                  "weather_is_ready", 0.1},
        DelayCase{"WebGen", [](TimeBaseManager& tb) { tb.startWebGenTimer(); }, "doWebGenAndUpload",
                  2.0}),
    CaseName());

// ---- The clock ----

TEST_F(TimeBaseTest, TheClockGivesOneInstantInThreeForms) {
    ScopedTimeZone zone("Europe/Berlin");
    const double now_s = secondsAt("UTC", 2026, 12, 13, 14, 4, 5.25);
    clock_.setNow(now_s);

    EXPECT_EQ(tbm_.getCoreCurrentTimeSinceReferenceDate(), now_s);
    EXPECT_EQ(tbm_.getCurrentTimeAsIntervalSinceReferenceDate(), now_s);
    EXPECT_EQ(tbm_.getCurrentTimeAsDate().toMSecsSinceEpoch(), qint64(now_s * 1000));
    EXPECT_EQ(tbm_.getCurrentTimeAsDate().timeSpec(), Qt::UTC);

    const QDateTime local = tbm_.getCurrentTimeAsCalendarDate();
    EXPECT_EQ(local.toMSecsSinceEpoch(), qint64(now_s * 1000));
    EXPECT_EQ(local.date(), QDate(2026, 12, 13));
    EXPECT_EQ(local.time(), QTime(15, 4, 5, 250));
}

TEST_F(TimeBaseTest, TheClockCountsFrom1970) {
    clock_.setNow(978307200.0);  // 1 January 2001 UTC
    EXPECT_EQ(tbm_.getCurrentTimeAsIntervalSinceReferenceDate(), 978307200.0);
    EXPECT_EQ(tbm_.getCurrentTimeAsDate(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(TimeBaseLifetime, ADestroyedManagerLeavesNoTimerBehind) {
    ScopedSetting period(QStringLiteral("SampleTime"), QStringLiteral("600"));
    StrictManualClock clock(1.0e9);
    FakeController controller(clock);
    {
        TimeBaseManager tbm(&clock);
        tbm.init(&controller);
        tbm.setupWDKickTimer();
        tbm.setupWDKickTimer();  // the earlier kick timer is kept running
        tbm.startJustWokenUpTimer();
        tbm.startJustWokenUpTimer();
        tbm.reset_fetch_timer();
        EXPECT_GT(clock.pendingTimers(), 0);
    }
    EXPECT_EQ(clock.pendingTimers(), 0);
    clock.advance(3600);
    EXPECT_TRUE(controller.calls.empty());
}

}  // namespace
