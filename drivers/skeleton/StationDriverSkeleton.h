#pragma once
// The machinery every station driver carries around its station-specific
// reading code: the published reading and its counters, the time of last
// update, the rain-rate peak, the average wind speed and the integrated wind
// direction, the four gust windows, the plausibility bookkeeping with per-sensor
// fail counters, the comms reset with its administrator mails, the pause and
// resume of the driver thread, and the lookup of the driver's own texts.
//
// A driver derives from it, supplies sequentialUpdateData() (its readings of
// one cycle) and the rest of StationPlugInProtocol, and calls the pieces below
// from its cycle. The host is reached only through StationPlugInManagerAPI.
//
// Thread-safety: the machinery runs on the driver thread, except the history
// operations and checkDeleteLog() (main thread, driver thread paused). The
// published record is written by the driver thread and read by the host on any
// thread without a lock; the time of last update and the rain-rate peak are
// atomic, so a peak is never lost between the driver thread raising it and the
// main thread fetching and clearing it.

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <cstdint>

#include "drivers/api/StationPlugInProtocol.h"
#include "drivers/api/WeatherReading.h"
#include "drivers/skeleton/GustWindows.h"
#include "drivers/skeleton/ReaderMarkers.h"

namespace qnd {
class Clock;
}

class StationDriverSkeleton : public StationPlugInProtocol {
public:
    /// How long a failed fetch of the station's archive holds off the next one.
    static constexpr double kFailedArchiveHold_s = 600.0;

    ~StationDriverSkeleton() override;

    // What every driver answers alike.
    std::uint32_t interfaceVersion() const override;
    /// Keeps the host; a driver logs its initialising line after calling this.
    void initWithQND(StationPlugInManagerAPI* host) override;
    /// The common start: startMachinery(true). A driver adds its own after it.
    void prepareToRun() override;
    /// sequentialUpdateData(), then integratorUpdate().
    void updateData() override;
    float getConsoleBatteryVoltage() const override { return 0.0f; }
    float getPSUVoltage() const override { return 0.0f; }
    std::int32_t getNumberOfTxBatteries() const override { return 0; }
    QString getBatteryName(std::int32_t) const override { return {}; }
    QObject* configurationWindowController() override { return nullptr; }
    float getAndResetHighestRainRate() override;
    double getTimeOfLastUpdate() const override;

    /// The clock the machinery reads; nullptr (the default) means the process's
    /// shared clock. Set before the driver runs.
    void setClock(qnd::Clock* clock) { clock_ = clock; }

protected:
    /// `bundle` names the driver's own string table (its texts' context).
    explicit StationDriverSkeleton(const char* bundle);

    /// Today's rain as the host has stored it since local midnight, in mm;
    /// kNoChannelValue when the host has no data for the station's location.
    float hostDailyRainInMM() const;

    /// The readings of one cycle: read, check each, run the wind bookkeeping when
    /// the wind was read, and (drivers with a comms reset) end with endCommsCheck().
    virtual void sequentialUpdateData() = 0;

    // --- Starting -------------------------------------------------------------

    /// Every gust window starts now, the next speed and direction are the first
    /// ones, the integrator starts over; with clear_counters the good, bad and
    /// implausible counts go back to 0.
    void startMachinery(bool clear_counters);

    // --- Checking a reading ---------------------------------------------------

    /// The last accepted value of a quantity under the spike rule.
    struct SpikeReference {
        float value = 0.0f;
        bool valid = false;  ///< a value has been accepted since the driver was created
    };

    /// True while the first full pass through the reading sequence runs.
    bool isFirstPass() const { return first_pass_; }
    /// Ends the first pass (once for the life of the driver).
    void endFirstPass() { first_pass_ = false; }
    /// The spike rule: after the first pass a value passes only when it differs
    /// by less than 10 degrees from the last accepted value. A quantity that has
    /// never had a value accepted has nothing to compare with and passes.
    bool passesSpikeRule(float value, const SpikeReference& last) const;

    /// Applies an outcome to one quantity of hw_weather. Accepted: stores the
    /// value, sets the flag, counts a good read, stamps the time of last update
    /// and moves `spike` along. Implausible: clears the flag, counts a sensor
    /// error on implausible_data and `fail_counter`. No answer: clears the flag,
    /// counts a bad read. Refused: clears the flag. A value that is not accepted
    /// leaves the stored value as it was.
    void settle(ReadingOutcome outcome, float value, float& field, bool& flag,
                std::int32_t* fail_counter = nullptr, SpikeReference* spike = nullptr);
    void settle(ReadingOutcome outcome, std::int32_t value, std::int32_t& field, bool& flag,
                std::int32_t* fail_counter = nullptr);
    /// judgeReading() then settle(): the usual handling of one reading.
    ReadingOutcome checkReading(double raw, bool passes, float& field, bool& flag,
                                std::int32_t* fail_counter = nullptr,
                                SpikeReference* spike = nullptr);

    /// updateTime = the moment the answer being taken was read (answerReadAt()).
    void updateTimeOfLastSample();
    /// updateTime = `read_at`, the moment the station's answer was in hand. A stamp
    /// more than kLateAnswer_s after the one before first hands the driver
    /// readingsHeldTooLong().
    void updateTimeOfLastSample(double read_at);

    // --- Answers that waited while the program stood still ----------------------
    //
    // A program that was stopped (SIGSTOP, a virtual machine paused, a frozen
    // cgroup, a machine asleep without telling us) finds the answers the station
    // gave before the stop waiting in the socket or the serial line when it runs on.
    // Read then, they would pass for the weather of now, stamped with the later
    // time. Every exchange's own deadlines keep a real one far below kLateAnswer_s,
    // and a stop of the program is far longer, so an answer read later than that
    // after its question is not the reading of now.

    /// The longest an answer may take from question to reading and still be the
    /// weather of now.
    static constexpr double kLateAnswer_s = 30.0;
    /// True, with a log line, when the answer to a question asked at `asked_at` was
    /// read at `read_at`, more than kLateAnswer_s later: the caller sets it aside.
    bool answerCameLate(double asked_at, double read_at);
    /// The moment the answer now being taken was read. Drivers that time their reads
    /// answer that moment, so that a stop between reading and stamping leaves the
    /// stamp at the reading (and the host sees it as old) instead of making it new.
    virtual double answerReadAt() const { return now(); }
    /// A stamp came `idle_s` (more than kLateAnswer_s) after the one before. A driver
    /// that gathers its reading piece by piece sets aside the pieces it holds from
    /// before, which the new stamp would otherwise pass off as current; one that takes
    /// the whole reading at once has nothing to do.
    virtual void readingsHeldTooLong(double /*idle_s*/) {}

    // --- Wind -----------------------------------------------------------------

    /// With every accepted speed: the first is copied, later ones are averaged
    /// half-and-half with the running average.
    void updateAverageWindSpeed(float speed_kmh);
    /// With every accepted direction: the first becomes the average; the average
    /// is kept inside 0 to 360.
    void updateAverageWindDirection(float direction_deg);
    /// One step of the integrated direction of hw_weather (or of another record):
    /// copies the direction for the first 10 calls, then moves the average by a
    /// hundredth of the shortest turn towards the direction.
    void integratorUpdate();
    void integratorUpdate(WeatherReading& reading);
    /// In every cycle that read the wind: the gust windows of hw_weather. With a
    /// sample (a speed that counts) peaks and maxima follow it; without one the
    /// windows only age.
    void updateGusts(const GustWindows::Sample* sample);
    /// `v` is compared with the published gusts, `u` feeds the windows' maxima,
    /// `d` is the direction of both.
    void updateGusts(bool speed_accepted, float v, float u, float d);
    /// The same with hw_weather's stored speed and direction.
    void updateGusts(bool speed_accepted);
    /// Which published gusts a calm start seeds; set once, before the driver runs.
    void setGustSeeding(GustWindows::Seeding seeding) { gust_windows_.setSeeding(seeding); }

    // --- Rain -----------------------------------------------------------------

    /// With every accepted rain rate: a new peak replaces the old one.
    void updateRainRatePeak(float rate_mm_per_hour);

    // --- Comms reset ----------------------------------------------------------

    /// The texts of one driver's comms reset: keys of its own string table.
    struct CommsResetTexts {
        const char* stopped_log;      ///< logged when the reset starts
        const char* stopped_console;  ///< written to the console when it starts
        const char* success_log;
        const char* failure_log;
        const char* failure_body;  ///< mail body when the comms could not be reopened
    };
    virtual CommsResetTexts commsResetTexts() const;
    /// Closes the driver's port or connection.
    virtual void closeComms() = 0;
    /// Where the reset reopens the comms: the station's address setting for a
    /// network driver, its serial port setting otherwise.
    virtual QString commsResetPath() const;
    /// Blocks the driver thread; tests replace it.
    virtual void waitSeconds(double seconds);

    /// At the start of a cycle: notes bad_comms.
    void beginCommsCheck();
    /// At the end of a cycle: a cycle in which bad_comms grew adds one to the
    /// balance, any other takes one off (down to 0). When the balance exceeds 10
    /// it starts over and the comms are reset. Returns true when a reset ran.
    bool endCommsCheck();
    /// Logs, mails the administrator, closes the comms, waits 10 s and reopens
    /// them; then logs and mails the outcome. True when the comms reopened.
    bool resetComms();
    /// Mails the administrator and writes the console line for the host's answer.
    bool sendAdviceMail(const QString& body, const QString& subject, const char* sent_line,
                        const char* failed_line);
    /// A cycle that finds no port: the station's quantities lose their flags,
    /// the conditions read "N/A", one bad read is counted. The caller ends its
    /// cycle there, without the comms check.
    void noPortCycle();

    // --- Pausing and the station's log ----------------------------------------

    /// Pauses the driver thread through the host, waiting for it to go idle;
    /// the host's answer. Always follow it with one startUpdateThread().
    bool stopUpdateThread();
    void startUpdateThread();
    /// When the setting DeleteLog is on: up to 10 tries of clearStationLog(),
    /// one right after the other, stopping at the first success.
    void checkDeleteLog();
    /// The driver's command that clears the station's archive log.
    virtual bool clearStationLog() { return false; }
    /// Orders two archive records (dictionaries with a "date_time" date) by time.
    static bool intSort(const QVariantMap& a, const QVariantMap& b);

    // --- Fetching the station's archive -------------------------------------
    //
    // A gap fill asks for each missing minute in turn, with the sampling cycle
    // waiting for it. A fetch from the station that cannot help (it failed, or
    // the station has logged nothing newer) must not be repeated for the next
    // minute of the same gap: after one, no fetch is tried until a hold ends,
    // and the requests meanwhile are answered from what the driver holds. A
    // download stops between two pages or records once the host cancels it.

    /// True when a fetch may be tried now.
    bool mayFetchArchive() const;
    /// True once the host wants the download under way to stop (the program quits).
    bool historyDownloadCancelled() const;
    /// A fetch failed: logged, and none is tried for kFailedArchiveHold_s. A
    /// cancelled one is only noted on the console, and holds nothing off.
    void archiveFetchFailed();
    /// The archive could not be read for a request (a fetch failed, or one is held
    /// off): told to the host, whose gap fill asks again once the hold ends.
    /// Returns false, the request's answer.
    bool archiveUnread();
    /// The station had no record for the time wanted: it logs its next one after
    /// an archive period (`period_minutes`, at least 1), and none is fetched before.
    void archiveHasNothingNewer(int period_minutes);

    // --- Texts, console, time -------------------------------------------------

    /// A text of the driver's own string table (the key itself when it has none).
    QString localised(const char* key) const;
    /// A text of the main program's table ("OK", "Cancel", "N/A").
    static QString mainLocalised(const char* key);
    /// A diagnostic line the user does not see.
    static void console(const QString& line);
    double now() const;

    // --- State ----------------------------------------------------------------

    StationPlugInManagerAPI* myController = nullptr;  ///< the host, not owned
    WeatherReading hw_weather;                        ///< the published reading

    std::int32_t integrator_start_count = 0;
    bool first_wind_speed = true;
    bool first_wind_dir = true;

    // Per-sensor fail counters: the channels' sensor error counts; never reset.
    std::int32_t ext_temp_sensor_fails = 0;
    std::int32_t int_temp_sensor_fails = 0;
    std::int32_t ext_hum_sensor_fails = 0;
    std::int32_t pressure_sensor_fails = 0;
    std::int32_t precipitation_in_mm_per_hour_sensor_fails = 0;
    std::int32_t windspeed_sensor_fails = 0;
    std::int32_t winddirection_sensor_fails = 0;

    /// The balance of bad cycles that drives the comms reset; never reset but by a reset.
    std::int32_t reset_comms_count = 0;

private:
    std::atomic<double> updateTime{0.0};         // seconds since 1970 of the last good reading
    std::atomic<float> highest_rain_rate{0.0f};  // mm/h since the host last fetched it
    GustWindows gust_windows_;
    std::uint32_t bad_comms_at_cycle_start_ = 0;
    bool first_pass_ = true;
    double archive_hold_until_ = 0.0;  // seconds since 1970; history requests only
    QByteArray bundle_;
    qnd::Clock* clock_ = nullptr;
};
