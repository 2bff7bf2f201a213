#pragma once
// The data manager of one location (index 0-2): the month it holds in memory and
// its month file, the month cache that answers sample indexes, the store of each
// reading with its gap filling and station-history merge, the cache set-up (with
// the one-time conversion of months kept in the older formats), the
// display units, the test archive, and what is computed from the stored minutes:
// minima and maxima over a period, rain totals and wind run, the value accessors,
// and the direction, trend and key texts.
//
// Time: "now" is the clock service's (qnd::Clock::shared()); months, days and slots
// are local wall-clock time in the zone now in force.
//
// Samples are handed out by value. A sample index counts minutes back from the
// newest stored minute (DMSampleCache.h describes the layout).
//
// Files: month files are rewritten whole atomically or appended with every write
// checked (MonthFile.h); a failed write is a fatal stop through the host and leaves
// the month marked unsaved. A damaged month file is never replaced by an empty
// month unless the user chose to, and then only once it is kept beside as
// "name.bad". A month file that is there but cannot be read (permissions, a failing
// disk) is not damaged data: it is logged with the reason, the user is told once,
// the file is left alone and its minutes are absent until it can be read. The
// station's location reaches the station's archive and the pause of its driver
// thread through a StationHistorySource.
//
// Thread-safety: the data manager's monitor (a recursive mutex) is held by every
// operation that touches the held month, the month cache or the files: the store of
// a reading for its whole length (gap filling included), reads by index and reads by
// date. The same thread re-enters it freely. A gap fill of the station's location
// does not hold it while the station's archive is read: the archive is read aside
// (StationHistorySource), and its answers are merged and the month saved under one
// hold of the monitor once they are back, the cache laid out again under the next,
// at the following turn of the main thread's event loop. Readers meanwhile find the
// minutes as they were before the gap fill (a month read from its file after the
// merge holds them already); a reading stored meanwhile waits for the end of the
// gap fill. The catch-up state belongs to the main thread. A gap the archive has not
// been read for (its download failed, or the program quit during it) stays owed
// (OwedArchiveGaps, kept in the location's folder) and is asked for again with the
// first reading stored after the driver's hold, or after the next start; the manager
// going away stops a download under way and waits for its end. The current values,
// the time of the last good sample and the index counters are atomics, read without
// the monitor (a reader may see fields of two successive readings). The index
// arithmetic needs no lock. set_units() is called on the main thread; convert()
// reads the unit choices without a lock. The station's driver thread is paused
// before the monitor is taken for a store and resumed after it is released.
//
// Min/max: builds of a MinMaxStruct are serialised per manager by their own mutex,
// which also guards the record of the last build, the annual record and the memos;
// a build takes the monitor month by month while it walks, never the other way
// round, so no build may be started with the monitor held. The key texts have
// their own mutex. The accessors and totals keep no state.

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/DMSample.h"
#include "store/DMSampleCache.h"
#include "store/DataPaths.h"
#include "store/MinMaxStruct.h"
#include "store/OwedArchiveGaps.h"
#include "store/RainCounterOrder.h"
#include "store/ReadingToStore.h"
#include "store/StationPause.h"
#include "store/UnitChoices.h"
#include "store/WindRunData.h"

class ArchiveAnswers;
class ArchiveCatchUp;
class DataManagerHost;
class QObject;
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
    // Indexes, minutes and times follow one mapping (SampleIndex.h), counted from the
    // minute index 0 designates: each is the other's inverse for every stored minute,
    // whatever month it lies in and across both clock changes.
    /// The minute index 0 designates: the newest write, or the layout's minute; the
    /// clock's minute while the cache was never laid out.
    sampleindex::Origin indexOrigin() const;
    /// The minute of an index, whether or not the cache reaches its month; none past
    /// the end of the origin's month.
    std::optional<sampleindex::MonthSlot> placeOfIndex(int index) const;
    /// The index of a minute: negative after the origin, the largest int for a minute
    /// too far back to count.
    int indexOfMinute(const sampleindex::MonthSlot& minute) const;
    /// The instant of an index's minute (on the minute). A minute the clock skipped
    /// gives the instant the clock moved; an index past the origin's month counts
    /// whole minutes on from the origin.
    double getDateFromIndex(int index) const;
    /// The index of the minute a date falls in; 0 for a date not before the origin's
    /// minute.
    int getIndexFromDate(double date) const;
    /// The index of 00:00 of a date's local day (negative for a day after the origin).
    int getStartOfDayIndexFromdate(double date) const;
    /// Minutes since local midnight of an index's wall-clock minute.
    int getIndexModDay(int index) const;
    int getOldestIndex() const { return oldest_index_.load(); }
    double getTIofLastSample() const { return last_good_sample_time_.load(); }
    double get_date_of_last_sample() const { return getTIofLastSample(); }
    int isEntryValid(int index);
    int isCurrentEntryValid() const { return current_valid_state_.load(); }
    int getLastKnownGoodSampleIndex();
    int getLastKnownHistoricalSampleIndex() const { return last_known_historical_sample_.load(); }
    /// The stored station readings (validation 4) of the cached history, counted from
    /// the newest until `atLeast` are found.
    int countGoodSamples(int atLeast);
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
    /// The cache lookup of the minute a date falls in.
    std::optional<DMSample> sampleCacheRead(double date);
    /// The minutes of a local month as stored: the held month when it is that month,
    /// else the cached one when loaded, else read from its file (which then stays
    /// unheld and uncached), so months the cache does not reach are read too. Empty
    /// slots and fill copies are in it as the readers make them. None when the month
    /// has no file or the file cannot be read (logged once).
    std::optional<MonthSamples> storedMonth(int year, int month);
    /// The minute of a date: from the cache, else from its month file.
    DMSample getSample(double date);
    /// The month slot of a date after making its month the held month; 0 on failure.
    int getSampleDictIndex(double date);
    /// Replaces the minute of a date in the held month.
    bool setSampleByDate(double date, const SampleRecord& sample);
    /// Replaces the minute whose stored time equals `time` exactly, and saves.
    bool setSampleByDateSearch(double time, const SampleRecord& sample, int index);
    /// A correction of a stored minute: `edited` (the whole record, extras and totals
    /// included) replaces the cached minute of `index` and the month's minute of the
    /// same stored time, and the month is saved, under one hold of the monitor. False
    /// when the month has no minute of that time; the cache is then left as it was.
    bool editSampleByIndex(int index, const SampleRecord& edited);
    /// The sample of the minute `minutes` before now (by date).
    DMSample getSampleInPastMinutes(int minutes);
    /// Whether the minute 60 (180) minutes back holds a usable sample: stored, or a
    /// copy of an earlier one standing in a short gap.
    bool isDataValid1HourAgo();
    bool isDataValid3HoursAgo();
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
    /// was filled, or is being filled from the station's archive read aside (the
    /// month is saved and the cache laid out again once the gap is filled).
    bool interpolateSamples();
    /// Main thread: true while a gap fill waits for the station's archive. Readings
    /// stored meanwhile are held back and stored, in order, right after the merge.
    bool isCatchingUp() const { return catchUp_ != nullptr; }
    /// Main thread: runs `then` once the gap fill under way has been merged and the
    /// readings held back for it stored; at once when none is under way.
    void whenCaughtUp(std::function<void()> then);
    /// Main thread, for the quit: the station archive's download under way stops
    /// between two of its pages, and its gap stays owed for the next start. Nothing
    /// is merged. Returns at once; the destructor waits for the download's end.
    void cancelCatchUp();
    /// Main thread: the station location's gaps the archive still owes an answer for.
    const OwedArchiveGaps& owedArchiveGaps() const { return owed_; }

    /// The newest reading's values (stored units). A quantity the newest reading did
    /// not carry holds a default or an older value: ask currentHoldsValue() first.
    CurrentValues currentValues() const;
    /// Whether the newest measured reading (a station reading, a synthesized copy of
    /// one, an internet location's fetched reading; never a placeholder) carried a
    /// quantity code, as holdsValue() judges a minute; false while the location has
    /// none.
    bool currentHoldsValue(DataTypeCode code) const;
    /// When the newest measured reading was taken; 0 while the location has none.
    /// Unlike get_date_of_last_sample() (the index origin's write time, the start time
    /// until a write) it is never a time at which nothing was read.
    double timeOfNewestReading() const { return newest_reading_time_.load(); }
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

    // ---- min/max over a period (QNDDataManagerMinMax.cpp) ----

    /// Every minimum 10000 and maximum -10000 (the cloud base minimum 1000000);
    /// indexes, start, period and flag 0.
    static void initMinMaxStruct(MinMaxStruct& out);
    /// Minima and maxima (never indexes) to display units.
    void convertMinMaxStruct(MinMaxStruct& m) const;
    /// The extremes of the `hours` before `startIndex` (a negative start is 0).
    /// `use_invalid` takes every stored minute, else station readings only;
    /// `adjust_for_graphs` widens the walk by a day and a minute and widens the
    /// ranges the graphs read through the item getters.
    MinMaxStruct initMinMaxOverPeriodInHours(float hours, int startIndex, bool use_invalid,
                                             bool convert, bool adjust_for_graphs);
    /// The same build, handing back both records it leaves (MinMaxRecords): the
    /// result above and the record the item getters read after it, both copied
    /// under the min/max lock. A caller that needs the getters' view of its own
    /// period (a graph's axis) reads it from here, never through the getters, which
    /// any later build on any thread may have moved to another period.
    MinMaxRecords initMinMaxRecords(float hours, int startIndex, bool use_invalid, bool convert,
                                    bool adjust_for_graphs);
    /// The same in display units.
    MinMaxStruct initMinMaxOverPeriodInHours(float hours, int startIndex, bool use_invalid,
                                             bool adjust_for_graphs) {
        return initMinMaxOverPeriodInHours(hours, startIndex, use_invalid, true, adjust_for_graphs);
    }
    /// This year's record (display units, station readings only) as of now, and the
    /// last build's record from now on. The walk is made when either is first read,
    /// with the year's hours of now: a reading stored every minute costs no walk of
    /// the year while nothing reads the record.
    void initAnnualMinMax();
    /// This year's record, built when needed; it also becomes the last build's record.
    MinMaxStruct useAnnualMinMax();
    /// The minimum or maximum of a quantity in the last build's record, as it stands.
    float get_min_item_converted(DataTypeCode code);
    float get_max_item_converted(DataTypeCode code);
    /// A copy of the last build's record.
    MinMaxStruct minMaxCurrent();
    /// The annual period in hours for the clock's now: minutes since 1 January / 60.
    static float annualHours();

    // ---- rain totals and wind run (QNDDataManagerTotals.cpp) ----

    /// Rain of the `hours` before `startIndex`, in the rain display unit; none when no
    /// counted minute of the period held the rain counter (the station) or the rain
    /// rate (the other locations): a station without a rain gauge has no rain total,
    /// while one whose gauge stayed dry has 0.
    std::optional<float> measuredRainOverPeriod(float hours, int startIndex, bool use_invalid);
    /// The same, 0 when nothing measured the rain (for the uploads, alerts and
    /// drivers, which always send a figure).
    float getTotalPrecipitationOverPeriod(float hours, int startIndex, bool use_invalid);
    float get24HrRain();
    /// Rain since local midnight (0 in the first hour of the day); none when nothing
    /// measured the rain today (in the first hour: in the last hour).
    std::optional<float> measuredDailyRain();
    /// The same, 0 when nothing measured it.
    float getDailyRain();
    /// Today's rain as it stood an hour ago.
    float getDailyRain1HourAgoConverted();
    float getDailyPrecipitation1HourAgoConverted() { return getDailyRain1HourAgoConverted(); }
    /// Today's rain plus the station counter's rise since the newest stored minute;
    /// a counter that fell (a reset) adds nothing.
    float getDailyRainWithCurrent(float currentCounter_mm);
    /// The rain counter (mm) of the newest stored station reading before index 0.
    float getLastKnownRawRainInMM();
    /// Wind run of the `hours` from `startIndex`, in the wind-run display unit; none
    /// when no minute taken held the wind speed.
    std::optional<float> measuredWindRunOverPeriod(float hours, int startIndex, bool use_invalid);
    /// The same, 0 when nothing measured the wind.
    float getWindRunOverPeriodConverted(float hours, int startIndex, bool use_invalid);
    /// Today's wind run; none when nothing measured the wind today.
    std::optional<float> measuredDailyWindRun();
    float getDailyWindRun();
    /// Minutes since local midnight.
    static int getSampleOfDay();
    /// The wind run by whole degree over the indexes oldest..newest.
    void getWindRunData(WindRunData& out, int oldest, int newest);

    // ---- value accessors (QNDDataManagerAccessors.cpp) ----

    float get_current_windspeed() const { return cur_.windspeed.load(); }
    float get_current_winddirection() const { return cur_.winddirection.load(); }
    float get_current_rain_rate() const { return cur_.precipitation.load(); }
    float get_current_rh() const { return cur_.rh.load(); }
    float get_current_int_humidity() const { return cur_.int_hum.load(); }
    float get_current_solar_radiation() const { return cur_.solar_radiation.load(); }
    float get_current_uv_index() const { return cur_.uv_index.load(); }

    float get_current_temperature_converted() const;
    float get_current_dewpoint_converted() const;
    float get_current_windchill_converted() const;
    float get_current_pressure_converted() const;
    float get_current_windspeed_converted() const;
    float get_current_gust_converted() const;
    float get_current_rain_rate_converted() const;
    float get_current_internal_temperature_converted() const;
    float get_current_heat_index_converted() const;
    float get_current_cloud_base_converted();

    /// which 0: the stored value; any other: the display value.
    float get_current_temperature_in_units(int which) const;
    float get_current_dewpoint_in_units(int which) const;
    float get_current_windchill_in_units(int which) const;
    float get_current_pressure_in_units(int which) const;
    float get_current_windspeed_in_units(int which) const;
    float get_current_gust_in_units(int which) const;
    float get_current_int_temperature_in_units(int which) const;

    float getTemperatureAtIndexConverted(int index);
    float getDewpointAtIndexConverted(int index);
    float getWindchillAtIndexConverted(int index);
    float getPressureAtIndexConverted(int index);
    float getWindspeedAtIndexConverted(int index);
    float getGustAtIndexConverted(int index);
    float getPrecipitationAtIndexConverted(int index);
    float getTotalRainInMMAtIndexConverted(int index);
    float getIntTemperatureAtIndexConverted(int index);
    float getWinddirectionAtIndex(int index);
    /// Humidity; a value above 100, below 0 or not a number gives 50.
    float getRHAtIndexConverted(int index);
    float getIntRHAtIndexConverted(int index);
    float getSolarRadiationAtIndexConverted(int index);
    float getUVAtIndexConverted(int index);
    float getHeatIndexAtIndexConverted(int index);
    /// Cloud base in the height display unit, and in feet.
    float getCloudBaseAtIndexConverted(int index);
    float getCloudBaseAtIndex(int index);

    float getTemperature1HourAgoConverted();
    float getDewpoint1HourAgoConverted();
    float getWindchill1HourAgoConverted();
    float getPressure1HourAgoConverted();
    float getWindspeed1HourAgoConverted();
    float getWindGust1HourAgoConverted();
    float getPrecipitation1HourAgoConverted();
    float getInternalTemperature1HourAgoConverted();
    float getWindDirection1HourAgoConverted();
    float getRH1HourAgoConverted();
    float getInternalRH1HourAgoConverted();
    float getSolarRadiation1HourAgoConverted();
    float getUV1HourAgoConverted();
    float getHeatIndex1HourAgoConverted();
    float getCloudBase1HourAgoConverted();
    float getPressure3HoursAgo();
    float getPressure3HoursAgoConverted();

    /// The current value of a quantity code in display units.
    float getCurrentValueConverted(DataTypeCode code);
    /// The value of a stored minute by quantity code (1-12).
    float get_data_converted_at_index(DataTypeCode code, int index);
    /// Extra sensors and totals of a stored minute by quantity code.
    float getDataAtIndexConverted(DataTypeCode code, int index);
    /// The minutes `first`, `first + step`, ... (`count` of them, step at least 1) as
    /// the per-index getters give them, read under one hold of the monitor and month
    /// by month rather than looked up one by one: a graph line reads thousands. Fills
    /// `values` (when not null) with the display value of `code` and `validations`
    /// (when not null) with what isEntryValid() answers. Codes: those of
    /// get_data_converted_at_index() (RainTotal: the stored counter) and HeatIndex,
    /// CloudBase, SolarRadiation and UVIndex; any other reads 0.
    /// With `absent` AsNoSample a stored minute (or a copy of one) that does not hold
    /// what `code` is made of (SamplePresence.h) reads kNoSample: a graph line takes
    /// it for no reading rather than draw the default it holds.
    enum class Absent { AsStored, AsNoSample };
    void readIndexRange(DataTypeCode code, int first, int count, int step, float* values,
                        int* validations, Absent absent = Absent::AsStored);
    /// The indexes from `oldest` down to `newest` whose wall-clock minutes the clock
    /// repeats, a run for each stretch it repeats, with the pass each minute holds
    /// (RainCounterOrder.h): what a graph needs to follow the rain counter through them
    /// in the order they passed. None where the clock repeats nothing. Read under one
    /// hold of the monitor.
    std::vector<raincounter::RepeatedRun> repeatedRunsBetween(int oldest, int newest);
    /// Whether the minute of `index` holds the quantity `code` (extras included); false
    /// for a minute with nothing stored and for one no cached month holds.
    bool holdsQuantityAtIndex(DataTypeCode code, int index);
    /// "%d-%b-%Y at %H:%M" of an index's wall-clock minute, through the string table.
    QString getDateAtIndexAsString(int index) const;
    /// The same text of a minute.
    static QString minuteText(const sampleindex::MonthSlot& minute);
    /// The same text of the wall-clock minute an instant falls in.
    static QString minuteTextAt(double secondsSince1970);
    /// The display value of a quantity code in one minute, as its getter gives it.
    float displayValueOf(const DMSample& s, DataTypeCode code) const;
    /// The conditions text of a stored minute, "N/A" when it has none.
    QString get_conditions_at_index(int index);
    /// The change of a quantity over the last hour in display units; 10,000,000 when
    /// the minute an hour ago is not usable or holds no value of the quantity.
    float getHourDelta(DataTypeCode code);
    /// Whether a minute holds a value of a quantity code (those of
    /// get_data_converted_at_index(), HeatIndex, CloudBase, SolarRadiation and
    /// UVIndex): a stored reading, a synthesized minute or a fill copy that carries
    /// the quantity (the heat index needs the humidity beside the temperature, the
    /// cloud base the dew point). An empty minute, a void sample, a placeholder and a
    /// quantity the minute does not hold (a file imported without it) give none.
    static bool holdsValue(const DMSample& s, DataTypeCode code);
    /// The display value of a quantity in the minute of an index, as
    /// get_data_converted_at_index() gives it, when the minute holds one.
    std::optional<float> valueAtIndex(DataTypeCode code, int index);
    /// Whether the minute `minutes` back by the clock, as the hour-ago getters read
    /// it, holds a value of the quantity.
    bool holdsValueInPastMinutes(DataTypeCode code, int minutes);

    // ---- texts and calendar (QNDDataManagerTexts.cpp) ----

    /// Compass words of a direction: units 1 gives 32 points, any other value four.
    static QString getDirectionAsCompass(float degrees, int units);
    static QString getDirectionAsCompassFullyExpanded(float degrees, int units) {
        return getDirectionAsCompass(degrees, units);
    }
    /// The same with the four-word North under its own key.
    static QString getDirectionAsCompassMoreEnglish(float degrees, int units);
    /// The 16-point abbreviation of a direction, and of the live average direction.
    static QString directionAs16Short(float degrees);
    QString getWindDirection16ShortString();
    /// The tendency words of a three-hour change in mb, and of the controller's.
    static QString barometricTrendFor(float change_mb);
    QString getBarometericTrendString();
    /// " " when scrolled; "(Cal)" above 1,000,000; else "(%.1f)" of the change.
    static QString fill_delta_str(float change, DataTypeCode code, bool scrolled);
    /// Refills the key texts from the newest stored minute.
    void generateWebKeyData();
    /// A key text (slot 0-15); empty when out of range or never filled.
    QString getDataAsString(int slot) const;

    static int getDaysInMonth(int month, int year);
    static int getNumberOfSamplesInMonth(int month, int year);
    static int getDaysInScalarYear(int year);
    /// Day 1 of the date's local month at 00:00:01.
    static double firstSecondOfMonth(double date);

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

    enum class [[nodiscard]] MonthRead{
        Ok,
        Missing,     ///< no such file
        Unreadable,  ///< there but it cannot be read: logged, left alone, its minutes absent
        Refused,     ///< unusable and left alone: the user was told and the program ends
        SetAside,    ///< damaged; the user chose a new month, the old file was kept as .bad
    };

    static double now();

    // Held month (QNDDataManagerMonth.cpp).
    MonthRead readMonth(const QString& path, int year, int month, std::unique_ptr<MonthData>& out);
    bool setAside(const QString& path);
    void reportUnreadable(const QString& path, const QString& reason);
    /// Logs, once per run, the month file at which a cache layout ended early.
    void reportLeftOut(const QString& path, const QString& text);
    bool makeHeld(int year, int month);
    void releaseHeldMonth();
    bool guardedWrite(bool append, int first, int last);
    /// The station's rain counter as the month before (year, month) left it: what that
    /// month's hourly statistics count its first reading's rain from
    /// (hourlystats::lastRainCounter), read from the held month when it is that one,
    /// else from its file. None at the other locations, and where the month before has
    /// no file, cannot be read or holds no counter. Kept until that month is written
    /// (forgetRainCounterOf). Monitor held.
    std::optional<float> rainCounterBefore(int year, int month);
    /// A month is about to be written: the counter kept from it no longer holds.
    void forgetRainCounterOf(int year, int month);
    /// The station's month (year, month), older than the clock's, was written: the
    /// month after it, when it has a file, has its hourly statistics made again from
    /// the counter the written month now leaves (its last minutes may have changed: a
    /// gap filled across the month's end, an edit, a conversion). Monitor held.
    void restatMonthAfter(int year, int month);
    bool startMonthAndSave(double monthStart);
    std::optional<QString> monthPath(int year, int month, bool write) const;
    void fatal(const QString& console, const QString& message);
    void generateDebugArchiveYears(int firstYear, int lastYear);
    friend class QNDDataManagerTestAccess;

    // Old formats (QNDDataManagerOldFormats.cpp).
    enum class OldMonth {
        None,       ///< no old file to convert
        Converted,  ///< the month file was written and the old files deleted
        Kept,       ///< it could not be converted: the old files were kept (logged)
        Declined,   ///< the update was not agreed to: nothing was touched
    };
    struct OldMonthResult {
        OldMonth outcome = OldMonth::None;
        QString path;  ///< the old file read
    };
    /// Converts the month of a year when it is kept in an older format (the month
    /// slot must be free).
    OldMonthResult convertOldMonth(int year, int month);
    OldMonthResult keptOldMonth(const QString& path);

    // Cache (QNDDataManagerCache.cpp).
    const MonthSamples* lookup(int index, int* slot) { return cachedMonthOf(index, slot); }
    MonthSamples* cachedMonthOf(int index, int* slot);
    bool initCacheData(int year, int month);
    void sampleCacheWrite(const SampleRecord& record, int slot);
    /// Publishes the cache's origin for the index arithmetic (monitor held).
    void publishOrigin();
    bool hourlyStatsGood(const QString& path) const;
    void refreshHourlyStats(const QString& monthPath, int year, int month, bool missing);
    DMSample readHeldSlot(double date);

    /// The smallest index from `first` on whose minute is a station reading; 0 when
    /// there is none.
    int newestGoodIndexFrom(int first);
    /// The smallest index from `first` on whose minute's validation `accept` takes (a
    /// fill copy's is kFillCopy); -1 when there is none.
    int newestIndexFrom(int first, bool (*accept)(std::int32_t validation));
    /// The rain counter a reading is stored with (monitor held): the one it gives
    /// (`given` not negative), else at the station the last one known; none when no
    /// counter is known, and never one the reading does not give at the other
    /// locations.
    std::optional<float> rainCounterToStore(float given);

    // Gap filling (QNDDataManagerGapFill.cpp) and the station's catch-up
    // (QNDDataManagerCatchUp.cpp).
    /// Pauses the station's driver thread until the guard goes; no pause for the
    /// other locations.
    StationPause pauseStation();
    /// One gap to fill: its two ends, the minutes between, and what waits for it.
    struct GapFill;
    /// What a fill stored.
    struct FillCount {
        int fromArchive = 0;  ///< minutes the archive answered
        int drawn = 0;        ///< minutes on a straight line
        int leftEmpty = 0;    ///< minutes left as they were
        int kept = 0;         ///< minutes keeping the reading stored in them
        /// Minutes left to the copies of an earlier reading stored in them (or to the
        /// sampling period after one), where the archive gave none of the gap.
        int copies = 0;
    };
    /// The old sample before index 0's reading and the gap to it, after the fill
    /// copies; null when there is no gap to fill (monitor held).
    std::shared_ptr<GapFill> findGap(StationPause& paused);
    /// The fewest minutes between two of the station's readings that make a gap: as
    /// many as its sampling period does not account for.
    int stationGapThreshold() const;
    /// Whether a minute of this validation ends the look-back for the reading before a
    /// gap (a reading, or the void past the cache).
    bool endsAGap(std::int32_t validation) const;
    /// The reading a gap starts from: its index, its minute, and its record where it
    /// was read from the month rather than by index.
    struct PreviousReading {
        int index = 0;
        DMSample sample;
        std::optional<SampleRecord> record;
    };
    /// Takes a reading of the hour the clock repeats that is newer than `previous`
    /// and older than the new reading's minute, where that hour lies between the two
    /// (monitor held).
    void takeNewerFromRepeatedHour(PreviousReading& previous, double lastGood);
    /// Fills the gap's minutes from the archive's answers (null: by straight lines
    /// alone). Monitor held.
    FillCount fillGap(GapFill& fill, const ArchiveAnswers* archive);
    /// Whether the archive answered any of a gap's `m` missing minutes.
    static bool answersAnyMissingMinute(const ArchiveAnswers* archive, int m);
    /// The newest of the gap's minutes holding a synthesized copy of its own minute
    /// (1 to m), with that minute in `copy`; 0 when none does. Monitor held.
    int newestCopyInGap(const GapFill& fill, SampleRecord& copy);
    /// Whether the fill's minute at `t` (`drawn`: on a straight line) leaves the slot
    /// the reading stored in it. Monitor held.
    bool keepsItsReading(const GapFill& fill, double t, bool drawn);
    /// Stores the archive's minutes after the newest reading that no reading holds.
    /// Monitor held.
    int storeMinutesSince(GapFill& fill, const ArchiveAnswers& since);
    /// The driver runs again, and the month is saved. Monitor held.
    void saveAfterGap(GapFill& fill);
    /// "Location n:  m minutes without readings left empty: ..."
    void logLeftEmpty(int minutes);
    /// The end of every gap fill: the cache laid out again, the progress display
    /// closed. Monitor held.
    void layOutAfterGap();
    /// Asks the station's archive for a gap (read aside). Monitor held.
    void startCatchUp(const std::shared_ptr<GapFill>& fill);
    /// A gap the archive owes, when its time has come and no catch-up is under way:
    /// asks for it. Main thread.
    void retryOwedGap();
    /// Reads the owed gaps of the station's location at its start, and keeps of them
    /// what can be owed (QNDDataManagerOwedGaps.cpp). Monitor held, cache laid out.
    void loadOwedGaps();
    /// The runs of minutes in `within` that hold no reading, each as long as a gap the
    /// gap fill would fill. Monitor held.
    std::vector<OwedArchiveGaps::Gap> runsWithoutReadings(const OwedArchiveGaps::Gap& within);
    /// The first minute of the oldest month the cache reaches; none before a layout.
    std::optional<double> firstCachedMinute() const;
    /// Logs a failure to keep the record of the owed gaps.
    void keepOwed(const qnd::Status& kept);
    /// The archive has answered a gap fill: the merge; read aside, the rest follows
    /// at the next turn of the event loop.
    void finishCatchUp(const std::shared_ptr<GapFill>& fill);
    /// The merge of a catch-up that was not cancelled. Monitor held.
    void mergeCatchUp(GapFill& fill);
    /// The log line of a catch-up's outcome.
    void reportCatchUp(const GapFill& fill, const FillCount& count);
    /// The minutes after the new reading that the archive could not be read for (its
    /// second download failed) are owed. Monitor held.
    void oweUnreadMinutesSince(const GapFill& fill);
    /// The end of a gap fill read aside: the cache laid out again, then what waited.
    void endCatchUp(GapFill& fill);
    /// Keeps a reading for the gap fill under way to store after its merge; false
    /// when none is under way.
    bool holdBack(const ReadingToStore& reading);

    /// One minute of a walk: the sample, and its month (for the extras), the month's
    /// calendar year and month, and its slot when it lies in a cached month.
    struct WalkStep {
        int index = 0;
        const DMSample* sample = nullptr;
        const MonthSamples* month = nullptr;
        int slot = 0;
        int year = 0;
        int calendarMonth = 0;  ///< 1-12
    };
    /// Calls `fn` for every index from `oldest` down to `newest` (oldest first). The
    /// monitor is taken for each month's run of indexes, not across the whole walk.
    void walkIndexes(int oldest, int newest, const std::function<void(const WalkStep&)>& fn);

    // Min/max (QNDDataManagerMinMax.cpp).
    struct MinMaxMemo {
        bool set = false;
        float hours = 0.0f;
        int start_index = 0;
        bool use_invalid = false;
        bool convert = false;
        bool adjust_for_graphs = false;
        double data_time = 0.0;  ///< time of the last stored sample when built
        unsigned units = 0;      ///< units_generation_ when built
        MinMaxStruct returned{};
        MinMaxStruct current{};
        unsigned long long used = 0;  ///< when last asked: the least recent goes first
    };
    /// The questions remembered: a set of graph pictures asks two per location (its
    /// plain extremes and the rain graph's widened ones) in turn with the gauges'.
    static constexpr int kMemoSize = 4;
    MinMaxStruct buildMinMax(float hours, int startIndex, bool use_invalid, bool convert,
                             bool adjust_for_graphs);
    MinMaxStruct annualLocked();
    /// Builds the record initAnnualMinMax() asked for, if it is still due.
    void settleAnnualLocked();
    float minMaxItem(DataTypeCode code, bool max, const char* name);

    // Accessors.
    float heatIndexOf(const DMSample& s) const;
    static float cloudBaseFeetOf(const DMSample& s);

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
    /// rainCounterBefore's answer, kept for the month it was read from.
    struct KeptRainCounter {
        int year = 0;
        int month = 0;
        std::optional<float> counter;
    };
    std::optional<KeptRainCounter> kept_rain_counter_;
    DMSampleCache cache_;
    int old_sample_hour_ = 0;
    /// Month files reported in this run as unreadable or left out of the cache (each is
    /// logged once), and whether the user has been told about an unreadable one.
    QStringList files_reported_;
    bool unreadable_told_ = false;
    /// Old month files that could not be converted in this run: tried and logged once.
    QStringList old_months_kept_;
    /// The newest rain counter stored with a known value; negative: none yet.
    float last_rain_counter_ = -1.0f;

    // Main thread: the gap fill waiting for the station's archive, if any, where the
    // end of a merge is queued to, and the gaps the archive still owes.
    std::shared_ptr<GapFill> catchUp_;
    std::unique_ptr<QObject> turns_;
    OwedArchiveGaps owed_;

    /// Takes the current values, and what they carry, from a measured minute taken at
    /// `takenAt`; any other minute (a default one: none read yet) carries nothing.
    void takeCurrentFrom(const DMSample& newest, double takenAt);

    // Read from any thread.
    AtomicValues cur_;
    /// The SampleField bits of the newest measured reading and when it was taken.
    std::atomic<std::uint16_t> newest_carried_{0};
    std::atomic<double> newest_reading_time_{0.0};
    std::atomic<double> last_good_sample_time_{0.0};
    std::atomic<int> current_valid_state_{0};
    std::atomic<int> oldest_index_{2000000000};
    std::atomic<int> last_known_historical_sample_{0};
    /// The index origin, published by every layout and write of the cache for the
    /// index arithmetic, which takes no lock: month number (year x 12 + month - 1) in
    /// the high half, slot in the low; negative while never laid out.
    std::atomic<long long> index_origin_{-1};

    // Min/max records: guarded by minmax_mutex_ (taken before the monitor, never after).
    mutable std::mutex minmax_mutex_;
    MinMaxStruct min_max_current_{};
    MinMaxStruct min_max_annual_{};
    bool annual_min_max_initted_ = false;
    double annual_data_time_ = -1.0;
    unsigned annual_units_ = 0;  ///< units_generation_ of the annual record
    /// initAnnualMinMax() asked for the record and no reader has wanted it since: its
    /// year's hours then, and whether the last build's record is still to be it.
    bool annual_due_ = false;
    float annual_due_hours_ = 0.0f;
    bool current_is_annual_due_ = false;
    /// Counts the unit choices read: a record built in the old units is built again.
    /// Atomic rather than under the min/max lock, which set_units() (called with the
    /// monitor held) must not take.
    std::atomic<unsigned> units_generation_{0};
    std::array<MinMaxMemo, kMemoSize> memos_{};
    unsigned long long memo_clock_ = 0;

    // The key texts: guarded by keys_mutex_.
    mutable std::mutex keys_mutex_;
    std::array<QString, 16> keyStrings_;
};
