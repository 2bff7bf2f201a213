#pragma once
// GaugeDriver: what animates a current-conditions panel. The panel binds itself to
// its driver once; from then on the driver sends the panel integrationTick() on
// every tick while its own gate is open. The screen panel's driver is a
// GaugesThread of its own; the web panel is ticked by the thread that generates
// the custom web pages.
//
// A driver may rest while its panel has nothing to move: the panel wakes it with
// wake() when something new arrives (a reading, today's extremes, the panel shown).
//
// Thread-safety: startUpdate(), stopUpdate() and wake() may be called from any
// thread (the panel closes the gate around its full redraws, on whichever thread
// asks for one, and wakes the driver from the station thread).

class currentConditionsView;

class GaugeDriver {
public:
    virtual ~GaugeDriver() = default;
    /// Binds the panel (not owned) and opens the gate; ticks start.
    virtual void GaugesThreadThreadMethod(currentConditionsView* panel) = 0;
    /// Opens the gate: ticks reach the panel again.
    virtual void startUpdate() = 0;
    /// Closes the gate: ticks stop reaching the panel, so its values stand still.
    virtual void stopUpdate() = 0;
    /// The panel has something new to show: ticks resume if they had rested. A
    /// driver that never rests ignores it.
    virtual void wake() {}
};
