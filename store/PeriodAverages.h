#pragma once
// The averages of the main quantities over a period, as the statistics thread
// computes them from its hour records for the statistics text and the queries.
// Values are in display units (humidities and the wind direction as stored).
//
// Thread-safety: a plain value; every holder has its own copy.

#include <type_traits>

struct PeriodAverages {
    float avg_temp = 0.0f;
    float avg_dew = 0.0f;
    float avg_windchill = 0.0f;
    float avg_heatindex = 0.0f;
    float avg_cloudbase = 0.0f;
    float avg_rh = 0.0f;
    float avg_pressure = 0.0f;
    float avg_windspeed = 0.0f;
    float avg_windgust = 0.0f;
    float avg_winddirection = 0.0f;  ///< a plain mean of degrees, not a vector mean
    float avg_precipitation = 0.0f;  ///< rain rate
    float avg_int_temp = 0.0f;
    float avg_int_hum = 0.0f;
    float avg_solar_radiation = 0.0f;
    float avg_uv = 0.0f;
};

static_assert(std::is_trivially_copyable_v<PeriodAverages> && sizeof(PeriodAverages) == 60,
              "fifteen floats, copied whole");
