/*
 * Feeds wind-speed readings and constants to the shared full-scale dial code. The draw() overloads
 * form a chain: one adds the process's shared scale, the next adds design(), and the one that
 * takes a dial calls FullScaleDial.
 */
#include "gauges/panel/WindSpeedDial.h"

#include "gauges/panel/DialFullScale.h"
#include "gauges/panel/GaugeLook.h"

namespace WindSpeedDial {

namespace {

// Filled by position; the gust goes third, where the solar dial puts the day's highest.
FullScaleDialValues valuesOf(const WindSpeedDialInput& input) {
    return {input.speed, input.average, input.gust, input.comms_count};
}

}  // namespace

const FullScaleDialDesign& design() {
    static const FullScaleDialDesign d{
        "Wind Speed",
        {16.0, 20.0},   // "0"
        {-28.0, 20.0},  // full scale
        {-3.0, -10.0},  // half
        {-17.0, 12.0},  // three quarters
        {8.0, 12.0},    // quarter
        1,
        0.0,
        600,
    };
    return d;
}

const FullScaleDialDesign& clientDesign() {
    // Built once, at the first call, from a copy of design(), so a change to the constants there
    // reaches this dial too, except for the "0" label.
    static const FullScaleDialDesign d = [] {
        FullScaleDialDesign c = design();
        c.zeroLabel = {13.0, 25.0};
        return c;
    }();
    return d;
}

DialFace face(const DialGeometry& g, float fullScale, const WindSpeedDialInput& input) {
    return FullScaleDial::face(design(), g, fullScale, valuesOf(input));
}

void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const WindSpeedDialInput& input,
          const GaugeLook& look, DialFullScale& scale) {
    draw(design(), canvas, origin, diameter, input, look, scale);
}

void draw(const FullScaleDialDesign& dial, GaugeCanvas& canvas, QPointF origin, int diameter,
          const WindSpeedDialInput& input, const GaugeLook& look, DialFullScale& scale) {
    // The wind-speed dial follows the general shadow setting, while the solar dial has one of its
    // own.
    FullScaleDial::draw(dial, canvas, origin, diameter, valuesOf(input), look, look.shadows, scale);
}

void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const WindSpeedDialInput& input,
          const GaugeLook& look) {
    draw(canvas, origin, diameter, input, look, DialFullScale::windSpeed());
}

}  // namespace WindSpeedDial
