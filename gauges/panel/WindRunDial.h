#pragma once
// The wind-run dial: a wind rose of the last 24 hours, one translucent blue spoke
// per whole degree as long as the distance the wind blew from there (the longest 10
// points inside the ring), the compass letters, the largest run as text and, when
// the live vector is on, a red line for the present wind. The spokes cast no
// shadow; the frame and the live vector do when shadows are on.
//
// Thread-safety: stateless; may be drawn from any thread. The record is the
// caller's copy, filled for this draw.

#include <QString>
#include <array>
#include <optional>

#include "gauges/panel/DialFrame.h"

class GaugeCanvas;
struct GaugeLook;

/// What one draw shows: the wind-run record of the last 24 hours and its largest
/// run in the user's units.
struct WindRunDialInput {
    std::array<float, 360> buckets_km{};  ///< run per whole degree of direction, km
    float max_km = 0.0f;                  ///< the largest bucket (or the live speed, if larger)
    int live_bucket = 0;                  ///< direction of the live vector, whole degrees
    float live_windrun_kmh = 0.0f;        ///< the present wind speed, km/h
    float max_in_units = 0.0f;            ///< max_km in the user's wind-run units
    QString units;                        ///< the unit text of wind run ("km", "Miles" ...)
};

namespace WindRunDial {

/// A line from the centre: its turn and its length in points.
struct Spoke {
    double angle = 0.0;
    double length = 0.0;
};

/// Spokes are drawn only when the largest run is above this.
inline constexpr float kLeastRun_km = 0.1f;

/// The 360 spokes, bucket i at compass angle i; none when the largest run is 0.1 km
/// or less.
std::vector<Spoke> spokes(const DialGeometry& g, const WindRunDialInput& input);
/// The red live vector, when `live` is on and spokes are drawn.
std::optional<Spoke> liveVector(const DialGeometry& g, const WindRunDialInput& input, bool live);
/// "%.1f %@" of the largest run and the unit text, centred 45 points below the centre.
DialText runText(const DialGeometry& g, const WindRunDialInput& input);

/// The spokes' colour: blue, 40 % opaque.
QColor spokeColour();

void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const WindRunDialInput& input,
          const GaugeLook& look);

}  // namespace WindRunDial
