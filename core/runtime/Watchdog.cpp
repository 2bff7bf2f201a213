/*
 * Ends the process when a period passes without a kick. Each tick arms the next one, then takes
 * and clears the flag that handlePortMessage() sets; a kick, or kicker being off, ends the check
 * there. Otherwise the mail is tried if wanted, and the process ends whatever became of it.
 */
#include "core/runtime/Watchdog.h"

#include "alerts/MailService.h"
#include "core/log/ConsoleTrace.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/PortMessageIds.h"
#include "platform/ProcessEnd.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerHello.h"

watchdog::watchdog(MailService* mail, qnd::Clock* clock) : mail_(mail), clock_(clock) {}

watchdog::~watchdog() {
    QMutexLocker lock(&timerMutex_);
    if (watchDogTimer) watchDogTimer->cancel();
    watchDogTimer.reset();
}

qnd::Clock& watchdog::clock() const {
    return clock_ ? *clock_ : qnd::Clock::shared();
}

void watchdog::armTimer() {
    QMutexLocker lock(&timerMutex_);
    // Keeps a single check pending: arming again starts the full 800 s anew.
    if (watchDogTimer) watchDogTimer->cancel();
    watchDogTimer = clock().startTimer(kPeriod_s, 0.0, [this] { watchDogTick(); });
}

void watchdog::watchDogThreadMethod(qnd::MessagePort* mainThreadPort) {
    armTimer();
    kicked.store(false);
    sendHelloMessage(mainThreadPort);
}

void watchdog::sendHelloMessage(qnd::MessagePort* mainThreadPort) {
    port_ =
        qnd::sayHello(this, mainThreadPort, kWatchdogHello, portMessageSendDeadline(kWatchdogHello),
                      [this](const qnd::PortMessage& m) { handlePortMessage(m); })
            .port;
}

void watchdog::handlePortMessage(const qnd::PortMessage& message) {
    // A flag, not a count: at one kick every 12 s about 66 fall into a period, and a single one is
    // enough.
    if (message.msgid == kWatchdogKick) kicked.store(true);
}

void watchdog::watchDogTick() {
    // The timer is a one-shot, so without arming it first the early return below would leave no
    // further check.
    armTimer();
    const qnd::Defaults& settings = qnd::Defaults::standard();
    // exchange: a kick that lands during the check counts for the next period.
    if (kicked.exchange(false) || !settings.get(qnd::setting::kicker)) return;

    if (settings.get(qnd::setting::sendAdminEmail)) {
        QNDLog(QStringLiteral(
            "QND: watchdog - QND appears to have hung, trying to send admin email."));
        // Without a mail service, or with an empty address, this is false and the process still
        // ends. sendEmail() holds this thread, so the end waits until the send is over.
        const bool sent =
            mail_ && mail_->sendEmail(
                         QStringLiteral("QND Admin Alert (Watchdog)"),
                         QStringLiteral("QND watchdog: QND appears to have hung; rebooting as a "
                                        "precautionary measure."),
                         settings.get(qnd::setting::Email1));
        QNDLog(sent ? QStringLiteral("QND: watchdog - sent admin email. Terminating QND.")
                    : QStringLiteral("QND: watchdog - admin email failed. Terminating QND."));
    }
    QNDLog(QStringLiteral("QND: *****watchdog - rebooting QND, it appears to have hung*****"));
    qnd::endProcessNow(QStringLiteral("QND: the watchdog ended the program: the main thread did "
                                      "not answer for %1 seconds.")
                           .arg(kPeriod_s));
}
