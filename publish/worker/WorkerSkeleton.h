#pragma once
// What the publishing workers share: the thread method's common steps (the first
// cycle's timer, the starting state, the hello), the alive messages, the one-shot
// cycle timer that every cycle re-arms, the forced cycle, the prefixed log lines,
// the thread status code with its reports and count-down, and the three switches
// (station data, supervision, the user).
//
// A worker holds one skeleton and gives it the cycle to run. Every timer is one of
// the clock service's (platform/Clock.h), so tests drive the cycles with a
// ManualClock. A timer that fires on another thread than the worker's (a clock
// driven from a test's thread) hands its cycle over to the worker's thread; a
// cycle timer that was cancelled or replaced after it fired runs nothing.
//
// Thread-safety: start() and the cycle run on the worker's thread (the thread the
// owner lives on). armCycle(), forceUpdate(), the switches, currentState() and
// log() may be called from any thread; the state is a single word that the main
// thread may write while the worker reads it at its next cycle.

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "platform/PortMessage.h"
#include "publish/worker/WorkerHost.h"

class QObject;

namespace qnd {
class Clock;
}

namespace qnd::publish {

class WorkerSkeleton {
public:
    using Cycle = std::function<void()>;
    /// How long after a forced update its cycle runs.
    static constexpr double kForceUpdateDelay_s = 0.2;
    /// The count-down's step.
    static constexpr double kCountDownStep_s = 1.0;

    struct Profile {
        /// Put before every log line ("CWOP: "); empty: the worker writes no log lines.
        QString logPrefix;
        /// Asked before every log line; empty: always written.
        std::function<bool()> logWhile;
        int helloId = 0;
        /// Seconds from start() to the first cycle.
        double firstCycle_s = 1.0;
        /// The alive message and its period; 0: none.
        int aliveId = 0;
        double alivePeriod_s = 0.0;
        /// The last step of the start-up count-down; -1: the worker counts down nothing.
        int countDownEnd = -1;
    };

    /// `owner` is the worker (the cycle runs on its thread); `clock` and `host` must
    /// outlive the skeleton.
    WorkerSkeleton(QObject& owner, qnd::Clock& clock, WorkerHost& host, Profile profile,
                   Cycle cycle);
    /// Cancels every timer; a cycle already handed over runs nothing.
    ~WorkerSkeleton();
    WorkerSkeleton(const WorkerSkeleton&) = delete;
    WorkerSkeleton& operator=(const WorkerSkeleton&) = delete;

    /// The thread method's common steps, on the worker's thread, in this order: arms
    /// the first cycle and the alive timer; when `enabled` is given, sets the state
    /// to 0 (enabled, the count-down begins) or 100 (disabled) and reports it; keeps
    /// the main-thread port and says hello from the worker's own port, whose
    /// messages go to `handler`.
    void start(qnd::MessagePort* mainThreadPort, std::optional<bool> enabled = std::nullopt,
               qnd::MessagePort::Handler handler = {});

    /// Cancels the pending cycle and arms a one-shot cycle `delay_s` ahead, unless a
    /// forced cycle waits to run: that one stays, so that a cycle that was running
    /// when the user forced one cannot put it off by arming its own successor.
    void armCycle(double delay_s);
    /// Replaces the pending cycle with one 0.2 seconds from now, which no armCycle()
    /// replaces before it has run.
    void forceUpdate();
    /// Seconds until the pending cycle, or -1 when none is armed or the armed one has
    /// fired (its run may still wait for the worker's thread). Never less than the wait
    /// for its timer, though a clock driven from another thread may make it more, by
    /// as much as the clock moved while the cycle was armed (for tests).
    double pendingCycleIn() const;

    /// Writes `text` with the worker's prefix, while the profile's gate says so.
    void log(const QString& text) const;
    /// A console trace (verbose mode only).
    void trace(const QString& text) const;

    int currentState() const { return current_state.load(); }
    void setState(int code) { current_state.store(code); }
    /// Reports the current state with the counters and times of `report`.
    void report(WorkerStatusReport report) const;
    /// The count-down step of a cycle: while the state is below the profile's last
    /// step (compared as unsigned, so a disabled worker does not count), adds one,
    /// reports, arms the next cycle a second ahead and answers true: the cycle ends
    /// there. `counters` carries what else the report shows.
    bool countDown(const WorkerStatusReport& counters = {});

    /// Station data (true: running); supervision's stop. Both only set the flag that
    /// the worker's cycle reads.
    void setRunState(bool run) { thread_stop.store(!run); }
    void emergencyStop() { thread_stop.store(true); }
    bool stopped() const { return thread_stop.load(); }

    /// The user's switch: 1 stores the enabling setting on and sets 200, 0 stores it
    /// off and sets 100, 2 forces a cycle, anything else changes nothing; the state is
    /// reported in every case. `storeEnabled` writes the worker's enabling setting.
    void userRunState(int command, const std::function<void(bool on)>& storeEnabled,
                      const WorkerStatusReport& counters = {});

    /// The worker's own port (made by the hello) and the main thread's; null before start().
    qnd::MessagePort* port() const { return myPort_; }
    qnd::MessagePort* distantPort() const { return distantPort_; }

private:
    struct Shared;

    std::shared_ptr<Shared> shared_;
    WorkerHost& host_;
    const Profile profile_;
    std::atomic<int> current_state{0};
    std::atomic<bool> thread_stop{false};
    qnd::MessagePort* myPort_ = nullptr;
    qnd::MessagePort* distantPort_ = nullptr;
};

}  // namespace qnd::publish
