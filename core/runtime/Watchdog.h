#pragma once
// The watchdog: a worker on a thread of its own that expects a kick (message 101)
// from the main thread every 12 seconds. It looks every 800 seconds; when no kick
// came during a whole period and the setting kicker is YES, the main thread is
// taken to be hung: the administrator is mailed (when sendAdminEmail is YES) and
// the process ends at once (qnd::endProcessNow), so that the relauncher started
// with kicker starts the program again. With kicker NO it never ends anything.
//
// Thread-safety: watchDogThreadMethod(), sendHelloMessage() and handlePortMessage()
// run on the watchdog's thread. watchDogTick() runs where its timer fires: the
// watchdog's thread under the system clock, the driving thread under a test's
// clock; the kicked flag is atomic and the timer handle is guarded, so either is
// safe. The mail service is called from the thread of the tick.

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>

#include "platform/PortMessage.h"

class MailService;

namespace qnd {
class Clock;
class Timer;
}  // namespace qnd

class watchdog final : public QObject {
public:
    static constexpr double kPeriod_s = 800.0;

    /// `mail` null: the administrator cannot be mailed. `clock` null: the process's clock.
    explicit watchdog(MailService* mail, qnd::Clock* clock = nullptr);
    ~watchdog() override;
    watchdog(const watchdog&) = delete;
    watchdog& operator=(const watchdog&) = delete;

    /// The thread body: arms the 800-second check, then says hello (100) to the
    /// main-thread port from the watchdog's own port.
    void watchDogThreadMethod(qnd::MessagePort* mainThreadPort);
    void sendHelloMessage(qnd::MessagePort* mainThreadPort);
    /// 101 notes the kick; anything else is ignored.
    void handlePortMessage(const qnd::PortMessage& message);
    /// The check at the end of each period.
    void watchDogTick();

    /// The watchdog's port, once the thread method has run. The watchdog's thread
    /// only: other threads take the port from the hello, which names it.
    qnd::MessagePort* port() const { return port_.data(); }

private:
    qnd::Clock& clock() const;
    void armTimer();

    MailService* mail_;
    qnd::Clock* clock_;
    QPointer<qnd::MessagePort> port_;
    std::atomic<bool> kicked{false};
    QMutex timerMutex_;
    std::shared_ptr<qnd::Timer> watchDogTimer;  // guarded by timerMutex_
};
