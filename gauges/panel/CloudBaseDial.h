#pragma once
// The calculated cloud-base dial: the displayed cloud base on a 270-degree scale
// whose top grows in steps of 400 and whose bottom falls in steps of 1000 (never
// below 0), labelled in the unit of the value; two red short pointers mark the day's lowest and
// highest, which ease in with the displayed value, settle on the day's values and
// then only widen.
//
// Each panel owns one CloudBaseDial, holding the range, the pointers and the lock
// that guards them: the day's extremes arrive on the main thread while the dial is
// drawn on the animation and picture threads.
//
// Thread-safety: every member function may be called from any thread; one mutex of
// the object guards its state. A draw works its range out under the lock, then
// draws from that copy without it.

#include <QMutex>

#include "gauges/panel/DialFrame.h"

class GaugeCanvas;
struct GaugeLook;

/// What one draw shows, in the user's height units (feet or metres).
struct CloudBaseDialInput {
    float cloud_base = 0.0f;  ///< the actual calculated cloud base
    float display = 0.0f;     ///< the displayed (eased) cloud base
};

class CloudBaseDial {
public:
    struct State {
        float min_cb = 0.0f;
        float max_cb = 0.0f;
        float pointer_min_cb = 0.0f;
        float pointer_max_cb = 0.0f;
        float actual_min_cb = 0.0f;      ///< today's lowest as last loaded
        float actual_max_cb = 0.0f;      ///< today's highest as last loaded
        bool enable_min_max_cb = false;  ///< pointers settled on the day's values
    };

    CloudBaseDial() = default;
    CloudBaseDial(const CloudBaseDial&) = delete;
    CloudBaseDial& operator=(const CloudBaseDial&) = delete;

    /// Today's lowest and highest cloud base were loaded: the range starts from them,
    /// its top raised to the next multiple of 400 above; until the pointers have
    /// settled once, the bottom and both pointers start at 0.
    void loadToday(float minCloudBase, float maxCloudBase);

    void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const CloudBaseDialInput& input,
              const GaugeLook& look);

    State state() const;

    // The steps of one draw, as pure functions.

    /// The pointer rules and then the range rules.
    static State update(State state, const CloudBaseDialInput& input);
    static DialFace face(const DialGeometry& g, const State& state, float display);
    /// The five scale labels, whole numbers in the unit of the value: low end, full
    /// scale, middle, three quarters, quarter.
    static std::vector<DialText> labels(const DialGeometry& g, const State& state);

private:
    mutable QMutex mutex_;
    State state_;  // guarded by mutex_
};
