#pragma once
// The averages of the main quantities over a period, as the statistics thread
// computes them from its hour records for the statistics text and the queries.
// Values are in display units (humidities and the wind direction as stored).
//
// A quantity no hour of the period held has no average: none, never a 0 that would
// read as a measurement (or as 32 once converted to degrees F).
//
// Thread-safety: a plain value; every holder has its own copy.

#include <optional>
#include <type_traits>

struct PeriodAverages {
    std::optional<float> avg_temp;
    std::optional<float> avg_dew;
    std::optional<float> avg_windchill;
    std::optional<float> avg_heatindex;
    std::optional<float> avg_cloudbase;  ///< never computed from hour records
    std::optional<float> avg_rh;
    std::optional<float> avg_pressure;
    std::optional<float> avg_windspeed;
    std::optional<float> avg_windgust;
    std::optional<float> avg_winddirection;  ///< a plain mean of degrees, not a vector mean
    std::optional<float> avg_precipitation;  ///< rain rate
    std::optional<float> avg_int_temp;
    std::optional<float> avg_int_hum;
    std::optional<float> avg_solar_radiation;
    std::optional<float> avg_uv;
};

static_assert(std::is_trivially_copyable_v<PeriodAverages>, "fifteen values, copied whole");
