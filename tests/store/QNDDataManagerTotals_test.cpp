// Rain totals from the station's counter and from the rain rate, today's rain, wind
// run and the wind-run rose.

#include <gtest/gtest.h>

#include <cmath>

#include "store/StatsData_fixture.h"

namespace {

using statstest::At;
using statstest::rec;
using statstest::with;

class TotalsTest : public statstest::StatsDataTest {};

TEST_F(TotalsTest, RainFromTheStationsCounter) {
    struct Case {
        const char* name;
        std::vector<float> counters;  // readings at 10:00, 10:10, ...
        bool use_invalid;
        float rain;
    };
    const std::vector<Case> cases = {
        {"rises add up, a jump of 50 mm or more does not", {5.0f, 5.3f, 60.0f, 60.1f}, false, 0.4f},
        {"a rise of exactly 50 mm is a jump", {5.0f, 55.0f}, false, 0.0f},
        {"a counter reset adds nothing", {12.0f, 0.0f, 1.0f}, false, 1.0f},
        // The empty minutes before the first reading hold no counter to rise from.
        {"every stored minute, after empty minutes", {20.0f, 20.5f}, true, 0.5f},
        // A minute without a counter of its own (NaN here: an imported file that
        // carried none) is no reset to rise from.
        {"a minute without a counter", {10.0f, NAN, 10.2f}, false, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<At> minutes;
        for (std::size_t k = 0; k < c.counters.size(); ++k) {
            SampleRecord r = rec(10.0f, c.counters[k]);
            if (std::isnan(c.counters[k])) r.clear(SampleField::RainTotal);
            minutes.push_back(At{3, 10, static_cast<int>(k) * 10, r});
        }
        writeMinutes(0, 2024, 5, minutes);
        auto dm = startAt(0, at(2024, 5, 3, 11, 0));
        EXPECT_NEAR(dm->getTotalPrecipitationOverPeriod(2.0f, 0, c.use_invalid), c.rain, 1e-5);
    }
}

TEST_F(TotalsTest, RainFromTheRateAtAnInternetLocation) {
    struct Case {
        const char* name;
        int step;   // minutes between readings
        int first;  // minute of 10:xx of the first reading
        int count;
    };
    const std::vector<Case> cases = {
        {"a reading every minute", 1, 1, 60},
        {"a reading every ten minutes, fill copies between", 10, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeMinutes(2, 2024, 5, every(c.step, 3, 10, c.first, c.count, [](int) {
                         return with(rec(10.0f), SampleField::RainRate, 6.0f);
                     }));
        auto dm = startAt(2, at(2024, 5, 3, 11, 0));
        EXPECT_NEAR(dm->getTotalPrecipitationOverPeriod(1.0f, 0, false), 6.0f, 1e-4);
    }
}

TEST_F(TotalsTest, TodaysRain) {
    writeMinutes(0, 2024, 5,
                 {At{3, 0, 0, rec(10.0f, 1.0f)}, At{3, 0, 30, rec(10.0f, 2.0f)},
                  At{3, 1, 30, rec(10.0f, 3.0f)}, At{3, 2, 30, rec(10.0f, 3.5f)}});
    auto dm = startAt(0, at(2024, 5, 3, 0, 40));
    EXPECT_EQ(dm->getDailyRain(), 0.0f);  // the first hour of the day shows none
    clock_.setNow(at(2024, 5, 3, 0, 30));
    EXPECT_EQ(dm->getDailyRain1HourAgoConverted(), 0.0f);

    dm = startAt(0, at(2024, 5, 3, 2, 0));
    EXPECT_NEAR(dm->getDailyRain(), 2.0f, 1e-5);
    dm = startAt(0, at(2024, 5, 3, 3, 0));
    EXPECT_NEAR(dm->getDailyRain(), 2.5f, 1e-5);
    EXPECT_NEAR(dm->getDailyRain1HourAgoConverted(), 2.0f, 1e-5);
}

// The hour the clock repeats holds a minute of either pass in each slot, in any mix:
// whatever it holds, a period's rain is the counter's rise from its first minute to its
// last. Walked in wall-clock order, a second pass held before a first fell back to the
// first pass's counter, and the first pass's rain counted again.
TEST_F(TotalsTest, TheRepeatedHourCountsTheRainOfEachPassOnce) {
    for (const statstest::RepeatedHourMix& mix : statstest::repeatedHourMixes()) {
        SCOPED_TRACE(mix.name);
        writeRepeatedHourDays(mix);
        const auto counter = [&](int month, int day, int hour, int minute) {
            return repeatedHourCounter(repeatedHourTaken(mix, month, day, hour, minute));
        };

        // At 10:00 on the 31st: 660 minutes have passed since midnight, 1,501 since the
        // minute 24 hours of wall clock before.
        auto dm = startAt(0, at(2027, 10, 31, 10, 0));
        EXPECT_NEAR(dm->getDailyRain(), 6.60f, 0.002f);
        EXPECT_NEAR(dm->get24HrRain(), 15.01f, 0.002f);

        // At 01:15 on 1 November the 24 hours begin at 01:14 on the 31st, in the repeated
        // hour: what passed before the pass of that minute is no part of them.
        dm = startAt(0, at(2027, 11, 1, 1, 15));
        EXPECT_NEAR(dm->get24HrRain(), counter(11, 1, 1, 15) - counter(10, 31, 1, 14), 0.002f);
    }
}

TEST_F(TotalsTest, TodaysRainWithTheStationsLiveCounterNeverGoesNegative) {
    writeMinutes(0, 2024, 5,
                 {At{3, 0, 0, rec(10.0f, 4.0f)}, At{3, 1, 0, rec(10.0f, 4.5f)},
                  At{3, 2, 0, rec(10.0f, 5.0f)}});
    auto dm = startAt(0, at(2024, 5, 3, 2, 0));
    ASSERT_NEAR(dm->getDailyRain(), 1.0f, 1e-5);
    struct Case {
        const char* name;
        float live;
        float expected;
    };
    const std::vector<Case> cases = {
        {"the counter rose since the newest minute", 5.5f, 1.5f},
        {"no change", 5.0f, 1.0f},
        {"the counter was reset", 0.2f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(dm->getDailyRainWithCurrent(c.live), c.expected, 1e-5);
    }
}

TEST_F(TotalsTest, LastKnownRainCounter) {
    writeMinutes(
        0, 2024, 5,
        {At{3, 10, 50, rec(10.0f, 7.0f)}, At{3, 10, 55, rec(10.0f, 8.0f, kSynthesizedSample)},
         At{3, 11, 0, rec(10.0f, 9.0f)}});
    auto dm = startAt(0, at(2024, 5, 3, 11, 0));
    EXPECT_FLOAT_EQ(dm->getLastKnownRawRainInMM(), 7.0f);
}

TEST_F(TotalsTest, WindRunCountsFillCopiesAndConvertsToTheWindRunUnit) {
    writeMinutes(1, 2024, 5, every(10, 3, 0, 0, 8, [](int k) {
                     return rec(10.0f, 20.0f, k == 7 ? kSynthesizedSample : kGoodSample);
                 }));
    auto dm = startAt(1, at(2024, 5, 3, 1, 0));
    // 00:01 to 01:00 at 6 km/h; the synthesized minute at 01:10 lies outside.
    EXPECT_NEAR(dm->getWindRunOverPeriodConverted(1.0f, 0, false), 6.0f, 1e-4);
    EXPECT_NEAR(dm->getDailyWindRun(), 6.0f, 1e-4);
    setUnits(*dm, {{"windspeedUnitsMenu", 1}});
    EXPECT_NEAR(dm->getWindRunOverPeriodConverted(1.0f, 0, false), 6.0f * 0.621371f, 1e-4);
}

TEST_F(TotalsTest, WindRunRose) {
    writeMinutes(0, 2024, 5, {});
    auto dm = startAt(0, at(2024, 5, 3, 9, 59));
    const struct {
        float direction, speed;
    } minutes[] = {{359.7f, 12.0f}, {360.0f, 12.0f}, {-1.0f, 12.0f}, {-0.5f, 6.0f}, {45.0f, 0.0f}};
    int m = 0;
    for (const auto& w : minutes) {
        ReadingToStore r = reading(10.0f);
        r.winddirection = w.direction;
        r.windspeed = w.speed;
        storeAt(*dm, at(2024, 5, 3, 10, m++, 30), r);
    }
    WindRunData rose;
    dm->getWindRunData(rose, 4, 0);
    EXPECT_FLOAT_EQ(rose.windrun_buckets[359], 0.2f);
    EXPECT_FLOAT_EQ(rose.windrun_buckets[0], 0.1f);
    float total = 0.0f;
    for (float b : rose.windrun_buckets) total += b;
    EXPECT_FLOAT_EQ(total, 0.3f);
    EXPECT_FLOAT_EQ(rose.windrun_max, 0.2f);
    EXPECT_EQ(rose.live_bucket, 45);  // the newest minute, calm as it is

    defaults_->setBool(QStringLiteral("LiveWindVectorCB"), true);
    host_.hasLiveWind = true;
    host_.liveSpeed = 30.0f;
    host_.liveDirection = 200.4f;
    dm->getWindRunData(rose, 4, 0);
    EXPECT_FLOAT_EQ(rose.windrun_max, 30.0f);
    EXPECT_FLOAT_EQ(rose.live_windrun, 30.0f);
    EXPECT_EQ(rose.live_bucket, 200);
}

}  // namespace
