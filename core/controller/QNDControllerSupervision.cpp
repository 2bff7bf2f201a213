// Thread supervision and the watchdog's kick. Every 900 s the controller checks
// that the two upload workers known to hang (the weather service and CWOP) have
// said they are alive since the last check; one that has not is stopped and a new
// one started, and the administrator is told by mail. The watchdog, a worker of
// its own, expects the main thread's kick every 12 s.

#include <QCoreApplication>

#include "core/log/LogManager.h"
#include "core/runtime/MailService.h"
#include "platform/PortMessageIds.h"
#include "core/controller/QNDController.h"
#include "core/runtime/Watchdog.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerThread.h"
#include "publish/UploadWorkers.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

const QString kRule = QStringLiteral("***************************");

}  // namespace

void QNDController::sendAdminAlert(const QString& subject, const QString& body) {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (!settings.get(qnd::setting::sendAdminEmail)) return;
    const bool sent = mail_ && mail_->sendEmail(subject, body, settings.get(qnd::setting::Email1));
    if (sent) log_.do_log_entry(tr("Admin alert sent to email address 1."));
}

void QNDController::checkThreads() {
    if (!CWOP_ok) {
        if (CWOP_restarting && CWOP_restart_count > 1) {
            log_.do_log_entry(tr("CWOP driver did NOT restart! Trying again."));
            sendAdminAlert(tr("QND Admin Alert (CWOP hung) Follow up."),
                           tr("QND: CWOP driver DID NOT restart - trying again. Result to follow. "
                              "If you get more of these messages please check QND."));
        } else if (!CWOP_restarting && CWOP_restart_count > 1) {
            log_.do_log_entry(kRule);
            log_.do_log_entry(tr("CWOP driver appears to have stopped. Restarting it."));
            sendAdminAlert(tr("QND Admin Alert (CWOP hung)"),
                           tr("QND: CWOP driver appears to have hung. Restarting it. Result to "
                              "follow..."));
            CWOP_restarting = true;
        }
        // The first two restarts after an alive note are silent.
        if (cwop_) cwop_->emergencyStop();
        ++CWOP_restart_count;
        launchCWOPUpdateThread();
    }

    if (!wunderground_ok) {
        if (wunderground_restarting) {
            log_.do_log_entry(tr("Wunderground driver did NOT restart! Trying again."));
            sendAdminAlert(tr("QND Admin Alert (Wunderground hung) Follow up."),
                           tr("QND: Wunderground driver DID NOT restart - trying again. Result to "
                              "follow. If you get more of these messages please check QND."));
        } else {
            log_.do_log_entry(kRule);
            log_.do_log_entry(tr("Wunderground driver appears to have stopped. Restarting it."));
            sendAdminAlert(tr("QND Admin Alert (Wunderground hung)"),
                           tr("QND: Wunderground driver appears to have hung. Restarting it. "
                              "Result to follow..."));
        }
        if (wunderground_) wunderground_->emergencyStop();
        // Set before the new worker can say hello, so that its hello does not start
        // the chain again.
        wunderground_restarting = true;
        launchWundergroundUpdateThread();
    }

    wunderground_ok = false;
    CWOP_ok = false;
}

void QNDController::handleCWOPAlive() {
    if (CWOP_restarting) {
        if (CWOP_restart_count > 2) {
            log_.do_log_entry(tr("CWOP restarted."));
            sendAdminAlert(tr("QND Admin Alert (CWOP hung) - follow up"),
                           tr("QND: CWOP driver running again."));
            log_.do_log_entry(kRule);
        }
        CWOP_restarting = false;
    }
    CWOP_ok = true;
    CWOP_restart_count = 0;
}

void QNDController::handleWundergroundAlive() {
    if (wunderground_restarting) {
        log_.do_log_entry(tr("Wunderground restarted."));
        sendAdminAlert(tr("QND Admin Alert (Wunderground hung) - follow up"),
                       tr("QND: Wunderground driver running again."));
        log_.do_log_entry(kRule);
        wunderground_restarting = false;
    }
    wunderground_ok = true;
}

void QNDController::launchWatchdog() {
    log_.do_log_entry(tr("Launching watchdog thread..."));
    mainThreadPort_ = std::make_unique<qnd::MessagePort>(
        [this](const qnd::PortMessage& message) { handlePortMessage(message); });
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
