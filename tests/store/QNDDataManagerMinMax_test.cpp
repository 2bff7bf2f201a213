// Minima and maxima over periods of stored minutes: periods across midnight and a
// month end, the day rain from the station's counter and from the rain rate, the
// memo, the graph adjustments and the item getters.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "store/StatsData_fixture.h"
#include "store/WeatherAlgorithms.h"

namespace {

using statstest::At;
using statstest::rec;
using statstest::with;

class MinMaxTest : public statstest::StatsDataTest {};

TEST_F(MinMaxTest, DayRainAcrossMidnightWithACounterReset) {
    // The station's counter: 10 mm at 22:00, 12 mm at 23:00, reset to 0 at midnight,
    // then 1 mm by 00:50. The minutes before 22:00 hold nothing.
    writeMinutes(0, 2024, 5,
                 {At{2, 22, 0, rec(10.0f, 10.0f)}, At{2, 23, 0, rec(11.0f, 12.0f)},
                  At{3, 0, 0, rec(9.0f, 0.0f)}, At{3, 0, 30, rec(8.0f, 0.5f)},
                  At{3, 0, 50, rec(7.0f, 1.0f)}});
    auto dm = startAt(0, at(2024, 5, 3, 1, 0));
    for (const bool use_invalid : {false, true}) {
        SCOPED_TRACE(use_invalid ? "every stored minute" : "station readings");
        const MinMaxStruct m = dm->initMinMaxOverPeriodInHours(4.0f, 0, use_invalid, false, false);
        // The day that ends closes at 00:01, the first minute after the 00:00 reading.
        EXPECT_FLOAT_EQ(m.max_cum_precipitation, 2.0f);
        EXPECT_EQ(m.max_cum_precipitation_index, 59);
        EXPECT_FLOAT_EQ(m.min_cum_precipitation, 1.0f);
        EXPECT_EQ(m.min_cum_precipitation_index, 0);
        EXPECT_FLOAT_EQ(m.max_temp, 11.0f);
        EXPECT_EQ(m.max_temp_index, 120);
        EXPECT_FLOAT_EQ(m.min_temp, 7.0f);
        EXPECT_EQ(m.min_temp_index, 10);
    }
}

TEST_F(MinMaxTest, DayRainFromTheCounter) {
    struct Case {
        const char* name;
        std::vector<float> counters;  // consecutive readings of one day
        float dayRain;
    };
    const std::vector<Case> cases = {
        {"rises add up", {10.0f, 10.2f, 10.5f}, 0.5f},
        {"a jump above 50 mm is no rain", {10.0f, 10.2f, 75.0f, 75.4f}, 0.6f},
        {"a counter reset adds nothing", {12.0f, 0.0f, 1.0f}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<At> minutes;
        for (std::size_t k = 0; k < c.counters.size(); ++k)
            minutes.push_back(At{3, 10, static_cast<int>(k) * 10, rec(10.0f, c.counters[k])});
        writeMinutes(0, 2024, 5, minutes);
        auto dm = startAt(0, at(2024, 5, 3, 11, 0));
        const MinMaxStruct m = dm->initMinMaxOverPeriodInHours(2.0f, 0, false, false, false);
        EXPECT_NEAR(m.max_cum_precipitation, c.dayRain, 1e-5);
    }
}

// Whichever pass of the hour the clock repeats each of its slots holds, the day's rain
// is the counter's rise over the day: 1,500 minutes of 0.01 mm on 31 October, against
// 1,440 on the 30th.
TEST_F(MinMaxTest, DayRainOverTheRepeatedHourCountsEachPassOnce) {
    for (const statstest::RepeatedHourMix& mix : statstest::repeatedHourMixes()) {
        SCOPED_TRACE(mix.name);
        writeRepeatedHourDays(mix);
        auto dm = startAt(0, at(2027, 11, 1, 1, 15));
        // From 00:00 on the 30th.
        const MinMaxStruct m = dm->initMinMaxOverPeriodInHours(49.25f, 0, false, false, false);
        EXPECT_NEAR(m.max_cum_precipitation, 15.0f, 0.002f);
        EXPECT_NEAR(m.min_cum_precipitation, 0.75f, 0.002f);  // 1 November so far
    }
}

TEST_F(MinMaxTest, DayRainAtAnInternetLocationCountsTheMinutesEachReadingStandsFor) {
    // Readings every ten minutes at 6 mm/h from midnight to 01:00, one at 23:50
    // without rain before them; the month reader puts fill copies between them.
    std::vector<At> minutes = {At{2, 23, 50, rec(10.0f)}};
    for (const At& a :
         every(10, 3, 0, 0, 7, [](int) { return with(rec(10.0f), SampleField::RainRate, 6.0f); })) {
        minutes.push_back(a);
    }
    writeMinutes(1, 2024, 5, minutes);
    auto dm = startAt(1, at(2024, 5, 3, 2, 0));
    const MinMaxStruct m = dm->initMinMaxOverPeriodInHours(3.0f, 0, false, false, false);
    // The 00:00 reading belongs to the day that ends: ten minutes at 6 mm/h.
    EXPECT_NEAR(m.min_cum_precipitation, 1.0f, 1e-5);
    // 00:10 to 01:00: an hour at 6 mm/h.
    EXPECT_NEAR(m.max_cum_precipitation, 6.0f, 1e-5);
}

TEST_F(MinMaxTest, APeriodAcrossAMonthEnd) {
    writeMinutes(1, 2024, 5,
                 {At{31, 22, 30, rec(30.0f)},  // the oldest minute: only a baseline
                  At{31, 23, 0, rec(5.0f)}, At{31, 23, 30, rec(-3.0f)}, At{31, 23, 45, rec(12.0f)},
                  At{31, 23, 50, rec(-20.0f, 20.0f, kSynthesizedSample)}});
    writeMinutes(1, 2024, 6, {At{1, 0, 10, rec(8.0f)}});
    auto dm = startAt(1, at(2024, 6, 1, 0, 30));

    MinMaxStruct m = dm->initMinMaxOverPeriodInHours(2.0f, 0, false, false, false);
    EXPECT_FLOAT_EQ(m.max_temp, 12.0f);
    EXPECT_EQ(m.max_temp_index, 45);
    EXPECT_FLOAT_EQ(m.min_temp, -3.0f);
    EXPECT_EQ(m.min_temp_index, 60);
    EXPECT_EQ(m.period_in_hours, 2);
    EXPECT_EQ(m.start_index, 0);
    EXPECT_TRUE(m.valid);

    // Every stored minute: the synthesized one counts, and so do the fill copies.
    m = dm->initMinMaxOverPeriodInHours(2.0f, 0, true, false, false);
    EXPECT_FLOAT_EQ(m.min_temp, -20.0f);
    EXPECT_EQ(m.min_temp_index, 40);
}

TEST_F(MinMaxTest, APeriodWithoutStationReadingsKeepsTheStartingValues) {
    writeMinutes(1, 2024, 5, {At{3, 10, 0, rec(10.0f, 20.0f, kSynthesizedSample)}});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    const MinMaxStruct m = dm->initMinMaxOverPeriodInHours(2.0f, 0, false, false, false);
    EXPECT_EQ(m.min_temp, 10000.0f);
    EXPECT_EQ(m.max_temp, -10000.0f);
    EXPECT_EQ(m.min_cloudbase, 1000000.0f);
    EXPECT_EQ(m.max_uv, -10000.0f);
    EXPECT_EQ(m.aux_temp[7].min, 10000.0f);
    EXPECT_EQ(m.max_yearly_et, -10000.0f);
    EXPECT_TRUE(m.valid);
}

TEST_F(MinMaxTest, TheMemoAnswersOnlyTheSameQuestionOverTheSameData) {
    writeMinutes(
        1, 2024, 5,
        {At{3, 10, 0, with(rec(10.0f), SampleField::Gust, 2.0f)},
         At{3, 10, 10, with(rec(30.0f, 20.0f, kSynthesizedSample), SampleField::Gust, 2.0f)}});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    setUnits(*dm, {{"temperatureUnitsMenu", 1}});

    struct Call {
        bool use_invalid, convert, adjust;
    };
    struct Case {
        const char* name;
        Call first, second;
        float secondMaxTemp;
        float secondMaxGust;
    };
    const std::vector<Case> cases = {
        {"display units, then metric", {false, true, false}, {false, false, false}, 10.0f, 2.0f},
        {"metric, then display units", {false, false, false}, {false, true, false}, 50.0f, 2.0f},
        {"readings, then every minute", {false, false, false}, {true, false, false}, 30.0f, 2.0f},
        {"plain, then for a graph", {false, false, false}, {false, false, true}, 10.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dm->initMinMaxOverPeriodInHours(5.0f, 3, false, false, false);  // another question
        dm->initMinMaxOverPeriodInHours(2.0f, 0, c.first.use_invalid, c.first.convert,
                                        c.first.adjust);
        const MinMaxStruct m = dm->initMinMaxOverPeriodInHours(2.0f, 0, c.second.use_invalid,
                                                               c.second.convert, c.second.adjust);
        EXPECT_FLOAT_EQ(m.max_temp, c.secondMaxTemp);
        EXPECT_FLOAT_EQ(m.max_windgust, c.secondMaxGust);
    }

    // The same question after a new reading of the same minute sees the reading.
    dm->initMinMaxOverPeriodInHours(2.0f, 0, false, false, false);
    clock_.setNow(at(2024, 5, 3, 11, 0, 20));
    dm->insert_reading(reading(40.0f));
    EXPECT_FLOAT_EQ(dm->initMinMaxOverPeriodInHours(2.0f, 0, false, false, false).max_temp, 40.0f);
}

TEST_F(MinMaxTest, AChangeOfTheUsersUnitsIsNeverAnsweredFromARecordInTheOldUnits) {
    writeMinutes(1, 2024, 5, {At{3, 10, 0, rec(10.0f)}});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    setUnits(*dm, {{"temperatureUnitsMenu", 0}});
    EXPECT_FLOAT_EQ(dm->initMinMaxOverPeriodInHours(2.0f, 0, false, true, false).max_temp, 10.0f);
    EXPECT_FLOAT_EQ(dm->useAnnualMinMax().max_temp, 10.0f);

    // No new reading in between: only the units changed.
    setUnits(*dm, {{"temperatureUnitsMenu", 1}});
    EXPECT_FLOAT_EQ(dm->initMinMaxOverPeriodInHours(2.0f, 0, false, true, false).max_temp, 50.0f);
    EXPECT_FLOAT_EQ(dm->useAnnualMinMax().max_temp, 50.0f);
}

TEST_F(MinMaxTest, AMemoHitLeavesTheItemGettersOnItsOwnRecord) {
    writeMinutes(1, 2024, 5, {At{3, 10, 0, with(rec(10.0f), SampleField::Gust, 1.0f)}});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    dm->initMinMaxOverPeriodInHours(2.0f, 0, false, false, true);
    EXPECT_FLOAT_EQ(dm->get_max_item_converted(DataType::Temperature), 11.0f);
    dm->useAnnualMinMax();
    EXPECT_FLOAT_EQ(dm->get_max_item_converted(DataType::Temperature), 10.0f);
    const MinMaxStruct again = dm->initMinMaxOverPeriodInHours(2.0f, 0, false, false, true);
    EXPECT_FLOAT_EQ(again.max_windgust, 4.0f);
    EXPECT_FLOAT_EQ(again.max_temp, 10.0f);
    EXPECT_FLOAT_EQ(dm->get_max_item_converted(DataType::Temperature), 11.0f);
    EXPECT_FLOAT_EQ(dm->get_max_item_converted(DataType::Gust), 1.0f);
}

TEST_F(MinMaxTest, QuestionsAskedInTurnAreEachAnsweredWithTheirOwnRecords) {
    writeMinutes(1, 2024, 5,
                 {At{3, 6, 0, with(rec(2.0f), SampleField::Gust, 9.0f)},
                  At{3, 10, 0, with(rec(10.0f), SampleField::Gust, 1.0f)},
                  At{3, 10, 30, with(rec(14.0f), SampleField::Gust, 2.0f)}});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    struct Question {
        const char* name;
        float hours;
        int start;
        bool adjust;
        float maxTemp;    ///< of the record handed back
        float getterMax;  ///< the item getters' temperature maximum after it
    };
    // A set of pictures asks its plain and its rain graph's extremes in turn, with a
    // gauge's question between them.
    const std::vector<Question> questions = {
        {"plain", 2.0f, 0, false, 14.0f, 14.0f},
        {"widened", 2.0f, 0, true, 14.0f, 15.0f},
        {"older", 2.0f, 40, false, 10.0f, 10.0f},
        {"longer", 6.0f, 0, false, 14.0f, 14.0f},
    };
    for (int round = 0; round < 3; ++round) {
        for (const Question& q : questions) {
            SCOPED_TRACE(testing::Message() << q.name << " round " << round);
            const MinMaxRecords r = dm->initMinMaxRecords(q.hours, q.start, false, false, q.adjust);
            EXPECT_FLOAT_EQ(r.result.max_temp, q.maxTemp);
            EXPECT_FLOAT_EQ(r.current.max_temp, q.getterMax);
            EXPECT_EQ(r.result.start_index, q.start);
            EXPECT_FLOAT_EQ(dm->get_max_item_converted(DataType::Temperature), q.getterMax);
        }
    }
}

TEST_F(MinMaxTest, GraphAdjustments) {
    writeMinutes(1, 2024, 5,
                 {At{3, 10, 0, with(rec(10.0f), SampleField::Gust, 1.5f)},
                  At{3, 10, 10, with(rec(14.0f), SampleField::Gust, 2.0f)}});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    const MinMaxStruct m = dm->initMinMaxOverPeriodInHours(1.0f, 0, false, false, true);
    EXPECT_FLOAT_EQ(m.max_windgust, 4.0f);
    EXPECT_FLOAT_EQ(m.max_temp, 14.0f);
    EXPECT_FLOAT_EQ(dm->get_max_item_converted(DataType::Gust), 2.0f);
    EXPECT_FLOAT_EQ(dm->get_max_item_converted(DataType::Temperature), 15.0f);
    EXPECT_FLOAT_EQ(dm->get_min_item_converted(DataType::Temperature), 9.0f);
    EXPECT_FLOAT_EQ(dm->get_min_item_converted(DataType::RainTotal), 0.0f);
    // The walk reaches a day and a minute further back than the hour asked for.
    EXPECT_EQ(dm->minMaxCurrent().min_temp_index, 60);
}

TEST_F(MinMaxTest, ItemGettersByQuantityCode) {
    SampleRecord r = rec(10.0f);
    r.extras.set(ExtraField::T3, 4.5f);
    r.extras.set(ExtraField::YearlyRain, 300.0f);
    r.extras.set(ExtraField::Sm2, 17.0f);
    writeMinutes(1, 2024, 5, {At{3, 10, 0, r}, At{3, 10, 10, rec(11.0f)}});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    dm->initMinMaxOverPeriodInHours(2.0f, 0, false, false, false);
    struct Case {
        DataTypeCode code;
        float min, max;
    };
    const std::vector<Case> cases = {
        {DataType::Temperature, 10.0f, 11.0f},
        {DataType::WindDirection, 360.0f, 0.0f},
        {DataType::ExtraTemperature3, 4.5f, 4.5f},
        {DataType::RainYear, 300.0f, 300.0f},
        {DataType::SoilMoisture2, 17.0f, 17.0f},
        {DataType::Pressure, 1010.0f, 1010.0f},
        {DataType::ExtraTemperature4, 10000.0f, -10000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_FLOAT_EQ(dm->get_min_item_converted(c.code), c.min);
        EXPECT_FLOAT_EQ(dm->get_max_item_converted(c.code), c.max);
    }
    host_.console.clear();
    EXPECT_EQ(dm->get_min_item_converted(DataType::WindRun), 0.0f);
    EXPECT_TRUE(host_.console.contains(
        QStringLiteral("Error in QNDDataManager:get_min_item_converted. Unknown selector.")));
    EXPECT_EQ(dm->get_max_item_converted(99), 0.0f);
    EXPECT_TRUE(host_.console.contains(
        QStringLiteral("Error in QNDDataManager:get_max_item_converted. Unknown selector.")));
}

TEST_F(MinMaxTest, CloudBaseIsCutToTensInTheUnitsItEndsIn) {
    const SampleRecord r = with(rec(10.0f), SampleField::DewPoint, 4.5f);
    writeMinutes(1, 2024, 5, {At{3, 10, 0, r}});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    const float feet = WeatherAlgorithms::calcCloudBase(50.0f, 4.5f * 9.0f / 5.0f + 32.0f);
    ASSERT_NEAR(feet, 2200.0f, 0.5f);
    const float metres = static_cast<float>(feet * 0.3048);  // 670.56
    EXPECT_FLOAT_EQ(dm->initMinMaxOverPeriodInHours(2.0f, 0, false, true, false).max_cloudbase,
                    std::trunc(metres / 10.0f) * 10.0f);
    EXPECT_FLOAT_EQ(dm->initMinMaxOverPeriodInHours(2.0f, 0, false, false, false).min_cloudbase,
                    std::trunc(feet / 10.0f) * 10.0f);
}

TEST_F(MinMaxTest, ANegativeStartIsWalkedFromTheNewestMinute) {
    writeMinutes(1, 2024, 5, {At{3, 10, 59, rec(10.0f)}});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    const MinMaxStruct m = dm->initMinMaxOverPeriodInHours(1.0f, -5, false, false, false);
    EXPECT_EQ(m.start_index, 0);
    EXPECT_FLOAT_EQ(m.max_temp, 10.0f);
}

TEST_F(MinMaxTest, TheAnnualRecordFollowsNewReadingsAtEveryLocation) {
    writeMinutes(1, 2024, 5, {At{3, 10, 0, rec(10.0f)}});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    EXPECT_FLOAT_EQ(dm->useAnnualMinMax().max_temp, 10.0f);
    storeAt(*dm, at(2024, 5, 3, 11, 10), 25.0f);
    EXPECT_FLOAT_EQ(dm->useAnnualMinMax().max_temp, 25.0f);
    // Asked for as a period of the year's hours, it is the same record.
    const MinMaxStruct year =
        dm->initMinMaxOverPeriodInHours(QNDDataManager::annualHours(), 0, false, false);
    EXPECT_FLOAT_EQ(year.max_temp, 25.0f);
    EXPECT_FLOAT_EQ(dm->get_max_item_converted(DataType::Temperature), 25.0f);
}

TEST_F(MinMaxTest, TheStationsAnnualRecordIsTheOneOfItsReadingWhenFirstRead) {
    // 40 degrees at 21:00 before New Year, 5 from 09:50 on New Year's Day.
    writeMinutes(0, 2023, 12, {At{31, 21, 0, rec(40.0f)}});
    writeMinutes(0, 2024, 1, {At{1, 9, 50, rec(5.0f)}});
    auto dm = startAt(0, at(2024, 1, 1, 9, 55));
    storeAt(*dm, at(2024, 1, 1, 10, 0), 5.0f);
    // Read hours later with nothing stored since: the record of the year as it was at
    // the reading (ten hours), not of the fourteen hours now, which reach last year.
    clock_.setNow(at(2024, 1, 1, 14, 0));
    struct Step {
        const char* name;
        std::function<float()> read;
        float maxTemp;
    };
    const std::vector<Step> steps = {
        {"the getters show this year's record",
         [&] { return dm->get_max_item_converted(DataType::Temperature); }, 5.0f},
        {"a build since takes their place",
         [&] { return dm->initMinMaxOverPeriodInHours(24.0f, 0, false, false).max_temp; }, 40.0f},
        {"and the getters follow it", [&] { return dm->minMaxCurrent().max_temp; }, 40.0f},
        {"this year's record itself", [&] { return dm->useAnnualMinMax().max_temp; }, 5.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_FLOAT_EQ(step.read(), step.maxTemp);
    }

    // A build between the reading and the first read of the record.
    storeAt(*dm, at(2024, 1, 1, 14, 10), 6.0f);
    EXPECT_FLOAT_EQ(dm->initMinMaxOverPeriodInHours(24.0f, 0, false, false).max_temp, 40.0f);
    EXPECT_FLOAT_EQ(dm->get_max_item_converted(DataType::Temperature), 40.0f);
    EXPECT_FLOAT_EQ(dm->useAnnualMinMax().max_temp, 6.0f);
}

}  // namespace
