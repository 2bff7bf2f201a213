#pragma once
// One animation step of the current-conditions panel: every display value moves a
// fraction of the way toward its actual value, all in 32-bit floats. The screen
// panel eases with a divisor of 40, the web panel (ticked twice a second) with 2;
// the average wind speed and the solar averages ease more slowly, directions turn
// the short way round the circle, and the web panel shows today's rain at once.
//
// Thread-safety: pure functions.

#include "gauges/panel/PanelValues.h"

namespace GaugeEasing {

/// The divisor of the plain values: 40 on the screen panel, 2 on the web panel.
float divisor(bool web);

/// `display` moved 1/k of the way to `target`.
float toward(float display, float target, float k);

/// `display` turned 1/k of the shortest turn toward `target`, then brought into
/// (0, 360]: north is 360, never 0.
float angleToward(float display, float target, float k);

/// One step of every display value of the panel.
void integrate(PanelValues& v, bool web);

}  // namespace GaugeEasing
