// A stored minute rebuilt as a station reading for the weather service's catch-up:
// only minutes that hold a station sample count, the day's rain is never claimed,
// and the optional sensors come only from channels and values the station has.

#include "core/controller/HistoricalReading.h"

#include <gtest/gtest.h>

namespace {

SampleRecord storedMinute(std::int32_t validation) {
    SampleRecord minute;
    minute.core.validation = validation;
    minute.set(SampleField::Temperature, -3.5f);
    minute.set(SampleField::Humidity, 87.9f);
    minute.set(SampleField::IndoorTemperature, 21.0f);
    minute.set(SampleField::IndoorHumidity, 44.6f);
    minute.set(SampleField::DewPoint, -5.0f);
    minute.set(SampleField::Pressure, 1013.2f);
    minute.set(SampleField::RainRate, 1.2f);
    minute.set(SampleField::WindSpeed, 14.0f);
    minute.set(SampleField::WindDirection, 225.0f);
    minute.set(SampleField::WindChill, -8.0f);
    minute.set(SampleField::Gust, 31.0f);
    minute.set(SampleField::Solar, 420.0f);
    minute.set(SampleField::UV, 3.0f);
    minute.extras.set(ExtraField::T2, 12.5f);
    minute.extras.set(ExtraField::T3, 0.0f);
    minute.extras.set(ExtraField::St1, 9.0f);
    return minute;
}

TEST(HistoricalReading, OnlyMinutesHoldingAStationSampleCount) {
    struct Case {
        std::int32_t validation;
        bool counts;
    };
    for (const Case c :
         {Case{kNoSample, false}, Case{kSynthesizedSample, false}, Case{kGoodSample, true},
          Case{kVoidSample, false}, Case{kFillCopy, true}}) {
        WeatherReading place{};
        place.ext_temperature_in_C = 99.0f;
        EXPECT_EQ(historicalReading(storedMinute(c.validation), {}, place), c.counts)
            << c.validation;
        if (!c.counts) {
            EXPECT_EQ(place.ext_temperature_in_C, 99.0f) << "left alone: " << c.validation;
            EXPECT_FALSE(place.got_ext_temperature);
        }
    }
}

TEST(HistoricalReading, TheMinuteBecomesTheReadingItWouldHaveBeen) {
    WeatherReading place{};
    place.precipitation_in_mm_24hour = 5.0f;
    place.got_precipitation_per_24hour = true;
    place.total_rain_in_mm = 812.0f;
    ASSERT_TRUE(historicalReading(storedMinute(kGoodSample), {}, place));

    EXPECT_FLOAT_EQ(place.ext_temperature_in_C, -3.5f);
    EXPECT_TRUE(place.got_ext_temperature);
    EXPECT_EQ(place.ext_humidity, 87) << "truncated";
    EXPECT_EQ(place.int_humidity, 44);
    EXPECT_FLOAT_EQ(place.rel_pressure_in_MB, 1013.2f);
    EXPECT_TRUE(place.got_rel_pressure);
    EXPECT_FLOAT_EQ(place.average_windspeed_in_KMH, 14.0f);
    EXPECT_TRUE(place.got_average_windspeed);
    EXPECT_FLOAT_EQ(place.average_winddirection, 225.0f);
    EXPECT_FLOAT_EQ(place.windgust_in_KMH_10_mins, 31.0f);
    EXPECT_FLOAT_EQ(place.wind_gust_dir15minute, 225.0f);
    // A stored minute knows nothing of the day's rain: none is claimed.
    EXPECT_FALSE(place.got_precipitation_per_24hour);
    EXPECT_EQ(place.precipitation_in_mm_24hour, 0.0f);
    EXPECT_FALSE(place.got_current_conditions);
    EXPECT_EQ(place.total_rain_in_mm, 812.0f) << "what the minute cannot give stays";
    // Without the channels the station lacks, no solar radiation and no UV.
    EXPECT_FALSE(place.got_solar_radiation);
    EXPECT_FALSE(place.got_uv_index);
    // An extra sensor counts only with a value above zero.
    EXPECT_TRUE(place.T1toT8[1].valid);
    EXPECT_FLOAT_EQ(place.T1toT8[1].value, 12.5f);
    EXPECT_FALSE(place.T1toT8[2].valid);
    EXPECT_FALSE(place.T1toT8[0].valid);
    EXPECT_TRUE(place.St1toSt4[0].valid);
}

TEST(HistoricalReading, SolarAndUVComeWithTheirChannels) {
    WeatherReading place{};
    ASSERT_TRUE(historicalReading(storedMinute(kGoodSample), {.solar = true, .uv = true}, place));
    EXPECT_TRUE(place.got_solar_radiation);
    EXPECT_FLOAT_EQ(place.solar_radiation_WM2, 420.0f);
    EXPECT_TRUE(place.got_uv_index);
    EXPECT_FLOAT_EQ(place.uv_index, 3.0f);
}

// A minute imported from a file that carried temperature and pressure alone: the
// other quantities are not claimed, so no default goes out as a reading.
TEST(HistoricalReading, AQuantityTheMinuteDoesNotHoldIsNotClaimed) {
    SampleRecord minute;
    minute.core.validation = kGoodSample;
    minute.set(SampleField::Temperature, 12.17f);
    minute.set(SampleField::Pressure, 1013.25f);
    WeatherReading place{};
    ASSERT_TRUE(historicalReading(minute, {.solar = true, .uv = true}, place));
    EXPECT_TRUE(place.got_ext_temperature);
    EXPECT_TRUE(place.got_rel_pressure);
    for (const bool claimed :
         {place.got_ext_hum, place.got_int_temperature, place.got_int_hum, place.got_dewpoint,
          place.got_precipitation_per_hour, place.got_windspeed, place.got_average_windspeed,
          place.got_winddirection, place.got_windchill, place.got_solar_radiation,
          place.got_uv_index}) {
        EXPECT_FALSE(claimed);
    }
    EXPECT_EQ(place.windgust_in_KMH_1_mins, 0.0f);
}

}  // namespace
