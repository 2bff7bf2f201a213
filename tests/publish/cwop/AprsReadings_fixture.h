#pragma once
// The station reading the CWOP tests build their reports from: every sensor a report
// needs, with values whose encodings are easy to check by eye.

#include "drivers/api/WeatherReading.h"

namespace cwoptest {

/// A reading with every sensor the report needs.
inline WeatherReading fullReading() {
    WeatherReading w;
    w.got_comms = true;
    w.winddirection_in_degrees = 271.9f;
    w.got_winddirection = true;
    w.windspeed_in_KMH = 50.0f;
    w.got_windspeed = true;
    w.average_windspeed_in_KMH = 40.2f;
    w.got_average_windspeed = true;
    w.windgust_in_KMH_10_mins = 64.9f;
    w.ext_temperature_in_C = 21.3f;
    w.got_ext_temperature = true;
    w.precipitation_in_mm_per_hour = 3.0f;
    w.got_precipitation_per_hour = true;
    w.precipitation_in_mm_24hour = 15.0f;
    w.got_precipitation_per_24hour = true;
    w.ext_humidity = 56;
    w.got_ext_hum = true;
    w.rel_pressure_in_MB = 1013.25f;
    w.got_rel_pressure = true;
    w.solar_radiation_WM2 = 45.6f;
    w.got_solar_radiation = true;
    return w;
}

}  // namespace cwoptest
