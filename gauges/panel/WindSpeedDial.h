#pragma once
// The wind-speed dial: the displayed wind speed on a scale from 0 to a full scale
// that starts at 8 and grows by 8 (shared by both panels), the displayed average on
// a short pointer, and the speed, average and gust as texts.
//
// Thread-safety: may be drawn from any thread; the full scale is shared safely.

#include "gauges/panel/FullScaleDial.h"

class DialFullScale;
class GaugeCanvas;
struct GaugeLook;

/// What one draw shows, in the user's wind-speed units.
struct WindSpeedDialInput {
    float speed = 0.0f;    ///< displayed (eased) wind speed
    float average = 0.0f;  ///< displayed average wind speed
    float gust = 0.0f;     ///< the station's 10-minute gust, as it is
    int comms_count = 0;   ///< readings this panel has received
};

namespace WindSpeedDial {

const FullScaleDialDesign& design();
/// The remote client's dial: its "0" label sits 3 points further left and 5 higher.
const FullScaleDialDesign& clientDesign();

DialFace face(const DialGeometry& g, float fullScale, const WindSpeedDialInput& input);

/// Raises the full scale by one step when the speed lies above it, then draws.
void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const WindSpeedDialInput& input,
          const GaugeLook& look, DialFullScale& scale);
void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const WindSpeedDialInput& input,
          const GaugeLook& look);  ///< with the process's shared full scale
/// With the constants of `dial` in place of design()'s.
void draw(const FullScaleDialDesign& dial, GaugeCanvas& canvas, QPointF origin, int diameter,
          const WindSpeedDialInput& input, const GaugeLook& look, DialFullScale& scale);

}  // namespace WindSpeedDial
