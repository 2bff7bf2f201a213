#include "core/controller/ThreadSupervision.h"

#include <QCoreApplication>

#include "alerts/MailService.h"
#include "core/controller/WorkerChain.h"
#include "core/log/LogManager.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

const QString kRule = QStringLiteral("***************************");

}  // namespace

ThreadSupervision::ThreadSupervision(WorkerChain& chain, LogManager& log, MailService* mail)
    : chain_(chain), log_(log), mail_(mail) {}

void ThreadSupervision::sendAdminAlert(const QString& subject, const QString& body) {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (!settings.get(qnd::setting::sendAdminEmail)) return;
    const bool sent = mail_ && mail_->sendEmail(subject, body, settings.get(qnd::setting::Email1));
    if (sent) log_.do_log_entry(tr("Admin alert sent to email address 1."));
}

void ThreadSupervision::trustBoth() {
    CWOP_ok = true;
    wunderground_ok = true;
}

void ThreadSupervision::checkThreads() {
    // A worker the chain has not started yet is not silent, only not there: it is
    // neither restarted nor expected to have said anything by the next check, so the
    // first check after it starts restarts nothing.
    const bool cwopRuns = chain_.cwopLaunched();
    const bool wundergroundRuns = chain_.wundergroundLaunched();
    if (cwopRuns && !CWOP_ok) {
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
        // The first two restarts after an alive note are silent. Counted before the
        // new worker can say hello, so that its hello does not go on with the chain.
        ++CWOP_restart_count;
        chain_.restartCWOP();
    }

    if (wundergroundRuns && !wunderground_ok) {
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
        // Set before the new worker can say hello, so that its hello does not start
        // the chain again.
        wunderground_restarting = true;
        chain_.restartWunderground();
    }

    wunderground_ok = !wundergroundRuns;
    CWOP_ok = !cwopRuns;
}

void ThreadSupervision::cwopAlive() {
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

void ThreadSupervision::wundergroundAlive() {
    if (wunderground_restarting) {
        log_.do_log_entry(tr("Wunderground restarted."));
        sendAdminAlert(tr("QND Admin Alert (Wunderground hung) - follow up"),
                       tr("QND: Wunderground driver running again."));
        log_.do_log_entry(kRule);
        wunderground_restarting = false;
    }
    wunderground_ok = true;
}

bool ThreadSupervision::cwopHelloContinuesChain() const {
    return !CWOP_restarting && CWOP_restart_count == 0;
}

bool ThreadSupervision::wundergroundHelloContinuesChain() const {
    return !wunderground_restarting;
}
