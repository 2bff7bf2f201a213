/*
 * Feeds solar readings to the shared full-scale dial code: it supplies the constants and packs the
 * input into that code's value struct, and FullScaleDial does the drawing. The draw() without a
 * scale forwards to the other one with the process's shared scale, so both take the same path.
 */
#include "gauges/panel/SolarDial.h"

#include "gauges/panel/DialFullScale.h"
#include "gauges/panel/GaugeLook.h"

namespace SolarDial {

namespace {

// Filled by position: today's highest goes third, where the wind-speed dial puts its gust.
FullScaleDialValues valuesOf(const SolarDialInput& input) {
    return {input.solar, input.average, input.solar_max, input.comms_count};
}

}  // namespace

const FullScaleDialDesign& design() {
    static const FullScaleDialDesign d{
        "Solar Radiation",
        {13.0, 25.0},    // "0"
        {-35.0, 25.0},   // full scale
        {-10.0, -13.0},  // half
        {-27.0, 12.0},   // three quarters
        {8.0, 12.0},     // quarter
        0,
        -2.0,
        600,
    };
    return d;
}

DialFace face(const DialGeometry& g, float fullScale, const SolarDialInput& input) {
    return FullScaleDial::face(design(), g, fullScale, valuesOf(input));
}

void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const SolarDialInput& input,
          const GaugeLook& look, DialFullScale& scale) {
    FullScaleDial::draw(design(), canvas, origin, diameter, valuesOf(input), look,
                        look.solarShadows, scale);
}

void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const SolarDialInput& input,
          const GaugeLook& look) {
    draw(canvas, origin, diameter, input, look, DialFullScale::solar());
}

}  // namespace SolarDial
