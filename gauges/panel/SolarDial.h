#pragma once
// The solar-radiation dial: the wind-speed dial's design with its own constants: a
// full scale that starts at 200 and grows by 200 (shared by both panels), whole-
// number texts of the displayed radiation, its average and today's highest.
//
// Thread-safety: may be drawn from any thread; the full scale is shared safely.

#include "gauges/panel/FullScaleDial.h"

class DialFullScale;
class GaugeCanvas;
struct GaugeLook;

/// What one draw shows, in W/m².
struct SolarDialInput {
    float solar = 0.0f;      ///< displayed (eased) solar radiation
    float average = 0.0f;    ///< displayed average
    float solar_max = 0.0f;  ///< today's highest
    int comms_count = 0;     ///< readings this panel has received
};

namespace SolarDial {

const FullScaleDialDesign& design();

DialFace face(const DialGeometry& g, float fullScale, const SolarDialInput& input);

/// Raises the full scale by one step when the radiation lies above it, then draws.
/// Its shadows follow GaugeLook::solarShadows.
void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const SolarDialInput& input,
          const GaugeLook& look, DialFullScale& scale);
void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const SolarDialInput& input,
          const GaugeLook& look);  ///< with the process's shared full scale

}  // namespace SolarDial
