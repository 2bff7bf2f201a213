#pragma once
// The program's clock and the owner of every timer of the main program: the
// sampling tick on its grid, and one slot for each other recurring or delayed job.
// The rest of the program asks it for "now".
//
// Timers run on a qnd::Clock (the process's shared clock unless one is given), so
// tests drive them with a ManualClock.
//
// A start operation stores its new timer in the slot; most of them cancel the
// slot's timer first. The starts that do not (setup_initial_fetch_timer,
// setupWDKickTimer, start_quit_timer, startJustWokenUpTimer, send_weather_data,
// startWebGenTimer, startJournalAutosaveTimer, startLookupProgressTimer) leave the
// earlier timer running: the slot keeps the earlier handle among its superseded
// timers, because dropping a handle would cancel it. One-shots leave that list once
// they have fired; repeating ones run for the life of the process.
//
// Thread-safety: every operation runs on the main thread, with two exceptions:
// setRunState may be called from any thread (run is atomic), and startWebGenTimer
// may be called from the simple web pages thread, which then owns that slot (its
// timer fires there), and start/stopSMSPollTimer are called on the thread that runs
// the modem's exchange (the alert cycle's or the main thread), whose timer fires there. A slot is
// touched by one thread at a time; there is no lock. The clock readers may be called from any
// thread.

#include <QDateTime>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/runtime/TimeBaseClient.h"
#include "platform/Clock.h"

class TimeBaseManager {
public:
    /// The one instance of the program, created on first use without timers and
    /// with run clear. It lives until the process ends.
    static TimeBaseManager& sharedInstance();

    /// `clock` null: the process's shared clock, looked up at each use.
    explicit TimeBaseManager(qnd::Clock* clock = nullptr);
    ~TimeBaseManager();  ///< cancels every timer it started
    TimeBaseManager(const TimeBaseManager&) = delete;
    TimeBaseManager& operator=(const TimeBaseManager&) = delete;

    void setClock(qnd::Clock* clock);

    /// Keeps the controller and starts the dock, adaptive-check, thread-check and
    /// daily-calculation timers. Called once.
    void init(TimeBaseClient* controller);

    // ---- The program clock: one instant in three forms ----
    /// Seconds since 1 January 1970 UTC.
    double getCoreCurrentTimeSinceReferenceDate() const;
    /// The same value: seconds since 1970, not since any later reference date.
    double getCurrentTimeAsIntervalSinceReferenceDate() const;
    /// The same instant as a date value (UTC).
    QDateTime getCurrentTimeAsDate() const;
    /// The same instant in the local time zone, for its calendar fields.
    QDateTime getCurrentTimeAsCalendarDate() const;

    // ---- Sampling ----
    /// Arms the sampling tick 30 s after the next whole multiple of SampleTime
    /// seconds since 1970.
    void reset_fetch_timer();
    /// Replaces the sampling tick by one after n seconds.
    void rescheduleInNSecs(int n);
    /// Replaces the sampling tick by one after 1 second.
    void adaptiveSampleUpdatePlease();
    /// Sets run; the first tick comes after 10 s and the release-notes check after 1 s.
    void setup_initial_fetch_timer(int unused);
    void setRunState(bool run);
    bool run() const;
    /// Sampling ticks that started a cycle (the tick writes no log line of its own).
    int cyclesStarted() const { return cyclesStarted_.load(); }
    /// The action of both sampling timers: the next tick on the grid, then (when run
    /// is set) the controller's reset_AS_lockout and update_weather.
    void timebase_tick_get_weather();

    // ---- The other timers ----
    void update_dock_update_timer();   ///< repeating, dockUpdateTime s (read now)
    void setupWDKickTimer();           ///< repeating, 12 s
    void start_quit_timer();           ///< 2 s
    void setupStatusBarUpdateTimer();  ///< 10 s
    void setupMovieCaptureTimer();     ///< first capture after 120 s
    /// Re-arms the movie timer at MovieCaptureRateInSeconds (at least 10 s) and
    /// captures a frame when the web cam is running.
    void movieTimerFire();
    void startJustWokenUpTimer();  ///< the 300 s wake-up window
    /// YES while the wake-up window's timer is armed and still valid.
    bool isWakeUpTimerRunning() const;
    void wakeUpTimerExpired();
    void send_weather_data();          ///< decoder result hand-back after 0.1 s
    void startWebGenTimer();           ///< 2 s
    void startJournalAutosaveTimer();  ///< repeating, 30 s
    void startSMSPollTimer();          ///< repeating, 1 s
    void stopSMSPollTimer();
    void startFTPTestPollTimer();  ///< repeating, 0.3 s
    void stopFTPTestPollTimer();
    void setImageryAnimationTimer(double interval_s);  ///< repeating at the interval
    void stopImageryAnimationTimer();
    void startLookupProgressTimer();  ///< repeating, 0.3 s
    void stopLookupProgressTimer();

private:
    struct Slot {
        std::shared_ptr<qnd::Timer> timer;
        /// Earlier timers of a start that does not cancel; kept so they go on running.
        std::vector<std::shared_ptr<qnd::Timer>> superseded;
    };
    enum class Earlier { Cancel, KeepRunning };

    qnd::Clock& clock() const;
    void start(Slot& slot, Earlier earlier, double delay_s, double interval_s,
               std::function<void()> action);
    static void stop(Slot& slot);
    /// Runs one controller operation when there is a controller.
    std::function<void()> call(void (TimeBaseClient::*operation)());

    std::atomic<qnd::Clock*> clock_;
    TimeBaseClient* controller_ = nullptr;
    std::atomic<bool> run_{false};
    std::atomic<int> cyclesStarted_{0};

    Slot get_weather_timer;
    Slot initial_fetch_timer;
    Slot release_notes_timer;
    Slot update_dock_icon_timer;
    Slot AS_check_timer;
    Slot check_threads_timer;
    Slot dailyCalcsTimer;
    Slot WDKickTimer;
    Slot quit_timer;
    Slot statusbarUpdateTimer;
    Slot movieCaptureTimer;
    Slot wakeUpTimer;
    Slot weather_is_ready_timer;
    Slot webGenTimer;
    Slot journalAutosaveTimer;
    Slot SMSPollTimer;
    Slot FTPTestPollTimer;
    Slot imageryAnimationTimer;
    Slot lookupProgressTimer;
};
