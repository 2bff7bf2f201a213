#pragma once
// The design the wind-speed and solar dials share: a 270-degree scale from 0 to a
// full scale that grows with the values seen (DialFullScale), five whole-number
// labels, three value texts, a blue pointer for the value and a short pointer for
// the average that turns from grey to red once the panel has had enough readings.
// Each dial gives its own constants (WindSpeedDial, SolarDial).
//
// Thread-safety: stateless; the full scale it is handed is safe to share.

#include <QPointF>

#include "gauges/panel/DialFrame.h"

class DialFullScale;

struct FullScaleDialDesign {
    const char* titleKey;
    QPointF zeroLabel;          ///< from (left, bottom)
    QPointF fullLabel;          ///< from (right, bottom)
    QPointF halfLabel;          ///< from (cx, top)
    QPointF threeQuarterLabel;  ///< from (right, cy)
    QPointF quarterLabel;       ///< from (left, cy)
    int decimals;               ///< of the value texts
    double valueDx;             ///< moves the value texts from their centring point
    int averageRedAfter;        ///< readings after which the average pointer is red
};

/// The values one draw shows, in display units.
struct FullScaleDialValues {
    float value = 0.0f;    ///< main pointer and the text at cy − 15
    float average = 0.0f;  ///< short pointer and the text at cy − 25
    float third = 0.0f;    ///< the text at cy − 35
    int comms_count = 0;   ///< readings this panel has received
};

namespace FullScaleDial {

/// The face for full scale `full`.
DialFace face(const FullScaleDialDesign& design, const DialGeometry& g, float full,
              const FullScaleDialValues& values);

/// Raises `scale` for the value (one step at most), then draws the dial.
void draw(const FullScaleDialDesign& design, GaugeCanvas& canvas, QPointF origin, int diameter,
          const FullScaleDialValues& values, const GaugeLook& look, bool shadows,
          DialFullScale& scale);

}  // namespace FullScaleDial
