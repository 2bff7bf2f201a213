#pragma once
// The remote client's panel arithmetic, apart from any drawing: a packet's values in
// the user's units, one animation step with the activity that sets the frame rate,
// and the midnight rule that asks for fresh extremes.
//
// Thread-safety: pure functions and plain values.

#include "client/PacketReader.h"
#include "gauges/panel/PanelValues.h"

namespace qnd::client {

/// The unit pop-ups as the client stores them.
struct PanelUnits {
    int units = 0;      ///< 0 metric, 1 imperial (°F, inHg, inches)
    int windSpeed = 0;  ///< 0 km/h, 1 mph, 2 knots, 3 m/s
    int height = 0;     ///< cloud base: 0 feet, 1 metres
};

/// The factor from km/h to the wind-speed unit, and from km to its distance.
float windSpeedFactor(int windSpeedUnits);
float windRunFactor(int windSpeedUnits);

/// The run record in the user's distance unit: buckets, largest bucket and live run.
WindRunData convertWindRun(WindRunData run, int windSpeedUnits);

/// Takes the values of one packet that its flags say the station has, converted to
/// the user's units; the solar and UV values when today's highest of each is a
/// measured one (not the starting mark of a day without a reading of it); the
/// counters always. Does not count the packet.
void takeWeather(PanelValues& v, const ClientWeather& w, const PanelUnits& units);

/// One animation step: every display value eases toward its actual value. Returns
/// the activity, how much still moves, in the weights the frame rate is chosen by.
float easeStep(PanelValues& v);

inline constexpr float kMinFps = 2.0f;
inline constexpr float kMaxFps = 30.0f;
inline constexpr float kLostFps = 24.0f;

/// Frames per second for an activity: a tenth of it, held within 2..30; 24 while the
/// connection is lost.
float frameRate(float activity, bool lostConnection);

/// The everyMinute rule: a re-seed is asked for on the second call after the hour
/// turned from 23 to 0.
class MidnightRule {
public:
    /// One 10-second call at local hour `hour`; true when the request is due now.
    bool tick(int hour);

private:
    int last_hour = -1;
    int reset_gauges_count = 0;
};

}  // namespace qnd::client
