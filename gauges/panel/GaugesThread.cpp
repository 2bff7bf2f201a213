#include "gauges/panel/GaugesThread.h"

#include <QSemaphore>
#include <chrono>

#include "gauges/panel/currentConditionsView.h"
#include "platform/Clock.h"

GaugesThread::GaugesThread() : thread_(QStringLiteral("GaugesThread")) {}

GaugesThread::~GaugesThread() {
    can_run.store(false);
    // The timer belongs to the thread that started it: drop it there, after any tick
    // that is running, then end the thread.
    QSemaphore dropped;
    if (thread_.post([this, &dropped] {
            display_update_timer.reset();
            dropped.release();
        })) {
        dropped.acquire();
    } else {
        display_update_timer.reset();
    }
    thread_.quitAndWait(std::chrono::seconds(5));
}

void GaugesThread::GaugesThreadThreadMethod(currentConditionsView* panel) {
    if (myGauges.load() != nullptr) return;
    myGauges.store(panel);
    thread_.start();
    QSemaphore armed;
    const bool posted = thread_.post([this, &armed] {
        display_update_timer =
            qnd::Clock::shared().startTimer(1.0 / integ_fps, 1.0 / integ_fps, [this] { draw(); });
        armed.release();
    });
    if (posted) armed.acquire();
    can_run.store(true);
}

void GaugesThread::draw() {
    currentConditionsView* panel = myGauges.load();
    if (panel == nullptr || !can_run.load()) {
        is_running.store(false);
        return;
    }
    is_running.store(true);
    panel->integrationTick();
}
