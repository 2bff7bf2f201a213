// The value accessors, the change over the last hour, and the direction, trend and
// key texts with the calendar arithmetic.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "store/StatsData_fixture.h"

namespace {

using statstest::At;
using statstest::rec;
using statstest::with;

// Checks what the data manager answers once a month file is read or a reading stored. Most tests
// follow one path: writeMinutes lays down a month, startAt opens the location at a given instant,
// storeAt may add a newer reading, and the accessors are then asked by index, where index 0 is the
// newest minute and each higher index lies one minute further back. The order matters, since the
// file must exist before the start that reads it. The direction, trend, change and calendar texts
// are static functions, tested without stored data, while host_ supplies averages, unit texts and
// conditions and collects console lines.
class AccessorsTest : public statstest::StatsDataTest {};

// The index getter replaces humidity outside its range by 50, while the hour-ago getter hands back
// what was stored. The value 100 is the upper limit and still counts as in range.
TEST_F(AccessorsTest, HumidityOutOfRangeReadsAsFiftyAtAnIndexButNotAnHourAgo) {
    writeMinutes(1, 2024, 5,
                 {At{3, 10, 0, with(rec(10.0f), SampleField::Humidity, 104.0f)},
                  At{3, 10, 1, with(rec(10.0f), SampleField::Humidity, 100.0f)},
                  At{3, 10, 2, with(rec(10.0f), SampleField::Humidity, -1.0f)}});
    // With 11:00 as index 0, the minutes 10:00, 10:01 and 10:02 are indexes 60, 59 and 58.
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    EXPECT_EQ(dm->getRHAtIndexConverted(60), 50.0f);
    EXPECT_EQ(dm->getRHAtIndexConverted(59), 100.0f);
    EXPECT_EQ(dm->getRHAtIndexConverted(58), 50.0f);
    // This reads the same minute as index 60 above, yet gives 104 and not 50: the two getters must
    // not be merged without deciding which answer callers get.
    EXPECT_EQ(dm->getRH1HourAgoConverted(), 104.0f);
}

// Looks quantities up by code through three decoders that know different sets of codes. A code a
// decoder does not know gives 0 instead of failing, so a caller cannot tell it from a true zero.
TEST_F(AccessorsTest, ByQuantityCode) {
    SampleRecord r = with(rec(10.0f), SampleField::Gust, 33.0f);
    r.extras.set(ExtraField::T3, 10.0f);
    r.extras.set(ExtraField::T6, 20.0f);
    r.extras.set(ExtraField::MonthlyRain, 25.4f);
    writeMinutes(1, 2024, 5, {At{3, 11, 0, r}});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    // Menu value 1 turns 10 °C into 50 °F, 20 °C into 68 °F and 25.4 mm into 1 inch, so the
    // expected values below differ from the stored ones and a skipped conversion would show.
    setUnits(*dm, {{"temperatureUnitsMenu", 1}, {"precipitationUnitsMenu", 1}});
    struct Case {
        DataTypeCode code;
        float value;
    };
    // Code 98 gives a plain 0, with no conversion applied; an absent extra temperature does go
    // through the conversion and so ends at 32.
    const std::vector<Case> cases = {
        {DataType::ExtraTemperature3, 50.0f}, {DataType::ExtraTemperature6, 68.0f},
        {DataType::RainMonth, 1.0f},          {98, 0.0f},
        {DataType::ExtraTemperature4, 32.0f},  // absent: 0 °C
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_NEAR(dm->getDataAtIndexConverted(c.code, 0), c.value, 1e-4);
    }
    EXPECT_EQ(dm->get_data_converted_at_index(DataType::Gust, 0), 33.0f);
    // Emptied first, so that the line looked for below can only come from the next call.
    host_.console.clear();
    // The gust is stored, and the by-index call above returns 33 for it, but this decoder has no
    // branch for the code: it falls to its end, logs that and returns 0.
    EXPECT_EQ(dm->getCurrentValueConverted(DataType::Gust), 0.0f);
    EXPECT_TRUE(host_.console.contains(
        QStringLiteral("Reached end of get_current_value_converted decode chain!")));
    EXPECT_EQ(dm->get_data_converted_at_index(DataType::WindRun, 0), 0.0f);
}

// Holds the bulk read to the single getters: for each quantity and range, readIndexRange must give
// the same floats and the same validations as asking index by index. A change to a getter's
// conversion, default or range check has to be made in both places, or this test fails.
TEST_F(AccessorsTest, RangeReadEqualsThePerIndexGetters) {
    // April: a few readings on the 10th (empty minutes before them, copies between);
    // May: a reading every 7 minutes from the 2nd, with out-of-range humidity now and
    // then; the newest minute at 3 May 11:00 (index 0). 1 May 00:00 is index 3540, 10
    // April 06:00 index 33420, the cache's oldest minute (1 April 00:00) index 46740.
    const auto varied = [](int k) {
        // The fields cycle with different periods, so a value taken from the wrong reading or the
        // wrong field is unlikely to match by chance.
        SampleRecord r = rec(5.0f + 0.37f * static_cast<float>(k % 50), 20.0f + 0.1f * k);
        // Readings 0, 9, 18 and so on carry 104, which makes the range read apply the same
        // replacement of impossible humidity as the getter does.
        r.set(SampleField::Humidity, k % 9 == 0 ? 104.0f : 40.0f + static_cast<float>(k % 30));
        r.set(SampleField::Gust, 3.0f + static_cast<float>(k % 17));
        r.set(SampleField::WindSpeed, 1.0f + static_cast<float>(k % 11));
        r.set(SampleField::RainRate, static_cast<float>(k % 4));
        // 29 shares no factor with 360, so the direction does not repeat until 360 readings have
        // passed.
        r.set(SampleField::WindDirection, static_cast<float>((k * 29) % 360));
        r.set(SampleField::Solar, static_cast<float>(k % 800));
        r.set(SampleField::UV, static_cast<float>(k % 7));
        r.set(SampleField::IndoorTemperature, 18.0f + static_cast<float>(k % 5));
        // Below range this time, on every thirteenth reading, so the indoor humidity is tested at
        // the other end from the outdoor one.
        r.set(SampleField::IndoorHumidity, k % 13 == 0 ? -2.0f : 50.0f);
        return r;
    };
    // Forty readings 13 minutes apart run from 06:00 to 14:27, which is index 33420 down to 32913.
    writeMinutes(1, 2024, 4, every(13, 10, 6, 0, 40, varied));
    // Reading 300 falls 2100 minutes after 2 May 00:00, exactly at 3 May 11:00, so index 0 is a
    // real reading and not a copy. The later ones lie after the start.
    writeMinutes(1, 2024, 5, every(7, 2, 0, 0, 500, varied));
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    setUnits(*dm, {{"temperatureUnitsMenu", 1},
                   {"pressureUnitsMenu", 1},
                   {"windspeedUnitsMenu", 1},
                   {"precipitationUnitsMenu", 1},
                   {"heightUnitsMenu", 0}});

    using Getter = float (QNDDataManager::*)(int);
    // Pairs each code with the getter that must agree with it. A quantity added to readIndexRange
    // is only covered once it has its line here.
    const std::vector<std::pair<DataTypeCode, Getter>> quantities = {
        {DataType::Temperature, &QNDDataManager::getTemperatureAtIndexConverted},
        {DataType::Dewpoint, &QNDDataManager::getDewpointAtIndexConverted},
        {DataType::WindChill, &QNDDataManager::getWindchillAtIndexConverted},
        {DataType::Pressure, &QNDDataManager::getPressureAtIndexConverted},
        {DataType::WindSpeed, &QNDDataManager::getWindspeedAtIndexConverted},
        {DataType::Gust, &QNDDataManager::getGustAtIndexConverted},
        {DataType::RainRate, &QNDDataManager::getPrecipitationAtIndexConverted},
        {DataType::RainTotal, &QNDDataManager::getTotalRainInMMAtIndexConverted},
        {DataType::WindDirection, &QNDDataManager::getWinddirectionAtIndex},
        {DataType::Humidity, &QNDDataManager::getRHAtIndexConverted},
        {DataType::IndoorHumidity, &QNDDataManager::getIntRHAtIndexConverted},
        {DataType::IndoorTemperature, &QNDDataManager::getIntTemperatureAtIndexConverted},
        {DataType::HeatIndex, &QNDDataManager::getHeatIndexAtIndexConverted},
        {DataType::CloudBase, &QNDDataManager::getCloudBaseAtIndexConverted},
        {DataType::SolarRadiation, &QNDDataManager::getSolarRadiationAtIndexConverted},
        {DataType::UVIndex, &QNDDataManager::getUVAtIndexConverted},
    };
    struct Range {
        const char* name;
        int first;
        int count;
        int step;
    };
    // The ranges aim at the edges: index 3540 is the first minute of May and 3541 the last of
    // April; steps of 37 pass from 3515 to 3552 and reach 36963; 46700 to 46799 runs 59 minutes
    // beyond the oldest cached one; -5 to 4 begins with five indexes newer than the newest minute.
    const std::vector<Range> ranges = {
        {"the newest day", 0, 1440, 1},
        {"across the month boundary", 3400, 300, 1},
        {"across it in steps", 0, 1000, 37},
        {"April's readings", 32700, 800, 1},
        {"empty minutes of April", 40000, 200, 1},
        {"past the oldest cached minute", 46700, 100, 1},
        {"before the newest minute", -5, 10, 1},
        {"far beyond the cache", QNDDataManager::kVoidSampleIndexLimit - 1, 3, 1},
        {"nothing", 100, 0, 1},
        {"a step below one reads every minute", 3530, 20, 0},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.name);
        for (const auto& [code, getter] : quantities) {
            SCOPED_TRACE(code);
            // One element more than asked for, filled with -1: it shows a write past the end, and
            // keeps the vector non-empty when the count is 0.
            std::vector<float> values(static_cast<size_t>(r.count) + 1, -1.0f);
            std::vector<int> validations(static_cast<size_t>(r.count) + 1, -1);
            dm->readIndexRange(code, r.first, r.count, r.step, values.data(), validations.data());
            std::vector<int> alone(static_cast<size_t>(r.count) + 1, -1);
            // The values pointer may be null when only validations are wanted; the validations
            // must come out the same as with values.
            dm->readIndexRange(code, r.first, r.count, r.step, nullptr, alone.data());
            // Mirrors the rule that a step below 1 is taken as 1; with step 0 the indexes expected
            // are 3530 to 3549, not 3530 twenty times.
            const int step = std::max(r.step, 1);
            for (int k = 0; k < r.count; ++k) {
                const int index = r.first + k * step;
                // A smart pointer has no ->* operator, hence the raw pointer for the call through
                // the member pointer.
                const float expected = (dm.get()->*getter)(index);
                const size_t at = static_cast<size_t>(k);
                // NaN never compares equal, not even to itself, so it needs a check of its own.
                if (std::isnan(expected)) {
                    EXPECT_TRUE(std::isnan(values[at])) << index;
                } else {
                    // Exact equality on purpose: both paths must do the same arithmetic, not
                    // merely come close.
                    EXPECT_EQ(values[at], expected) << index;
                }
                EXPECT_EQ(validations[at], dm->isEntryValid(index)) << index;
                EXPECT_EQ(alone[at], validations[at]) << index;
            }
            // Nothing is written past the range.
            EXPECT_EQ(values.back(), -1.0f);
            EXPECT_EQ(validations.back(), -1);
        }
    }
    // The table reaches every kind of minute.
    std::vector<int> all(46800);
    dm->readIndexRange(DataType::Temperature, 0, 46800, 1, nullptr, all.data());
    // Guards the comparison above against passing on poor data: if the fixture stopped producing
    // readings, copies, empty minutes or minutes outside the cache, the ranges would prove less
    // than they seem to.
    for (int v : {kGoodSample, kFillCopy, kNoSample, kVoidSample})
        EXPECT_NE(std::find(all.begin(), all.end(), v), all.end()) << v;
}

// A minute that does not hold a quantity holds its default: a graph asks for it as
// no sample. Derived quantities need every key they are made of; the copies the
// month reader puts between readings hold what their reading holds.
TEST_F(AccessorsTest, MinutesWithoutAQuantityReadAsNoSampleWhenAsked) {
    // The dew point is one of the keys a month file leaves out of a line that lacks it.
    SampleRecord noDewpoint = rec(12.0f);
    // Clearing removes the key itself, which is different from storing a dew point of 0.
    noDewpoint.clear(SampleField::DewPoint);
    SampleRecord withExtra = rec(12.0f);
    withExtra.extras.set(ExtraField::T3, 4.0f);
    // 3 May: 10:50 without a dew point, 10:55 with it and an extra sensor; 11:00 is
    // index 0, so 10:55 is index 5 and 10:50 index 10, the minutes between copies.
    writeMinutes(1, 2024, 5,
                 {At{3, 10, 50, noDewpoint}, At{3, 10, 55, withExtra}, At{3, 11, 0, rec(13.0f)}});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    struct Case {
        DataTypeCode code;
        int notHeldFrom;  // indexes 6 to 10 (10:50 and its copies) hold it or not
        bool held;
    };
    // Cloud base needs the dew point and is lost with it, while heat index needs only temperature
    // and humidity and stays. For the quantities held throughout, notHeldFrom has no effect.
    const std::vector<Case> cases = {
        {DataType::Temperature, 6, true}, {DataType::Dewpoint, 6, false},
        {DataType::CloudBase, 6, false},  // temperature and dew point
        {DataType::HeatIndex, 6, true},   // temperature and humidity
        {DataType::Pressure, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<int> asStored(12);
        std::vector<int> asNoSample(12);
        dm->readIndexRange(c.code, 0, 12, 1, nullptr, asStored.data());
        // Same read with the last argument given: a minute lacking the quantity must now come back
        // as kNoSample, although its validation as stored says otherwise.
        dm->readIndexRange(c.code, 0, 12, 1, nullptr, asNoSample.data(),
                           QNDDataManager::Absent::AsNoSample);
        for (int i = 0; i < 12; ++i) {
            // Index 11 is 10:49, before the first reading. It is no sample in both reads, so it
            // counts as held here just to leave the stored validation as the expected one.
            const bool held = i < c.notHeldFrom || i > 10 || c.held;
            EXPECT_EQ(asStored[static_cast<size_t>(i)], dm->isEntryValid(i)) << i;
            const bool stored = asStored[static_cast<size_t>(i)] != kNoSample;
            EXPECT_EQ(asNoSample[static_cast<size_t>(i)],
                      held ? asStored[static_cast<size_t>(i)] : kNoSample)
                << i;
            // The single-index question needs both: a minute that is stored, and the quantity in
            // it. Index 11 fails on the first, indexes 6 to 10 on the second for dew point and
            // cloud base.
            EXPECT_EQ(dm->holdsQuantityAtIndex(c.code, i), stored && held) << i;
        }
    }
    // Extras: only the minute that holds the sensor (and its copies).
    EXPECT_FALSE(dm->holdsQuantityAtIndex(DataType::ExtraTemperature3, 0));
    EXPECT_TRUE(dm->holdsQuantityAtIndex(DataType::ExtraTemperature3, 5));
    // Index 3 is 10:57, a copy of the 10:55 reading, and so has its sensor.
    EXPECT_TRUE(dm->holdsQuantityAtIndex(DataType::ExtraTemperature3, 3));
    // Index 6 is 10:54, a copy of the 10:50 reading, which has no such sensor.
    EXPECT_FALSE(dm->holdsQuantityAtIndex(DataType::ExtraTemperature3, 6));
    EXPECT_FALSE(dm->holdsQuantityAtIndex(DataType::ExtraTemperature4, 5));
    // Before the oldest minute held: nothing.
    EXPECT_FALSE(
        dm->holdsQuantityAtIndex(DataType::Temperature, QNDDataManager::kVoidSampleIndexLimit - 1));
}

// The unit passed as argument decides, not the one chosen in the menus: both menus are set to 1,
// yet asking with 0 still gives mb and °C.
TEST_F(AccessorsTest, CurrentValuesInChosenUnits) {
    writeMinutes(1, 2024, 5, {});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    storeAt(*dm, at(2024, 5, 3, 11, 0, 20), 20.0f);
    setUnits(*dm, {{"pressureUnitsMenu", 1}, {"temperatureUnitsMenu", 1}});
    EXPECT_FLOAT_EQ(dm->get_current_pressure_in_units(0), 1010.0f);
    EXPECT_NEAR(dm->get_current_pressure_in_units(1), 1010.0f * 0.02953f, 1e-3);
    EXPECT_FLOAT_EQ(dm->get_current_temperature_in_units(0), 20.0f);
    EXPECT_FLOAT_EQ(dm->get_current_temperature_in_units(1), 68.0f);
}

// getHourDelta has two marks that are not changes: -10000000 for wind direction, where a
// difference means nothing, and +10000000 when there is nothing to compare with. Callers must test
// for both before using the number.
TEST_F(AccessorsTest, ChangeOverTheLastHour) {
    writeMinutes(1, 2024, 5, {At{3, 10, 0, rec(10.0f)}});
    auto dm = startAt(1, at(2024, 5, 3, 10, 0));
    storeAt(*dm, at(2024, 5, 3, 11, 0, 10), 14.0f);
    EXPECT_FLOAT_EQ(dm->getHourDelta(DataType::Temperature), 4.0f);
    EXPECT_FLOAT_EQ(dm->getHourDelta(DataType::Pressure), 0.0f);
    EXPECT_EQ(dm->getHourDelta(DataType::WindDirection), -10000000.0f);
    host_.console.clear();
    // An unknown code gives 0, which looks like "no change"; the console line is the only sign of
    // it.
    EXPECT_EQ(dm->getHourDelta(DataType::WindRun), 0.0f);
    EXPECT_TRUE(host_.console.contains(QStringLiteral(
        "Custom Web Pages: Unknown data type when processing DELTA1 tag - check web page "
        "template.")));

    // Nothing stored an hour before: no change can be told.
    writeMinutes(2, 2024, 5, {});
    auto other = startAt(2, at(2024, 5, 3, 11, 0));
    storeAt(*other, at(2024, 5, 3, 11, 0, 10), 14.0f);
    // The missing hour is found before the quantity is looked at, so even wind direction gives the
    // positive mark here.
    EXPECT_EQ(other->getHourDelta(DataType::Temperature), 10000000.0f);
    EXPECT_EQ(other->getHourDelta(DataType::WindDirection), 10000000.0f);
}

// A table-page station stores its readings without inside sensors or UV: an hour
// after a minute that held them (an older station, an import), the newest reading's
// defaults are no value to take a change from.
TEST_F(AccessorsTest, NoChangeOfAQuantityTheNewestReadingDidNotCarry) {
    writeMinutes(1, 2024, 5, {At{3, 10, 0, rec(10.0f)}});
    auto dm = startAt(1, at(2024, 5, 3, 10, 0));
    ReadingToStore r = reading(14.0f);
    // A set bit says the reading did not carry that field. Without the mask the defaults would be
    // subtracted from the real values of 10:00 and shown as a change.
    r.absent = DMSample::bit(SampleField::IndoorTemperature) |
               DMSample::bit(SampleField::IndoorHumidity) | DMSample::bit(SampleField::UV);
    storeAt(*dm, at(2024, 5, 3, 11, 0, 10), r);
    // Temperature was carried by both minutes, so the mask must leave its change alone.
    EXPECT_FLOAT_EQ(dm->getHourDelta(DataType::Temperature), 4.0f);
    for (const DataTypeCode code :
         {DataType::IndoorTemperature, DataType::IndoorHumidity, DataType::UVIndex})
        EXPECT_EQ(dm->getHourDelta(code), 10000000.0f) << code;
}

TEST_F(AccessorsTest, CompassWords) {
    struct Case {
        float degrees;
        int units;
        const char* words;
    };
    const std::vector<Case> cases = {
        {11.0f, 1, "N by E"}, {10.99f, 1, "North"}, {359.0f, 1, "N by W"}, {-3.0f, 1, "N by W"},
        {348.9f, 1, "NNW"},   {180.0f, 1, "South"}, {44.9f, 2, "North"},   {45.0f, 2, "East"},
        {315.0f, 2, "North"}, {224.9f, 0, "South"}, {225.0f, 0, "West"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(QNDDataManager::getDirectionAsCompass(c.degrees, c.units),
                  QString::fromLatin1(c.words));
    }
    // The words carry the ME prefix with units 2 but are the plain ones with units 1.
    EXPECT_EQ(QNDDataManager::getDirectionAsCompassMoreEnglish(0.0f, 2), QStringLiteral("MENorth"));
    EXPECT_EQ(QNDDataManager::getDirectionAsCompassMoreEnglish(0.0f, 1), QStringLiteral("North"));
}

TEST_F(AccessorsTest, SixteenPointAbbreviation) {
    struct Case {
        float degrees;
        const char* text;
    };
    // The pairs bracket the edges between sectors as the function has them, such as N up to 11.0
    // and NNE by 11.5, or NNW at 349.5 and N from 350.
    const std::vector<Case> cases = {
        {11.0f, "N"},    {11.5f, "NNE"}, {255.9f, "WSW"}, {257.0f, "W"},
        {349.5f, "NNW"}, {350.0f, "N"},  {100.9f, "E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(QNDDataManager::directionAs16Short(c.degrees), QString::fromLatin1(c.text));
    }
    auto dm = make(1);
    // The member function takes the average direction from the host, not from a stored sample; 200
    // degrees falls in SSW.
    host_.averageDirection = 200.0f;
    EXPECT_EQ(dm->getWindDirection16ShortString(), QStringLiteral("SSW"));
}

TEST_F(AccessorsTest, PressureTendency) {
    struct Case {
        float change;
        const char* words;
    };
    // The limits are not symmetric: a fall of exactly 2.0 is already rapid, while a rise of
    // exactly 2.0 is still slow. A change of 0.7 either way is steady.
    const std::vector<Case> cases = {
        {-2.0f, "Falling Rapidly"}, {-0.71f, "Falling Slowly"}, {-0.7f, "Steady"},
        {0.7f, "Steady"},           {2.0f, "Rising Slowly"},    {2.01f, "Rising Rapidly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        EXPECT_EQ(QNDDataManager::barometricTrendFor(c.change), QString::fromLatin1(c.words));
    }
    auto dm = make(0);
    host_.pressureDelta3 = -2.5f;
    EXPECT_EQ(dm->getBarometericTrendString(), QStringLiteral("Falling Rapidly"));
}

TEST_F(AccessorsTest, ChangeTexts) {
    struct Case {
        float change;
        bool scrolled;
        const char* text;
    };
    // Only the exact mark 10000000 becomes "(Cal)"; a tenth of it is printed as an ordinary
    // number. Scrolled wins over everything and gives a single space, even for the mark.
    const std::vector<Case> cases = {
        {10000000.0f, false, "(Cal)"}, {1000000.0f, false, "(1000000.0)"},
        {-1.24f, false, "(-1.2)"},     {-1.24f, true, " "},
        {10000000.0f, true, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QNDDataManager::fill_delta_str(c.change, DataType::Temperature, c.scrolled),
                  QString::fromLatin1(c.text));
    }
}

// generateWebKeyData builds the texts and getDataAsString only reads them, so a change of units,
// conditions or readings shows after the next generate call.
TEST_F(AccessorsTest, KeyTextsOfTheNewestMinute) {
    writeMinutes(1, 2024, 5, {At{3, 10, 0, rec(10.0f)}});
    auto dm = startAt(1, at(2024, 5, 3, 10, 0));
    ReadingToStore r = reading(14.0f);
    r.windgust = 8.0f;
    r.winddirection = 90.0f;
    storeAt(*dm, at(2024, 5, 3, 11, 0, 10), r);
    host_.unitTexts = {{DataType::Temperature, QStringLiteral("°C")},
                       {DataType::Dewpoint, QStringLiteral("°C")},
                       {DataType::WindSpeed, QStringLiteral("km/h")},
                       {DataType::Pressure, QStringLiteral("mb")},
                       {DataType::RainRate, QStringLiteral("mm")}};
    host_.conditions = QStringLiteral("Sunny");
    dm->generateWebKeyData();
    // The value is followed by its change since the minute an hour back: 14.0 against 10.0 at
    // 10:00 gives (4.0).
    EXPECT_EQ(dm->getDataAsString(0), QStringLiteral("14.0°C (4.0)"));
    EXPECT_EQ(dm->getDataAsString(1), QStringLiteral("9.0°C (4.0)"));
    EXPECT_EQ(dm->getDataAsString(2), QStringLiteral("5.0 km/h (-1.0)"));
    // Degrees are padded to three digits, and no change follows, since a direction has none.
    EXPECT_EQ(dm->getDataAsString(3), QStringLiteral("090 Degrees"));
    EXPECT_EQ(dm->getDataAsString(4), QStringLiteral("1010.0 mb (0.0)"));
    // Rain rate has two decimals in both numbers, and "/h" is added to the host's unit text.
    EXPECT_EQ(dm->getDataAsString(5), QStringLiteral("0.00 mm/h (0.00)"));
    EXPECT_EQ(dm->getDataAsString(6), QStringLiteral("Sunny"));
    EXPECT_EQ(dm->getDataAsString(7), QStringLiteral("3 May 2024 11:00 AM"));
    EXPECT_EQ(dm->getDataAsString(8), QStringLiteral("14.0°C (4.0)"));
    EXPECT_EQ(dm->getDataAsString(10), QStringLiteral("8.0 km/h (-2.0)"));
    // Key numbers without a text give an empty string, not "N/A".
    EXPECT_TRUE(dm->getDataAsString(9).isEmpty());
    EXPECT_TRUE(dm->getDataAsString(16).isEmpty());

    // Direction turns to words, the time loses its AM, and pressure unit 4 adds a decimal to the
    // value but not to its change.
    setUnits(*dm, {{"winddirectionUnitsMenu", 1}, {"pressureUnitsMenu", 4}, {"timeUnitsMenu", 1}});
    host_.conditions.clear();
    dm->generateWebKeyData();
    EXPECT_EQ(dm->getDataAsString(3), QStringLiteral("East"));
    EXPECT_EQ(dm->getDataAsString(4), QStringLiteral("1010.00 mb (0.0)"));
    EXPECT_EQ(dm->getDataAsString(6), QStringLiteral("N/A"));
    EXPECT_EQ(dm->getDataAsString(7), QStringLiteral("3 May 2024 11:00"));

    // A location not in use keeps its texts.
    setInUse(1, false);
    // New conditions make a rebuild visible: were the texts made again, key 6 would read "Rain"
    // and not the "N/A" left from before.
    host_.conditions = QStringLiteral("Rain");
    dm->generateWebKeyData();
    EXPECT_EQ(dm->getDataAsString(6), QStringLiteral("N/A"));
}

// Without a minute an hour back there is no change to show yet: every key says it is
// still calibrating, the rain rate too (never the store's "no value" mark as a number).
TEST_F(AccessorsTest, KeyTextsWithoutAnHourOfHistorySayCalibrating) {
    writeMinutes(1, 2024, 5, {});
    auto dm = startAt(1, at(2024, 5, 3, 11, 0));
    storeAt(*dm, at(2024, 5, 3, 11, 0, 10), reading(14.0f));
    host_.unitTexts = {{DataType::Temperature, QStringLiteral("°C")},
                       {DataType::RainRate, QStringLiteral("mm")}};
    dm->generateWebKeyData();
    // The change is the 10000000 mark here, which must pass through the text function and not be
    // printed as a figure.
    EXPECT_EQ(dm->getDataAsString(0), QStringLiteral("14.0°C (Cal)"));
    EXPECT_EQ(dm->getDataAsString(5), QStringLiteral("0.00 mm/h (Cal)"));
}

// "Last reading" (key text 7) names the time of the newest station reading; a place
// never read has neither a time nor values to publish.
TEST_F(AccessorsTest, KeyTextsOfAPlaceWithoutAReadingNow) {
    struct Case {
        const char* name;
        std::vector<At> minutes;
        const char* lastReading;
        const char* temperature;
    };
    // Placeholder samples count as no reading at all, for the time as for the value. With the last
    // reading at 10:00 the time is still named, but the temperature is "N/A" because the newest
    // minute holds none.
    const std::vector<Case> cases = {
        {"nothing stored", {}, "N/A", "N/A"},
        {"only defaults stored in place of failed fetches",
         {At{3, 10, 0, rec(10.0f, 0.0f, kPlaceholderSample)},
          At{3, 11, 0, rec(10.0f, 0.0f, kPlaceholderSample)}},
         "N/A",
         "N/A"},
        {"read at 10:00, nothing since", {At{3, 10, 0, rec(14.0f)}}, "3 May 2024 10:00 AM", "N/A"},
        {"read now",
         {At{3, 10, 0, rec(14.0f)}, At{3, 11, 0, rec(15.0f)}},
         "3 May 2024 11:00 AM",
         "15.0°C (1.0)"},
    };
    host_.unitTexts = {{DataType::Temperature, QStringLiteral("°C")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeMinutes(1, 2024, 5, c.minutes);
        auto dm = startAt(1, at(2024, 5, 3, 11, 0));
        dm->generateWebKeyData();
        EXPECT_EQ(dm->getDataAsString(7), QString::fromUtf8(c.lastReading));
        // The expected text has a degree sign, which takes two bytes in UTF-8; fromLatin1 would
        // turn it into two characters.
        EXPECT_EQ(dm->getDataAsString(0), QString::fromUtf8(c.temperature));
    }
}

TEST_F(AccessorsTest, CalendarArithmetic) {
    struct Case {
        int month, year, days;
    };
    // 1900 and 2000 separate the century rules: a year divisible by 100 is a leap year only when
    // 400 divides it too.
    const std::vector<Case> cases = {
        {2, 1900, 28}, {2, 2000, 29}, {2, 2024, 29}, {2, 2023, 28}, {12, 2023, 31}, {4, 2024, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(QNDDataManager::getDaysInMonth(c.month, c.year), c.days);
    }
    // 29 days of 1440 minutes: a month has one slot per minute.
    EXPECT_EQ(QNDDataManager::getNumberOfSamplesInMonth(2, 2024), 41760);
    EXPECT_EQ(QNDDataManager::getDaysInScalarYear(2024), 366);
    EXPECT_EQ(QNDDataManager::getDaysInScalarYear(2100), 365);
    // The result is one second past midnight, 00:00:01, not midnight itself.
    EXPECT_EQ(QNDDataManager::firstSecondOfMonth(at(2009, 3, 17, 15, 20)), at(2009, 3, 1, 0, 0, 1));
}

}  // namespace
