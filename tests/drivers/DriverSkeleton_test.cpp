// The machinery every station driver shares, driven through a small driver of
// our own against a host that records what the driver asks of it.

#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "drivers/skeleton/StationDriverSkeleton.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/FakeStationHost.h"

namespace {

using qnd::test::ConsoleCapture;
using qnd::test::FakeStationHost;

// A driver with no station: each cycle runs what the test scripts.
class ProbeDriver final : public StationDriverSkeleton {
public:
    // Hands the shared code a fixed name and nothing else. Clock and host come later through
    // setClock and initWithQND, which lets some tests below build a driver without a host.
    ProbeDriver() : StationDriverSkeleton("ProbeDriver") {}

    // Called by sequentialUpdateData with the driver itself, so a script can reach the names
    // exposed below. Left empty, a cycle does nothing and only what the shared code does around it
    // remains.
    std::function<void(ProbeDriver&)> cycle;
    // What initialiseComms answers. The comms reset tests use 4 as a port that opened and -1 as
    // one that did not.
    std::int32_t reopen_result = 4;
    int clear_log_successes_after =
        -1;  // clearStationLog() succeeds on this try (1-based); -1 never
    // Raised before it is compared with clear_log_successes_after, so the first try counts as 1
    // and a setting of -1 is matched by no try.
    int clear_log_tries = 0;
    // One list for all three calls, so a test can check their order as well as their number.
    std::vector<std::string> comms;  // closeComms, wait:<s>, initialiseComms:<path>

    std::uint32_t driverVersion() const override { return 1; }
    QString getName() const override { return QStringLiteral("Probe"); }
    float getUpdateRateInSeconds() const override { return 1.0f; }
    bool isIPBased() const override { return false; }
    bool testForStation(const QString&) override { return true; }
    // Opens nothing: it notes the path it was given, which shows where the reset took the port
    // from, and returns the scripted result.
    std::int32_t initialiseComms(const QString& path) override {
        comms.push_back("initialiseComms:" + path.toStdString());
        return reopen_result;
    }
    void sleep() override {}
    void awake() override {}
    std::uint32_t getNumberOfChannels() const override { return 0; }
    QString getChannelName(std::int32_t) const override { return {}; }
    ChannelType getChannelType(std::int32_t) const override { return ChannelType::OutOfRange; }
    ChannelData getChannelData(std::int32_t) const override { return {}; }
    bool getHistoricalFromHW(const QDateTime&, HistoricalReading*) override { return false; }
    bool getOldestHistoricalFromHW(HistoricalReading*) override { return false; }
    void showPrefs() override {}

    // What the driver's stamps hand it: the idle time of each stamp long after the last.
    std::vector<double> held_too_long;
    // When the answer being settled was read (0: now).
    double answer_read_at = 0.0;

    using StationDriverSkeleton::answerCameLate;
    using StationDriverSkeleton::beginCommsCheck;
    using StationDriverSkeleton::checkDeleteLog;
    using StationDriverSkeleton::checkReading;
    using StationDriverSkeleton::endCommsCheck;
    using StationDriverSkeleton::endFirstPass;
    using StationDriverSkeleton::hw_weather;
    using StationDriverSkeleton::integratorUpdate;
    using StationDriverSkeleton::intSort;
    using StationDriverSkeleton::noPortCycle;
    using StationDriverSkeleton::passesSpikeRule;
    using StationDriverSkeleton::reset_comms_count;
    using StationDriverSkeleton::settle;
    using StationDriverSkeleton::SpikeReference;
    using StationDriverSkeleton::updateAverageWindDirection;
    using StationDriverSkeleton::updateAverageWindSpeed;
    using StationDriverSkeleton::updateGusts;
    using StationDriverSkeleton::updateRainRatePeak;
    using StationDriverSkeleton::windspeed_sensor_fails;

protected:
    // The hook through which updateData reaches the test's script. The check matters because
    // calling an empty std::function throws.
    void sequentialUpdateData() override {
        if (cycle) cycle(*this);
    }
    // Lets a test place the reading of an answer apart from the clock's present. Because 0 means
    // "not set", a time of exactly 0 cannot be scripted; unset, the base class decides.
    double answerReadAt() const override {
        return answer_read_at > 0.0 ? answer_read_at : StationDriverSkeleton::answerReadAt();
    }
    // Dropping the flag here has a purpose in the tests: if this hook ran after the new value was
    // stored, the flag would end up false, so a flag still true proves the order.
    void readingsHeldTooLong(double idle_s) override {
        held_too_long.push_back(idle_s);
        hw_weather.got_ext_temperature = false;  // as a driver sets aside what it holds
    }
    void closeComms() override { comms.push_back("closeComms"); }
    // Returns at once, so the pause within a reset costs the test no time. The cast cuts off
    // fractions: 10.0 is noted as "wait:10", and 10.9 would be too.
    void waitSeconds(double seconds) override {
        comms.push_back("wait:" + std::to_string(int(seconds)));
    }
    bool clearStationLog() override {
        ++clear_log_tries;
        return clear_log_tries == clear_log_successes_after;
    }
};

// Gives each test a driver ready to run, with time that moves only when the test advances it.
// Expected stamps can therefore be written as exact numbers counted from 1000.
class DriverSkeleton : public ::testing::Test {
protected:
    // The clock goes in before prepareToRun, so that whatever the run takes as its starting time
    // comes from the manual clock.
    DriverSkeleton() {
        driver.setClock(&clock);
        driver.initWithQND(&host);
        driver.prepareToRun();
    }

    // Clock and host are declared ahead of the driver because members are destroyed in reverse
    // order: the driver, which was given their addresses, goes first.
    qnd::ManualClock clock{1000.0};
    FakeStationHost host;
    ProbeDriver driver;
};

// --- Sorting and settling readings ---------------------------------------------

TEST(ReaderMarkers, SortAnswersIntoOutcomes) {
    // The passes flag has a say only above -1000. At exactly -1000 the reading is implausible even
    // with passes true, and anything lower is a missing answer whatever the flag says.
    const struct {
        double raw;
        bool passes;
        ReadingOutcome outcome;
    } cases[] = {
        {12.5, true, ReadingOutcome::Accepted},
        {12.5, false, ReadingOutcome::Implausible},
        {-999.0, false, ReadingOutcome::Implausible},
        {-1000.0, true, ReadingOutcome::Implausible},  // the marker is never a value
        {-1000.5, true, ReadingOutcome::NoAnswer},
        {-2000.0, true, ReadingOutcome::NoAnswer},
        {-2000.0, false, ReadingOutcome::NoAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(judgeReading(c.raw, c.passes), c.outcome);
    }
}

TEST_F(DriverSkeleton, EachOutcomeTouchesItsOwnCounters) {
    // Refused is the quiet outcome: it clears the flag and keeps the old value like the other
    // failures, but moves no counter and no sensor failure count. Implausible raises two counts,
    // NoAnswer only bad_comms.
    const struct {
        ReadingOutcome outcome;
        float stored;
        bool flag;
        std::uint32_t good, bad, implausible;
        int fails;
        bool stamped;
    } cases[] = {
        {ReadingOutcome::Accepted, 7.5f, true, 1, 0, 0, 0, true},
        {ReadingOutcome::Refused, 3.0f, false, 0, 0, 0, 0, false},
        {ReadingOutcome::Implausible, 3.0f, false, 0, 0, 1, 1, false},
        {ReadingOutcome::NoAnswer, 3.0f, false, 0, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        // A new driver for each case, so the counters start from zero and the expected figures are
        // absolute.
        ProbeDriver d;
        d.setClock(&clock);
        d.prepareToRun();
        // The field starts at 3 with its flag up, so a failed outcome has to show both halves of
        // the rule: the old value stays, and the flag is taken down.
        d.hw_weather.windspeed_in_KMH = 3.0f;
        d.hw_weather.got_windspeed = true;
        d.settle(c.outcome, 7.5f, d.hw_weather.windspeed_in_KMH, d.hw_weather.got_windspeed,
                 &d.windspeed_sensor_fails);
        EXPECT_EQ(d.hw_weather.windspeed_in_KMH, c.stored);
        EXPECT_EQ(d.hw_weather.got_windspeed, c.flag);
        EXPECT_EQ(d.hw_weather.good_comms, c.good);
        EXPECT_EQ(d.hw_weather.bad_comms, c.bad);
        EXPECT_EQ(d.hw_weather.implausible_data, c.implausible);
        EXPECT_EQ(d.windspeed_sensor_fails, c.fails);
        // 1000 is the fixture clock's time at the settling; 0 means no reading has been stamped
        // yet.
        EXPECT_EQ(d.getTimeOfLastUpdate(), c.stamped ? 1000.0 : 0.0);
    }
}

TEST_F(DriverSkeleton, TimeOfLastUpdateMovesOnlyWithAGoodReading) {
    float field = 0.0f;
    bool flag = false;
    EXPECT_EQ(driver.getTimeOfLastUpdate(), 0.0);
    // The good readings fall at 1000 and 1060. The two failures between them come at 1030, and the
    // stamp must still say 1000 afterwards, so the host can see how old the data is.
    driver.checkReading(20.0, true, field, flag);
    clock.advance(30.0);
    driver.checkReading(kNoAnswerMarker, true, field, flag);
    driver.checkReading(kSensorErrorMarker, true, field, flag);
    EXPECT_EQ(driver.getTimeOfLastUpdate(), 1000.0);
    clock.advance(30.0);
    driver.checkReading(21.0, true, field, flag);
    EXPECT_EQ(driver.getTimeOfLastUpdate(), 1060.0);
}

// --- Answers read after a stop of the program ------------------------------------

TEST_F(DriverSkeleton, AnAnswerReadMoreThanHalfAMinuteAfterItsQuestionIsSetAside) {
    // The limit itself still counts as in time: 30.0 s passes and 30.5 s is late. The first
    // argument of answerCameLate is the time of the question, the second the time the answer was
    // read.
    const struct {
        double waited_s;
        bool late;
    } cases[] = {{0.2, false}, {29.5, false}, {30.0, false}, {30.5, true}, {1200.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waited_s);
        // Emptied for each case, so the count belongs to that case alone. The last case, 1200 s,
        // leaves its message behind for the check after the loop.
        host.logs.clear();
        EXPECT_EQ(driver.answerCameLate(1000.0, 1000.0 + c.waited_s), c.late);
        // Said in the log when, and only when, an answer is set aside.
        EXPECT_EQ(host.logs.size(), c.late ? 1 : 0);
    }
    // value(0) gives an empty string when the list is empty, so a missing message shows as a
    // failed comparison instead of an access out of range.
    EXPECT_EQ(host.logs.value(0),
              QStringLiteral("The station's answer came 1200 s after it was asked for: QND was "
                             "stopped or held up meanwhile, so it is not the weather of now and "
                             "was set aside."));
}

TEST_F(DriverSkeleton, AReadingIsStampedWhenItsAnswerWasReadAndALongGapHandsOverWhatIsHeld) {
    // These refer to the driver's own record, not to locals, because readingsHeldTooLong clears
    // this very flag and the test depends on seeing that.
    float& field = driver.hw_weather.ext_temperature_in_C;
    bool& flag = driver.hw_weather.got_ext_temperature;
    driver.checkReading(20.0, true, field, flag);
    EXPECT_EQ(driver.getTimeOfLastUpdate(), 1000.0);

    // A stop between reading and stamping: the stamp is the reading's, so it shows
    // as old to the host.
    driver.answer_read_at = 1005.0;
    // The clock now stands at 2200, yet the idle time is measured between answers: 1005 - 1000 = 5
    // s. That is why the hook stays silent although the clock moved by 20 minutes.
    clock.advance(1200.0);
    driver.checkReading(21.0, true, field, flag);
    EXPECT_EQ(driver.getTimeOfLastUpdate(), 1005.0);
    EXPECT_TRUE(driver.held_too_long.empty());

    // Half a minute after the last stamp is still the same stretch of readings; more
    // than that hands the driver what it holds, before the new value is stored.
    const struct {
        double after_s;
        std::vector<double> held;
    } cases[] = {{30.0, {}}, {31.0, {31.0}}};
    // Carries the latest stamp from case to case: 1005 + 30 = 1035 keeps the hook silent, then
    // 1035 + 31 = 1066 calls it with 31.
    double last = 1005.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after_s);
        driver.held_too_long.clear();
        driver.answer_read_at = last + c.after_s;
        driver.checkReading(22.0, true, field, flag);
        EXPECT_EQ(driver.held_too_long, c.held);
        EXPECT_EQ(driver.getTimeOfLastUpdate(), last + c.after_s);
        // In the second case the hook has just set this flag to false. Finding it true means the
        // hook ran first and the new reading was stored after it.
        EXPECT_TRUE(flag);
        EXPECT_EQ(field, 22.0f);
        last += c.after_s;
    }
}

// --- Spike rule ----------------------------------------------------------------

TEST_F(DriverSkeleton, SpikeRuleComparesWithTheLastAcceptedValue) {
    struct Step {
        bool end_first_pass_before;
        float raw;
        bool accepted;
        float stored_after;
    };
    // The steps build on each other, so their order matters. After the first pass the distances
    // from the reference are 9.5, 10, 11 and 9.5; only those below 10 are accepted.
    const Step steps[] = {
        {false, 5.0f, true, 5.0f},
        {false, 30.0f, true, 30.0f},   // the first pass accepts any in-window jump
        {true, 39.5f, true, 39.5f},    // less than 10 from the last accepted value
        {false, 49.5f, false, 39.5f},  // exactly 10 away: refused
        {false, 50.5f, false, 39.5f},  // still far from 39.5, the refusal does not move it
        {false, 30.0f, true, 30.0f},
    };
    float field = 0.0f;
    bool flag = false;
    int fails = 0;
    ProbeDriver::SpikeReference last;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.raw);
        // Ends the pass before the rule is asked, so 39.5 is already the first value held to the
        // limit.
        if (s.end_first_pass_before) driver.endFirstPass();
        // The rule is worked out as an argument, before checkReading can move the reference, so
        // each value is measured against the one accepted before it. Passing &last is what lets an
        // accepted value become the new reference.
        const auto outcome = driver.checkReading(s.raw, driver.passesSpikeRule(s.raw, last), field,
                                                 flag, &fails, &last);
        EXPECT_EQ(outcome == ReadingOutcome::Accepted, s.accepted);
        EXPECT_EQ(flag, s.accepted);
        EXPECT_FLOAT_EQ(field, s.stored_after);
        EXPECT_FLOAT_EQ(last.value, s.stored_after);
    }
    EXPECT_EQ(fails, 2);  // each refused spike is a sensor error
}

TEST_F(DriverSkeleton, SpikeRuleLetsInASensorThatFailedAllThroughTheFirstPass) {
    // No value was ever accepted: the record's untouched 0 is no reading to
    // measure a spike against, so 25 degrees is taken rather than refused for ever.
    float field = 0.0f;
    bool flag = false;
    ProbeDriver::SpikeReference last;
    // The failed reading is given the reference too, and must leave it without a value. The
    // counter pointer may be null when no sensor failures are to be counted.
    driver.checkReading(kSensorErrorMarker, true, field, flag, nullptr, &last);
    driver.endFirstPass();
    EXPECT_TRUE(driver.passesSpikeRule(25.0f, last));
    driver.checkReading(25.0, driver.passesSpikeRule(25.0f, last), field, flag, nullptr, &last);
    EXPECT_TRUE(flag);
    // The accepted 25 now serves as the reference, and 36 lies 11 away, so the leniency lasts only
    // until the first accepted value.
    EXPECT_FALSE(driver.passesSpikeRule(36.0f, last));
}

// --- Averages --------------------------------------------------------------------

TEST_F(DriverSkeleton, AverageSpeedCopiesTheFirstThenHalvesTowardsEachNew) {
    // Worked through: 10 is copied, (10 + 20) / 2 = 15, (15 + 40) / 2 = 27.5, (27.5 + 0) / 2 =
    // 13.75. Averaging the first speed with an untouched 0 would have given 5.
    const std::pair<float, float> steps[] = {
        {10.0f, 10.0f}, {20.0f, 15.0f}, {40.0f, 27.5f}, {0.0f, 13.75f}};
    for (const auto& [speed, average] : steps) {
        driver.updateAverageWindSpeed(speed);
        EXPECT_FLOAT_EQ(driver.hw_weather.average_windspeed_in_KMH, average);
        EXPECT_TRUE(driver.hw_weather.got_average_windspeed);
    }
    driver.prepareToRun();  // a new run starts its average afresh
    driver.updateAverageWindSpeed(8.0f);
    EXPECT_FLOAT_EQ(driver.hw_weather.average_windspeed_in_KMH, 8.0f);
}

TEST_F(DriverSkeleton, AverageDirectionTakesTheFirstDirectionAndStaysInsideTheCircle) {
    // A first direction of 360 is stored as 0, keeping the average below 360, while 359.5 is left
    // as it is and not rounded up to north.
    const struct {
        float first;
        float later;
        float average;
    } cases[] = {
        {200.0f, 250.0f, 200.0f},  // later directions are left to the integrator
        {360.0f, 10.0f, 0.0f},
        {359.5f, 10.0f, 359.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Makes the next direction count as a first one again; without it every case after the
        // first would still show 200.
        driver.prepareToRun();
        driver.updateAverageWindDirection(c.first);
        driver.updateAverageWindDirection(c.later);
        EXPECT_FLOAT_EQ(driver.hw_weather.average_winddirection, c.average);
    }
}

// --- Direction integrator -----------------------------------------------------------

TEST_F(DriverSkeleton, IntegratorCopiesForTenCallsThenMovesAHundredth) {
    driver.hw_weather.winddirection_in_degrees = 100.0f;
    // Nine copies of 100, then a tenth call with 200. Had the tenth already blended, the average
    // would be 101 and not 200.
    for (int i = 0; i < 9; ++i) driver.integratorUpdate();
    driver.hw_weather.winddirection_in_degrees = 200.0f;
    driver.integratorUpdate();  // the 10th call still copies
    EXPECT_FLOAT_EQ(driver.hw_weather.average_winddirection, 200.0f);
    driver.hw_weather.winddirection_in_degrees = 300.0f;
    // The 11th call is the first to blend: 200 + (300 - 200) / 100 = 201. The 12th starts from
    // there, with 99 degrees left to go, and adds 0.99.
    driver.integratorUpdate();
    EXPECT_FLOAT_EQ(driver.hw_weather.average_winddirection, 201.0f);
    driver.integratorUpdate();
    EXPECT_FLOAT_EQ(driver.hw_weather.average_winddirection, 201.0f + 99.0f / 100.0f);
}

TEST_F(DriverSkeleton, IntegratorTurnsTheShortWayRound) {
    using Mode = FakeStationHost::AngleMode;
    // Each case settles the average on one direction and then blends one step towards another.
    // From 350 to 10 the short way is +20, giving 350.2; from 10 to 350 it is -20, giving 9.8. At
    // exactly half a turn, 100 to 280, the average moves down.
    const struct {
        Mode mode;
        float settled;
        float direction;
        float average;
    } cases[] = {
        {Mode::Formula, 350.0f, 10.0f, 350.2f},
        {Mode::Formula, 10.0f, 350.0f, 9.8f},
        {Mode::Formula, 360.0f, 10.0f, 0.1f},  // an average of 360 is north, not 350 degrees away
        {Mode::Formula, 10.0f, 360.0f, 9.9f},  // a direction of 360 is north as well
        {Mode::Formula, 100.0f, 280.0f, 98.2f},
        {Mode::Raw, 350.0f, 10.0f, 350.2f},  // a host answering wanted - current
        {Mode::Raw, 10.0f, 350.0f, 9.8f},
        {Mode::Raw, 0.5f, 359.5f, 0.49f},
        {Mode::Raw, 359.999f, 10.0f, 0.099f},  // crossing north wraps into the circle
        {Mode::Raw, 90.0f, 120.0f, 90.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.settled) + " -> " + std::to_string(c.direction));
        // The result must not depend on how the host expresses the angle. For 10 to 350, a plain
        // difference is 340, and the driver has to bring that to -20 itself or it would turn the
        // long way.
        host.angle_mode = c.mode;
        driver.prepareToRun();
        driver.hw_weather.winddirection_in_degrees = c.settled;
        // Uses up the ten copying calls, so the average equals the settled direction and the next
        // call is the first that blends.
        for (int i = 0; i < 10; ++i) driver.integratorUpdate();
        driver.hw_weather.winddirection_in_degrees = c.direction;
        driver.integratorUpdate();
        // The tolerance takes up float rounding. Going from 359.999 to 10 adds 10.001 / 100, which
        // passes 360 and ends near 0.099.
        EXPECT_NEAR(driver.hw_weather.average_winddirection, c.average, 1e-3);
    }
}

TEST_F(DriverSkeleton, EveryCycleRunsTheIntegratorWithTheLastStoredDirection) {
    int cycles = 0;
    driver.cycle = [&](ProbeDriver&) { ++cycles; };  // a cycle that reads no wind
    driver.hw_weather.winddirection_in_degrees = 90.0f;
    // These ten cycles use up the copying calls at 90, so the eleventh adds (190 - 90) / 100 = 1
    // degree. The script stores no direction, hence the movement comes from updateData itself.
    for (int i = 0; i < 10; ++i) driver.updateData();
    driver.hw_weather.winddirection_in_degrees = 190.0f;
    driver.updateData();
    EXPECT_EQ(cycles, 11);
    EXPECT_FLOAT_EQ(driver.hw_weather.average_winddirection, 91.0f);
}

// --- Gust windows ------------------------------------------------------------------

TEST_F(DriverSkeleton, ANewPeakIsPublishedAtOnceAndRestartsItsWindow) {
    // A reference into the live record, so each check below sees what the latest updateGusts call
    // published.
    const WeatherReading& w = driver.hw_weather;
    // The arguments are whether the speed was accepted, the speed for the published gusts, the
    // speed for the windows' maxima, and the direction. The calls then fall at 1000, 1050 (the
    // peak), 1110, 1111 and 1172.
    driver.updateGusts(true, 5.0f, 5.0f, 90.0f);  // window start 1000
    clock.advance(50.0);
    driver.updateGusts(true, 20.0f, 20.0f, 180.0f);
    EXPECT_EQ(w.windgust_in_KMH_1_mins, 20.0f);
    EXPECT_EQ(w.windgust_in_KMH_15_mins, 20.0f);
    // 60 s after the peak the window is still running: calmer readings change nothing.
    clock.advance(60.0);
    driver.updateGusts(true, 3.0f, 3.0f, 270.0f);
    EXPECT_EQ(w.windgust_in_KMH_1_mins, 20.0f);
    // Past 60 s it publishes its maximum (the peak) and starts over...
    clock.advance(1.0);
    driver.updateGusts(true, 3.0f, 3.0f, 270.0f);
    EXPECT_EQ(w.windgust_in_KMH_1_mins, 20.0f);
    EXPECT_EQ(w.wind_gust_dir1minute, 180.0f);
    // ...and the next window holds only the calmer readings.
    clock.advance(61.0);
    // This is 61 s after the window that restarted at 1111. The peak of 20 belonged to the window
    // before, so the published gust can fall to 3 and its direction changes with it.
    driver.updateGusts(true, 3.0f, 3.0f, 270.0f);
    EXPECT_EQ(w.windgust_in_KMH_1_mins, 3.0f);
    EXPECT_EQ(w.wind_gust_dir1minute, 270.0f);
}

TEST_F(DriverSkeleton, CalmWhileTheMinuteGustIsZeroSetsGustsAndAllDirections) {
    const WeatherReading& w = driver.hw_weather;
    // Only the longer gusts are filled by hand. The minute gust keeps its 0, which is the
    // condition for a calm reading to overwrite the others.
    driver.hw_weather.windgust_in_KMH_5_mins = 7.0f;
    driver.hw_weather.windgust_in_KMH_10_mins = 9.0f;
    driver.hw_weather.windgust_in_KMH_15_mins = 11.0f;
    driver.updateGusts(true, 0.0f, 0.0f, 225.0f);
    EXPECT_EQ(w.windgust_in_KMH_1_mins, 0.0f);
    EXPECT_EQ(w.windgust_in_KMH_5_mins, 0.0f);
    EXPECT_EQ(w.windgust_in_KMH_10_mins, 0.0f);
    EXPECT_EQ(w.windgust_in_KMH_15_mins, 11.0f);  // not among the three
    // The quarter-hour direction follows the calm reading although its speed of 11 stays, so that
    // pair no longer stems from the same reading.
    for (float dir : {w.wind_gust_dir1minute, w.wind_gust_dir5minute, w.wind_gust_dir10minute,
                      w.wind_gust_dir15minute}) {
        EXPECT_EQ(dir, 225.0f);
    }
}

TEST_F(DriverSkeleton, EachWindowPublishesOnlyAfterMoreThanItsLength) {
    // Pointers to members let one sequence of calls check all four windows, each against its own
    // pair of fields.
    const struct {
        double length_s;
        float WeatherReading::*gust;
        float WeatherReading::*dir;
    } cases[] = {
        {60.0, &WeatherReading::windgust_in_KMH_1_mins, &WeatherReading::wind_gust_dir1minute},
        {300.0, &WeatherReading::windgust_in_KMH_5_mins, &WeatherReading::wind_gust_dir5minute},
        {600.0, &WeatherReading::windgust_in_KMH_10_mins, &WeatherReading::wind_gust_dir10minute},
        {900.0, &WeatherReading::windgust_in_KMH_15_mins, &WeatherReading::wind_gust_dir15minute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length_s);
        // Every case gets its own clock and driver, since a window's age and maximum would
        // otherwise carry over into the next case.
        qnd::ManualClock t(5000.0);
        ProbeDriver d;
        d.setClock(&t);
        d.prepareToRun();
        // The published gusts see 50 km/h; the windows' maxima see 20 km/h at 45 degrees.
        d.updateGusts(true, 50.0f, 20.0f, 45.0f);
        t.advance(c.length_s);
        d.updateGusts(false, 0.0f, 0.0f, 0.0f);
        // At exactly its length the window has not ended: for the minute, 5060 still shows 50 and
        // 5061 shows the maximum of 20.
        EXPECT_EQ(d.hw_weather.*c.gust, 50.0f);
        t.advance(1.0);
        d.updateGusts(false, 0.0f, 0.0f, 0.0f);  // a refused speed still ages the windows
        EXPECT_EQ(d.hw_weather.*c.gust, 20.0f);
        EXPECT_EQ(d.hw_weather.*c.dir, 45.0f);
    }
}

TEST_F(DriverSkeleton, AnExpiringWindowFillsLongerGustsThatAreStillZero) {
    WeatherReading& w = driver.hw_weather;
    driver.updateGusts(true, 0.0f, 0.0f, 0.0f);  // calm: the published gusts are 0
    // The maxima see 12 km/h at 30 degrees; the published gusts stay 0 until a window ends.
    driver.updateGusts(true, 0.0f, 12.0f, 30.0f);
    EXPECT_EQ(w.windgust_in_KMH_15_mins, 0.0f);
    // Only the minute window is over at 1061. The other three gusts take its 12 km/h, and the last
    // its direction as well, because they still stand at 0, not because their own windows ended.
    clock.advance(61.0);
    driver.updateGusts(false, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(w.windgust_in_KMH_1_mins, 12.0f);
    EXPECT_EQ(w.windgust_in_KMH_5_mins, 12.0f);
    EXPECT_EQ(w.windgust_in_KMH_10_mins, 12.0f);
    EXPECT_EQ(w.windgust_in_KMH_15_mins, 12.0f);
    EXPECT_EQ(w.wind_gust_dir15minute, 30.0f);
}

// --- Rain-rate peak ------------------------------------------------------------------

TEST_F(DriverSkeleton, RainRatePeakIsTheHighestSinceItWasLastFetched) {
    for (float r : {2.0f, 5.5f, 3.0f}) driver.updateRainRatePeak(r);
    EXPECT_EQ(driver.getAndResetHighestRainRate(), 5.5f);
    // Fetching clears the peak, so a second fetch finds 0. That is also why 1.25 counts as a peak
    // below, although 5.5 was seen earlier.
    EXPECT_EQ(driver.getAndResetHighestRainRate(), 0.0f);
    driver.updateRainRatePeak(1.25f);
    EXPECT_EQ(driver.getAndResetHighestRainRate(), 1.25f);
}

// --- Comms reset ------------------------------------------------------------------------

TEST_F(DriverSkeleton, CommsResetNeedsABalanceOfMoreThanTenBadCycles) {
    // B: a cycle that lost an answer; I: only a sensor error; G: a good cycle;
    // N: no port (the cycle ends before the comms check).
    const struct {
        // One letter per cycle. A bad cycle raises the balance by one, a good one lowers it, and
        // passing 10 resets: ten B, a G and two B go 10, 9, 10, 11, so cycle 13 resets. Cycles
        // without a port leave the balance where it is.
        std::string pattern;
        std::vector<int> resets;  // 1-based cycles that reset the comms
    } cases[] = {
        {std::string(10, 'B') + "G", {}},
        {std::string(11, 'B'), {11}},
        {std::string(10, 'B') + "GBB", {13}},
        {std::string(10, 'B') + "GG" + std::string(2, 'B'), {}},
        {std::string(10, 'B') + "GG" + std::string(3, 'B'), {15}},
        {std::string(22, 'B'), {11, 22}},
        {std::string(5, 'B') + std::string(5, 'G') + std::string(11, 'B'), {21}},
        {std::string(30, 'I'), {}},
        {std::string(30, 'N'), {}},
        {std::string(10, 'B') + std::string(5, 'N') + "B", {16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        ProbeDriver d;
        d.setClock(&clock);
        // A reset writes its log lines and mails through the host, so this driver needs one.
        d.initWithQND(&host);
        d.prepareToRun();
        std::vector<int> resets;
        for (std::size_t i = 0; i < c.pattern.size(); ++i) {
            const char kind = c.pattern[i];
            if (kind == 'N') {
                d.noPortCycle();
                // Skips both halves of the comms check. noPortCycle raises bad_comms, but outside
                // a begin and end pair, so the loss does not enter the balance.
                continue;
            }
            // Has to come before the readings: the check judges the cycle by what is lost between
            // this call and endCommsCheck.
            d.beginCommsCheck();
            float value = 0.0f;
            bool flag = false;
            if (kind == 'B') {
                d.checkReading(kNoAnswerMarker, true, value, flag);
                d.checkReading(kNoAnswerMarker, true, value,
                               flag);  // two losses still make one bad cycle
            }
            if (kind == 'I') d.checkReading(kSensorErrorMarker, true, value, flag);
            if (kind == 'G') d.checkReading(12.0, true, value, flag);
            if (d.endCommsCheck()) resets.push_back(static_cast<int>(i) + 1);
        }
        EXPECT_EQ(resets, c.resets);
        // A reset puts the balance back to 0, so no pattern may leave it above the limit. This is
        // also why 22 bad cycles reset at 11 and again at 22.
        EXPECT_LE(d.reset_comms_count, 10);
    }
}

TEST_F(DriverSkeleton, ASuccessfulResetReopensThePortOfTheSettingsAndSaysSo) {
    qnd::Defaults::standard().setString(QStringLiteral("stationCommsPort1"),
                                        QStringLiteral("/dev/ttyProbe0"));
    ConsoleCapture console;
    host.mail_result = true;
    // Stands in for eleven bad cycles: open the check, set the balance to its limit of 10, then
    // count one lost answer. The loss must come after beginCommsCheck, or it would not belong to
    // this cycle.
    driver.beginCommsCheck();
    driver.reset_comms_count = 10;
    driver.hw_weather.bad_comms += 1;
    ASSERT_TRUE(driver.endCommsCheck());

    // The old port is closed first and given ten seconds before it is opened again, with the path
    // taken from the settings.
    EXPECT_EQ(driver.comms, (std::vector<std::string>{"closeComms", "wait:10",
                                                      "initialiseComms:/dev/ttyProbe0"}));
    EXPECT_EQ(host.logs,
              (QStringList{
                  "***NibbleSerialDriver station driver - comms have stopped responding. Trying to "
                  "reset the comms...",
                  "***NibbleSerialDriver comms reset successful***",
              }));
    // An assertion that stops the test, because the lines below index into the list and would read
    // past its end if a mail were lacking.
    ASSERT_EQ(host.mails.size(), 2);
    EXPECT_EQ(host.mails[0].first,
              "Comms to station have failed, trying to reset. Results to follow...");
    EXPECT_EQ(host.mails[0].second, "QND: Station Driver advice.");
    EXPECT_EQ(host.mails[1].first, "Comms reset successful.");
    EXPECT_EQ(host.mails[1].second, "QND: Station Driver advice.");
    EXPECT_EQ(console.lines, (QStringList{
                                 "NibbleSerialDriver: Driver has failed, trying to reset",
                                 "QND: Sent station driver problem email",
                                 "QND: Station Driver advice.",
                                 "QND: Sent station driver problem cleared email",
                             }));
    // The balance starts again from 0 after a reset, so the next one needs eleven more bad cycles.
    EXPECT_EQ(driver.reset_comms_count, 0);
}

TEST_F(DriverSkeleton, AFailedResetSaysSoAndAFailingMailOnlyChangesTheConsole) {
    qnd::Defaults::standard().setString(QStringLiteral("stationCommsPort1"),
                                        QStringLiteral("/dev/ttyGone"));
    ConsoleCapture console;
    // Two failures at once: the host reports each mail as not sent, and the line below makes the
    // port refuse to open again.
    host.mail_result = false;
    driver.reopen_result = -1;
    driver.beginCommsCheck();
    driver.reset_comms_count = 10;
    driver.hw_weather.bad_comms += 1;
    ASSERT_TRUE(driver.endCommsCheck());

    EXPECT_EQ(driver.comms,
              (std::vector<std::string>{"closeComms", "wait:10", "initialiseComms:/dev/ttyGone"}));
    ASSERT_EQ(host.logs.size(), 2);
    EXPECT_EQ(host.logs[1],
              "***NibbleSerialDriver comms has stopped responding. COULD NOT RESET IT!");
    // The host records a mail even when it answers that sending failed, so both are still listed.
    // The second is tried although the first failed; only the console lines tell of the failure.
    ASSERT_EQ(host.mails.size(), 2);
    EXPECT_EQ(host.mails[1].first,
              "Station comms reset FAILED. Weather is no longer updating. Please check station and "
              "USB/serial "
              "connections then reboot QND.");
    EXPECT_EQ(host.mails[1].second, "!!!QND: Station Driver FAILURE!!!");
    EXPECT_EQ(console.lines, (QStringList{
                                 "NibbleSerialDriver: Driver has failed, trying to reset",
                                 "QND: Failed to send station driver problem email",
                                 "!!!QND: Station Driver FAILURE!!!",
                                 "QND: Failed to send station driver problem did not clear email",
                             }));
}

TEST_F(DriverSkeleton, ACycleWithoutAPortLosesTheStationsFlagsAndCountsOneBadRead) {
    WeatherReading& w = driver.hw_weather;
    // Pointers into the record, so the same twelve flags can be raised before the call and checked
    // after it without listing them twice.
    bool* cleared[] = {&w.got_ext_temperature,
                       &w.got_int_temperature,
                       &w.got_dewpoint,
                       &w.got_rel_pressure,
                       &w.got_precipitation_per_hour,
                       &w.got_total_rain,
                       &w.got_windspeed,
                       &w.got_ext_hum,
                       &w.got_int_hum,
                       &w.got_winddirection,
                       &w.got_windchill,
                       &w.got_current_conditions};
    for (bool* f : cleared) *f = true;
    // These two flags are raised as a contrast: they must survive, which shows that the cycle
    // clears chosen flags and not the whole record.
    w.got_solar_radiation = true;
    w.got_average_windspeed = true;
    w.current_conditions.set(QStringLiteral("Sunny"));

    driver.noPortCycle();
    for (bool* f : cleared) EXPECT_FALSE(*f);
    EXPECT_TRUE(w.got_solar_radiation);  // not a quantity this station reads
    EXPECT_TRUE(w.got_average_windspeed);
    EXPECT_EQ(w.current_conditions.text(), "N/A");
    EXPECT_EQ(w.bad_comms, 1u);
}

// --- The station's log and archive order ---------------------------------------------------

TEST_F(DriverSkeleton, DeleteLogTriesUpToTenTimesUntilTheStationClearsIt) {
    // With the setting off there is no try at all, even though the first would succeed. With it
    // on, tries stop at the first success, or after ten when none succeeds.
    const struct {
        bool setting;
        int succeeds_on;
        int tries;
    } cases[] = {
        {false, 1, 0},
        {true, 1, 1},
        {true, 3, 3},
        {true, -1, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.succeeds_on);
        // Set before checkDeleteLog runs, because the setting decides there whether the station's
        // log is touched at all.
        qnd::Defaults::standard().setBool(QStringLiteral("DeleteLog"), c.setting);
        ProbeDriver d;
        d.clear_log_successes_after = c.succeeds_on;
        d.checkDeleteLog();
        EXPECT_EQ(d.clear_log_tries, c.tries);
    }
    // The settings are shared by the whole test program, so the key is taken out again to keep it
    // from reaching later tests.
    qnd::Defaults::standard().removeObject(QStringLiteral("DeleteLog"));
}

TEST(DriverArchive, RecordsSortIntoTimeOrder) {
    // A fixed moment in UTC, so the result does not depend on the day or the time zone in which
    // the test runs.
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // Each record carries its offset in minutes under "n" beside its date, so the order after
    // sorting can be read without comparing dates.
    auto rec = [&](int minutes) {
        return QVariantMap{{QStringLiteral("date_time"), base.addSecs(60 * minutes)},
                           {QStringLiteral("n"), minutes}};
    };
    QList<QVariantMap> records{rec(30), rec(-5), rec(10), rec(0)};
    // As a comparator for std::sort, intSort has to be a strict ordering: true only when the first
    // record is earlier, and false for two equal times.
    std::sort(records.begin(), records.end(), &ProbeDriver::intSort);
    QList<int> order;
    for (const auto& r : records) order.append(r.value(QStringLiteral("n")).toInt());
    EXPECT_EQ(order, (QList<int>{-5, 0, 10, 30}));
}

}  // namespace
