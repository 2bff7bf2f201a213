// A station driver's channels, as the host turns them into its reading: every
// ChannelType to its field and flag, through the test driver plug-in.

#include <gtest/gtest.h>

#include "core/stationhost/StationPlugInManager.h"
#include "core/stationhost/StationReadingMapping.h"
#include "core/stationhost_fixture.h"
#include "support/CaseNames.h"

namespace {

using qnd::test::PrintTo;  // cases print as their names

using namespace stationhost_test;

using Value = double (*)(const WeatherReading&);
using Flag = bool (*)(const WeatherReading&);

// Expands to a lambda that captures nothing, so it converts to the plain function pointer the
// table stores. The argument is pasted as text, so a path such as T1toT8[0].value works as well as
// a simple field name. Widening to double lets one comparison serve floats and integer counts, and
// the largest 32-bit count, 4294967295, still fits exactly.
#define V(field) [](const WeatherReading& w) { return static_cast<double>(w.field); }
#define G(field) [](const WeatherReading& w) { return static_cast<bool>(w.field); }

struct MappingCase {
    // Names the case in the test list and in the failure messages of the unknown-type test.
    // GoogleTest needs parameter names that are unique and free of spaces and punctuation.
    std::string name;
    ChannelType type;
    float value;
    // Zero marks the value as invalid and any other number as valid; the table uses 0, 1 and 2.
    std::uint8_t status;
    Value stored;
    Flag flag;  // null: the field has no flag
    // Compared as a double, so a decimal that float cannot hold exactly needs the f suffix: 2.4f
    // widened to double is not equal to 2.4.
    double expected;
};

const MappingCase kMappingCases[] = {
    {"OutsideTemperature", ChannelType::OutsideTemperature, 21.5f, 1, V(ext_temperature_in_C),
     G(got_ext_temperature), 21.5},
    {"DewPoint", ChannelType::DewPoint, 9.25f, 1, V(dewpoint_in_C), G(got_dewpoint), 9.25},
    {"WindChill", ChannelType::WindChill, -3.5f, 1, V(windchill_in_C), G(got_windchill), -3.5},
    {"PressureInvalid", ChannelType::Pressure, 1013.0f, 0, V(rel_pressure_in_MB),
     G(got_rel_pressure), 1013.0},
    {"WindSpeed", ChannelType::WindSpeed, 14.0f, 1, V(windspeed_in_KMH), G(got_windspeed), 14.0},
    {"AverageWindSpeed", ChannelType::AverageWindSpeed, 11.0f, 1, V(average_windspeed_in_KMH),
     G(got_average_windspeed), 11.0},
    {"WindDirection", ChannelType::WindDirection, 270.0f, 1, V(winddirection_in_degrees),
     G(got_winddirection), 270.0},
    {"AverageWindDirection", ChannelType::AverageWindDirection, 265.0f, 1, V(average_winddirection),
     nullptr, 265.0},
    {"RainRate", ChannelType::RainRate, 2.4f, 1, V(precipitation_in_mm_per_hour),
     G(got_precipitation_per_hour), 2.4f},
    {"RainToday", ChannelType::RainToday, 7.5f, 1, V(precipitation_in_mm_24hour),
     G(got_precipitation_per_24hour), 7.5},
    {"RainTodayBelowZero", ChannelType::RainToday, -0.2f, 1, V(precipitation_in_mm_24hour),
     G(got_precipitation_per_24hour), 0.0},
    {"RainTotal", ChannelType::RainTotal, 812.5f, 1, V(total_rain_in_mm), G(got_total_rain), 812.5},
    {"OutsideHumidityTruncated", ChannelType::OutsideHumidity, 57.9f, 1, V(ext_humidity),
     G(got_ext_hum), 57.0},
    {"InsideHumidityTruncated", ChannelType::InsideHumidity, 41.99f, 1, V(int_humidity),
     G(got_int_hum), 41.0},
    {"InsideTemperature", ChannelType::InsideTemperature, 19.0f, 1, V(int_temperature_in_C),
     G(got_int_temperature), 19.0},
    {"Gust1Minute", ChannelType::Gust1Minute, 30.0f, 1, V(windgust_in_KMH_1_mins), nullptr, 30.0},
    {"Gust5Minutes", ChannelType::Gust5Minutes, 31.0f, 1, V(windgust_in_KMH_5_mins), nullptr, 31.0},
    {"Gust10Minutes", ChannelType::Gust10Minutes, 32.0f, 1, V(windgust_in_KMH_10_mins), nullptr,
     32.0},
    {"Gust15Minutes", ChannelType::Gust15Minutes, 33.0f, 1, V(windgust_in_KMH_15_mins), nullptr,
     33.0},
    {"GustDirection1Minute", ChannelType::GustDirection1Minute, 10.0f, 1, V(wind_gust_dir1minute),
     nullptr, 10.0},
    {"GustDirection5Minutes", ChannelType::GustDirection5Minutes, 20.0f, 1, V(wind_gust_dir5minute),
     nullptr, 20.0},
    {"GustDirection10Minutes", ChannelType::GustDirection10Minutes, 30.0f, 1,
     V(wind_gust_dir10minute), nullptr, 30.0},
    {"GustDirection15Minutes", ChannelType::GustDirection15Minutes, 40.0f, 1,
     V(wind_gust_dir15minute), nullptr, 40.0},
    {"SolarRadiation", ChannelType::SolarRadiation, 640.0f, 1, V(solar_radiation_WM2),
     G(got_solar_radiation), 640.0},
    {"UVIndex", ChannelType::UVIndex, 6.0f, 1, V(uv_index), G(got_uv_index), 6.0},
    {"ExtraTemperature1", ChannelType::ExtraTemperature1, 4.0f, 1, V(T1toT8[0].value),
     G(T1toT8[0].valid), 4.0},
    {"ExtraTemperature8", ChannelType::ExtraTemperature8, 5.0f, 1, V(T1toT8[7].value),
     G(T1toT8[7].valid), 5.0},
    {"ExtraHumidity1", ChannelType::ExtraHumidity1, 60.0f, 1, V(H1toH8[0].value),
     G(H1toH8[0].valid), 60.0},
    {"ExtraHumidity8Invalid", ChannelType::ExtraHumidity8, 61.0f, 0, V(H1toH8[7].value),
     G(H1toH8[7].valid), 61.0},
    {"LeafWetness1", ChannelType::LeafWetness1, 3.0f, 1, V(Lw1toLw4[0].value), G(Lw1toLw4[0].valid),
     3.0},
    {"LeafWetness4", ChannelType::LeafWetness4, 4.0f, 1, V(Lw1toLw4[3].value), G(Lw1toLw4[3].valid),
     4.0},
    {"SoilMoisture1", ChannelType::SoilMoisture1, 25.0f, 1, V(Sm1toSm4[0].value),
     G(Sm1toSm4[0].valid), 25.0},
    {"SoilMoisture4", ChannelType::SoilMoisture4, 26.0f, 1, V(Sm1toSm4[3].value),
     G(Sm1toSm4[3].valid), 26.0},
    {"LeafTemperature1", ChannelType::LeafTemperature1, 12.0f, 1, V(Lt1toLt4[0].value),
     G(Lt1toLt4[0].valid), 12.0},
    {"LeafTemperature4", ChannelType::LeafTemperature4, 13.0f, 1, V(Lt1toLt4[3].value),
     G(Lt1toLt4[3].valid), 13.0},
    {"SoilTemperature1", ChannelType::SoilTemperature1, 8.0f, 1, V(St1toSt4[0].value),
     G(St1toSt4[0].valid), 8.0},
    {"SoilTemperature4", ChannelType::SoilTemperature4, 9.0f, 1, V(St1toSt4[3].value),
     G(St1toSt4[3].valid), 9.0},
    {"RainThisMonth", ChannelType::RainThisMonth, 55.0f, 1, V(monthly_rain), G(got_monthly_rain),
     55.0},
    {"RainThisYear", ChannelType::RainThisYear, 555.0f, 2, V(yearly_rain), G(got_yearly_rain),
     555.0},
    {"ETToday", ChannelType::ETToday, 1.5f, 1, V(daily_et), G(got_daily_et), 1.5},
    {"ETThisMonth", ChannelType::ETThisMonth, 15.0f, 1, V(monthly_et), G(got_monthly_et), 15.0},
    {"ETThisYear", ChannelType::ETThisYear, 150.0f, 0, V(yearly_et), G(got_yearly_et), 150.0},
    {"GoodComms", ChannelType::GoodComms, 1234.9f, 1, V(good_comms), nullptr, 1234.0},
    {"CommsTimeouts", ChannelType::CommsTimeouts, 17.0f, 1, V(bad_comms), nullptr, 17.0},
    {"ImplausibleReadings", ChannelType::ImplausibleReadings, 5.0f, 1, V(implausible_data), nullptr,
     5.0},
    {"CountsAreNeverNegative", ChannelType::GoodComms, -3.0f, 1, V(good_comms), nullptr, 0.0},
    {"CountsStopAtTheTopOfTheirRange", ChannelType::ImplausibleReadings, 1.0e12f, 1,
     V(implausible_data), nullptr, 4294967295.0},
};

class ChannelMapping : public StationHostTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(ChannelMapping, StoresTheValueAndItsFlagInTheField) {
    const MappingCase& c = GetParam();
    control->setChannels({c.type});
    // The 0 here is the position in the channel list set just above, not the channel type.
    control->setChannelData(0, ChannelData{c.value, 0, c.status});
    connectAndActivate();

    const WeatherReading w = refresh();
    // The value is expected whatever the status: the invalid pressure row still stores 1013, and
    // only its flag is false.
    EXPECT_DOUBLE_EQ(c.stored(w), c.expected);
    if (c.flag) {
        // A status of 2, as in the RainThisYear row, must count as valid just like 1.
        EXPECT_EQ(c.flag(w), c.status != 0);
    }
    // Holds for the rows with status 0 as well: an invalid channel does not mean that
    // communication failed.
    EXPECT_TRUE(w.got_comms);
}

INSTANTIATE_TEST_SUITE_P(EveryType, ChannelMapping, ::testing::ValuesIn(kMappingCases),
                         clocklog_test::CaseName{});

// Separates two kinds of missing data that both arrive with status 0. The special no-value number
// leaves field and flag alone, so 18.0 stays and stays valid. An ordinary number marked invalid is
// stored and clears the flag, so the pressure goes from 1001 to 999 and is no longer good.
TEST_F(StationHostTest, AChannelWithNoDataKeepsThePreviousValueAndFlag) {
    control->setChannels({ChannelType::OutsideTemperature, ChannelType::Pressure});
    control->setChannelData(0, ChannelData{18.0f, 0, 1});
    control->setChannelData(1, ChannelData{1001.0f, 0, 1});
    connectAndActivate();
    // Puts valid values into the host's reading first; without this refresh there would be nothing
    // for the second one to keep.
    refresh();

    control->setChannelData(0, ChannelData{kNoChannelValue, 0, 0});
    control->setChannelData(1, ChannelData{999.0f, 0, 0});
    const WeatherReading w = refresh();
    EXPECT_FLOAT_EQ(w.ext_temperature_in_C, 18.0f);
    EXPECT_TRUE(w.got_ext_temperature);
    EXPECT_FLOAT_EQ(w.rel_pressure_in_MB, 999.0f);
    EXPECT_FALSE(w.got_rel_pressure);
}

// The host's reading lives on between refreshes, and this channel adds to the timeout count
// instead of replacing it, so an unchanged 3 gives 3 and then 6.
TEST_F(StationHostTest, FailedChecksAddToTheTimeoutsAtEveryRefresh) {
    control->setChannels({ChannelType::CommsFailedChecks});
    control->setChannelData(0, ChannelData{3.0f, 0, 1});
    connectAndActivate();
    EXPECT_EQ(refresh().bad_comms, 3u);
    EXPECT_EQ(refresh().bad_comms, 6u);

    // With the timeouts channel first, the sum starts from the driver's count.
    control->setChannels({ChannelType::CommsTimeouts, ChannelType::CommsFailedChecks});
    control->setChannelData(0, ChannelData{10.0f, 0, 1});
    control->setChannelData(1, ChannelData{3.0f, 0, 1});
    // The driver is activated again after its channel list has changed, before the next refresh
    // uses the new list.
    ASSERT_TRUE(host->activateDriver(kTestStation));
    EXPECT_EQ(refresh().bad_comms, 13u);
    // The second refresh is the telling one: the timeouts channel sets the count back to 10 before
    // 3 is added, so it stays at 13 where plain adding would reach 16.
    EXPECT_EQ(refresh().bad_comms, 13u);
}

TEST_F(StationHostTest, AnUnknownChannelTypeChangesNothingAndIsTraced) {
    // With a store present, the host would fill in today's rain and its flag when the driver gives
    // none, and the comparison with an untouched reading would fail.
    controller.have_store = false;
    control->setChannels({ChannelType::OutOfRange});
    control->setChannelData(0, ChannelData{42.0f, 0, 1});
    connectAndActivate();
    // Created just before the refresh, because the trace is written while the channels are being
    // read.
    clocklog_test::ConsoleCapture console;
    const WeatherReading w = refresh();
    // A default-built reading is the baseline for all the fields the table can reach.
    const WeatherReading untouched;
    for (const MappingCase& c : kMappingCases) {
        EXPECT_EQ(c.stored(w), c.stored(untouched)) << c.name;
        if (c.flag) {
            EXPECT_EQ(c.flag(w), c.flag(untouched)) << c.name;
        }
    }
    // The expected line carries the channel's position and the number of its type, and its
    // trailing space is part of the text.
    EXPECT_TRUE(console.lines().contains(
        QStringLiteral("***Debug Info***[StationPlugInmanager getImmediateWeather]  - unknown "
                       "type - hit default! Chan: 0 Type:-1 ")));
}

// ---- Daily rain from the store when the driver has none ----

struct DailyRainCase {
    std::string name;
    bool total_rain;     // the driver has a valid rain total
    std::int32_t units;  // the store's rain unit: 0 mm, 1 inches
    // In millimetres whatever the store's unit, because the reading's field is in millimetres.
    float expected_mm;
};

class DailyRainFromStore : public StationHostTest,
                           public ::testing::WithParamInterface<DailyRainCase> {};

// The driver offers no rain-today channel, so the host has to get the figure elsewhere. A valid
// rain total is passed to the controller, which answers 0.75; without one the stored 0.5 is used.
// Either figure is in the store's unit, so with inches they become 19.05 and 12.7 mm.
TEST_P(DailyRainFromStore, FillsTodaysRainInMillimetres) {
    const DailyRainCase& c = GetParam();
    // The two sources hold different amounts, so the result shows which one was used.
    controller.store.daily_rain = 0.5f;
    controller.daily_rain_with_current = 0.75f;
    controller.store.rain_units = c.units;
    control->setChannels({ChannelType::RainTotal});
    // The bool becomes the channel's status, 1 for valid and 0 for invalid; the total of 300 is
    // sent either way.
    control->setChannelData(0, ChannelData{300.0f, 0, static_cast<std::uint8_t>(c.total_rain)});
    connectAndActivate();

    const WeatherReading w = refresh();
    EXPECT_FLOAT_EQ(w.precipitation_in_mm_24hour, c.expected_mm);
    EXPECT_TRUE(w.got_precipitation_per_24hour);
    if (c.total_rain) {
        // The total reaches the controller as the driver gave it, 300, even in the case where the
        // store works in inches.
        EXPECT_FLOAT_EQ(controller.lastTotalForDailyRain(), 300.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DailyRainFromStore,
    ::testing::Values(DailyRainCase{"WithTheCurrentTotalInMillimetres", true, 0, 0.75f},
                      DailyRainCase{"WithTheCurrentTotalInInches", true, 1, 0.75f * 25.4f},
                      DailyRainCase{"StoredOnlyInMillimetres", false, 0, 0.5f},
                      DailyRainCase{"StoredOnlyInInches", false, 1, 0.5f * 25.4f}),
    clocklog_test::CaseName{});

TEST_F(StationHostTest, OnceTheDriverGaveTodaysRainTheStoreIsNotAskedAgain) {
    // Far from the driver's 2.0, so a value taken from the store would show at once.
    controller.store.daily_rain = 9.0f;
    control->setChannels({ChannelType::RainToday});
    control->setChannelData(0, ChannelData{2.0f, 0, 1});
    connectAndActivate();
    EXPECT_FLOAT_EQ(refresh().precipitation_in_mm_24hour, 2.0f);

    // The channel falls silent: today's rain stays the driver's, not the store's.
    control->setChannelData(0, ChannelData{kNoChannelValue, 0, 0});
    EXPECT_FLOAT_EQ(refresh().precipitation_in_mm_24hour, 2.0f);
}

TEST_F(StationHostTest, ASampleKeepsItsOwnConditionsTextWhenTheReadingMovesOn) {
    controller.scripted_conditions = QStringLiteral("Scattered Clouds");
    connectAndActivate();
    refresh();
    const SampleReading sample = host->getLatestWeather();
    // Declared as a value, not a reference, so it is a snapshot that the next refresh must not
    // alter.
    WeatherReading live = host->currentReading();

    controller.scripted_conditions = QStringLiteral("Heavy Rain");
    refresh();
    EXPECT_EQ(sample.current_conditions.text(), QStringLiteral("Scattered Clouds"));
    EXPECT_EQ(live.current_conditions.text(), QStringLiteral("Scattered Clouds"));
    // Shows that the second refresh really changed the text, without which the two checks above
    // would prove nothing.
    EXPECT_EQ(host->getLatestWeather().current_conditions.text(), QStringLiteral("Heavy Rain"));
}

// ---- The sample built from the reading ----

TEST(SampleFromReading, CrossesTheWindFieldsAndCopiesTheRest) {
    // Current and average wind get different values, and their speed flags differ, so each check
    // below can tell which of the two a sample field came from.
    WeatherReading w;
    w.windspeed_in_KMH = 12.0f;
    w.got_windspeed = true;
    w.average_windspeed_in_KMH = 8.0f;
    w.got_average_windspeed = false;
    w.winddirection_in_degrees = 90.0f;
    w.average_winddirection = 100.0f;
    w.got_winddirection = true;
    w.windgust_in_KMH_15_mins = 30.0f;
    w.int_humidity = 45;
    w.got_int_hum = true;
    w.St1toSt4[2] = SensorValue{-2.5f, true};
    w.yearly_et = 300.0f;
    w.got_yearly_et = true;
    w.current_conditions.set(QStringLiteral("Sunny"));

    // Calls the mapping directly, with no host or driver, so the result depends on the reading
    // above alone.
    const SampleReading s = StationReadingMapping::makeSampleReading(w);
    EXPECT_FLOAT_EQ(s.windspeed_in_KMH, 12.0f);
    // The speed itself is the current one, 12, but its flag follows the average speed, so a sample
    // can hold a fresh speed that is marked as not received.
    EXPECT_FALSE(s.got_windspeed) << "the average speed's flag";
    // Here the crossing runs the other way: the value is the average, 100, while the flag belongs
    // to the current direction.
    EXPECT_FLOAT_EQ(s.winddirection_in_degrees, 100.0f) << "the average direction";
    EXPECT_TRUE(s.got_winddirection) << "the current direction's flag";
    // The gust fields have no flags of their own in the reading, so the sample borrows one.
    EXPECT_TRUE(s.got_windgust) << "the current speed's flag";
    EXPECT_FLOAT_EQ(s.windgust_in_KMH_15_mins, 30.0f);
    EXPECT_FLOAT_EQ(s.int_humidity, 45.0f);
    EXPECT_TRUE(s.got_internal_humidity);
    EXPECT_FLOAT_EQ(s.St1toSt4[2].value, -2.5f);
    EXPECT_TRUE(s.St1toSt4[2].valid);
    EXPECT_TRUE(s.got_yearly_et);
    EXPECT_EQ(s.current_conditions.text(), QStringLiteral("Sunny"));
}

}  // namespace
