#pragma once
// The station's immediate reading: every quantity in metric base units with its
// valid flag, current and average wind, the gusts of the last 1, 5, 10 and 15
// minutes with their directions, the extra sensors, rain and evapotranspiration
// totals, comms counters and the time of the driver's last good sample.
//
// Drivers keep their published reading in one (only channel values cross from a
// driver to the host); the host keeps its own, refreshed from the channels, and
// hands out copies. The record is a plain value: copied whole, never written to
// a file or sent over a network in this form.
//
// Units: deg C, percent, millibars, mm and mm/h, km/h, degrees of arc (the
// direction the wind comes from), W/m2, UV index; leaf wetness and soil moisture
// as the station reports them.
//
// Thread-safety: none of its own. The writer is the station driver thread; other
// threads read it without a lock and may see a mix of old and new fields.

#include <cstdint>
#include <type_traits>

#include "drivers/api/ConditionsText.h"
#include "drivers/api/SensorValue.h"

struct WeatherReading {
    float ext_temperature_in_C = 0.0f;
    bool got_ext_temperature = false;
    std::int32_t ext_humidity = 0;  ///< whole percent
    bool got_ext_hum = false;
    float int_temperature_in_C = 0.0f;
    bool got_int_temperature = false;
    std::int32_t int_humidity = 0;  ///< whole percent
    bool got_int_hum = false;
    float dewpoint_in_C = 0.0f;
    bool got_dewpoint = false;
    float rel_pressure_in_MB = 0.0f;  ///< sea-level pressure
    bool got_rel_pressure = false;
    float precipitation_in_mm_per_hour = 0.0f;  ///< rain rate
    bool got_precipitation_per_hour = false;
    float total_rain_in_mm = 0.0f;  ///< the station's running rain total
    bool got_total_rain = false;
    float precipitation_in_mm_24hour = 0.0f;  ///< today's rain
    bool got_precipitation_per_24hour = false;
    float windspeed_in_KMH = 0.0f;
    bool got_windspeed = false;
    float winddirection_in_degrees = 0.0f;
    bool got_winddirection = false;
    float windchill_in_C = 0.0f;
    bool got_windchill = false;
    ConditionsText current_conditions;
    bool got_current_conditions = false;  ///< never set by the host
    float average_windspeed_in_KMH = 0.0f;
    bool got_average_windspeed = false;
    float average_winddirection = 0.0f;   ///< no flag
    float windgust_in_KMH_1_mins = 0.0f;  ///< the gusts carry no flags
    float windgust_in_KMH_5_mins = 0.0f;
    float windgust_in_KMH_10_mins = 0.0f;
    float windgust_in_KMH_15_mins = 0.0f;
    float wind_gust_dir1minute = 0.0f;
    float wind_gust_dir5minute = 0.0f;
    float wind_gust_dir10minute = 0.0f;
    float wind_gust_dir15minute = 0.0f;
    float solar_radiation_WM2 = 0.0f;
    bool got_solar_radiation = false;
    float uv_index = 0.0f;
    bool got_uv_index = false;
    SensorValue T1toT8[8] = {};    ///< extra temperatures
    SensorValue H1toH8[8] = {};    ///< extra humidities
    SensorValue Sm1toSm4[4] = {};  ///< soil moisture
    SensorValue Lw1toLw4[4] = {};  ///< leaf wetness
    SensorValue St1toSt4[4] = {};  ///< soil temperature
    SensorValue Lt1toLt4[4] = {};  ///< leaf temperature
    float monthly_rain = 0.0f;
    bool got_monthly_rain = false;
    float yearly_rain = 0.0f;
    bool got_yearly_rain = false;
    float daily_et = 0.0f;
    bool got_daily_et = false;
    float monthly_et = 0.0f;
    bool got_monthly_et = false;
    float yearly_et = 0.0f;
    bool got_yearly_et = false;
    std::uint32_t good_comms = 0;        ///< the driver's count of good reads
    std::uint32_t bad_comms = 0;         ///< the driver's count of failed reads
    std::uint32_t implausible_data = 0;  ///< the driver's count of rejected values
    bool got_comms = false;              ///< set while the driver's data are fresh
    double time_of_last_write = 0.0;     ///< the driver's last good sample, seconds since 1970
};

static_assert(std::is_trivially_copyable_v<WeatherReading> &&
                  std::is_standard_layout_v<WeatherReading>,
              "WeatherReading is a plain value, copied whole");
