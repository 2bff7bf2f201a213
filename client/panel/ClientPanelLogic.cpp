/*
 * Turns weather packets into panel values and moves the displayed values toward them. takeWeather
 * writes the actual values in the user's units, easeStep then closes part of each gap per tick and
 * sums the weighted gaps, and frameRate turns that sum into a speed, so the panel runs fast while
 * needles move and slowly at rest. The functions keep no state between calls; the midnight rule
 * does, and depends on being called at a steady interval.
 */
#include "client/panel/ClientPanelLogic.h"

#include <algorithm>
#include <cmath>

#include "gauges/panel/GaugeEasing.h"
#include "store/WeatherAlgorithms.h"

namespace qnd::client {

namespace {

float fahrenheit(float c) {
    return c * 9.0f / 5.0f + 32.0f;
}

/// `display` moved 1/k of the way to `actual`; adds the gap before the step times
/// `weight` to `activity`.
void ease(float& display, float actual, float k, float weight, float& activity) {
    const float gap = std::fabs(actual - display);
    display = GaugeEasing::toward(display, actual, k);
    activity += gap * weight;
}

void easeAngle(float& display, float actual, float k, float weight, float& activity) {
    // A display angle may have run past a full turn: 365 is measured as 5. Only the measurement
    // uses the reduced angle; the step below works on the display value itself.
    const float from = display >= 360.0f ? display - 360.0f : display;
    activity += std::fabs(WeatherAlgorithms::GetAngularDiff(from, actual)) * weight;
    display = GaugeEasing::angleToward(display, actual, k);
}

}  // namespace

// Factors from km/h, so 36 km/h becomes 10 m/s with code 3. An unknown code leaves the value in
// km/h.
float windSpeedFactor(int u) {
    switch (u) {
        case 1:
            return 0.6214f;
        case 2:
            return 0.5396f;
        case 3:
            return 1000.0f / 3600.0f;
        default:
            return 1.0f;
    }
}

float windRunFactor(int u) {
    switch (u) {
        case 1:
            return 0.6214f;
        case 2:
            return 0.5396f;
        // Speeds in m/s go with distances in metres, so a run of 2 km becomes 2000. That is why
        // this factor differs from the speed factor of the same code, while the other codes share
        // theirs.
        case 3:
            return 1000.0f;
        default:
            return 1.0f;
    }
}

// Works on its own copy, so the caller's record can be converted again from kilometres later.
// Passing in a result of this function would scale it twice. Buckets, live run and maximum share
// one factor, which keeps their proportions, and so the spoke lengths, the same in every unit.
WindRunData convertWindRun(WindRunData run, int windSpeedUnits) {
    const float f = windRunFactor(windSpeedUnits);
    for (float& bucket : run.windrun_buckets) bucket *= f;
    run.windrun_max *= f;
    run.live_windrun *= f;
    return run;
}

// A reading whose flag is not set leaves the earlier value standing rather than clearing it. Only
// actual values are written here; the display values follow through easeStep.
void takeWeather(PanelValues& v, const ClientWeather& w, const PanelUnits& units) {
    const bool imperial = units.units == 1;
    const auto temperature = [imperial](float c) { return imperial ? fahrenheit(c) : c; };
    // The packet carries solar radiation and UV without a flag. Today's highest of each
    // comes with them, still at its starting mark (below zero) while no reading of the
    // day held it: a station without the sensor shows no value, not a 0.
    const bool solarMeasured = w.solar_max >= 0.0f;
    const bool uvMeasured = w.uv_max >= 0.0f;
    if (solarMeasured) {
        v.solar = w.solar;
        v.solar_max = w.solar_max;
    }
    if (uvMeasured) v.uv = w.uv;
    if (w.got_windspeed == 1) {
        const float f = windSpeedFactor(units.windSpeed);
        v.external_windspeed = w.windspeed_in_KMH * f;
        v.external_windspeed_average = w.average_windspeed_in_KMH * f;
        v.external_windspeed_gust = w.windspeed_gust_15_minutes_KMH * f;
    }
    if (w.got_windchill == 1) v.external_windchill = temperature(w.windchill_in_C);
    if (w.got_winddirection == 1) v.external_winddirection = w.winddirection_in_degrees;
    if (w.got_ext_temperature == 1) v.external_temperature = temperature(w.ext_temperature_in_C);
    if (w.got_int_temperature == 1) v.internal_temperature = temperature(w.int_temperature_in_C);
    if (w.got_int_hum == 1) v.internal_humidity = w.int_humidity;
    if (w.got_ext_hum == 1) v.external_humidity = w.ext_humidity;
    if (w.got_rel_pressure == 1) {
        // From millibars to inches of mercury: 1013 becomes about 29.91.
        v.relative_pressure = w.rel_pressure_in_MB * (imperial ? 0.02953f : 1.0f);
    }
    if (w.got_dewpoint == 1) {
        // The cloud base needs both temperature and dewpoint, so with a dewpoint alone it keeps
        // its last value. The calculation is fed Fahrenheit whatever the user's unit, and its
        // result is in feet: 1000 becomes 304.8 when metres are chosen.
        if (w.got_ext_temperature == 1) {
            float cloudBase = WeatherAlgorithms::calcCloudBase(fahrenheit(w.ext_temperature_in_C),
                                                               fahrenheit(w.dewpoint_in_C));
            if (units.height == 1) cloudBase *= 0.3048f;
            v.cloud_base = cloudBase;
        }
        v.external_dewpoint = temperature(w.dewpoint_in_C);
    }
    if (w.got_precipitation_per_hour == 1) {
        // Rain arrives in millimetres; 25.4 mm becomes 1 inch.
        v.external_precipitation_h = w.precipitation_in_mm_per_hour / (imperial ? 25.4f : 1.0f);
    }
    if (w.got_precipitation_per_24hour == 1) {
        v.external_precipitation_24h = w.precipitation_in_mm_24hour / (imperial ? 25.4f : 1.0f);
    }
    if (w.got_winddirection != 0) v.external_winddirection_average = w.average_winddirection;
    if (w.got_ext_hum == 1 && w.got_ext_temperature == 1) {
        // The heat index is worked out in Fahrenheit and turned back for metric users: 95 °F
        // becomes 35 °C.
        const float heatIndex_F = WeatherAlgorithms::calcHeatIndex(
            fahrenheit(w.ext_temperature_in_C), static_cast<float>(w.ext_humidity));
        v.heat_index =
            imperial ? heatIndex_F : static_cast<float>((heatIndex_F - 32.0f) * 0.5555555555555556);
    }
    v.good_comms = w.good_comms;
    v.bad_comms = w.bad_comms;
    v.implausible_data = w.implausible_data;
    // The instruments of what the server's reading gives show values from now on.
    const auto gives = [&v](bool got, PanelQuantity q) {
        if (got) v.take(q);
    };
    gives(w.got_windspeed == 1, PanelQuantity::WindSpeed);
    gives(w.got_windchill == 1, PanelQuantity::WindChill);
    gives(w.got_winddirection == 1, PanelQuantity::WindDirection);
    gives(w.got_ext_temperature == 1, PanelQuantity::OutsideTemperature);
    gives(w.got_int_temperature == 1, PanelQuantity::IndoorTemperature);
    gives(w.got_int_hum == 1, PanelQuantity::IndoorHumidity);
    gives(w.got_ext_hum == 1, PanelQuantity::OutsideHumidity);
    gives(w.got_rel_pressure == 1, PanelQuantity::Pressure);
    gives(w.got_dewpoint == 1, PanelQuantity::Dewpoint);
    // The condition repeats the one under which the cloud base was computed above, as the heat
    // index line does for its own pair. They must change together, or an instrument would show a
    // value that was never set.
    gives(w.got_dewpoint == 1 && w.got_ext_temperature == 1, PanelQuantity::CloudBase);
    gives(w.got_precipitation_per_hour == 1, PanelQuantity::RainRate);
    gives(w.got_precipitation_per_24hour == 1, PanelQuantity::DailyRain);
    gives(w.got_ext_hum == 1 && w.got_ext_temperature == 1, PanelQuantity::HeatIndex);
    gives(solarMeasured, PanelQuantity::Solar);
    gives(uvMeasured, PanelQuantity::UV);
}

// The third argument sets the slowness, the fourth how strongly the remaining gap asks for frames.
// A larger divisor means a calmer pointer: the average wind moves 1/1400 of its gap per tick, the
// present wind 1/30.
float easeStep(PanelValues& v) {
    float a = 0.0f;
    float none = 0.0f;
    ease(v.external_windspeed_average_display, v.external_windspeed_average, 1400.0f, 1.0f, a);
    // A gap of 2 here adds 100 to the activity, enough for 10 frames a second by itself; the same
    // gap in a temperature adds 2.
    ease(v.external_windspeed_display, v.external_windspeed, 30.0f, 50.0f, a);
    // Two display values chase the same solar reading, one slowly as a running average and one
    // faster for the pointer.
    ease(v.solar_average_display, v.solar, 3200.0f, 1.0f, a);
    ease(v.solar_display, v.solar, 250.0f, 50.0f, a);
    easeAngle(v.external_winddirection_display, v.external_winddirection, 40.0f, 3.0f, a);
    easeAngle(v.external_winddirection_average_display, v.external_winddirection_average, 1200.0f,
              1.0f, a);
    ease(v.external_temperature_display, v.external_temperature, 40.0f, 1.0f, a);
    // Eased like the others, but with weight 0 and a separate sum, so a moving heat index does not
    // raise the frame rate.
    ease(v.heat_index_display, v.heat_index, 40.0f, 0.0f, none);
    // The cloud base counts by its step, not its gap.
    ease(v.cloud_base_display, v.cloud_base, 40.0f, 50.0f / 40.0f, a);
    ease(v.external_humidity_display, static_cast<float>(v.external_humidity), 40.0f, 1.0f, a);
    ease(v.external_dewpoint_display, v.external_dewpoint, 40.0f, 1.0f, a);
    ease(v.internal_temperature_display, v.internal_temperature, 40.0f, 1.0f, a);
    ease(v.internal_humidity_display, static_cast<float>(v.internal_humidity), 40.0f, 1.0f, a);
    ease(v.external_windchill_display, v.external_windchill, 40.0f, 1.0f, a);
    ease(v.external_precipitation_h_display, v.external_precipitation_h, 40.0f, 1.0f, a);
    ease(v.external_precipitation_24h_display, v.external_precipitation_24h, 40.0f, 1.0f, a);
    ease(v.uv_display, v.uv, 40.0f, 1.0f, a);
    return a;
}

// An activity of 5 gives 0.5 and is raised to 2, 150 gives 15, and 400 gives 40 and is cut to 30.
// A lost connection overrides the activity altogether.
float frameRate(float activity, bool lostConnection) {
    if (lostConnection) return kLostFps;
    const float rate = activity / 10.0f;
    // A rate that is no number (a value gone wild) rests at the slowest.
    if (!(rate >= kMinFps)) return kMinFps;
    return std::min(rate, kMaxFps);
}

// The call that sees 23 turn to 0 sets the count to 2 and lowers it to 1, returning false; the
// next call lowers it to 0 and returns true, once. last_hour starts at -1, so a program started
// during hour 0 does not trigger the rule.
bool MidnightRule::tick(int hour) {
    if (hour == 0 && last_hour == 23) reset_gauges_count = 2;
    last_hour = hour;
    if (reset_gauges_count > 0) {
        reset_gauges_count -= 1;
        return reset_gauges_count == 0;
    }
    return false;
}

}  // namespace qnd::client
