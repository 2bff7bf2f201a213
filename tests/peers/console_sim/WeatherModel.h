#pragma once
// The simulated weather: every reading is a function of the settings and the
// console time only, so a seed and a start time replay the same weather. Values
// vary smoothly (day cycles, slow pressure waves, showers) with a seeded wobble.
// Thread-safety: pure functions.

#include <array>

#include "Settings.h"

namespace consolesim {

struct WeatherSample {
    double outside_temp_c = 0;
    double outside_humidity = 0;
    double inside_temp_c = 0;
    double inside_humidity = 0;
    double pressure_mb = 0;
    double wind_kmh = 0;
    double wind_avg_kmh = 0;  ///< the 10-minute average
    int wind_dir_deg = 360;   ///< 1 to 360, north reads 360
    double rain_rate_mm_per_hour = 0;
    double solar_wm2 = 0;
    double uv_index = 0;
    // Optional sensors, °C, percent, centibar, 0-15 wetness (present or not by settings).
    std::array<double, 7> extra_temp_c{};
    std::array<double, 7> extra_humidity{};
    std::array<double, 4> soil_temp_c{};
    std::array<double, 4> soil_moisture{};
    std::array<double, 4> leaf_temp_c{};
    std::array<double, 4> leaf_wetness{};
};

WeatherSample weatherAt(const Settings& settings, qint64 t);

/// Rain fallen from the start of the console calendar to `t`, millimetres; only grows.
double rainMillimetres(const Settings& settings, double t);
double rainRateMmPerHour(const Settings& settings, double t);
/// Start of the shower falling at `t`, or -1 when it is dry.
qint64 showerStart(const Settings& settings, qint64 t);
/// Tips of the console's collector counted from the calendar's start to `t`.
qint64 rainTips(const Settings& settings, qint64 t);

/// Evapotranspiration of the day up to `t`, inches.
double evapotranspirationTodayInches(const Settings& settings, qint64 t);
/// A whole day's evapotranspiration, inches.
double evapotranspirationPerDayInches(const Settings& settings);

}  // namespace consolesim
