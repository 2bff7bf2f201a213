#pragma once
// The alert cycle: the one heartbeat of every alert of the program. On the alert
// thread a one-shot timer runs one tick about every 10 seconds: it copies the
// station's latest reading and, for every location in use, runs the location's ice,
// clear-sky and rain alerts and its custom rules; then the rain-bucket alert, which
// watches the station alone. The alerts keep their own state and count ticks as
// their unit of time.
//
// Timing. The first tick comes 120 s after the thread method ran; each tick arms the
// next 10 s after its own end, so a tick that spends time sending mail stretches
// the period and ticks never overlap or pile up. A tick always arms the next one,
// also when paused (stop()) or when no station was connected at start-up (then the
// ticks end there, silent). A lock-out (a rule was added or deleted) cancels the
// armed tick, the first one included, and arms one 60 s after the lock-out; the
// tick after it logs "Custom alerts now running.". Every timer is started on the
// alert thread: a lock-out requested from another thread hands its arming over to
// it, and a tick in progress when the lock-out came does not re-arm at its end, so
// it cannot replace the lock-out's timer.
//
// Locking. The cycle holds no lock across a tick. Its own state (the armed timer,
// its generation, the lock-out flag) is guarded by a small mutex that is held only
// to read or change that state, never while an alert runs. The alerts' mails,
// SMS and file opening therefore run outside any lock the main thread takes: a
// lock-out, run(), stop() and is_running() from the main thread (or from the data
// manager's rebuild) never wait for a mail server. The custom rules guard their
// own rule list with AlertLock, which they release before mailing.
//
// Thread-safety: alertThreadMethod() and the ticks run on the alert thread, the
// thread this object lives on. run(), stop(), is_running() and lockOutForSomeTime()
// may be called from any thread. The alerts given at construction must outlive the
// cycle and are used on the alert thread only.

#include <QMutex>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "alerts/AlertsThread.h"
#include "drivers/api/WeatherReading.h"

class AlertHost;
class iceAlert;
class clearSkyAlert;
class rainAlert;
class rainBucketAlert;

namespace qnd {
class Clock;
class Timer;
}  // namespace qnd

/// The alerts of one location that a tick drives; a null alert or an empty rule
/// function is skipped.
struct AlertCycleLocation {
    iceAlert* ice = nullptr;
    clearSkyAlert* clearSky = nullptr;
    rainAlert* rain = nullptr;
    /// Runs the location's custom rules with its current-conditions text.
    std::function<void(const QString& conditions)> customRules;
};

class AlertCycle final : public AlertsThread {
public:
    /// Seconds from the thread method to the first tick.
    static constexpr double kFirstTickDelay_s = 120.0;
    /// Seconds from the end of one tick to the start of the next.
    static constexpr double kTickGap_s = 10.0;
    /// Seconds from a lock-out to the next tick.
    static constexpr double kLockOut_s = 60.0;

    /// `firstTickDelay_s`: the program's is kFirstTickDelay_s; the end-to-end tests
    /// of the program shorten it.
    AlertCycle(AlertHost& host, qnd::Clock& clock, std::array<AlertCycleLocation, 3> locations,
               rainBucketAlert& rainBucket, double firstTickDelay_s = kFirstTickDelay_s);
    ~AlertCycle() override;

    /// Arms the first tick and says hello 1300 to the main thread's port.
    void alertThreadMethod(qnd::MessagePort* mainThreadPort) override;
    void run() override;
    void stop() override;
    bool is_running() override;
    void lockOutForSomeTime() override;

private:
    /// A timer of generation `generation` fired, on whatever thread the clock fires.
    void fire(unsigned long long generation);
    /// One tick, on the alert thread; nothing when the timer was cancelled or
    /// replaced after it fired.
    void doProcessing(unsigned long long generation);
    void runAlerts();
    /// Arms the lock-out's tick, on the alert thread.
    void armAfterLockOut();
    void armLocked(double delay_s);  // mutex_ held, alert thread
    void cancelLocked();             // mutex_ held

    AlertHost& host_;
    qnd::Clock& clock_;
    const std::array<AlertCycleLocation, 3> locations_;
    rainBucketAlert& rainBucket_;
    const double firstTickDelay_s_;

    std::atomic<bool> can_run{true};
    std::atomic<bool> is_running_{false};

    QMutex mutex_;
    std::shared_ptr<qnd::Timer> nextTick_;  // guarded by mutex_
    /// Raised by every arm and cancel: a fired timer whose generation is no longer
    /// the current one runs nothing.
    unsigned long long generation_ = 0;  // guarded by mutex_
    bool lockout_flag = true;            // guarded by mutex_
    /// A lock-out's arming is handed over to the alert thread and has not run yet.
    bool lockOutArmPending_ = false;  // guarded by mutex_
    double lockOutAt_s_ = 0.0;        // guarded by mutex_

    /// The tick's copy of the station's reading (alert thread only).
    WeatherReading HW_weather;
};
