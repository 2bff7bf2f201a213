#pragma once
// The sampling cycle: one tick of the clock service becomes one stored sample for
// each location in use. Location by location (steps 0, 3, 6; the steps between
// are a location's backup decoders), the station's reading is taken from the
// station driver host and the others are fetched with a decoder tool; each reading
// is completed (wind chill, humidity), clamped, stored by the location's data
// manager and announced (records, statistics, speech, data server, log). After the
// last location the displays are redrawn, the template pages told and the daily
// mails checked.
//
// A station reading that lacks a quantity is checked again 10 s later, on the
// clock service's sampling timer, up to five checks; the sixth stores what there
// is (and, at most once a day, mails the administrator which sensors failed),
// unless the station's data are stale, which ends the cycle without a sample. An
// internet location is fetched at most once every 900 s.
//
// A wall clock set back into minutes that hold stored readings does not stop the
// sampling: as the clock passes them again, each minute's stored reading is
// replaced by the new one. The log says so once, when the first store after the
// step is made.
//
// A quantity the source did not give (a station without the sensor, a tool that
// does not report it) is stored as absent rather than as the default the working
// value holds; one the cycle works out (wind chill, humidity from the dew point)
// counts as given when what it is worked out from was.
//
// Only a sample whose temperature, dew point and pressure were all valid goes to
// the records check and the statistics; one with some of them filled in from the
// store's newest values is stored and logged without them; one with none of them
// is stored as a synthesized sample. A rain counter the reading does not vouch for
// (a missing station counter, and always for an internet location, whose tools
// report no counter) is handed to the store as not known, so the store carries
// the location's last known counter.
//
// A station reading the driver took a minute or more ago (its data not yet stale) is
// waited for once per sample, 10 s, on the clock service's sampling timer: a program
// that stood still (stopped, its machine paused or asleep without telling us) finds
// the reading of before the stop when it runs on, and its sampling timer fires
// before the driver has read the station again, which the driver does within
// seconds. The sample taken after the wait is stored in the minute it is taken, as
// every sample is, and the gap fill asks the station's archive for the minutes of
// the stop.
//
// A station reading the driver has not refreshed through that wait, or since the
// last one stored (the station has given it nothing new for a minute or more: a link
// gone silent, before its data count as stale), is stored as a synthesized copy of
// that reading, not as a reading of its own minute. It is announced as any sample
// is; the store treats it as no reading, so the gap fill after the silence asks the
// station's archive from the last fresh reading on, and the archive's minutes
// replace the copies (without an archive, the copies stay).
//
// A station store that fills a gap from the station's archive returns before the
// archive has answered (its download takes minutes and holds up no one); the
// location's step goes on once the minutes are merged (statistics, log line,
// announcements, the next location), and the cycle stays in progress until then.
//
// Thread-safety: the cycle runs on the main thread. update_weather() and
// weather_is_ready() may be called from any thread; from another thread they are
// handed to the main thread and run there later, so every window the cycle
// touches through its host is touched on the main thread. The three sample flags
// may be read from any thread.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/readings/StationReadings.h"
#include "core/runtime/MainThreadHandOff.h"
#include "core/sampling/SamplingWorkingValues.h"

class SamplingCycleHost;
class QNDDataManager;

namespace qnd {
class Defaults;
}

class SamplingCycle {
public:
    /// Readiness checks of a station reading before it is stored as it is.
    static constexpr int kReadinessChecks = 5;
    /// Seconds between two readiness checks.
    static constexpr int kRetryDelay_s = 10;
    /// Seconds between two samples of an internet location.
    static constexpr double kInternetInterval_s = 900.0;
    /// Seconds between two sensor-failure mails.
    static constexpr double kSensorMailInterval_s = 86400.0;
    /// A station reading the driver took this many seconds ago or more is waited for
    /// once; still not refreshed then, and not since the last one stored, it is stored
    /// as a copy. A driver with a working link refreshes within seconds, so a whole
    /// minute tells a silent link (or a program that stood still) from an "Update
    /// Now" right after a sample.
    static constexpr double kUnrefreshedAfter_s = 60.0;

    /// `defaults` null: the program's shared settings.
    explicit SamplingCycle(SamplingCycleHost& host, qnd::Defaults* defaults = nullptr);
    SamplingCycle(const SamplingCycle&) = delete;
    SamplingCycle& operator=(const SamplingCycle&) = delete;

    /// Starts a cycle unless one is in progress.
    void update_weather();
    /// The decoder lookup's answer has arrived: continues the step waiting for it.
    void weather_is_ready();
    /// The next cycle fetches the internet locations without waiting for 900 s.
    void setImmediateDecoderUpdate();

    // ---- State (main thread) ----
    bool isFetchingWeather() const { return fetching_weather_; }
    /// Any thread: the location the cycle works on (get_current_site).
    int currentLocation() const { return current_location_.load(); }
    int currentDecoder() const { return current_decoder_; }
    int readinessChecks() const { return hw_fetch_try_; }

    // ---- Sample flags (any thread) ----
    /// Set by the first fully valid sample, never cleared.
    bool hasFirstSampleBeenTaken() const { return first_sample_taken_.load(); }
    bool IsQNDReady() const { return QNDReady_.load(); }
    /// Set only while a fully valid sample is being stored.
    bool isSamplingInProgress() const { return samplingInProgress_.load(); }

private:
    qnd::Defaults& settings() const;
    QString decoderName(int location, int decoder) const;
    QString sourceAddress(int location, int decoder) const;
    bool locationInUse(int location) const;
    void log(const QString& text);
    void logNoSpeech(const QString& text);
    double now() const;

    void startCycle();
    void decoderAnswered();
    void get_weather(int step);
    /// A station reading the driver took kUnrefreshedAfter_s or more ago, its data not
    /// stale, the first time in the sample: logs it and ends the cycle, to take the
    /// sample again kRetryDelay_s later. True when the cycle ends here.
    bool waitForNewerStationReading(const SampleReading& reading);
    void update_weather1(const SampleReading& reading, bool station);
    /// Readiness of a station reading: false when the step ends here.
    bool checkStationReadiness(const SampleReading& reading);
    void sendSensorFailureMail();
    void process_weather(const SampleReading& reading);
    /// Runs the rest of the location's step once its store has ended (a gap fill
    /// from the station's archive ends after the archive answered).
    void afterStore(std::function<void()> next);
    /// The end of a location's step: announcements, then the next location.
    void finishLocation();
    void tryBackupDecoder();
    /// The next configured source after a reading without any main quantity: true
    /// when it was started.
    bool tryBackupSource();
    void get_next_weather();
    void rescheduleFetchInAFewSecs();
    void copyFlags(const SampleReading& reading);
    /// The flags of the quantities that no readiness check waits for.
    void copyOptionalFlags(const SampleReading& reading);
    /// DMSample::bit()s of the quantities the reading in hand did not give and that
    /// cannot be worked out from what it gave (ReadingToStore::absent).
    std::uint16_t absentQuantities() const;
    void storeReading(const SampleReading& reading, std::uint16_t absent);
    /// Whether a station reading is no reading of now: the driver has had nothing new
    /// from the station for kUnrefreshedAfter_s, and not since the last fresh reading
    /// stored or not through the sample's wait for a newer one.
    bool isUnrefreshedStationReading(const SampleReading& reading) const;
    /// Before each store: a clock set back into minutes stored already gets one
    /// line in the log.
    void noteClockStepBack();
    QString sampleLine(bool filled);
    void stopOtherSpinners(int location);
    void stopAllSpinners();

    SamplingCycleHost& host_;
    qnd::Defaults* defaults_;
    MainThreadHandOff mainThread_;

    // Main thread only.
    bool fetching_weather_ = false;
    bool waiting_for_decoder_ = false;
    std::atomic<int> current_location_{0};  // written on the main thread only
    int current_decoder_ = 0;
    int current_fetch_step_ = 0;
    int hw_fetch_try_ = 0;
    /// The sample in progress has waited once for a newer station reading; cleared
    /// when the cycle ends other than by a retry.
    bool waited_for_station_ = false;
    double last_sensor_email_time_ = 0.0;
    double location2_last_fetch_time_ = 0.0;
    double location3_last_fetch_time_ = 0.0;
    /// When the last reading of any location was stored; 0 before the first.
    double last_store_time_ = 0.0;
    /// The driver's time of its last good reading, as the last fresh station reading
    /// stored carried it; 0 before the first.
    double last_fresh_station_update_ = 0.0;
    QNDDataManager* dataManager_ = nullptr;
    SamplingFlags flags_;
    SamplingWorkingValues values_;

    /// Gone with the cycle: a store's end that comes later finds no cycle to go on.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::atomic<bool> first_sample_taken_{false};
    std::atomic<bool> QNDReady_{false};
    std::atomic<bool> samplingInProgress_{false};
};
