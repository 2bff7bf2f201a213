// Supervision: the watchdog, a worker of its own that expects the main thread's
// kick every 12 s, and the check of the upload workers known to hang
// (ThreadSupervision), which the clock service asks for every 900 s.

#include <QCoreApplication>

#include "core/controller/QNDController.h"
#include "core/controller/ThreadSupervision.h"
#include "core/controller/WorkerChain.h"
#include "core/log/LogManager.h"
#include "core/runtime/Watchdog.h"
#include "platform/PortMessageIds.h"
#include "platform/WorkerThread.h"

void QNDController::checkThreads() {
    supervision_->checkThreads();
}

void QNDController::launchWatchdog() {
    log_.do_log_entry(QCoreApplication::translate("QNDController", "Launching watchdog thread..."));
    mainThreadPort_ = std::make_unique<qnd::MessagePort>(
        [this](const qnd::PortMessage& message) { handlePortMessage(message); });
    chain_->setMainThreadPort(mainThreadPort_.get());
    watchdogThread_ = std::make_unique<qnd::WorkerThread>(QStringLiteral("Watchdog"));
    watchdog* dog = watchdogThread_->start(std::make_unique<watchdog>(mail_, clock_));
    if (!dog) return;
    qnd::MessagePort* port = mainThreadPort_.get();
    watchdogThread_->post([dog, port] { dog->watchDogThreadMethod(port); });
}

void QNDController::kickWD() {
    if (!closed_boot_window) {
        closed_boot_window = true;
        log_.closeBootProgressWin();
    }
    sendTo(watchdogPort_, kWatchdogKick);
}
