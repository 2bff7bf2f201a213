#include "gauges/panel/GaugesThread.h"

#include <chrono>
#include <semaphore>

#include "gauges/panel/currentConditionsView.h"
#include "platform/Clock.h"

GaugesThread::GaugesThread() : thread_(QStringLiteral("GaugesThread")) {}

GaugesThread::~GaugesThread() {
    stopping_.store(true);
    can_run.store(false);
    // The timer belongs to the thread that started it: drop it there, after any tick
    // that is running, then end the thread.
    // Standard semaphores rather than Qt's: thread checkers see their order.
    std::binary_semaphore dropped{0};
    const auto drop = [this] {
        QMutexLocker lock(&timerMutex_);
        if (display_update_timer) display_update_timer->cancel();
        display_update_timer.reset();
    };
    if (thread_.post([&] {
            drop();
            dropped.release();
        })) {
        dropped.acquire();
    } else {
        drop();
    }
    thread_.quitAndWait(std::chrono::seconds(5));
}

void GaugesThread::GaugesThreadThreadMethod(currentConditionsView* panel) {
    if (myGauges.load() != nullptr) return;
    myGauges.store(panel);
    thread_.start();
    std::binary_semaphore armed{0};
    const bool posted = thread_.post([this, &armed] {
        arm();
        armed.release();
    });
    if (posted) armed.acquire();
    can_run.store(true);
}

void GaugesThread::wake() {
    wakes_.fetch_add(1);
    if (animating_.load()) return;
    thread_.post([this] { arm(); });
}

void GaugesThread::schedule(int steps) {
    QMutexLocker lock(&timerMutex_);
    if (stopping_.load()) return;
    steps_ = steps;
    display_update_timer =
        qnd::Clock::shared().startTimer(steps / integ_fps, 0.0, [this] { draw(); });
}

void GaugesThread::arm() {
    {
        QMutexLocker lock(&timerMutex_);
        if (display_update_timer && display_update_timer->isValid()) return;
    }
    animating_.store(true);
    schedule(1);
}

void GaugesThread::draw() {
    currentConditionsView* panel = myGauges.load();
    if (panel == nullptr || !can_run.load()) {
        is_running.store(false);
        schedule(1);
        return;
    }
    is_running.store(true);
    // Read before the tick: a wake that comes during it keeps the ticks going.
    const std::uint64_t wakesSeen = wakes_.load();
    int steps = 0;
    {
        QMutexLocker lock(&timerMutex_);
        steps = steps_;
    }
    // The tick runs here, never on a pool: it waits for the panel's locks, and a
    // thread that holds them while it paints waits for the fills Qt's raster engine
    // handed the global pool. A tick holding a pool thread (the only one on a one-CPU
    // machine) would keep those fills from ever running.
    panel->integrationTicks(steps);
    if (panel->animationSettled()) {
        animating_.store(false);
        // Nothing new since the tick: rest. A wake from here on sees the driver
        // resting and posts its arm.
        if (wakes_.load() == wakesSeen) return;
        animating_.store(true);
    }
    // While nothing moves enough to be seen the easing goes on in longer strides.
    schedule(panel->animationVisible() ? 1 : kRestingSteps);
}
