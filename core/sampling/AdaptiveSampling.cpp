/*
 * Turns a stream of live readings into occasional requests for an extra sampling tick. A reading
 * that differs enough from the stored snapshot leaves a reason in need_to_sample, which waits
 * there until the warm-up and lockout gates are both open and then becomes requestAS.
 * checkASTick() consumes that flag and calls the callback, while reset_AS_lockout() has the next
 * examined reading replace the snapshot. Clock and settings are read before mutex_ is taken.
 */
#include "core/sampling/AdaptiveSampling.h"

#include <QMutexLocker>
#include <cmath>
#include <cstdlib>

#include "core/runtime/TimeBaseManager.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {
constexpr double kTemperatureThreshold_C = 0.08;
constexpr double kPressureThreshold_mb = 0.06;
constexpr std::int32_t kHumidityThreshold_percent = 1;
constexpr std::int32_t kReadingsInARow = 3;
constexpr std::int32_t kWarmUp_s = 120;
constexpr std::int32_t kLockout_s = 60;
}  // namespace

AdaptiveSampling::AdaptiveSampling(qnd::Clock* clock, qnd::Defaults* defaults,
                                   std::function<void()> requestExtraTick)
    : clock_(clock), defaults_(defaults), requestExtraTick_(std::move(requestExtraTick)) {
    // checkASTick() calls this without testing it, and an empty std::function throws when called.
    // The default looks up the clock service only at call time.
    if (!requestExtraTick_) {
        requestExtraTick_ = [] { TimeBaseManager::sharedInstance().adaptiveSampleUpdatePlease(); };
    }
}

std::int32_t AdaptiveSampling::nowWholeSeconds() const {
    const double now = (clock_ ? *clock_ : qnd::Clock::shared()).now();
    return static_cast<std::int32_t>(std::trunc(now));
}

qnd::Defaults& AdaptiveSampling::defaults() const {
    return defaults_ ? *defaults_ : qnd::Defaults::standard();
}

void AdaptiveSampling::takeSnapshot(const WeatherReading& r) {
    asOldWeather.temperature_in_C = r.ext_temperature_in_C;
    asOldWeather.pressure_in_MB = r.rel_pressure_in_MB;
    asOldWeather.total_rain_in_mm = r.total_rain_in_mm;
    asOldWeather.precipitation_in_mm_per_hour = r.precipitation_in_mm_per_hour;
    asOldWeather.ext_humidity = r.ext_humidity;
}

// One reading within the threshold clears the run. The third in a row sets the reason and clears
// the count, so a lasting change sets it again on the 6th and 9th.
void AdaptiveSampling::debounce(bool beyond, std::int32_t& count, Reason reason) {
    if (!beyond) {
        count = 0;
        return;
    }
    if (++count >= kReadingsInARow) {
        need_to_sample = reason;
        count = 0;
    }
}

void AdaptiveSampling::handleAdaptiveSampling(const WeatherReading& r) {
    if (!defaults().get(qnd::setting::AdaptiveSampleTimeCB)) return;
    const std::int32_t now = nowWholeSeconds();
    QMutexLocker lock(&mutex_);
    // The snapshot is replaced before the comparisons, so this reading is compared with itself and
    // clears the debounce counts.
    if (asOldWeather.timed_sample_taken) {
        asOldWeather.timed_sample_taken = false;
        takeSnapshot(r);
    }
    if (!asOldWeather.initted) {
        asOldWeather.initted = true;
        start_as_time = now;
        last_as_time = now;
        takeSnapshot(r);
    } else {
        // Later reasons overwrite earlier ones; the valid flags are not consulted.
        const float dt = std::fabs(asOldWeather.temperature_in_C - r.ext_temperature_in_C);
        debounce(static_cast<double>(dt) > kTemperatureThreshold_C,
                 asOldWeather.temperature_debounce_count, Temperature);
        const float dp = std::fabs(asOldWeather.pressure_in_MB - r.rel_pressure_in_MB);
        debounce(static_cast<double>(dp) > kPressureThreshold_mb,
                 asOldWeather.pressure_debounce_count, Pressure);
        // Rain needs no run of readings. The snapshot stays until the next sample, so each reading
        // that still differs sets the reason again.
        if (asOldWeather.total_rain_in_mm != r.total_rain_in_mm) need_to_sample = TotalRain;
        if (asOldWeather.precipitation_in_mm_per_hour != r.precipitation_in_mm_per_hour) {
            need_to_sample = RainRate;
        }
        // Widened before subtracting so that extreme 32-bit values cannot overflow. The limit is
        // exclusive: 50 against 51 is ignored, 50 against 52 counts.
        const std::int64_t dh = static_cast<std::int64_t>(asOldWeather.ext_humidity) -
                                static_cast<std::int64_t>(r.ext_humidity);
        debounce(std::llabs(dh) > kHumidityThreshold_percent, asOldWeather.hum_debounce_count,
                 Humidity);
    }
    // The comparison is strict and in whole seconds: after a first reading at 1000, warm-up ends
    // at 1121, not 1120. Once set, the flag stays set.
    if (now - start_as_time > kWarmUp_s && !adaptive_sampling_active) {
        adaptive_sampling_active = true;
    }
    if (now - last_as_time > kLockout_s && !adaptive_sampling_1_minute_lockout_expired) {
        adaptive_sampling_1_minute_lockout_expired = true;
    }
    if (adaptive_sampling_active && adaptive_sampling_1_minute_lockout_expired &&
        need_to_sample > None) {
        last_as_time = now;
        requestAS = true;
        adaptive_sampling_1_minute_lockout_expired = false;
        need_to_sample = None;
    }
}

void AdaptiveSampling::checkASTick() {
    {
        QMutexLocker lock(&mutex_);
        if (!requestAS) return;
        requestAS = false;
    }
    // Called after the lock is released: QMutex is not recursive by default, so a callback that
    // reached reset_AS_lockout() on this thread would deadlock.
    requestExtraTick_();
}

void AdaptiveSampling::reset_AS_lockout() {
    const std::int32_t now = nowWholeSeconds();
    QMutexLocker lock(&mutex_);
    last_as_time = now;
    if (adaptive_sampling_active) adaptive_sampling_1_minute_lockout_expired = false;
    asOldWeather.timed_sample_taken = true;
}

int AdaptiveSampling::getSampleTimeInMinutes() const {
    // Integer division drops the remainder: 90 gives 1, and anything from 0 to 59 gives 0.
    return defaults().get(qnd::setting::SampleTime) / 60;
}

std::int32_t AdaptiveSampling::needToSample() const {
    QMutexLocker lock(&mutex_);
    return need_to_sample;
}

bool AdaptiveSampling::requestPending() const {
    QMutexLocker lock(&mutex_);
    return requestAS;
}

bool AdaptiveSampling::isActive() const {
    QMutexLocker lock(&mutex_);
    return adaptive_sampling_active;
}

bool AdaptiveSampling::isLockoutExpired() const {
    QMutexLocker lock(&mutex_);
    return adaptive_sampling_1_minute_lockout_expired;
}
