#pragma once
// What the units, display and colours pane asks of the rest of the program.
// Implemented over the controller, the data managers and the clock service; tests
// give a recording fake.
//
// Thread-safety: main thread only.

namespace qnd::prefs {

class DisplayPaneHost {
public:
    virtual ~DisplayPaneHost() = default;

    /// The sun times are recomputed (their texts follow the clock format).
    virtual void calcSunSetRiseTimes() = 0;
    /// Each of the three data managers re-reads the unit keys.
    virtual void set_units() = 0;
    /// The dock icon is redrawn.
    virtual void update_dock_icon() = 0;
    /// Everything is redrawn (the controller's force_redraw with its flag).
    virtual void force_redraw(bool all) = 0;
    /// The gauges' minimum and maximum markers are reset.
    virtual void resetMinMaxGauges() = 0;
    /// The clock service restarts the dock icon timer with the stored dockUpdateTime.
    virtual void update_dock_update_timer() = 0;
    /// True while location `location` (0..2) is in use.
    virtual bool isLocationInUse(int location) = 0;
    /// The wide gauge window with the solar gauges is switched on or off.
    virtual void changeShowSolar(bool show) = 0;
};

}  // namespace qnd::prefs
