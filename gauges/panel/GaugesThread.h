#pragma once
// GaugesThread: the screen panel's animation. A thread of its own with a tick timer
// of 1/40 s on the clock service; each tick sends the panel integrationTick() while
// the gate is open. The ticks run only while the panel has something to move: once
// a tick leaves the panel settled (nothing moving, or the panel not on screen) no
// further tick is timed and the thread sleeps in its event loop, with no timer at
// all, until the panel wakes it (wake()) with something new. While values still
// move but too little to be seen, a tick comes every 8/40 s and takes 8 easing
// steps: the same motion in fewer frames. Each tick runs on this thread, never on a
// thread pool (see draw()). Tests install a ManualClock and drive the ticks by
// advancing it (the ticks then run from the advancing thread).
//
// Thread-safety: GaugesThreadThreadMethod() and the destructor belong to the thread
// that owns the driver (the main thread); startUpdate(), stopUpdate(), wake(),
// isRunning() and isAnimating() may be called from any thread. The timer is only
// ever started and stopped on the driver's own thread. The panel must outlive the
// driver.

#include <QMutex>
#include <atomic>
#include <cstdint>
#include <memory>

#include "gauges/panel/GaugeDriver.h"
#include "platform/WorkerThread.h"

namespace qnd {
class Timer;
}

class GaugesThread final : public GaugeDriver {
public:
    /// Easing steps per second.
    static constexpr float integ_fps = 40.0f;
    /// Steps a tick takes while nothing moves enough to be seen.
    static constexpr int kRestingSteps = 8;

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
    /// Restarts the ticks (on the driver's thread) if they had stopped.
    void wake() override;
    /// Whether the last tick reached the panel.
    bool isRunning() const { return is_running.load(); }
    /// Whether ticks are timed: false while the driver rests.
    bool isAnimating() const { return animating_.load(); }

    /// One tick: the timer's action.
    void draw();

private:
    /// On the driver's thread: time the next tick unless one is timed.
    void arm();
    /// Times the next tick, of `steps` easing steps, `steps` / 40 s from now. On the
    /// driver's thread (or, with a driven clock, the thread that advances it).
    void schedule(int steps);

    qnd::WorkerThread thread_;
    QMutex timerMutex_;
    std::shared_ptr<qnd::Timer> display_update_timer;  // guarded by timerMutex_
    int steps_ = 1;                                    // guarded by timerMutex_
    std::atomic<currentConditionsView*> myGauges{nullptr};
    std::atomic<bool> can_run{false};
    std::atomic<bool> is_running{false};
    std::atomic<bool> animating_{false};
    std::atomic<bool> stopping_{false};  ///< the destructor runs: no new timer
    std::atomic<std::uint64_t> wakes_{0};
};
