#pragma once
// The two records that carry station data through the main program.
//
// WeatherReading (the immediate reading) is shared with the station drivers,
// which keep their published reading in one, so it lives with the driver
// interface; it is included here for the host's callers. SampleReading is one
// sample as the sampling cycle hands it to a location's data manager: built by
// the station driver host from its WeatherReading at each sample, or by the
// decoder lookup from a decoder tool's output. Drivers never see it.
//
// Both are plain values, copied whole; neither is written to a file or sent over
// a network in this form. Units as in WeatherReading.
//
// Thread-safety: none of their own; the owner guards or copies them.

#include <cstdint>
#include <type_traits>

#include "drivers/api/ConditionsText.h"
#include "drivers/api/SensorValue.h"
#include "drivers/api/WeatherReading.h"

struct SampleReading {
    float temperature_in_C = 0.0f;
    bool got_temperature = false;
    float dewpoint_in_C = 0.0f;
    bool got_dewpoint = false;
    float pressure_in_MB = 0.0f;
    bool got_pressure = false;
    float precipitation_in_mm = 0.0f;  ///< the rain rate, mm/h
    bool got_precipitation = false;
    float total_rain_in_mm = 0.0f;  ///< the station's running rain total
    bool got_total_rain = false;
    float windspeed_in_KMH = 0.0f;          ///< the current speed...
    bool got_windspeed = false;             ///< ...with the average speed's flag
    float winddirection_in_degrees = 0.0f;  ///< the average direction...
    bool got_winddirection = false;         ///< ...with the current direction's flag
    ConditionsText current_conditions;
    bool got_current_conditions = false;
    std::int32_t ext_rh = 0;  ///< outside humidity, whole percent
    bool got_rh = false;
    float average_windspeed_in_KMH = 0.0f;
    float windgust_in_KMH_15_mins = 0.0f;
    bool got_windgust = false;  ///< set with the current speed's flag
    float int_temperature_in_C = 0.0f;
    bool got_internal_temperature = false;
    float int_humidity = 0.0f;
    bool got_internal_humidity = false;
    float solar_radiation_WM2 = 0.0f;
    bool got_solar_radiation = false;
    float uv_index = 0.0f;
    bool got_uv_index = false;
    SensorValue T1toT8[8] = {};
    SensorValue H1toH8[8] = {};
    SensorValue Sm1toSm4[4] = {};
    SensorValue Lw1toLw4[4] = {};
    SensorValue St1toSt4[4] = {};
    SensorValue Lt1toLt4[4] = {};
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
    /// When the station driver last had a good reading from the station (seconds since
    /// 1970): the values above are that reading's. 0 when unknown (a decoder's record,
    /// a driver without a good reading yet).
    double time_of_last_write = 0.0;
};

static_assert(std::is_trivially_copyable_v<SampleReading> &&
                  std::is_standard_layout_v<SampleReading>,
              "SampleReading is a plain value, copied whole");
