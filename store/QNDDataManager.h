#pragma once
// The data manager of one location (index 0-2): the month it holds in memory and
// its month file, the month cache that answers sample indexes, the store of each
// reading with its gap filling and station-history merge, the cache set-up, the
// display units, and the test archive.
//
// Time: "now" is the clock service's (qnd::Clock::shared()); months, days and slots
// are local wall-clock time in the zone now in force.
//
// Samples are handed out by value. A sample index counts minutes back from the
// newest stored minute (DMSampleCache.h describes the layout).
//
// Files: month files are rewritten whole atomically or appended with every write
// checked (MonthFile.h); a failed write is a fatal stop through the host and leaves
// the month marked unsaved. A month file that cannot be read is never replaced by
// an empty month unless the user chose to, and then only once it is kept beside as
// "name.bad". The station's location reaches the station's archive and the pause of
// its driver thread through a StationHistorySource.
//
// Thread-safety: the data manager's monitor (a recursive mutex) is held by every
// operation that touches the held month, the month cache or the files: the store of
// a reading for its whole length (gap filling and archive merge included), reads by
// index and reads by date. The same thread re-enters it freely. The current values,
// the time of the last good sample and the index counters are atomics, read without
// the monitor (a reader may see fields of two successive readings). The index
// arithmetic needs no lock. set_units() is called on the main thread; convert()
// reads the unit choices without a lock. The station's driver thread is paused
// before the monitor is taken for a store and resumed after it is released.

#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "store/DMSample.h"
#include "store/DMSampleCache.h"
#include "store/DataPaths.h"
#include "store/ReadingToStore.h"
#include "store/UnitChoices.h"

class DataManagerHost;
class StationHistorySource;
struct HistoricalReading;

namespace qnd {
class Defaults;
}

/// The good minutes of one day, in time order from the start of the day.
struct DailyIndexes {
    std::array<int, 1500> indexes{};        ///< sample indexes
    std::array<float, 1500> hour_of_day{};  ///< hours since local midnight
    int number_of_indexes = 0;
};

/// The newest stored reading's values, in stored units.
struct CurrentValues {
    float temperature = 0.0f;
    float dewpoint = 0.0f;
    float windchill = 0.0f;
    float rh = 0.0f;
    float pressure = 0.0f;
    float windspeed = 0.0f;
    float winddirection = 0.0f;
    float windgust = 0.0f;
    float int_temp = 0.0f;
    float int_hum = 0.0f;
    float solar_radiation = 0.0f;
    float uv_index = 0.0f;
    float precipitation = 0.0f;  ///< rain rate, mm/h
    float total_rain_in_mm = 0.0f;
};

class QNDDataManager {
public:
    /// The largest index that may lie in no cached month and still give the void
    /// sample; larger indexes are read from the month file of their date.
    static constexpr int kVoidSampleIndexLimit = 26279999;

    /// A data manager for location `location`. Nothing is read or written until init().
    QNDDataManager(int location, DataManagerHost& host, qnd::Defaults& defaults);
    /// The same over the program's shared settings.
    QNDDataManager(int location, DataManagerHost& host);
    ~QNDDataManager();
    QNDDataManager(const QNDDataManager&) = delete;
    QNDDataManager& operator=(const QNDDataManager&) = delete;

    /// setMyController: the owner's station services (the station's archive and the
    /// pause of its driver thread). Set before init(); may stay unset for locations
    /// 1 and 2. Not owned.
    void setHistorySource(StationHistorySource* source);

    int location() const { return location_; }
    DataPaths& paths() { return paths_; }

    // ---- set-up ----

    /// init: the console greeting, then initLocation().
    void init();
    /// Sets the location up: data folder, holes in the month chain, month cache,
    /// start values. A location not in use only gets its void sample.
    void initLocation();
    /// Lays the month cache out: walks back from the current month through every
    /// month file without a gap, rebuilding missing or damaged hourly statistics files.
    void sampleCacheInit();
    /// Bridges a hole of up to 12 months between the newest older month file and now.
    void fixUpHoles();
    /// Removes the location's whole folder.
    void eraseLocation();
    /// A newly enabled location gets its data folder and an empty current-month file.
    void createLocation();
    bool wasQNDInstalled() const { return paths_.wasQNDInstalled(); }
    bool check_QND_data_directory() { return paths_.check_QND_data_directory(); }
    /// The location's in-use setting.
    bool isLocationInUse() const;

    // ---- held month ----

    /// Starts a month (empty, or test minutes) at `monthStart`; false when the
    /// location is not in use.
    bool initialiseMonth(double monthStart, bool genDebugData);
    /// Makes the current month the held month; true when one is held afterwards.
    bool loadCurrentMonthData();
    /// A copy of the held month, when one is held (for tests and tools).
    std::optional<SampleRecord> heldMonthRecord(int slot) const;
    bool isHeldMonthDirty() const;
    /// Appends the slots first..last of the held month to its month file.
    bool updateDataSet(int first, int last);
    /// Rewrites the held month's file whole.
    bool saveDataSet();

    // ---- index arithmetic and queries ----

    /// The month slot of the clock's current minute.
    int getCurrentSampleIndex() const;
    double getDateFromIndex(int index) const;
    int getIndexFromDate(double date) const;
    int getStartOfDayIndexFromdate(double date) const;
    int getIndexModDay(int index) const;
    int getOldestIndex() const { return oldest_index_.load(); }
    double getTIofLastSample() const { return last_good_sample_time_.load(); }
    double get_date_of_last_sample() const { return getTIofLastSample(); }
    int isEntryValid(int index);
    int isCurrentEntryValid() const { return current_valid_state_.load(); }
    int getLastKnownGoodSampleIndex();
    int getLastKnownHistoricalSampleIndex() const { return last_known_historical_sample_.load(); }
    void getDailyIndexes(DailyIndexes& out, double date);
    /// Sets the time of the last good sample to now, whatever is passed.
    void setTimeOfLastGoodSample(double ignored);

    // ---- month cache ----

    /// The minute of an index (core quantities, time, validation).
    DMSample getSampleByIndex(int index);
    /// The same with its conditions text and extras.
    SampleRecord getSampleRecordByIndex(int index);
    /// The cache lookup alone.
    std::optional<DMSample> sampleCacheReadByIndex(int index);
    /// The cache lookup of the minute a date falls in, counted back from now.
    std::optional<DMSample> sampleCacheRead(double date);
    /// The minute of a date: from the cache, else from its month file.
    DMSample getSample(double date);
    /// The month slot of a date after making its month the held month; 0 on failure.
    int getSampleDictIndex(double date);
    /// Replaces the minute of a date in the held month.
    bool setSampleByDate(double date, const SampleRecord& sample);
    /// Replaces the minute whose stored time equals `time` exactly, and saves.
    bool setSampleByDateSearch(double time, const SampleRecord& sample, int index);
    /// The sample of the minute `minutes` before now (by date).
    DMSample getSampleInPastMinutes(int minutes);
    bool isDataValid1HourAgo();
    /// The record answered for an index that lies in no cached month.
    static DMSample voidSample();

    // ---- storing ----

    /// Stores one reading for the current minute (insert_reading).
    void insert_reading(const ReadingToStore& reading);
    /// Stores a synthesized sample: the last known values, or defaults.
    void insert_synth_data(bool save);
    /// The rain rate (mm/h) a conditions text suggests.
    static float calc_precipitation(std::string_view conditions);
    /// Fills copies after the newest minute and the gap before it; true when a gap
    /// was filled (the month is then saved and the cache laid out again).
    bool interpolateSamples();

    /// The newest reading's values (stored units).
    CurrentValues currentValues() const;
    float get_current_temperature() const { return cur_.temperature.load(); }
    float get_current_dewpoint() const { return cur_.dewpoint.load(); }
    float get_current_pressure() const { return cur_.pressure.load(); }

    // ---- units ----

    void set_units();
    int get_units(DataTypeCode code) { return units_.get_units(code); }
    double convert(float value, DataTypeCode code) const { return units_.convert(value, code); }
    float reverseConvert(float value, DataTypeCode code) const {
        return units_.reverseConvert(value, code);
    }

    // ---- test archive ----

    void setLocationForTest();
    void generateDebugArchive();
    /// The value test minutes get for a quantity code: always 0.
    static float getTestData(int code) {
        static_cast<void>(code);
        return 0.0f;
    }

    // ---- for tests and figures (no lock: call while no other thread uses the manager) ----

    const DMSampleCache& cacheForInspection() const { return cache_; }
    /// Bytes held by the month arrays of the cache and the held month.
    std::size_t memoryBytes() const;

private:
    struct AtomicValues {
        std::atomic<float> temperature{0.0f}, dewpoint{0.0f}, windchill{0.0f}, rh{0.0f},
            pressure{0.0f}, windspeed{0.0f}, winddirection{0.0f}, windgust{0.0f}, int_temp{0.0f},
            int_hum{0.0f}, solar_radiation{0.0f}, uv_index{0.0f}, precipitation{0.0f},
            total_rain_in_mm{0.0f};
    };

    enum class MonthRead {
        Ok,
        Missing,   ///< no such file
        Refused,   ///< unusable and left alone: the user was told and the program ends
        SetAside,  ///< damaged; the user chose a new month, the old file was kept as .bad
    };

    static double now();
    QString locationKey(const char* suffix) const;

    // Held month (QNDDataManagerMonth.cpp).
    MonthRead readMonth(const QString& path, int year, int month, std::unique_ptr<MonthData>& out);
    bool setAside(const QString& path);
    bool makeHeld(int year, int month);
    void releaseHeldMonth();
    bool guardedWrite(bool append, int first, int last);
    bool startMonthAndSave(double monthStart);
    std::optional<QString> monthPath(int year, int month, bool write) const;
    void fatal(const QString& console, const QString& message);
    void generateDebugArchiveYears(int firstYear, int lastYear);
    friend class QNDDataManagerTestAccess;

    // Cache (QNDDataManagerCache.cpp).
    const MonthSamples* lookup(int index, int* slot);
    bool initCacheData(int year, int month);
    void sampleCacheWrite(const SampleRecord& record, int slot);
    bool hourlyStatsGood(const QString& path) const;
    void refreshHourlyStats(const QString& monthPath, int year, int month, bool missing);
    DMSample readHeldSlot(double date);

    // Gap filling (QNDDataManagerGapFill.cpp).
    void pauseStation();
    void resumeStation();

    const int location_;
    DataManagerHost& host_;
    qnd::Defaults& defaults_;
    StationHistorySource* history_ = nullptr;
    DataPaths paths_;
    UnitChoices units_;

    mutable std::recursive_mutex monitor_;

    // Guarded by monitor_.
    std::unique_ptr<MonthData> held_;
    bool dirty_ = false;
    bool we_can_write_ = true;
    int last_month_loaded_ = 0;
    int last_year_loaded_ = 0;
    DMSampleCache cache_;
    int old_sample_hour_ = 0;
    /// The newest rain counter stored with a known value; negative: none yet.
    float last_rain_counter_ = -1.0f;

    // Read from any thread.
    AtomicValues cur_;
    std::atomic<double> last_good_sample_time_{0.0};
    std::atomic<int> current_valid_state_{0};
    std::atomic<int> oldest_index_{2000000000};
    std::atomic<int> last_known_historical_sample_{0};
};
