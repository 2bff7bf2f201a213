#pragma once
// A timer of the clock service whose action always runs on its owner's thread, and
// never once it was cancelled or started again.
//
// A worker arms its timers on its own thread, where the system clock fires them; a
// clock driven from another thread (a test's ManualClock) fires there, and the
// action is handed over to the owner's thread. Between the firing and the hand-over
// the timer may be cancelled or re-armed: the handed-over action then runs nothing,
// so a cycle that was replaced never runs late beside its replacement.
//
// Thread-safety: start(), cancel() and the destructor belong to the owner's thread;
// isActive() may be asked from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace qnd {
class Clock;
class Timer;
}  // namespace qnd

namespace qnd::publish {

class OwnerTimer {
public:
    /// `owner` and `clock` must outlive the timer.
    OwnerTimer(QObject& owner, qnd::Clock& clock);
    /// Cancels it.
    ~OwnerTimer();
    OwnerTimer(const OwnerTimer&) = delete;
    OwnerTimer& operator=(const OwnerTimer&) = delete;

    /// Cancels what was armed and arms `action` `delay_s` from now, then every
    /// `interval_s` when that is above zero (once otherwise).
    void start(double delay_s, double interval_s, std::function<void()> action);
    void start(double delay_s, std::function<void()> action) {
        start(delay_s, 0.0, std::move(action));
    }
    void cancel();
    /// Armed and not yet fired (a one-shot), or armed (a repeating one).
    bool isActive() const;

private:
    struct State;

    QObject& owner_;
    qnd::Clock& clock_;
    std::shared_ptr<State> state_;
    std::shared_ptr<qnd::Timer> timer_;
};

}  // namespace qnd::publish
