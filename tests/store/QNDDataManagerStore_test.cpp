// Storing readings: what a stored minute holds in the cache, the held month and
// the month file; rain rate and rain counter when the reading lacks them;
// synthesized samples; month and year changes; the time-zone guard; failed writes
// and damaged month files.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "core/readings/StationReadings.h"
#include "platform/ClockChanges.h"
#include "store/DataManager_fixture.h"
#include "support/FileSizeLimit.h"

namespace {

using dmtest::DataManagerTest;
using dmtest::Host;

class DataManagerStoreTest : public DataManagerTest {};

TEST_F(DataManagerStoreTest, RainRateFromTheConditionsText) {
    struct Case {
        const char* text;
        float rate;
    };
    const std::vector<Case> cases = {
        {"Light Rain Showers", 0.65f},
        {"Heavy Snow", 2.5f},
        {"Rain and Snow", 1.6f},
        {"light drizzle", 0.4f},
        {"Blizzard", 3.5f},
        {"Clear", 0.0f},
        {"Showers", 0.85f},
        {"HEAVY SHOWERS", 1.5f},
        {"Light Rain", 1.2f},
        {"Heavy Rain", 2.8f},
        {"Rain", 2.2f},
        {"Hail", 10.0f},
        {"Light Snow Showers", 0.5f},
        {"Heavy Snow Showers", 1.0f},
        {"Snow Showers", 0.7f},
        {"Light Snow", 0.8f},
        {"Snow", 1.6f},
        {"", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(QNDDataManager::calc_precipitation(c.text), c.rate);
    }

    writeMonth(1, 2024, 6, {});
    auto dm = startAt(1, at(2024, 6, 15, 10, 0, 30));
    ReadingToStore estimated = reading(10.0f);
    estimated.precipitation = -1.0f;
    estimated.conditions = std::string("Light rain showers");
    storeAt(*dm, at(2024, 6, 15, 10, 0, 30), estimated);
    EXPECT_FLOAT_EQ(dm->getSampleByIndex(0).precipitation_mm, 0.65f);
    EXPECT_FLOAT_EQ(dm->currentValues().precipitation, 0.65f);
    ReadingToStore measured = estimated;
    measured.precipitation = 0.0f;
    storeAt(*dm, at(2024, 6, 15, 10, 5, 30), measured);
    EXPECT_FLOAT_EQ(dm->getSampleByIndex(0).precipitation_mm, 0.0f);
}

TEST_F(DataManagerStoreTest, AStoredReadingReadsBackByIndexAndFromTheMonthFile) {
    writeMonth(0, 2024, 6, {});
    auto dm = startAt(0, at(2024, 6, 15, 10, 20, 30.25));
    const int pausesBefore = history_.pauses;

    SampleReading station;
    station.T1toT8[0] = {5.5f, true};
    station.T1toT8[1] = {9.0f, false};
    station.H1toH8[2] = {60.0f, true};
    station.Lw1toLw4[3] = {7.0f, true};
    station.Lt1toLt4[0] = {3.0f, true};
    station.Sm1toSm4[1] = {40.0f, true};
    station.St1toSt4[3] = {12.0f, true};
    station.monthly_rain = 12.5f;
    station.got_monthly_rain = true;
    station.yearly_rain = 99.0f;  // flag clear: not stored
    station.daily_et = 1.25f;
    station.got_daily_et = true;
    ReadingToStore r = reading(12.5f);
    r.extras = stationExtras(station);
    storeAt(*dm, at(2024, 6, 15, 10, 20, 30.25), r);

    EXPECT_GT(history_.pauses, pausesBefore);
    EXPECT_EQ(history_.pauses, history_.resumes);
    const int slot = slotOf(15, 10, 20);
    const SampleRecord cached = dm->getSampleRecordByIndex(0);
    auto data = readMonth(0, 2024, 6);
    ASSERT_TRUE(data);
    const SampleRecord onDisk = data->samples.record(slot);
    for (const SampleRecord* s : {&cached, &onDisk}) {
        SCOPED_TRACE(s == &cached ? "cache" : "month file");
        EXPECT_EQ(s->core.validation, kGoodSample);
        EXPECT_FLOAT_EQ(s->get(SampleField::Temperature), 12.5f);
        EXPECT_FLOAT_EQ(s->get(SampleField::DewPoint), 7.5f);
        EXPECT_FLOAT_EQ(s->get(SampleField::Pressure), 1010.0f);
        EXPECT_FLOAT_EQ(s->get(SampleField::WindDirection), 90.0f);
        EXPECT_FLOAT_EQ(s->get(SampleField::RainTotal), 20.0f);
        EXPECT_FLOAT_EQ(s->get(SampleField::Gust), 8.0f);
        EXPECT_FLOAT_EQ(s->get(SampleField::IndoorHumidity), 45.0f);
        EXPECT_EQ(s->conditions, "Cloudy");
        EXPECT_FLOAT_EQ(s->extras.get(ExtraField::T1), 5.5f);
        EXPECT_FALSE(s->extras.has(ExtraField::T2));
        EXPECT_FLOAT_EQ(s->extras.get(ExtraField::H3), 60.0f);
        EXPECT_FLOAT_EQ(s->extras.get(ExtraField::Lw4), 7.0f);
        EXPECT_FLOAT_EQ(s->extras.get(ExtraField::Lt1), 3.0f);
        EXPECT_FLOAT_EQ(s->extras.get(ExtraField::Sm2), 40.0f);
        EXPECT_FLOAT_EQ(s->extras.get(ExtraField::St4), 12.0f);
        EXPECT_FLOAT_EQ(s->extras.get(ExtraField::MonthlyRain), 12.5f);
        EXPECT_FALSE(s->extras.has(ExtraField::YearlyRain));
        EXPECT_FLOAT_EQ(s->extras.get(ExtraField::DailyEt), 1.25f);
    }
    EXPECT_DOUBLE_EQ(cached.core.time_of_sample, at(2024, 6, 15, 10, 20, 30.25));
    EXPECT_DOUBLE_EQ(dm->getDateFromIndex(0), at(2024, 6, 15, 10, 20));
    EXPECT_EQ(dm->isCurrentEntryValid(), kGoodSample);
    EXPECT_FLOAT_EQ(dm->get_current_temperature(), 12.5f);
    EXPECT_FLOAT_EQ(dm->currentValues().solar_radiation, 100.0f);
    // The next minutes read the newest values until a reading comes.
    EXPECT_EQ(dm->heldMonthRecord(slot + 1)->core.validation, kFillCopy);
    EXPECT_FLOAT_EQ(dm->heldMonthRecord(slot + 30)->get(SampleField::Temperature), 12.5f);
    EXPECT_EQ(dm->heldMonthRecord(slot + 31)->core.validation, kNoSample);
}

// The station's counter carries over a reading without one, so that exports and
// graphs keep it; a counter never known is not made up (a 0 would read as a rain
// gauge that measured nothing), nor is one at an internet location, whose rain
// comes from the rain rate.
TEST_F(DataManagerStoreTest, AnUnknownRainCounterCarriesTheLastKnownOne) {
    struct Case {
        const char* name;
        int location;
        std::vector<std::pair<int, float>> earlier;  // minutes before, counter (-1: none)
        bool restart;  // the data manager is set up again before the reading
        std::optional<float> stored;
    };
    const std::vector<Case> cases = {
        {"five minutes back",
         0,
         {{5, 12.4f}, {4, 0.0f}, {3, 0.0f}, {2, 0.0f}, {1, 0.0f}},
         false,
         12.4f},
        {"all zero", 0, {{19, 0.0f}, {10, 0.0f}, {1, 0.0f}}, false, 0.0f},
        {"nothing stored", 0, {}, false, std::nullopt},
        {"never a counter", 0, {{10, -1.0f}, {1, -1.0f}}, false, std::nullopt},
        {"thirty minutes back", 0, {{30, 55.0f}}, false, 55.0f},
        {"thirty minutes back, after a restart", 0, {{30, 55.0f}}, true, 55.0f},
        // Older data hold a 0 for a station without a rain gauge.
        {"a 0 thirty minutes back, after a restart", 0, {{30, 0.0f}}, true, std::nullopt},
        {"an internet location", 1, {{5, 12.4f}, {1, 12.4f}}, false, std::nullopt},
        {"an internet location, after a restart", 2, {{30, 55.0f}}, true, std::nullopt},
    };
    const double t = at(2024, 6, 15, 12, 0, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        writeMonth(c.location, 2024, 6, {});
        auto dm = startAt(c.location, t - 3600);
        for (const auto& [minutes, counter] : c.earlier) {
            ReadingToStore r = reading(10.0f);
            r.total_rain_in_mm = counter;
            storeAt(*dm, t - 60.0 * minutes, r);
        }
        if (c.restart) dm = startAt(c.location, t);
        ReadingToStore unknown = reading(11.0f);
        unknown.total_rain_in_mm = -1.0f;
        storeAt(*dm, t, unknown);
        const DMSample cached = dm->getSampleByIndex(0);
        const DMSample onDisk = readMonth(c.location, 2024, 6)->samples.at(slotOf(15, 12, 0));
        for (const DMSample* s : {&cached, &onDisk}) {
            SCOPED_TRACE(s == &cached ? "cache" : "month file");
            ASSERT_EQ(s->validation, kGoodSample);
            EXPECT_EQ(s->has(SampleField::RainTotal), c.stored.has_value());
            if (c.stored) {
                EXPECT_FLOAT_EQ(s->total_rain_in_mm, *c.stored);
            }
        }
        EXPECT_EQ(dm->currentHoldsValue(DataType::RainTotal), c.stored.has_value());
    }
}

/// A clock that runs while the program reads it: each read is `step_s` after the one
/// before, as a store that takes its time sees a clock that runs fast.
class RunningClock final : public qnd::Clock {
public:
    RunningClock(double start_s, double step_s) : next_(start_s), step_(step_s) {}
    double now() const override { return std::exchange(next_, next_ + step_); }
    std::shared_ptr<qnd::Timer> startTimer(double, double, std::function<void()>) override {
        return nullptr;
    }

private:
    mutable double next_;
    double step_;
};

// A reading whose store ends in the minute after the one it began in is one minute:
// its slot and its time name the same minute. In the hour the clock repeats, that is
// what says it is of the second pass, in the month file too; a time of the next
// minute would read back as the first pass, an hour early.
TEST_F(DataManagerStoreTest, AStoreEndingInTheNextMinuteKeepsItsMinutesSlotAndTime) {
    zone_.reset();
    zone_ = std::make_unique<storetest::ScopedTimeZone>("Europe/London");
    writeMonth(0, 2027, 10, {});
    // The second pass of 01:30 on 31 October 2027, and a reading every minute since.
    const double secondPass = *qnd::laterPassOf(at(2027, 10, 31, 1, 30));
    auto dm = startAt(0, secondPass);
    for (int k = 0; k <= 10; ++k) storeAt(*dm, secondPass + 60.0 * k + 30.0, 10.0f);
    // A store a second longer each time it reads the clock, begun later and later in its
    // minute: at some point the minute ends between two of its reads.
    for (int k = 0; k < 8; ++k) {
        RunningClock running(secondPass + 60.0 * (11 + 2 * k) + 50.5 + k, 1.0);
        qnd::Clock::setShared(&running);
        dm->insert_reading(reading(20.0f + static_cast<float>(k)));
        qnd::Clock::setShared(&clock_);
    }
    clock_.setNow(secondPass + 60.0 * 25);
    ASSERT_TRUE(dm->saveDataSet());
    const std::unique_ptr<MonthData> month = readMonth(0, 2027, 10);
    ASSERT_TRUE(month);
    int found = 0;
    for (int slot = slotOf(31, 1, 41); slot <= slotOf(31, 1, 59); ++slot) {
        const SampleRecord held = *dm->heldMonthRecord(slot);
        if (held.core.validation != kGoodSample) continue;
        SCOPED_TRACE(held.get(SampleField::Temperature));
        ++found;
        EXPECT_EQ(storecal::slotOfInstant(held.core.time_of_sample), slot);
        const SampleRecord back = month->samples.record(slot);
        EXPECT_EQ(back.get(SampleField::Temperature), held.get(SampleField::Temperature));
        EXPECT_EQ(back.core.time_of_sample, std::floor(held.core.time_of_sample / 60.0) * 60.0)
            << "read back in the second pass";
    }
    EXPECT_EQ(found, 8);
}

TEST_F(DataManagerStoreTest, TwoReadingsInOneMinute) {
    writeMonth(1, 2024, 6, {});
    auto dm = startAt(1, at(2024, 6, 15, 10, 20, 5));
    storeAt(*dm, at(2024, 6, 15, 10, 20, 10), 1.0f);
    storeAt(*dm, at(2024, 6, 15, 10, 20, 40), 2.0f);
    const int slot = slotOf(15, 10, 20);
    EXPECT_FLOAT_EQ(dm->getSampleByIndex(0).temperature_C, 1.0f);
    EXPECT_FLOAT_EQ(dm->heldMonthRecord(slot)->get(SampleField::Temperature), 2.0f);
    EXPECT_FLOAT_EQ(readMonth(1, 2024, 6)->samples.at(slot).temperature_C, 2.0f);
    // The minute has one line in the file, holding the second reading.
    const QByteArray text = qnd::test::readFile(monthFile(1, 2024, 6));
    EXPECT_EQ(text.count(" t:151020 "), 1);
    EXPECT_TRUE(text.contains(" t:151020 T:2.00 "));

    // So it has after a restart within the minute; the next minute is appended.
    dm = startAt(1, at(2024, 6, 15, 10, 20, 45));
    storeAt(*dm, at(2024, 6, 15, 10, 20, 50), 3.0f);
    const QByteArray again = qnd::test::readFile(monthFile(1, 2024, 6));
    EXPECT_EQ(again.count(" t:151020 "), 1);
    EXPECT_TRUE(again.contains(" t:151020 T:3.00 "));
    EXPECT_FLOAT_EQ(readMonth(1, 2024, 6)->samples.at(slot).temperature_C, 3.0f);
    storeAt(*dm, at(2024, 6, 15, 10, 21, 10), 4.0f);
    const QByteArray appended = qnd::test::readFile(monthFile(1, 2024, 6));
    EXPECT_TRUE(appended.startsWith(again));
    EXPECT_EQ(appended.mid(again.size()).count('\n'), 1);
    EXPECT_TRUE(appended.mid(again.size()).contains(" t:151021 T:4.00 "));
}

TEST_F(DataManagerStoreTest, FillCopiesOnlyFollowAStoredMinute) {
    writeMonth(1, 2024, 6, {});
    auto dm = startAt(1, at(2024, 6, 15, 10, 20, 5));
    const auto held = [&](int minutesBack) { return dm->getSampleByIndex(minutesBack).validation; };
    const auto heldMinutes = [&](int span) {
        int n = 0;
        for (int k = 0; k < span; ++k) n += held(k) != kNoSample ? 1 : 0;
        return n;
    };

    // The first reading a month ever gets stands alone: nothing was measured before it.
    storeAt(*dm, at(2024, 6, 15, 10, 20, 10), 1.0f);
    EXPECT_EQ(held(0), kGoodSample);
    for (int k = 1; k <= 31; ++k) EXPECT_EQ(held(k), kNoSample) << k << " minutes back";

    // A short quiet spell after it is filled.
    storeAt(*dm, at(2024, 6, 15, 10, 25, 10), 2.0f);
    EXPECT_EQ(held(0), kGoodSample);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(held(k), kFillCopy) << k << " minutes back";
    EXPECT_EQ(held(5), kGoodSample);
    EXPECT_EQ(held(6), kNoSample);

    // After a restart the minutes before the first reading are still empty, and the
    // last hour holds as many minutes as it did before.
    EXPECT_EQ(heldMinutes(60), 6);
    dm = startAt(1, at(2024, 6, 15, 10, 25, 40));
    EXPECT_EQ(held(0), kGoodSample);
    EXPECT_EQ(held(5), kGoodSample);
    EXPECT_EQ(heldMinutes(60), 6);
}

TEST_F(DataManagerStoreTest, SynthesizedSamples) {
    writeMonth(1, 2024, 6, {});
    auto dm = startAt(1, at(2024, 6, 15, 11, 0, 30));
    ASSERT_EQ(dm->isCurrentEntryValid(), kNoSample);

    clock_.setNow(at(2024, 6, 15, 11, 0, 30));
    dm->insert_synth_data(true);
    EXPECT_TRUE(Host::has(host_.logs, QStringLiteral("Suspect data, no previous data, setting to "
                                                     "defaults!")));
    // The defaults are stored as a placeholder: the minute is accounted for, and
    // nothing reads it as a measurement.
    const DMSample first = readMonth(1, 2024, 6)->samples.at(slotOf(15, 11, 0));
    EXPECT_EQ(first.validation, kPlaceholderSample);
    EXPECT_FLOAT_EQ(first.temperature_C, 10.0f);
    EXPECT_FLOAT_EQ(first.pressure_mB, 1000.0f);
    EXPECT_FLOAT_EQ(first.rh, 50.0f);

    // A placeholder is no known value: the next given-up sample is one too, and no
    // copies of it stand in the minutes between, in memory or read back.
    host_.logs.clear();
    clock_.setNow(at(2024, 6, 15, 11, 15, 30));
    dm->insert_synth_data(true);
    EXPECT_TRUE(Host::has(host_.logs, QStringLiteral("Suspect data, no previous data, setting to "
                                                     "defaults!")));
    EXPECT_FALSE(Host::has(host_.logs, QStringLiteral("Suspect data, using last known data!")));
    EXPECT_EQ(dm->getSampleByIndex(0).validation, kPlaceholderSample);
    for (int k = 1; k < 15; ++k) EXPECT_EQ(dm->isEntryValid(k), kNoSample) << k;
    EXPECT_EQ(dm->isEntryValid(15), kPlaceholderSample);
    const auto reread = readMonth(1, 2024, 6);
    for (int m = 1; m < 15; ++m)
        EXPECT_EQ(reread->samples.at(slotOf(15, 11, m)).validation, kNoSample) << m;
    EXPECT_EQ(reread->samples.at(slotOf(15, 11, 15)).validation, kPlaceholderSample);

    // An hour on, the change of the hour is not known from a placeholder.
    clock_.setNow(at(2024, 6, 15, 12, 0, 30));
    EXPECT_FALSE(dm->isDataValid1HourAgo());
    EXPECT_GT(dm->getHourDelta(DataType::Temperature), 1000000.0f);

    // After a reading, the last known values. No rain counter is carried at an
    // internet location: its rain comes from the rain rate, and no source of it
    // gives a counter.
    ReadingToStore real = reading(15.0f);
    real.total_rain_in_mm = 31.5f;
    storeAt(*dm, at(2024, 6, 15, 11, 30, 30), real);
    EXPECT_EQ(dm->isEntryValid(15), kPlaceholderSample) << "a reading never copies over it";
    host_.logs.clear();
    clock_.setNow(at(2024, 6, 15, 12, 30, 30));  // an hour later: no gap filling for it
    dm->insert_synth_data(true);
    const DMSample third = readMonth(1, 2024, 6)->samples.at(slotOf(15, 12, 30));
    EXPECT_EQ(third.validation, kSynthesizedSample);
    EXPECT_FLOAT_EQ(third.temperature_C, 15.0f);
    EXPECT_FALSE(third.has(SampleField::RainTotal));
    EXPECT_FALSE(Host::has(host_.logs, QStringLiteral("interpolated")));
}

// What the newest reading carried and when it was taken: only a measured reading
// (a stored one or a synthesized copy of one) counts, never a placeholder's defaults.
TEST_F(DataManagerStoreTest, TheNewestReadingsQuantitiesAndTimeFollowMeasuredReadings) {
    const auto carries = [](QNDDataManager& dm, std::initializer_list<DataTypeCode> codes) {
        for (const DataTypeCode code : codes)
            if (!dm.currentHoldsValue(code)) return false;
        return true;
    };
    const std::initializer_list<DataTypeCode> all = {
        DataType::Temperature, DataType::Dewpoint,      DataType::WindChill,     DataType::Pressure,
        DataType::WindSpeed,   DataType::WindDirection, DataType::RainRate,      DataType::Humidity,
        DataType::Gust,        DataType::UVIndex,       DataType::SolarRadiation};
    const auto carriesNone = [&](QNDDataManager& dm) {
        for (const DataTypeCode code : all)
            if (dm.currentHoldsValue(code)) return false;
        return true;
    };

    writeMonth(1, 2024, 6, {});
    auto dm = startAt(1, at(2024, 6, 15, 10, 0, 5));
    EXPECT_TRUE(carriesNone(*dm)) << "never read";
    EXPECT_EQ(dm->timeOfNewestReading(), 0.0);

    clock_.setNow(at(2024, 6, 15, 10, 1, 5));
    dm->insert_synth_data(true);
    ASSERT_EQ(dm->isCurrentEntryValid(), kPlaceholderSample);
    EXPECT_TRUE(carriesNone(*dm)) << "a placeholder is no reading";
    EXPECT_EQ(dm->timeOfNewestReading(), 0.0);

    storeAt(*dm, at(2024, 6, 15, 10, 5, 20), 12.5f);
    EXPECT_TRUE(carries(*dm, all));
    EXPECT_DOUBLE_EQ(dm->timeOfNewestReading(), at(2024, 6, 15, 10, 5, 20));

    // A given-up sample after it repeats its values: a copy of a measured reading.
    clock_.setNow(at(2024, 6, 15, 10, 10, 20));
    dm->insert_synth_data(true);
    ASSERT_EQ(dm->isCurrentEntryValid(), kSynthesizedSample);
    EXPECT_TRUE(carries(*dm, all));
    EXPECT_DOUBLE_EQ(dm->timeOfNewestReading(), at(2024, 6, 15, 10, 10, 20));

    // A placeholder stored after a reading changes neither the reading nor its values.
    ReadingToStore placeholder = reading(10.0f);
    placeholder.validation = kPlaceholderSample;
    storeAt(*dm, at(2024, 6, 15, 10, 15, 20), placeholder);
    EXPECT_TRUE(carries(*dm, all));
    EXPECT_DOUBLE_EQ(dm->timeOfNewestReading(), at(2024, 6, 15, 10, 10, 20));
    EXPECT_FLOAT_EQ(dm->get_current_temperature(), 12.5f);
}

// A station without an indoor sensor, UV or a rain gauge: the reading is stored
// without them, not as measured zeros, and so is a given-up sample that repeats it.
// A rain counter of 0 would read as a gauge that measured no rain (rain totals of
// 0.00 where there is no figure), and its next real counter as rain. The quantities
// the minute must always hold cannot be left out.
TEST_F(DataManagerStoreTest, QuantitiesTheSourceDidNotGiveAreStoredAsAbsent) {
    writeMonth(0, 2024, 6, {});
    auto dm = startAt(0, at(2024, 6, 15, 10, 0, 5));
    ReadingToStore r = reading(12.5f);
    r.int_temperature = 0.0f;
    r.int_humidity = 0.0f;
    r.uv = 0.0f;
    r.total_rain_in_mm = -1.0f;
    r.absent = DMSample::bit(SampleField::IndoorTemperature) |
               DMSample::bit(SampleField::IndoorHumidity) | DMSample::bit(SampleField::UV) |
               DMSample::bit(SampleField::Temperature);
    storeAt(*dm, at(2024, 6, 15, 10, 5, 20), r);
    clock_.setNow(at(2024, 6, 15, 10, 10, 20));
    dm->insert_synth_data(true);

    const auto month = readMonth(0, 2024, 6);
    ASSERT_TRUE(month);
    for (const int minute : {5, 10}) {
        SCOPED_TRACE(minute);
        const DMSample stored = month->samples.at(slotOf(15, 10, minute));
        EXPECT_EQ(stored.validation, minute == 5 ? kGoodSample : kSynthesizedSample);
        EXPECT_FALSE(stored.has(SampleField::IndoorTemperature));
        EXPECT_FALSE(stored.has(SampleField::IndoorHumidity));
        EXPECT_FALSE(stored.has(SampleField::UV));
        EXPECT_FALSE(stored.has(SampleField::RainTotal));
        EXPECT_TRUE(stored.has(SampleField::Solar));
        EXPECT_TRUE(stored.has(SampleField::RainRate));
        EXPECT_TRUE(stored.has(SampleField::Temperature));
        EXPECT_FLOAT_EQ(stored.temperature_C, 12.5f);
    }
    EXPECT_FALSE(dm->currentHoldsValue(DataType::IndoorTemperature));
    EXPECT_FALSE(dm->currentHoldsValue(DataType::UVIndex));
    EXPECT_FALSE(dm->currentHoldsValue(DataType::RainTotal));
    EXPECT_TRUE(dm->currentHoldsValue(DataType::SolarRadiation));
}

// At start the newest measured minute stored is the newest reading, with the
// quantities it holds; empty minutes and placeholders after it are passed over.
TEST_F(DataManagerStoreTest, AStartTakesTheNewestMeasuredMinutesQuantities) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::int32_t>> minutes;  // slot on the 15th, validation
        int newest;                                         // slot read as the newest; -1: none
    };
    const int measured = slotOf(15, 9, 0);
    const int later = slotOf(15, 9, 40);
    const std::vector<Case> cases = {
        {"a measured newest minute", {{measured, kGoodSample}}, measured},
        {"a synthesized newest minute", {{measured, kSynthesizedSample}}, measured},
        {"a placeholder after it",
         {{measured, kGoodSample}, {later, kPlaceholderSample}},
         measured},
        {"placeholders only", {{measured, kPlaceholderSample}, {later, kPlaceholderSample}}, -1},
        {"an empty month", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        // An imported minute: temperature, dew point and humidity, no barometer or wind.
        MonthData data(30 * 1440);
        data.month_start_date = storecal::localMidnight(2024, 6, 1);
        for (const auto& [slot, validation] : c.minutes) {
            SampleRecord r;
            r.core.validation = validation;
            r.set(SampleField::Temperature, 18.5f);
            r.set(SampleField::DewPoint, 11.0f);
            r.set(SampleField::Humidity, 64.0f);
            data.samples.set(slot, r);
        }
        const QString path = monthFile(1, 2024, 6);
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(monthfile::writeWholeMonth(path, data).ok());

        auto dm = startAt(1, at(2024, 6, 15, 12, 0, 30));
        const bool read = c.newest >= 0;
        EXPECT_EQ(dm->currentHoldsValue(DataType::Temperature), read);
        EXPECT_EQ(dm->currentHoldsValue(DataType::Dewpoint), read);
        EXPECT_EQ(dm->currentHoldsValue(DataType::Humidity), read);
        EXPECT_EQ(dm->currentHoldsValue(DataType::HeatIndex), read);
        for (const DataTypeCode code : {DataType::Pressure, DataType::WindSpeed,
                                        DataType::WindDirection, DataType::WindChill}) {
            EXPECT_FALSE(dm->currentHoldsValue(code)) << code;
        }
        EXPECT_DOUBLE_EQ(dm->timeOfNewestReading(), read ? at(2024, 6, 15, 9, 0) : 0.0);
        if (read) {
            EXPECT_FLOAT_EQ(dm->get_current_temperature(), 18.5f);
            EXPECT_FLOAT_EQ(dm->currentValues().rh, 64.0f);
        }
        // The index origin keeps its own time, whatever was read.
        EXPECT_GT(dm->get_date_of_last_sample(), 0.0);
    }
}

TEST_F(DataManagerStoreTest, TheFirstReadingOfANewMonthOrYear) {
    struct Case {
        const char* name;
        double last;   // the last reading of the old month
        double first;  // the first reading of the new one
        int oldYear, oldMonth, newYear, newMonth;
        bool earlierUnsaved;  // a reading a minute before the last one was not appended
        bool lastSaved;       // the last reading was appended
    };
    const std::vector<Case> cases = {
        {"a new month", at(2024, 5, 31, 23, 59, 30), at(2024, 6, 1, 0, 0, 30), 2024, 5, 2024, 6,
         false, true},
        {"a new year", at(2024, 12, 31, 23, 59, 30), at(2025, 1, 1, 0, 0, 30), 2024, 12, 2025, 1,
         false, true},
        {"a new month after an unsaved reading", at(2024, 5, 31, 23, 59, 30),
         at(2024, 6, 1, 0, 0, 30), 2024, 5, 2024, 6, false, false},
        {"a new year after an unsaved reading", at(2024, 12, 31, 23, 59, 30),
         at(2025, 1, 1, 0, 0, 30), 2024, 12, 2025, 1, false, false},
        {"a new month after an unsaved reading and a saved one", at(2024, 5, 31, 23, 59, 30),
         at(2024, 6, 1, 0, 0, 30), 2024, 5, 2024, 6, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        host_.logs.clear();
        writeMonth(1, c.oldYear, c.oldMonth, {});
        auto dm = startAt(1, c.last - 120);
        ReadingToStore earlier = reading(0.5f);
        earlier.save_data = !c.earlierUnsaved;
        storeAt(*dm, c.last - 60, earlier);
        ReadingToStore last = reading(1.0f);
        last.save_data = c.lastSaved;
        storeAt(*dm, c.last, last);
        const QString oldFile = monthFile(1, c.oldYear, c.oldMonth);
        const ino_t before = inodeOf(oldFile);

        storeAt(*dm, c.first, 2.0f);

        // The old month is written whole only when it held minutes not yet written.
        EXPECT_EQ(inodeOf(oldFile) == before, c.lastSaved && !c.earlierUnsaved);
        const int lastSlot = storecal::daysInMonth(c.oldYear, c.oldMonth) * 1440 - 1;
        auto old = readMonth(1, c.oldYear, c.oldMonth);
        EXPECT_FLOAT_EQ(old->samples.at(lastSlot).temperature_C, 1.0f);
        EXPECT_EQ(old->samples.at(lastSlot - 1).validation, kGoodSample);
        EXPECT_FLOAT_EQ(old->samples.at(lastSlot - 1).temperature_C, 0.5f);
        auto fresh = readMonth(1, c.newYear, c.newMonth);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->samples.at(0).validation, kGoodSample);
        EXPECT_FLOAT_EQ(fresh->samples.at(0).temperature_C, 2.0f);

        const DMSampleCache& cache = dm->cacheForInspection();
        EXPECT_EQ(cache.layout_year, c.newYear);
        EXPECT_EQ(cache.layout_month, c.newMonth);
        EXPECT_EQ(cache.currentMonth().start_index, 0);
        EXPECT_FLOAT_EQ(dm->getSampleByIndex(0).temperature_C, 2.0f);
        EXPECT_FLOAT_EQ(dm->getSampleByIndex(1).temperature_C, 1.0f);
        EXPECT_EQ(Host::has(host_.logs, QStringLiteral("Made directory for year 2025")),
                  c.newYear == 2025);
        EXPECT_TRUE(host_.fatalMessages.isEmpty());
    }
}

TEST_F(DataManagerStoreTest, TheTimeZoneGuardRefusesWritesOnce) {
    struct Case {
        const char* zone;
        const char* offset;
    };
    const std::vector<Case> cases = {{"Etc/GMT-2", "Offset is 2 hours."},
                                     {"Etc/GMT+2", "Offset is -2 hours."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        storetest::ScopedTimeZone utc("Etc/UTC");
        QDir(DataPaths::dataFolder()).removeRecursively();
        host_.alertTitles.clear();
        host_.alertMessages.clear();
        writeMonth(1, 2024, 6, {});
        const double t0 = at(2024, 6, 15, 10, 0, 30);
        auto dm = startAt(1, t0);
        storeAt(*dm, t0, 1.0f);
        const QByteArray written = qnd::test::readFile(monthFile(1, 2024, 6));

        storetest::ScopedTimeZone moved(c.zone);
        storeAt(*dm, t0 + 300, 2.0f);
        storeAt(*dm, t0 + 600, 3.0f);
        EXPECT_FALSE(dm->saveDataSet());
        EXPECT_FALSE(dm->updateDataSet(0, 44639));
        ASSERT_EQ(host_.alertTitles.size(), 1);
        EXPECT_EQ(host_.alertTitles[0], QStringLiteral("DATA ERROR: Data Time Zone Error."));
        EXPECT_EQ(host_.alertMessages[0],
                  QStringLiteral("This data set was created in a different time zone, QND can "
                                 "not write to this data set. ") +
                      QString::fromUtf8(c.offset));
        EXPECT_EQ(qnd::test::readFile(monthFile(1, 2024, 6)), written);
        EXPECT_TRUE(dm->isHeldMonthDirty());
    }
}

TEST_F(DataManagerStoreTest, AMonthWhoseMidnightTheClockSkipsIsWritten) {
    // Paraguay moved its clock from 00:00 to 01:00 on 1 October 2023: October starts
    // at 01:00, its first local time.
    storetest::ScopedTimeZone asuncion("America/Asuncion");
    const double first = at(2023, 9, 30, 23, 40, 30);
    ASSERT_EQ(storecal::localFields(first + 1200.0).hour, 1) << "zone data without that change";
    writeMonth(1, 2023, 9, {});
    auto dm = startAt(1, first - 600.0);
    std::vector<std::pair<double, float>> stored;
    for (double t = first; t <= at(2023, 10, 1, 2, 50, 30); t += 600.0) {
        const float temperature = static_cast<float>(stored.size());
        storeAt(*dm, t, temperature);
        stored.emplace_back(t, temperature);
    }
    ASSERT_EQ(stored.size(), 14u);

    EXPECT_TRUE(host_.alertTitles.isEmpty())
        << host_.alertMessages.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(dm->saveDataSet());
    EXPECT_FALSE(dm->isHeldMonthDirty());
    for (const auto& [t, temperature] : stored) {
        const storecal::LocalFields f = storecal::localFields(t);
        auto data = readMonth(1, f.year, f.month);
        ASSERT_TRUE(data) << f.month;
        const DMSample s = data->samples.at(storecal::slotOfInstant(t));
        EXPECT_EQ(s.validation, kGoodSample) << f.day << " " << f.hour << ":" << f.minute;
        EXPECT_FLOAT_EQ(s.temperature_C, temperature) << f.day << " " << f.hour << ":" << f.minute;
    }
}

TEST_F(DataManagerStoreTest, AFailedWriteLeavesTheOldFileIntact) {
    writeMonth(1, 2024, 6, {});
    auto dm = startAt(1, at(2024, 6, 15, 10, 0, 30));
    storeAt(*dm, at(2024, 6, 15, 10, 0, 30), 1.0f);
    const QString path = monthFile(1, 2024, 6);
    const QByteArray before = qnd::test::readFile(path);
    const QStringList filesBefore = QDir(QFileInfo(path).path()).entryList(QDir::Files);

    // Many changed minutes: the whole month no longer fits under the limit.
    SampleRecord r = *dm->heldMonthRecord(slotOf(15, 10, 0));
    for (int slot = 0; slot < 2000; ++slot) {
        r.core.time_of_sample = at(2024, 6, 1, 0, 0) + 60.0 * slot;
        ASSERT_TRUE(dm->setSampleByDate(r.core.time_of_sample, r));
    }
    {
        qnd::test::FileSizeLimit limit(static_cast<rlim_t>(before.size() + 4096));
        EXPECT_FALSE(dm->saveDataSet());
    }
    EXPECT_EQ(qnd::test::readFile(path), before);
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), filesBefore);
    EXPECT_TRUE(dm->isHeldMonthDirty());
    ASSERT_EQ(host_.fatalTitles.size(), 1);
    EXPECT_EQ(host_.fatalTitles[0], QStringLiteral("Fatal Error."));

    // An append that stops short is taken back.
    host_.fatalTitles.clear();
    {
        qnd::test::FileSizeLimit limit(static_cast<rlim_t>(before.size() + 20));
        storeAt(*dm, at(2024, 6, 15, 10, 5, 30), 2.0f);
    }
    EXPECT_EQ(qnd::test::readFile(path), before);
    EXPECT_EQ(host_.fatalTitles.size(), 1);
}

TEST_F(DataManagerStoreTest, DamagedMonthFiles) {
    struct Case {
        const char* name;
        int month;  // June is the current month, May an older one
        QByteArray bytes;
        bool initialize;
        const char* title;
        bool setAside;
    };
    const QByteArray header = QByteArray::fromStdString(monthfile::header());
    const QByteArray noVersion = "QND data\nVERS:x\n\n  0 t:010000 T:5.00 V:4 \n";
    const QByteArray later = "QND data\nVERS:4\n\n  0 t:010000 T:5.00 V:4 \n";
    const std::vector<Case> cases = {
        {"an empty current month", 6, QByteArray(), true, "Corrupt Data Detected!", false},
        {"an older month without a version, quit", 5, noVersion, false, "Corrupt Data Detected!",
         false},
        {"an older month without a version, initialize", 5, noVersion, true,
         "Corrupt Data Detected!", true},
        {"a current month without a version, initialize", 6, noVersion, true,
         "Corrupt Data Detected!", true},
        {"a later version", 5, later, true, "Later Version Detected!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        host_ = Host();
        host_.chooseInitialize = c.initialize;
        writeMonth(1, 2024, 6, {});
        writeMonth(1, 2024, 4, {});
        const QString damaged = monthFile(1, 2024, c.month);
        ASSERT_TRUE(qnd::test::writeFile(damaged, c.bytes));

        auto dm = startAt(1, at(2024, 6, 15, 10, 0, 30));
        const int mayIndex = slotOf(15, 10, 0) + 1;
        const DMSample may = dm->getSampleByIndex(mayIndex);
        storeAt(*dm, at(2024, 6, 15, 10, 0, 30), 1.0f);

        ASSERT_FALSE(host_.damagedTitles.isEmpty());
        EXPECT_EQ(host_.damagedTitles[0], QString::fromUtf8(c.title));
        const QString bad = damaged + QStringLiteral(".bad");
        if (c.setAside) {
            EXPECT_EQ(qnd::test::readFile(bad), c.bytes);
            EXPECT_TRUE(qnd::test::readFile(damaged).startsWith(header));
            EXPECT_TRUE(Host::has(host_.logs, QStringLiteral("It was kept as ") + bad));
            EXPECT_TRUE(host_.alertTitles.contains(QStringLiteral("Damaged Data File Set Aside.")));
            if (c.month == 5) {
                EXPECT_EQ(may.validation, kNoSample);
            }
        } else {
            // Never replaced: the user restores it.
            EXPECT_FALSE(QFileInfo::exists(bad));
            EXPECT_EQ(qnd::test::readFile(damaged), c.bytes);
            if (c.month == 5) {
                EXPECT_EQ(may.validation, kVoidSample);
            }
        }
        // The current month takes the reading whenever it could be read or replaced.
        const bool currentUsable = c.month == 5 || c.setAside;
        auto june = readMonth(1, 2024, 6);
        EXPECT_EQ(june && june->samples.at(slotOf(15, 10, 0)).validation == kGoodSample,
                  currentUsable);
    }
}

TEST_F(DataManagerStoreTest, ANewLocationGetsItsCurrentMonth) {
    clock_.setNow(at(2024, 6, 15, 10, 0));
    auto dm = make(2);
    dm->createLocation();
    EXPECT_TRUE(Host::has(host_.console, QStringLiteral("QNDDataManager:createLocation - No path "
                                                        "to data. Will initialise path.")));
    EXPECT_TRUE(Host::has(host_.console,
                          QStringLiteral("QNDDataManager:createLocation - Data Initialised.")));
    EXPECT_EQ(qnd::test::readFile(monthFile(2, 2024, 6)).toStdString(), monthfile::header());
    EXPECT_EQ(host_.reinits, std::vector<int>{2});

    setInUse(1, false);
    auto unused = make(1);
    unused->createLocation();
    ASSERT_EQ(host_.fatalMessages.size(), 1);
    EXPECT_EQ(host_.fatalMessages[0],
              QStringLiteral("Fatal error in QNDDataManager createLocation - (no path) Couldn't "
                             "create data set. QND will quit."));
    EXPECT_FALSE(unused->loadCurrentMonthData());
    ASSERT_EQ(host_.fatalMessages.size(), 2);
    EXPECT_EQ(host_.fatalMessages[1],
              QStringLiteral("Fatal error in QNDDataManager loadCurrentMonthData - (no path) "
                             "Couldn't create data set. QND will quit."));
}

}  // namespace
