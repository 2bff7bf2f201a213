#include "alerts/cycle/AlertCycle.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>

#include "alerts/AlertServices.h"
#include "alerts/fixed/clearSkyAlert.h"
#include "alerts/fixed/iceAlert.h"
#include "alerts/fixed/rainAlert.h"
#include "alerts/fixed/rainBucketAlert.h"
#include "platform/Clock.h"
#include "platform/PortMessageIds.h"
#include "platform/QueuedCall.h"
#include "platform/WorkerHello.h"

namespace {

QString lookUp(const char* key) {
    return QCoreApplication::translate("QND2", key);
}

/// is_running for the length of a tick, cleared on every way out.
class RunningMark {
public:
    explicit RunningMark(std::atomic<bool>& flag) : flag_(flag) { flag_.store(true); }
    ~RunningMark() { flag_.store(false); }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    std::atomic<bool>& flag_;
};

}  // namespace

AlertCycle::AlertCycle(AlertHost& host, qnd::Clock& clock,
                       std::array<AlertCycleLocation, 3> locations, rainBucketAlert& rainBucket,
                       double firstTickDelay_s)
    : host_(host),
      clock_(clock),
      locations_(std::move(locations)),
      rainBucket_(rainBucket),
      firstTickDelay_s_(firstTickDelay_s) {}

AlertCycle::~AlertCycle() {
    QMutexLocker lock(&mutex_);
    cancelLocked();
}

void AlertCycle::alertThreadMethod(qnd::MessagePort* mainThreadPort) {
    {
        QMutexLocker lock(&mutex_);
        // A lock-out that came before the thread method arms its own tick.
        if (!lockOutArmPending_) armLocked(firstTickDelay_s_);
        lockout_flag = true;
    }
    // can_run is not raised here: a stop() that came before this method (a rebuild
    // of the sample cache at start-up) keeps the cycle paused until its run().
    qnd::sayHello(this, mainThreadPort, kAlertsThreadHello,
                  portMessageSendDeadline(kAlertsThreadHello));
}

void AlertCycle::run() {
    can_run.store(true);
}

void AlertCycle::stop() {
    can_run.store(false);
}

bool AlertCycle::is_running() {
    return is_running_.load();
}

void AlertCycle::lockOutForSomeTime() {
    {
        QMutexLocker lock(&mutex_);
        cancelLocked();
        lockout_flag = true;
        lockOutAt_s_ = clock_.now();
        lockOutArmPending_ = true;
    }
    host_.do_log_entry(lookUp("Custom alerts resetting as result of edit"));
    if (QThread::currentThread() == thread())
        armAfterLockOut();
    else
        qnd::queueCall(this, [this] { armAfterLockOut(); });
}

void AlertCycle::armAfterLockOut() {
    QMutexLocker lock(&mutex_);
    // Lock-outs in quick succession: the first hand-over arms for the latest.
    if (!lockOutArmPending_) return;
    lockOutArmPending_ = false;
    const double elapsed_s = std::max(0.0, clock_.now() - lockOutAt_s_);
    armLocked(std::max(0.0, kLockOut_s - elapsed_s));
}

void AlertCycle::armLocked(double delay_s) {
    cancelLocked();
    const unsigned long long generation = generation_;
    nextTick_ = clock_.startTimer(delay_s, 0.0, [this, generation] { fire(generation); });
}

void AlertCycle::cancelLocked() {
    if (nextTick_) nextTick_->cancel();
    nextTick_.reset();
    ++generation_;
}

void AlertCycle::fire(unsigned long long generation) {
    // The system clock fires on the alert thread; a clock driven from elsewhere
    // (tests) fires on its driver's thread, and the tick is handed over.
    if (QThread::currentThread() == thread())
        doProcessing(generation);
    else
        qnd::queueCall(this, [this, generation] { doProcessing(generation); });
}

void AlertCycle::doProcessing(unsigned long long generation) {
    {
        QMutexLocker lock(&mutex_);
        if (generation != generation_) return;
        nextTick_.reset();
    }
    const RunningMark running(is_running_);
    // The next tick, armed on every way out of this one, unless a lock-out came
    // meanwhile: its own timer is the next tick then.
    const auto rearm = qScopeGuard([this, generation] {
        QMutexLocker lock(&mutex_);
        if (generation == generation_) armLocked(kTickGap_s);
    });

    if (!can_run.load()) return;
    // Without a station connected at start-up (which does not change while the
    // program runs) every tick ends here, silent.
    if (host_.get_have_hw_wx() != 1) return;
    runAlerts();
}

void AlertCycle::runAlerts() {
    bool announce = false;
    {
        QMutexLocker lock(&mutex_);
        announce = lockout_flag;
        lockout_flag = false;
    }
    if (announce) host_.do_log_entry(lookUp("Custom alerts now running."));

    HW_weather = host_.getImmediateHWWeather();
    for (int location = 0; location < 3; ++location) {
        if (!host_.isLocationInUse(location)) continue;
        const AlertCycleLocation& alerts = locations_[static_cast<size_t>(location)];
        if (alerts.ice) {
            // A temperature the newest reading did not carry (filled in, or a default)
            // is no reading: the tick is skipped and the last one stays the one the
            // next reading is compared with.
            AlertLocationData* data = host_.locationData(location);
            if (data && data->currentHoldsValue(DataType::Temperature))
                alerts.ice->check_temperature(data->get_current_temperature());
        }
        if (alerts.clearSky) alerts.clearSky->check_clear_sky(host_.get_current_str(location));
        // Every location's rain alert watches the station's rain rate; a rate that is
        // not valid is no rain.
        if (alerts.rain) {
            alerts.rain->check_rain(HW_weather.got_precipitation_per_hour
                                        ? HW_weather.precipitation_in_mm_per_hour
                                        : 0.0f);
        }
        if (alerts.customRules) alerts.customRules(host_.get_current_str(location));
    }
    rainBucket_.run(HW_weather.precipitation_in_mm_24hour, HW_weather.precipitation_in_mm_per_hour);
}
