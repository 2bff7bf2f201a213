/*
 * Stamps each armed action with a generation number, which the clock's callback, run directly or
 * queued to the owner's thread, compares with the shared State before acting. The callback holds
 * State only weakly, so a firing after the timer's destruction finds nothing to run.
 */
#include "publish/worker/OwnerTimer.h"

#include <QPointer>
#include <QThread>

#include "platform/Clock.h"
#include "platform/QueuedCall.h"

namespace qnd::publish {

struct OwnerTimer::State {
    /// Moves on at every start and cancel: an action of an older one runs nothing.
    std::atomic<std::uint64_t> generation{0};
    std::atomic<bool> active{false};
};

OwnerTimer::OwnerTimer(QObject& owner, qnd::Clock& clock)
    : owner_(owner), clock_(clock), state_(std::make_shared<State>()) {}

OwnerTimer::~OwnerTimer() {
    cancel();
}

void OwnerTimer::start(double delay_s, double interval_s, std::function<void()> action) {
    cancel();
    const std::uint64_t generation = state_->generation.load();
    const bool repeating = interval_s > 0.0;
    state_->active.store(true);
    std::weak_ptr<State> weak = state_;
    auto run = [weak, generation, repeating, action = std::move(action)] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || state->generation.load() != generation) return;
        // Cleared before the action runs, so that an action which starts the timer again leaves it
        // active.
        if (!repeating) state->active.store(false);
        action();
    };
    QPointer<QObject> owner = &owner_;
    timer_ = clock_.startTimer(delay_s, interval_s, [owner, run] {
        if (!owner) return;
        if (QThread::currentThread() == owner->thread())
            run();
        else
            qnd::queueCall(owner.data(), run);
    });
}

void OwnerTimer::cancel() {
    // The first start() arms generation 1 and a second moves it to 2, so a queued run still
    // holding 1 returns without acting.
    ++state_->generation;
    state_->active.store(false);
    if (timer_) timer_->cancel();
    timer_.reset();
}

bool OwnerTimer::isActive() const {
    return state_->active.load();
}

}  // namespace qnd::publish
