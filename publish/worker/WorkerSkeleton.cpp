#include "publish/worker/WorkerSkeleton.h"

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QThread>

#include "platform/Clock.h"
#include "platform/PortMessageIds.h"
#include "platform/QueuedCall.h"
#include "platform/WorkerHello.h"
#include "publish/worker/WorkerStatus.h"

namespace qnd::publish {

// What the timers' actions hold: they may fire after the skeleton went (a driven
// clock on another thread), so they hold this, not the skeleton.
struct WorkerSkeleton::Shared : std::enable_shared_from_this<Shared> {
    Shared(QObject& owner, qnd::Clock& clock, Cycle cycle)
        : owner(&owner), clock(clock), cycle(std::move(cycle)) {}

    QObject* const owner;
    qnd::Clock& clock;
    const Cycle cycle;

    mutable QMutex mutex;
    std::shared_ptr<qnd::Timer> cycleTimer;  // guarded by mutex
    double cycleDue_s = -1.0;                // guarded by mutex
    /// Raised by every arm and by the end: a fired timer of an older generation
    /// runs nothing.
    unsigned long long generation = 0;  // guarded by mutex
    /// A forced cycle is armed (the current generation) and has not run yet.
    bool forcedPending = false;              // guarded by mutex
    bool gone = false;                       // guarded by mutex
    std::shared_ptr<qnd::Timer> aliveTimer;  // guarded by mutex

    static void fire(const std::weak_ptr<Shared>& weak, unsigned long long generation) {
        const std::shared_ptr<Shared> self = weak.lock();
        if (!self) return;
        {
            // Fired is no longer pending, though the worker's thread may take it later:
            // a test that drives the clock on until the cycle is due stops here.
            QMutexLocker lock(&self->mutex);
            if (!self->gone && generation == self->generation) self->cycleDue_s = -1.0;
        }
        if (QThread::currentThread() == self->owner->thread()) {
            self->run(generation);
        } else {
            qnd::queueCall(self->owner, [weak, generation] {
                if (const std::shared_ptr<Shared> again = weak.lock()) again->run(generation);
            });
        }
    }

    void run(unsigned long long fired) {
        {
            QMutexLocker lock(&mutex);
            if (gone || fired != generation) return;
            cycleTimer.reset();
            cycleDue_s = -1.0;
            forcedPending = false;
        }
        if (cycle) cycle();
    }

    /// With the mutex held.
    void armLocked(double delay_s) {
        if (cycleTimer) cycleTimer->cancel();
        const unsigned long long armed = ++generation;
        std::weak_ptr<Shared> weak = shared_from_this();
        cycleTimer = clock.startTimer(delay_s, 0.0, [weak, armed] { fire(weak, armed); });
        // Read after the timer took its own "now": a clock driven from another thread may
        // move in between, and a due time read before it would come before the timer's,
        // so that a test driving the clock until the cycle is due would stop short of it
        // for good. Read after, it is never early; fire() ends the wait when it comes.
        cycleDue_s = clock.now() + delay_s;
    }
};

WorkerSkeleton::WorkerSkeleton(QObject& owner, qnd::Clock& clock, WorkerHost& host, Profile profile,
                               Cycle cycle)
    : shared_(std::make_shared<Shared>(owner, clock, std::move(cycle))),
      host_(host),
      profile_(std::move(profile)) {}

WorkerSkeleton::~WorkerSkeleton() {
    QMutexLocker lock(&shared_->mutex);
    shared_->gone = true;
    ++shared_->generation;
    if (shared_->cycleTimer) shared_->cycleTimer->cancel();
    if (shared_->aliveTimer) shared_->aliveTimer->cancel();
}

void WorkerSkeleton::start(qnd::MessagePort* mainThreadPort, std::optional<bool> enabled,
                           qnd::MessagePort::Handler handler) {
    armCycle(profile_.firstCycle_s);
    if (enabled) {
        setState(*enabled ? 0 : status::kDisabled);
        report({});
    }
    distantPort_ = mainThreadPort;
    const qnd::Hello hello =
        qnd::sayHello(shared_->owner, mainThreadPort, profile_.helloId,
                      portMessageSendDeadline(profile_.helloId), std::move(handler));
    myPort_ = hello.port;
    if (profile_.aliveId == 0 || profile_.alivePeriod_s <= 0.0 || !mainThreadPort) return;
    // Alive messages go whatever the worker's state: supervision asks only whether
    // its thread still runs.
    const int aliveId = profile_.aliveId;
    QPointer<qnd::MessagePort> from = myPort_;
    auto alive = shared_->clock.startTimer(
        profile_.alivePeriod_s, profile_.alivePeriod_s, [mainThreadPort, aliveId, from] {
            qnd::PortMessage message;
            message.msgid = aliveId;
            message.replyPort = from;
            mainThreadPort->send(std::move(message), portMessageSendDeadline(aliveId));
        });
    QMutexLocker lock(&shared_->mutex);
    shared_->aliveTimer = std::move(alive);
}

void WorkerSkeleton::armCycle(double delay_s) {
    QMutexLocker lock(&shared_->mutex);
    // The user forced a cycle while one ran on the worker's thread: the running one's
    // successor comes after the forced one, which arms its own.
    if (shared_->gone || shared_->forcedPending) return;
    shared_->armLocked(delay_s);
}

void WorkerSkeleton::forceUpdate() {
    QMutexLocker lock(&shared_->mutex);
    if (shared_->gone) return;
    shared_->armLocked(kForceUpdateDelay_s);
    shared_->forcedPending = true;
}

double WorkerSkeleton::pendingCycleIn() const {
    QMutexLocker lock(&shared_->mutex);
    if (shared_->cycleDue_s < 0.0) return -1.0;
    return shared_->cycleDue_s - shared_->clock.now();
}

void WorkerSkeleton::log(const QString& text) const {
    if (profile_.logPrefix.isEmpty()) return;
    if (profile_.logWhile && !profile_.logWhile()) return;
    host_.do_log_entry(profile_.logPrefix + text);
}

void WorkerSkeleton::trace(const QString& text) const {
    host_.consoleTrace(text);
}

void WorkerSkeleton::report(WorkerStatusReport report) const {
    report.state = currentState();
    host_.reportStatus(report);
}

bool WorkerSkeleton::countDown(const WorkerStatusReport& counters) {
    if (profile_.countDownEnd < 0) return false;
    const auto state = static_cast<unsigned>(currentState());
    if (state > static_cast<unsigned>(profile_.countDownEnd - 1)) return false;
    setState(static_cast<int>(state) + 1);
    report(counters);
    armCycle(kCountDownStep_s);
    return true;
}

void WorkerSkeleton::userRunState(int command, const std::function<void(bool on)>& storeEnabled,
                                  const WorkerStatusReport& counters) {
    switch (command) {
        case 1:
            if (storeEnabled) storeEnabled(true);
            setState(status::kRunning);
            break;
        case 0:
            if (storeEnabled) storeEnabled(false);
            setState(status::kDisabled);
            break;
        case 2:
            forceUpdate();
            break;
        default:
            break;
    }
    report(counters);
}

}  // namespace qnd::publish
