#pragma once
// The station driver thread: lets the active driver prepare, then polls it at
// the driver's own rate and after every poll has the controller refresh and
// publish the live reading. The station driver host creates one when it starts
// the driver, runs it on a qnd::WorkerThread of its own, and pauses it around
// whatever else needs the driver.
//
// A cycle is one driver update followed by the controller's live update; the
// pause between cycles is (int)(rate x 1000) milliseconds. The loop is paced by
// a timer on the thread's own event loop, so the thread can be stopped when its
// owner goes (the program's host never goes; tests' hosts do).
//
// Pausing: stopUpdating() makes every later cycle skip the driver; a cycle that
// has already begun runs to its end. isIdle() / waitUntilIdle() tell when no
// cycle (nor a job run on the thread) is in progress. The flags are guarded by one mutex, so a
// pause can never slip in between a cycle's check and its start.
//
// Thread-safety: setup() before the thread starts. HWWxThreadMethod(),
// startFetch(), runCycle() and runJob() run on the thread. stopUpdating(), startUpdating(),
// isRunning(), canUpdate(), isIdle() and waitUntilIdle() may be called from any
// thread.

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWaitCondition>
#include <chrono>
#include <functional>

class StationHostController;
class StationPlugInManager;
class StationPlugInProtocol;

namespace qnd {
class MessagePort;
}

class WeatherStationThreadObject final : public QObject {
    Q_OBJECT
public:
    /// The hello's message id.
    static constexpr int kHelloMessageId = 200;
    /// The delay between the thread's start and its first driver call.
    static constexpr int kStartDelay_ms = 200;

    WeatherStationThreadObject();
    ~WeatherStationThreadObject() override;

    /// Keeps the controller, the driver and the host (none owned) and the rate.
    /// With start_paused the loop starts without updating (a pause already asked).
    void setup(StationHostController* controller, StationPlugInProtocol* driver,
               StationPlugInManager* manager, float update_rate_s, bool start_paused = false);

    /// The thread body, given the controller's main-thread port (may be null):
    /// says hello, logs "Running." and starts the loop after kStartDelay_ms.
    void HWWxThreadMethod(qnd::MessagePort* distantPort);
    /// The driver's prepareToRun(), then the cycles.
    void startFetch();
    /// One cycle: when updating is allowed, the driver's update and the
    /// controller's live update.
    void runCycle();
    /// On the thread: `job` (the gap fill's history requests) as a cycle of its own,
    /// between two updates: a waiting pause waits for it as for an update.
    void runJob(const std::function<void()>& job);

    void stopUpdating();
    void startUpdating();
    /// True when the last cycle updated the driver.
    bool isRunning() const;
    /// True while updates are allowed.
    bool canUpdate() const;
    /// True when no cycle is in progress.
    bool isIdle() const;
    /// Waits at most `limit` for no cycle to be in progress; true when none is.
    bool waitUntilIdle(std::chrono::milliseconds limit);
    /// True on this object's own thread.
    bool isOwnThread() const;

    /// Announces the thread to the controller: message 200 from the thread's own
    /// port, waiting at most 0.02 s for it to be taken (it arrives either way).
    void sendHelloMessage(qnd::MessagePort* distantPort);
    /// "Station Driver Thread V1.00: <text>" in the program's log.
    bool sendLogMessage(const QString& text);

    /// The pause between two cycles for a driver rate: the product with 1000,
    /// truncated toward zero (a rate below 1 ms does not pause at all).
    static int sleepMillisecondsFor(float update_rate_s);

    float updateRate() const { return thread_update_rate; }

private:
    void scheduleNextCycle();

    StationPlugInProtocol* stationDriver = nullptr;
    StationHostController* myController = nullptr;
    StationPlugInManager* myManager = nullptr;
    qnd::MessagePort* myPort = nullptr;  // a child of this object, on the thread
    QPointer<qnd::MessagePort> distantPort;
    QTimer* StartTimer = nullptr;  // a child of this object
    float thread_update_rate = 1.0f;

    mutable QMutex flagsMutex_;
    QWaitCondition idle_;          // signalled when a cycle ends
    bool can_update_flag = true;   // guarded by flagsMutex_
    bool is_running_flag = false;  // guarded by flagsMutex_
    bool in_cycle_ = false;        // guarded by flagsMutex_
};
