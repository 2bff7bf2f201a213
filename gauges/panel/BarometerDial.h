#pragma once
// The barometer dial: the relative pressure on a 270-degree scale whose two ends
// move out together, in steps of 2 (0.1 in inches of mercury), until the scale
// holds the pressure and the day's lowest and highest; red short pointers mark
// those two, and texts show the pressure and its change over three hours.
//
// Each panel owns one BarometerDial: the range and the min/max pointers live here,
// together with the lock that guards them, because a reading (station thread), the
// day's extremes (main thread) and the drawings (animation and picture threads)
// all change them.
//
// Thread-safety: every member function may be called from any thread; one mutex of
// the object guards its state. A draw works its range out under the lock, then
// draws from that copy without it.

#include <QMutex>

#include "gauges/panel/DialFrame.h"

class GaugeCanvas;
struct GaugeLook;

/// What one draw shows, in the user's pressure units.
struct BarometerDialInput {
    float pressure = 0.0f;   ///< the latest relative pressure (drawn as it is, not eased)
    float delta = 0.0f;      ///< the pressure minus the stored one of three hours ago
    bool inches = false;     ///< the pressure unit is inches of mercury
    bool showChange = true;  ///< the change text is drawn (a panel without history has none)
};

class BarometerDial {
public:
    struct State {
        float b_min = 990.0f;
        float b_max = 1010.0f;
        float pointer_min_press = 0.0f;
        float pointer_max_press = 0.0f;
        float min_db_pressure = 0.0f;  ///< today's lowest as last loaded
        float max_db_pressure = 0.0f;  ///< today's highest as last loaded
        bool baro_running = false;     ///< a pressure above 10 has been drawn
        bool reset_baro = true;        ///< the next reading chooses the first range
    };

    BarometerDial() = default;
    BarometerDial(const BarometerDial&) = delete;
    BarometerDial& operator=(const BarometerDial&) = delete;

    /// Today's lowest and highest pressure were loaded: the range goes back to
    /// 990..1010, the dial starts again from its first range, and the next reading
    /// re-seeds range and pointers.
    void loadToday(float minPressure, float maxPressure);

    /// A reading that carries a pressure, in display units. The first after
    /// loadToday() chooses the first range by the value (29.3..29.7 below 200, else
    /// 990..1010) and puts the pointers back to today's extremes.
    void takePressure(float pressure);

    /// Widens the range for the pressure and pointers, then draws.
    void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const BarometerDialInput& input,
              const GaugeLook& look);

    State state() const;

    // The steps of one draw, as pure functions.

    /// The range and pointer rules: the first range while not running, the two
    /// widening loops, the pointers following the pressure.
    static State widen(State state, float pressure, bool inches);
    /// After drawing: a pressure above 10 starts the dial running.
    static State afterDraw(State state, float pressure);
    /// The range shown while no reading has given a pressure: the first range of the
    /// unit, unless the dial is running.
    static State resting(State state, bool inches);
    static DialFace face(const DialGeometry& g, const State& state,
                         const BarometerDialInput& input);
    /// The five scale labels: low end, full scale, middle, three quarters, quarter.
    static std::vector<DialText> labels(const DialGeometry& g, const State& state, bool inches);
    static QString pressureText(float pressure, bool inches);
    /// "+1.50", "-2.25", "0.00", or "-.-" for a change too large (or unknown) to trust.
    static QString changeText(float delta, bool inches);

private:
    mutable QMutex mutex_;
    State state_;  // guarded by mutex_
};
