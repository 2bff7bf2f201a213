#pragma once
// Extra samples between the sampling ticks when the weather changes quickly.
//
// Every live reading is compared with the reading as it was at the last sample:
// temperature, pressure and outside humidity moving beyond their thresholds on
// three readings in a row, or any change of the rain total or rate, give a
// reason. With a reason, once 120 s have passed since the first reading and 60 s
// since the last sample, a request is raised; the clock service's one-second
// check picks it up and asks for a sampling tick one second later.
//
// Thresholds: temperature 0.08 deg C and pressure 0.06 mb (differences taken in
// single precision), humidity more than 1 whole percent.
//
// The setting AdaptiveSampleTimeCB (default YES) switches the watching off: the
// state freezes and resumes where it was when it is switched on again.
//
// Thread-safety: handleAdaptiveSampling() runs on the station driver thread,
// checkASTick() and reset_AS_lockout() on the main thread; the state they share
// is guarded by one mutex. The extra-tick request runs on the main thread
// (inside checkASTick) without the mutex held.

#include <QMutex>
#include <cstdint>
#include <functional>

#include "drivers/api/WeatherReading.h"

namespace qnd {
class Clock;
class Defaults;
}  // namespace qnd

class AdaptiveSampling {
public:
    /// Why an extra sample is wanted.
    enum Reason : std::int32_t {
        None = 0,
        Temperature = 1,
        Pressure = 2,
        TotalRain = 3,
        RainRate = 4,
        Humidity = 5,
    };

    /// `clock` null: the process's clock. `defaults` null: the shared settings.
    /// `requestExtraTick` null: the clock service's adaptiveSampleUpdatePlease().
    explicit AdaptiveSampling(qnd::Clock* clock = nullptr, qnd::Defaults* defaults = nullptr,
                              std::function<void()> requestExtraTick = {});

    /// Examines one live reading (station driver thread).
    void handleAdaptiveSampling(const WeatherReading& reading);
    /// The one-second check: turns a raised request into an extra tick.
    void checkASTick();
    /// A sample is starting: the lockout starts over and the next reading
    /// becomes the new reference.
    void reset_AS_lockout();
    /// The setting SampleTime in whole minutes.
    int getSampleTimeInMinutes() const;

    // The state, for the controller's window and for tests.
    std::int32_t needToSample() const;
    bool requestPending() const;
    bool isActive() const;
    bool isLockoutExpired() const;

private:
    struct Snapshot {
        float temperature_in_C = 0.0f;
        std::int32_t temperature_debounce_count = 0;
        float pressure_in_MB = 0.0f;
        std::int32_t pressure_debounce_count = 0;
        float total_rain_in_mm = 0.0f;
        float precipitation_in_mm_per_hour = 0.0f;
        std::int32_t ext_humidity = 0;
        std::int32_t hum_debounce_count = 0;
        bool initted = false;
        bool timed_sample_taken = false;
    };

    std::int32_t nowWholeSeconds() const;
    qnd::Defaults& defaults() const;
    void takeSnapshot(const WeatherReading& r);
    /// One debounced comparison: three readings in a row beyond the threshold.
    void debounce(bool beyond, std::int32_t& count, Reason reason);

    qnd::Clock* clock_;
    qnd::Defaults* defaults_;
    std::function<void()> requestExtraTick_;

    mutable QMutex mutex_;
    // Guarded by mutex_.
    Snapshot asOldWeather;
    std::int32_t start_as_time = 0;
    std::int32_t last_as_time = 0;
    bool adaptive_sampling_active = false;
    bool adaptive_sampling_1_minute_lockout_expired = false;
    std::int32_t need_to_sample = None;
    bool requestAS = false;
};
