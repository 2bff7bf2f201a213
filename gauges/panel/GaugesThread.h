#pragma once
// GaugesThread: the screen panel's animation. A thread of its own with a repeating
// timer of 1/40 s on the clock service; each tick sends the panel integrationTick()
// while the gate is open. Tests install a ManualClock and drive the ticks by
// advancing it (the ticks then run on the advancing thread).
//
// Thread-safety: GaugesThreadThreadMethod() and the destructor belong to the thread
// that owns the driver (the main thread); startUpdate(), stopUpdate() and
// isRunning() may be called from any thread. The panel must outlive the driver.

#include <atomic>
#include <memory>

#include "gauges/panel/GaugeDriver.h"
#include "platform/WorkerThread.h"

namespace qnd {
class Timer;
}

class GaugesThread final : public GaugeDriver {
public:
    /// Ticks per second.
    static constexpr float integ_fps = 40.0f;

    GaugesThread();
    /// Stops the timer and the thread; no tick runs after it returns.
    ~GaugesThread() override;
    GaugesThread(const GaugesThread&) = delete;
    GaugesThread& operator=(const GaugesThread&) = delete;

    /// Starts the thread and its timer and opens the gate; returns once the timer is
    /// armed. A second call does nothing.
    void GaugesThreadThreadMethod(currentConditionsView* panel) override;
    void startUpdate() override { can_run.store(true); }
    void stopUpdate() override { can_run.store(false); }
    /// Whether the last tick reached the panel.
    bool isRunning() const { return is_running.load(); }

    /// One tick: the timer's action.
    void draw();

private:
    qnd::WorkerThread thread_;
    std::shared_ptr<qnd::Timer> display_update_timer;  // made and dropped on thread_
    std::atomic<currentConditionsView*> myGauges{nullptr};
    std::atomic<bool> can_run{false};
    std::atomic<bool> is_running{false};
};
