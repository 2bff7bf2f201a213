#pragma once
// The source of "now" and of timers. The running program uses the system clock
// with Qt timers; tests use ManualClock and drive time (and every timer armed
// on it) forward by hand, so no test waits for real minutes.
//
// Thread-safety: now() may be called from any thread. A system timer runs on the
// thread that started it (that thread needs an event loop); it may be cancelled
// from any thread. ManualClock fires its timers on the thread that calls advance().

#include <QMutex>
#include <functional>
#include <memory>
#include <vector>

namespace qnd {

/// A started timer. Dropping the last handle cancels it. Cancelling twice, or
/// after a one-shot fired, is harmless.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void cancel() = 0;
    /// True while the timer may still fire.
    virtual bool isValid() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    /// Seconds since 1 January 1970 UTC.
    virtual double now() const = 0;
    /// Starts a timer that fires after `delay_s` seconds, then every `interval_s`
    /// seconds when `interval_s` is above zero (one-shot otherwise).
    virtual std::shared_ptr<Timer> startTimer(double delay_s, double interval_s,
                                              std::function<void()> action) = 0;

    /// The process's clock: the system clock unless a test installed another.
    static Clock& shared();
    /// Installs a clock for the process (tests); nullptr restores the system clock.
    /// The clock must outlive its use.
    static void setShared(Clock* clock);
};

/// The real clock: the system time and QTimer.
class SystemClock final : public Clock {
public:
    double now() const override;
    std::shared_ptr<Timer> startTimer(double delay_s, double interval_s,
                                      std::function<void()> action) override;
    static SystemClock& instance();
};

/// The system clock run faster: from `anchor_s` on, `rate` seconds pass in every real
/// second, and timers fire `rate` times sooner. The end-to-end tests run the whole
/// program on it, so that minutes of sampling and uploading pass in seconds.
class RateClock final : public Clock {
public:
    /// `rate` of at least 1; `anchor_s` is the system time at which both clocks agree.
    RateClock(double rate, double anchor_s);
    double now() const override;
    std::shared_ptr<Timer> startTimer(double delay_s, double interval_s,
                                      std::function<void()> action) override;
    double rate() const { return rate_; }

private:
    double rate_;
    double anchor_s_;
};

/// A clock that moves only when told to. Timers fire in time order, each with
/// now() set to its own fire time; timers armed by an action fire too when they
/// fall inside the advance.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start_s = 0.0);
    ~ManualClock() override;
    double now() const override;
    std::shared_ptr<Timer> startTimer(double delay_s, double interval_s,
                                      std::function<void()> action) override;

    void setNow(double t_s);  ///< jumps without firing anything (a clock change)
    void advance(double seconds);
    void advanceTo(double t_s);
    /// Timers still armed.
    int pendingTimers() const;
    /// The fire time of the earliest armed timer, or -1 when none.
    double nextFireTime() const;

private:
    struct Entry;
    class ManualTimer;
    mutable QMutex mutex_;
    double now_;
    unsigned long long sequence_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;  // guarded by mutex_
};

}  // namespace qnd
