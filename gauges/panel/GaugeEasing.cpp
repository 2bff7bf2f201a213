/*
 * Moves the panel's display values one tick closer to the readings they follow. integrate() takes
 * the divisor for the screen or web panel and passes it, scaled up for the slower values, to
 * toward() for plain quantities and to angleToward() for the two wind directions. A step covers a
 * fraction of the gap still left, so a display moves fast at first and slows near its target. The
 * only state carried between ticks is the display fields of PanelValues.
 */
#include "gauges/panel/GaugeEasing.h"

#include "store/WeatherAlgorithms.h"

namespace GaugeEasing {

float divisor(bool web) {
    return web ? 2.0f : 40.0f;
}

float toward(float display, float target, float k) {
    // With k 40, a display of 10 heading for 20 becomes 10.25, then about 10.49. A NaN target
    // fails both comparisons, so the display stays where it was. k must not be 0.
    if (display > target) return display - (display - target) / k;
    if (display < target) return display + (target - display) / k;
    return display;
}

float angleToward(float display, float target, float k) {
    // North is kept as 360; the turn is reckoned from 0, or a display on north would
    // be sent a whole turn round toward a target just east of it.
    const float from = display >= 360.0f ? display - 360.0f : display;
    float turned = display + WeatherAlgorithms::GetAngularDiff(from, target) / k;
    // The order of the two wraps matters: 350 turning toward 10 with k 2 reaches 360, which the
    // first makes 0 and the second puts back to 360.
    if (turned >= 360.0f) turned -= 360.0f;
    if (turned <= 0.0f) turned += 360.0f;
    return turned;
}

void integrate(PanelValues& v, bool web) {
    const float d = divisor(web);
    v.external_windspeed_average_display =
        toward(v.external_windspeed_average_display, v.external_windspeed_average, 40.0f * d);
    v.external_windspeed_display = toward(v.external_windspeed_display, v.external_windspeed, d);
    // Follows the same reading as solar_display; only the larger divisor (4800 on screen, 120 on
    // the web) smooths it into an average.
    v.solar_average_display =
        toward(v.solar_average_display, v.solar, web ? 60.0f * d : 120.0f * d);
    v.solar_display = toward(v.solar_display, v.solar, web ? 2.0f : 120.0f);
    v.external_winddirection_display =
        angleToward(v.external_winddirection_display, v.external_winddirection, d);
    v.external_winddirection_average_display = angleToward(
        v.external_winddirection_average_display, v.external_winddirection_average, 40.0f * d);
    v.external_temperature_display =
        toward(v.external_temperature_display, v.external_temperature, d);
    v.heat_index_display = toward(v.heat_index_display, v.heat_index, d);
    v.cloud_base_display = toward(v.cloud_base_display, v.cloud_base, d);
    v.external_humidity_display =
        toward(v.external_humidity_display, static_cast<float>(v.external_humidity), d);
    v.external_dewpoint_display = toward(v.external_dewpoint_display, v.external_dewpoint, d);
    v.internal_temperature_display =
        toward(v.internal_temperature_display, v.internal_temperature, d);
    v.internal_humidity_display =
        toward(v.internal_humidity_display, static_cast<float>(v.internal_humidity), d);
    v.external_windchill_display = toward(v.external_windchill_display, v.external_windchill, d);
    v.external_precipitation_h_display =
        toward(v.external_precipitation_h_display, v.external_precipitation_h, d);
    v.external_precipitation_24h_display =
        web ? v.external_precipitation_24h
            : toward(v.external_precipitation_24h_display, v.external_precipitation_24h, d);
    v.uv_display = toward(v.uv_display, v.uv, d);
}

}  // namespace GaugeEasing
