/*
 * Polls one station driver from a chain of timers on the thread's event loop. HWWxThreadMethod
 * arms a start timer that leads to startFetch, which prepares the driver, runs the first cycle and
 * queues the next; from then on each cycle queues its successor. Other threads steer the loop
 * through can_update_flag and watch in_cycle_, both under one mutex, and idle_ wakes waiters when
 * a cycle or job ends.
 */
#include "core/stationhost/WeatherStationThreadObject.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>
#include <cmath>
#include <limits>

#include "core/stationhost/StationHostController.h"
#include "core/stationhost/StationPlugInManager.h"
#include "platform/PortMessage.h"
#include "platform/WaitCondition.h"

namespace {
constexpr std::chrono::milliseconds kHelloWait{20};
}

WeatherStationThreadObject::WeatherStationThreadObject() = default;
WeatherStationThreadObject::~WeatherStationThreadObject() = default;

void WeatherStationThreadObject::setup(StationHostController* controller,
                                       StationPlugInProtocol* driver, StationPlugInManager* manager,
                                       float update_rate_s, bool start_paused) {
    myController = controller;
    stationDriver = driver;
    myManager = manager;
    thread_update_rate = update_rate_s;
    QMutexLocker lock(&flagsMutex_);
    can_update_flag = !start_paused;
}

int WeatherStationThreadObject::sleepMillisecondsFor(float update_rate_s) {
    // The product in single precision, as the rate is: 0.01 s is 10 ms, not 9.
    const double ms = std::trunc(static_cast<double>(update_rate_s * 1000.0f));
    // Catches not-a-number as well as zero and negative rates. A rate of 0.0005 s gives 0.5, cut
    // to 0.
    if (!(ms > 0.0)) return 0;
    if (ms >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(ms);
}

void WeatherStationThreadObject::HWWxThreadMethod(qnd::MessagePort* port) {
    // Created here and not in the constructor, because a QTimer must be started from the thread it
    // belongs to.
    StartTimer = new QTimer(this);
    StartTimer->setSingleShot(true);
    connect(StartTimer, &QTimer::timeout, this, &WeatherStationThreadObject::startFetch);
    StartTimer->start(kStartDelay_ms);
    distantPort = port;
    sendHelloMessage(port);
    sendLogMessage(QStringLiteral("Running."));
}

void WeatherStationThreadObject::sendHelloMessage(qnd::MessagePort* port) {
    // The handler is empty, so whatever is sent back to this port is dropped.
    if (!myPort) myPort = new qnd::MessagePort([](const qnd::PortMessage&) {}, this);
    if (!port) return;
    qnd::PortMessage hello;
    hello.msgid = kHelloMessageId;
    hello.replyPort = myPort;
    port->send(std::move(hello), kHelloWait);
}

bool WeatherStationThreadObject::sendLogMessage(const QString& text) {
    if (myManager) {
        myManager->logString(QCoreApplication::translate("WeatherStationThreadObject",
                                                         "Station Driver Thread V1.00: %1")
                                 .arg(text));
    }
    return true;
}

void WeatherStationThreadObject::startFetch() {
    if (myManager) myManager->prepareDriverToRun();
    {
        // A pause asked before the loop began still holds.
        QMutexLocker lock(&flagsMutex_);
        is_running_flag = can_update_flag;
    }
    runCycle();
    scheduleNextCycle();
}

void WeatherStationThreadObject::scheduleNextCycle() {
    // Armed only after a cycle has ended, so cycles cannot overlap: a rate of 2.5 s means 2500 ms
    // plus the cycle's own duration. Passing this as context cancels the pending call if the
    // object is destroyed.
    QTimer::singleShot(sleepMillisecondsFor(thread_update_rate), this, [this] {
        runCycle();
        scheduleNextCycle();
    });
}

void WeatherStationThreadObject::runCycle() {
    {
        QMutexLocker lock(&flagsMutex_);
        if (!can_update_flag) {
            is_running_flag = false;
            return;
        }
        // Set under the same lock as the check above, so a thread that pauses and then waits sees
        // either a skipped cycle or a busy one.
        in_cycle_ = true;
    }
    // The mutex is free during the driver call, so other threads can pause or query without
    // waiting for the poll.
    if (myManager) myManager->runDriverUpdate();
    if (myController) myController->updateImmediateWeather();
    QMutexLocker lock(&flagsMutex_);
    in_cycle_ = false;
    is_running_flag = can_update_flag;
    idle_.wakeAll();
}

// Does not look at can_update_flag, so a job runs even while updates are paused.
void WeatherStationThreadObject::runJob(const std::function<void()>& job) {
    {
        QMutexLocker lock(&flagsMutex_);
        in_cycle_ = true;
    }
    job();
    QMutexLocker lock(&flagsMutex_);
    in_cycle_ = false;
    idle_.wakeAll();
}

void WeatherStationThreadObject::stopUpdating() {
    QMutexLocker lock(&flagsMutex_);
    can_update_flag = false;
}

void WeatherStationThreadObject::startUpdating() {
    QMutexLocker lock(&flagsMutex_);
    can_update_flag = true;
}

bool WeatherStationThreadObject::isRunning() const {
    QMutexLocker lock(&flagsMutex_);
    return is_running_flag;
}

bool WeatherStationThreadObject::canUpdate() const {
    QMutexLocker lock(&flagsMutex_);
    return can_update_flag;
}

bool WeatherStationThreadObject::isIdle() const {
    QMutexLocker lock(&flagsMutex_);
    return !in_cycle_;
}

// Call stopUpdating first, otherwise another cycle may begin right after this returns true.
bool WeatherStationThreadObject::waitUntilIdle(std::chrono::milliseconds limit) {
    QMutexLocker lock(&flagsMutex_);
    QDeadlineTimer deadline(limit);
    // Rechecks after each wake-up; the single deadline keeps repeated waits within the limit.
    while (in_cycle_) {
        if (!qnd::waitOn(idle_, flagsMutex_, deadline)) break;
    }
    return !in_cycle_;
}

bool WeatherStationThreadObject::isOwnThread() const {
    return QThread::currentThread() == thread();
}
