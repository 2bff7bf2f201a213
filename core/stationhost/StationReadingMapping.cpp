/*
 * Turns single channel values from a station driver into fields of a WeatherReading, and copies
 * such a reading into a SampleReading. storeChannelValue looks in the float table, then in the
 * sensor runs, then in a switch for channels that need conversion, and stops at the first match.
 * clearStaleFlags walks the same sensor runs but names the other flags by hand, so a new flagged
 * field must be considered in both places. No state is kept between calls. The two communication
 * error channels share one counter, so timeouts have to be stored before failed checks.
 */
#include "core/stationhost/StationReadingMapping.h"

#include <cmath>
#include <limits>

#include "drivers/api/ChannelType.h"

namespace StationReadingMapping {

namespace {

/// A float field with its flag (or none).
struct FloatField {
    ChannelType type;
    // A pointer to member names the field without an object, so one constant table serves
    // whichever reading is passed in.
    float WeatherReading::*value;
    // Null where the reading has no flag for the value; storeChannelValue tests for that before
    // writing.
    bool WeatherReading::*flag;
};

// RainToday must stay out of this table: it is searched before the switch, so an entry here would
// skip the clamp at zero and return Field instead of DailyRain.
const FloatField kFloatFields[] = {
    {ChannelType::OutsideTemperature, &WeatherReading::ext_temperature_in_C,
     &WeatherReading::got_ext_temperature},
    {ChannelType::DewPoint, &WeatherReading::dewpoint_in_C, &WeatherReading::got_dewpoint},
    {ChannelType::WindChill, &WeatherReading::windchill_in_C, &WeatherReading::got_windchill},
    {ChannelType::Pressure, &WeatherReading::rel_pressure_in_MB, &WeatherReading::got_rel_pressure},
    {ChannelType::WindSpeed, &WeatherReading::windspeed_in_KMH, &WeatherReading::got_windspeed},
    {ChannelType::AverageWindSpeed, &WeatherReading::average_windspeed_in_KMH,
     &WeatherReading::got_average_windspeed},
    {ChannelType::WindDirection, &WeatherReading::winddirection_in_degrees,
     &WeatherReading::got_winddirection},
    {ChannelType::AverageWindDirection, &WeatherReading::average_winddirection, nullptr},
    {ChannelType::RainRate, &WeatherReading::precipitation_in_mm_per_hour,
     &WeatherReading::got_precipitation_per_hour},
    {ChannelType::RainTotal, &WeatherReading::total_rain_in_mm, &WeatherReading::got_total_rain},
    {ChannelType::InsideTemperature, &WeatherReading::int_temperature_in_C,
     &WeatherReading::got_int_temperature},
    {ChannelType::Gust1Minute, &WeatherReading::windgust_in_KMH_1_mins, nullptr},
    {ChannelType::Gust5Minutes, &WeatherReading::windgust_in_KMH_5_mins, nullptr},
    {ChannelType::Gust10Minutes, &WeatherReading::windgust_in_KMH_10_mins, nullptr},
    {ChannelType::Gust15Minutes, &WeatherReading::windgust_in_KMH_15_mins, nullptr},
    {ChannelType::GustDirection1Minute, &WeatherReading::wind_gust_dir1minute, nullptr},
    {ChannelType::GustDirection5Minutes, &WeatherReading::wind_gust_dir5minute, nullptr},
    {ChannelType::GustDirection10Minutes, &WeatherReading::wind_gust_dir10minute, nullptr},
    {ChannelType::GustDirection15Minutes, &WeatherReading::wind_gust_dir15minute, nullptr},
    {ChannelType::SolarRadiation, &WeatherReading::solar_radiation_WM2,
     &WeatherReading::got_solar_radiation},
    {ChannelType::UVIndex, &WeatherReading::uv_index, &WeatherReading::got_uv_index},
    {ChannelType::RainThisMonth, &WeatherReading::monthly_rain, &WeatherReading::got_monthly_rain},
    {ChannelType::RainThisYear, &WeatherReading::yearly_rain, &WeatherReading::got_yearly_rain},
    {ChannelType::ETToday, &WeatherReading::daily_et, &WeatherReading::got_daily_et},
    {ChannelType::ETThisMonth, &WeatherReading::monthly_et, &WeatherReading::got_monthly_et},
    {ChannelType::ETThisYear, &WeatherReading::yearly_et, &WeatherReading::got_yearly_et},
};

/// A run of extra sensors: codes first..first+count-1 fill elements 0..count-1.
struct SensorRun {
    std::int32_t first;
    // Must not exceed the array's length, because the index is checked against this count alone.
    std::int32_t count;
    // Returns the first element of the array inside the given reading, so writes through it land
    // in the caller's record. Lambdas without captures convert to this plain function pointer.
    SensorValue* (*array)(WeatherReading&);
};

// The runs are adjacent and must not overlap, as the first one containing a code wins: 25 to 32,
// 33 to 40, 41 to 44, 45 to 48, 49 to 52 and 53 to 56.
const SensorRun kSensorRuns[] = {
    {25, 8, [](WeatherReading& w) { return w.T1toT8; }},
    {33, 8, [](WeatherReading& w) { return w.H1toH8; }},
    {41, 4, [](WeatherReading& w) { return w.Lw1toLw4; }},
    {45, 4, [](WeatherReading& w) { return w.Sm1toSm4; }},
    {49, 4, [](WeatherReading& w) { return w.Lt1toLt4; }},
    {53, 4, [](WeatherReading& w) { return w.St1toSt4; }},
};

}  // namespace

// The range is checked before the cast because converting a float that does not fit the integer
// type is undefined. 3.9 gives 3, 0.5 gives 0 and 5e9 gives 4294967295.
std::uint32_t toCount(float value) {
    // Written as a negated test because every comparison with not-a-number is false; value <= 0
    // would let it through to the cast.
    if (!(value > 0.0f)) return 0;  // negative and not-a-number alike
    const double whole = std::trunc(static_cast<double>(value));
    // A double holds this limit exactly, while a float would round it up to 4294967296.
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    return whole >= kMax ? std::numeric_limits<std::uint32_t>::max()
                         : static_cast<std::uint32_t>(whole);
}

// -3.7 gives -3 and 56.8 gives 56. There is no limit to 0 to 100, so 130 stays 130.
std::int32_t toWholePercent(float value) {
    // Not-a-number would fail both limit tests below and reach the cast.
    if (std::isnan(value)) return 0;
    const double whole = std::trunc(static_cast<double>(value));
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    if (whole >= kMax) return std::numeric_limits<std::int32_t>::max();
    if (whole <= kMin) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(whole);
}

Stored storeChannelValue(WeatherReading& w, std::int32_t type, const ChannelData& data) {
    // Tested before anything is written, so an absent value cannot overwrite the last one or its
    // flag.
    if (data.value == kNoChannelValue) return Stored::NoData;
    // A zero status does not stop the store: the value is written anyway and only the flag tells
    // readers not to use it.
    const bool valid = data.status != 0;

    for (const FloatField& f : kFloatFields) {
        if (channelCode(f.type) != type) continue;
        w.*f.value = data.value;
        // For a field without a flag the status is dropped here, so the reading cannot show that
        // the value was invalid.
        if (f.flag) w.*f.flag = valid;
        return Stored::Field;
    }
    for (const SensorRun& run : kSensorRuns) {
        // The upper end is exclusive. Code 36 skips the run at 25, which ends at 32, and matches
        // the run at 33, giving index 3, the fourth element of H1toH8.
        if (type < run.first || type >= run.first + run.count) continue;
        SensorValue& sensor = run.array(w)[type - run.first];
        sensor.value = data.value;
        sensor.valid = valid;
        return Stored::Field;
    }
    // Reached only by codes that neither table claims.
    switch (static_cast<ChannelType>(type)) {
        case ChannelType::RainToday:
            // A station that reads a hair below zero after its midnight reset has had no rain.
            w.precipitation_in_mm_24hour = data.value < 0.0f ? 0.0f : data.value;
            // The flag follows the status even when the value was clamped: -0.1 with a nonzero
            // status is stored as a valid 0.
            w.got_precipitation_per_24hour = valid;
            return Stored::DailyRain;
        case ChannelType::OutsideHumidity:
            w.ext_humidity = toWholePercent(data.value);
            w.got_ext_hum = valid;
            return Stored::Field;
        case ChannelType::InsideHumidity:
            w.int_humidity = toWholePercent(data.value);
            w.got_int_hum = valid;
            return Stored::Field;
        // The communication counters have no flag, so the status plays no part in this case or the
        // three after it.
        case ChannelType::GoodComms:
            w.good_comms = toCount(data.value);
            return Stored::Field;
        case ChannelType::CommsTimeouts:
            // Assigns rather than adds, which starts the sum afresh. Timeouts of 4 and then 3
            // failed checks give 7; in the reverse order the 3 would be overwritten and 4 remain.
            w.bad_comms = toCount(data.value);
            return Stored::Field;
        // A float holds whole numbers exactly only up to 16777216, so beyond that adding 1 may
        // leave the total unchanged.
        case ChannelType::CommsFailedChecks:
            // Adds onto the timeouts of the same refresh (single precision, as summed).
            w.bad_comms = toCount(static_cast<float>(w.bad_comms) + data.value);
            return Stored::Field;
        case ChannelType::ImplausibleReadings:
            w.implausible_data = toCount(data.value);
            return Stored::Field;
        default:
            return Stored::Unknown;
    }
}

void clearStaleFlags(WeatherReading& w) {
    // Fields whose table entry has a null flag, such as the gusts, have nothing to clear and look
    // the same before and after.
    for (bool WeatherReading::*flag :
         {&WeatherReading::got_ext_temperature, &WeatherReading::got_ext_hum,
          &WeatherReading::got_int_temperature, &WeatherReading::got_int_hum,
          &WeatherReading::got_dewpoint, &WeatherReading::got_rel_pressure,
          &WeatherReading::got_precipitation_per_hour, &WeatherReading::got_total_rain,
          &WeatherReading::got_precipitation_per_24hour, &WeatherReading::got_windspeed,
          &WeatherReading::got_winddirection, &WeatherReading::got_windchill,
          &WeatherReading::got_average_windspeed, &WeatherReading::got_solar_radiation,
          &WeatherReading::got_uv_index, &WeatherReading::got_comms}) {
        w.*flag = false;
    }
    // Uses the table that storeChannelValue fills from, so a run added there is cleared here
    // without further change.
    for (const SensorRun& run : kSensorRuns) {
        SensorValue* sensors = run.array(w);
        for (std::int32_t i = 0; i < run.count; ++i) sensors[i].valid = false;
    }
}

// Copies values whether or not they are valid, each with a flag where the sample has one, so users
// of the sample must test the flags themselves.
SampleReading makeSampleReading(const WeatherReading& w) {
    SampleReading s;
    s.temperature_in_C = w.ext_temperature_in_C;
    s.got_temperature = w.got_ext_temperature;
    s.dewpoint_in_C = w.dewpoint_in_C;
    s.got_dewpoint = w.got_dewpoint;
    s.pressure_in_MB = w.rel_pressure_in_MB;
    s.got_pressure = w.got_rel_pressure;
    // This is the hourly rate; the day's rain in precipitation_in_mm_24hour is not carried into
    // the sample.
    s.precipitation_in_mm = w.precipitation_in_mm_per_hour;
    s.got_precipitation = w.got_precipitation_per_hour;
    s.total_rain_in_mm = w.total_rain_in_mm;
    s.got_total_rain = w.got_total_rain;
    s.windspeed_in_KMH = w.windspeed_in_KMH;
    s.got_windspeed = w.got_average_windspeed;
    s.winddirection_in_degrees = w.average_winddirection;
    s.got_winddirection = w.got_winddirection;
    s.current_conditions = w.current_conditions;
    s.got_current_conditions = w.got_current_conditions;
    s.ext_rh = w.ext_humidity;
    s.got_rh = w.got_ext_hum;
    s.average_windspeed_in_KMH = w.average_windspeed_in_KMH;
    s.windgust_in_KMH_15_mins = w.windgust_in_KMH_15_mins;
    // The gust channels have no flag of their own in kFloatFields, so there is none to copy.
    s.got_windgust = w.got_windspeed;
    s.int_temperature_in_C = w.int_temperature_in_C;
    s.got_internal_temperature = w.got_int_temperature;
    // The fraction was already cut off when the channel was stored: 45.9 arrives here as 45.0.
    s.int_humidity = static_cast<float>(w.int_humidity);
    s.got_internal_humidity = w.got_int_hum;
    s.solar_radiation_WM2 = w.solar_radiation_WM2;
    s.got_solar_radiation = w.got_solar_radiation;
    s.uv_index = w.uv_index;
    s.got_uv_index = w.got_uv_index;
    // The bounds 8 and 4 in these loops repeat the counts in kSensorRuns and must change together
    // with them.
    for (int i = 0; i < 8; ++i) {
        s.T1toT8[i] = w.T1toT8[i];
        s.H1toH8[i] = w.H1toH8[i];
    }
    for (int i = 0; i < 4; ++i) {
        s.Sm1toSm4[i] = w.Sm1toSm4[i];
        s.Lw1toLw4[i] = w.Lw1toLw4[i];
        s.St1toSt4[i] = w.St1toSt4[i];
        s.Lt1toLt4[i] = w.Lt1toLt4[i];
    }
    // clearStaleFlags leaves the flags of the month, year and evapotranspiration totals alone, so
    // a sample built from a stale reading can still mark them as valid.
    s.monthly_rain = w.monthly_rain;
    s.got_monthly_rain = w.got_monthly_rain;
    s.yearly_rain = w.yearly_rain;
    s.got_yearly_rain = w.got_yearly_rain;
    s.daily_et = w.daily_et;
    s.got_daily_et = w.got_daily_et;
    s.monthly_et = w.monthly_et;
    s.got_monthly_et = w.got_monthly_et;
    s.yearly_et = w.yearly_et;
    s.got_yearly_et = w.got_yearly_et;
    s.time_of_last_write = w.time_of_last_write;
    return s;
}

}  // namespace StationReadingMapping
