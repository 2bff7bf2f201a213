// The port-message hub, and what the controller itself does in the worker chain.
// The chain's own messages (its workers' hellos, images, web cam frame requests)
// go to the WorkerChain; the watchdog's, the station thread's and the statistics
// thread's hellos, the statistics text and the upload workers' alive notes are
// answered here.

#include <QCoreApplication>

#include "alerts/MailService.h"
#include "core/controller/ControllerWindows.h"
#include "core/controller/QNDController.h"
#include "core/controller/ThreadSupervision.h"
#include "core/controller/WorkerChain.h"
#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "core/runtime/TimeBaseManager.h"
#include "platform/Defaults.h"
#include "platform/PortCommand.h"
#include "platform/PortMessageIds.h"
#include "platform/SettingsCatalogue.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

constexpr int kFirstFetchDelayArgument = 60;

}  // namespace

void QNDController::sendTo(qnd::MessagePort* port, int msgid) {
    qnd::sendPortCommand(port, msgid, mainThreadPort_.get());
}

void QNDController::handlePortMessage(const qnd::PortMessage& message) {
    if (chain_->handlePortMessage(message)) return;
    switch (message.msgid) {
        case kWatchdogHello:
            log_.do_log_entry(tr("Watchdog thread is running."));
            watchdogPort_ = message.replyPort;
            timeBase_.setupWDKickTimer();
            return;
        case kStationThreadHello:
            // Its port is not kept: the station driver host reaches its thread
            // through the thread itself, and nothing here sends it a message.
            log_.do_log_entry(tr("HWWX thread is running."));
            return;
        case kCWOPAlive:
            supervision_->cwopAlive();
            return;
        case kWundergroundAlive:
            supervision_->wundergroundAlive();
            return;
        case kStatsThreadHello:
            log_.do_log_entry(tr("Stats manager thread is running."));
            StatsManagerPort = message.replyPort;
            // A window reopened at start-up asked before the thread could answer.
            if (statsWindow_ && statsWindow_->isShown()) statsWindow_->doStats();
            return;
        case kStatsString:
            showStatsString(message);
            return;
        default:
            QNDLog(QStringLiteral("Unhandled port message."));
            return;
    }
}

void QNDController::alertCycleRunning() {
    if (log_webcam_not_found) {
        log_.do_log_entry(
            tr("***NOTE*** !!!Web-cam is enabled but the webcam was not found during launch!!!"));
        do_log_entry(tr("QND - Camera was not found. Please check it."));
        const QString admin = qnd::Defaults::standard().get(qnd::setting::Email1);
        if (!admin.isEmpty()) {
            const bool sent =
                mail_ && mail_->sendEmail(tr("QND Admin Alert - Camera Not Found"),
                                          tr("QND - Camera was not found. Please check it.") +
                                              QStringLiteral("\n\n") +
                                              qnd::Defaults::standard().get(qnd::setting::UserText),
                                          admin);
            do_log_entry(sent ? tr("Camera failure admin alert sent to admin email addresses.")
                              : tr("Failed to send camera failure admin alert to admin email "
                                   "addresses."));
        } else {
            do_log_entry(
                tr("Failed to send camera failure admin alert to admin email addresses "
                   "(as the admin email list is empty)."));
        }
    }
    if (!have_hw_wx.load()) {
        log_.do_log_entry(
            tr("***Running with no weather station - data will not update but QND "
               "will otherwise run normally***"));
    }
    timeBase_.setup_initial_fetch_timer(kFirstFetchDelayArgument);
}

void QNDController::chainComplete() {
    QND_can_speak.store(true);
    log_.do_log_entry(tr("QND is running..."));
}
