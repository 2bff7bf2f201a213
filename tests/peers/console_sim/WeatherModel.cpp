#include "WeatherModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace consolesim {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDay = 86400.0;

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

/// A repeatable value in [-1, 1] for (seed, stream, step).
double unit(std::uint64_t seed, int stream, std::int64_t step) {
    const std::uint64_t h = mix(seed ^ mix(static_cast<std::uint64_t>(stream) * 0x100000001B3ull ^
                                           static_cast<std::uint64_t>(step)));
    return static_cast<double>(h >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

/// Seeded value noise: smooth between the repeatable values at whole steps of x.
double wobble(std::uint64_t seed, int stream, double x) {
    const double base = std::floor(x);
    const double f = x - base;
    const double s = f * f * (3.0 - 2.0 * f);
    const auto step = static_cast<std::int64_t>(base);
    return unit(seed, stream, step) * (1.0 - s) + unit(seed, stream, step + 1) * s;
}

double phase(const Settings& s, int stream) {
    return unit(s.seed, 100 + stream, 0) * kPi;
}

double secondOfDay(double t) {
    const double r = std::fmod(t, kDay);
    return r < 0 ? r + kDay : r;
}

/// The day's warmth cycle: 1 at 15:00, -1 at 03:00.
double dayCycle(double t) {
    return std::cos(2.0 * kPi * (secondOfDay(t) - 15.0 * 3600.0) / kDay);
}

double daylight(double t) {
    const double x = (secondOfDay(t) - 6.0 * 3600.0) / (12.0 * 3600.0);
    return (x <= 0.0 || x >= 1.0) ? 0.0 : std::sin(kPi * x);
}

// Showers: the rate follows the stretch of a sine wave above a threshold, so each
// rain period holds one shower covering `rain_fraction` of it, and the rain fallen
// has a closed form. Cycles are counted from a shower's start, not from the wave's
// zero: a shower longer than half the period begins before the zero (u1 < 0), and
// counted from the zero its first part would belong to the cycle before, so the
// counters would stand still through it and jump at the zero.
struct Shower {
    double omega;  ///< radians per second
    double phi;
    double c;         ///< threshold on the sine
    double u1;        ///< where the sine rises past the threshold, in [-pi/2, pi/2]
    double span;      ///< the shower's length, radians
    double perCycle;  ///< integral of the normalised rate over one cycle, radians
};

Shower shower(const Settings& s) {
    Shower w{};
    w.omega = 2.0 * kPi / (s.rain_period_h * 3600.0);
    w.phi = phase(s, 1);
    w.c = std::cos(kPi * s.rain_fraction);
    w.u1 = std::asin(w.c);
    w.span = kPi - 2.0 * w.u1;
    w.perCycle = (2.0 * std::cos(w.u1) - w.c * (kPi - 2.0 * w.u1)) / (1.0 - w.c);
    return w;
}

/// Whole cycles since the first shower's start, and how far into the current cycle.
struct CyclePosition {
    double cycles;
    double into;  ///< radians since the current cycle's shower began, in [0, 2 pi)
};

CyclePosition cyclePosition(const Shower& w, double t) {
    const double u = w.omega * t + w.phi - w.u1;
    const double cycles = std::floor(u / (2.0 * kPi));
    return {cycles, u - cycles * 2.0 * kPi};
}

}  // namespace

double rainRateMmPerHour(const Settings& s, double t) {
    const Shower w = shower(s);
    const double v = std::sin(w.omega * t + w.phi);
    return v > w.c ? s.rain_peak_mm_per_hour * (v - w.c) / (1.0 - w.c) : 0.0;
}

double rainMillimetres(const Settings& s, double t) {
    const Shower w = shower(s);
    const CyclePosition at = cyclePosition(w, t);
    double within = w.perCycle;
    if (at.into < w.span)
        within = (std::cos(w.u1) - std::cos(w.u1 + at.into) - w.c * at.into) / (1.0 - w.c);
    const double radians = at.cycles * w.perCycle + within;
    return s.rain_peak_mm_per_hour / 3600.0 / w.omega * radians;
}

qint64 showerStart(const Settings& s, qint64 t) {
    if (rainRateMmPerHour(s, static_cast<double>(t)) <= 0.0) return -1;
    const Shower w = shower(s);
    const double start = cyclePosition(w, static_cast<double>(t)).cycles * 2.0 * kPi + w.u1;
    return static_cast<qint64>(std::floor((start - w.phi) / w.omega));
}

qint64 rainTips(const Settings& s, qint64 t) {
    return static_cast<qint64>(std::floor(
        rainMillimetres(s, static_cast<double>(t)) / tipMillimetres(s.rain_collector) + 1e-9));
}

double evapotranspirationPerDayInches(const Settings& s) {
    return 0.2 * s.solar_peak_wm2 / 1000.0;
}

double evapotranspirationTodayInches(const Settings& s, qint64 t) {
    const double x = std::clamp(
        (secondOfDay(static_cast<double>(t)) - 6.0 * 3600.0) / (12.0 * 3600.0), 0.0, 1.0);
    return evapotranspirationPerDayInches(s) * (1.0 - std::cos(kPi * x)) / 2.0;
}

WeatherSample weatherAt(const Settings& s, qint64 seconds) {
    const auto t = static_cast<double>(seconds);
    const std::uint64_t seed = s.seed;
    WeatherSample w;
    const double warm = dayCycle(t);
    const bool raining = rainRateMmPerHour(s, t) > 0.0;

    w.outside_temp_c = s.temp_mean_c + s.temp_swing_c * warm + 2.0 * wobble(seed, 1, t / 7200.0) -
                       (raining ? 1.5 : 0.0);
    w.outside_humidity =
        std::clamp(std::round(s.humidity_mean - s.humidity_swing * warm +
                              5.0 * wobble(seed, 2, t / 5400.0) + (raining ? 15.0 : 0.0)),
                   1.0, 100.0);
    w.inside_temp_c = s.inside_temp_c + 1.0 * warm + 0.3 * wobble(seed, 3, t / 3600.0);
    w.inside_humidity =
        std::clamp(std::round(s.inside_humidity + 3.0 * wobble(seed, 4, t / 7200.0)), 1.0, 100.0);
    w.pressure_mb = s.pressure_mean_mb +
                    s.pressure_swing_mb *
                        std::sin(2.0 * kPi * t / (s.pressure_period_h * 3600.0) + phase(s, 2)) +
                    0.5 * wobble(seed, 5, t / 3600.0);

    w.wind_avg_kmh = std::max(
        0.0, s.wind_mean_kmh +
                 s.wind_swing_kmh * std::sin(2.0 * kPi * t / (13.0 * 3600.0) + phase(s, 3)) +
                 3.0 * wobble(seed, 6, t / 1800.0));
    w.wind_kmh = std::max(0.0, w.wind_avg_kmh + s.gust_kmh * wobble(seed, 7, t / 5.0));
    const double direction = s.wind_dir_deg + s.wind_dir_swing_deg * wobble(seed, 8, t / 3600.0) +
                             15.0 * wobble(seed, 9, t / 10.0);
    int degrees =
        static_cast<int>(std::lround(std::fmod(std::fmod(direction, 360.0) + 360.0, 360.0)));
    w.wind_dir_deg = degrees == 0 ? 360 : degrees;

    w.rain_rate_mm_per_hour = rainRateMmPerHour(s, t);
    w.solar_wm2 = std::round(s.solar_peak_wm2 * daylight(t) *
                             (raining ? 0.25 : 0.85 + 0.15 * wobble(seed, 10, t / 600.0)));
    w.uv_index = std::round(w.solar_wm2 / 10.0) / 10.0;

    for (int i = 0; i < 7; ++i) {
        w.extra_temp_c[i] =
            w.outside_temp_c + 1.5 * i - 2.0 + 0.5 * wobble(seed, 20 + i, t / 3600.0);
        w.extra_humidity[i] = std::clamp(w.outside_humidity - 4.0 * i, 1.0, 100.0);
    }
    for (int i = 0; i < 4; ++i) {
        w.soil_temp_c[i] = s.temp_mean_c + 0.5 * s.temp_swing_c * dayCycle(t - 3 * 3600.0) - i;
        w.soil_moisture[i] = std::round(std::max(0.0, 40.0 + 10.0 * i - (raining ? 30.0 : 0.0) +
                                                          5.0 * wobble(seed, 30 + i, t / 7200.0)));
        w.leaf_temp_c[i] = w.outside_temp_c - 0.5 * i;
        w.leaf_wetness[i] = raining ? 12.0 + i : std::max(0.0, 2.0 - i);
    }
    return w;
}

}  // namespace consolesim
