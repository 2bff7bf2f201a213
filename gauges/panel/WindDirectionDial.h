#pragma once
// The wind-direction dial: a compass with N, S, W and E, the displayed direction on
// a blue pointer, the displayed average direction on a short pointer that turns
// from grey to red once the panel has had more than 1500 readings, and both
// directions as texts.
//
// Thread-safety: stateless; may be drawn from any thread.

#include "gauges/panel/DialFrame.h"

class GaugeCanvas;
struct GaugeLook;

/// What one draw shows, directions in degrees.
struct WindDirectionDialInput {
    float direction = 0.0f;  ///< displayed (eased) wind direction
    float average = 0.0f;    ///< displayed average direction
    int comms_count = 0;     ///< readings this panel has received
};

namespace WindDirectionDial {

inline constexpr int kAverageRedAfter = 1500;

/// "N", "S", "W" and "E" at their places round a dial (the wind-run dial has them too).
std::vector<DialText> compassLetters(const DialGeometry& g);

DialFace face(const DialGeometry& g, const WindDirectionDialInput& input);

void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const WindDirectionDialInput& input,
          const GaugeLook& look);

}  // namespace WindDirectionDial
