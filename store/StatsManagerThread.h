#pragma once
// The hourly statistics of one location in memory, and the period queries answered
// from them: highest or lowest with its time, minima and maxima, averages, totals of
// rain, wind run and bright sunshine, and the last day of rain. Periods of weeks,
// months and years cost one hour record per hour instead of one stored minute per
// minute.
//
// One object per location in use (the controller makes them at start-up and makes
// a fresh one when a location's new month begins). At creation it reads the
// location's hourly statistics files back from the current month, up to 600 months;
// after each stored full reading, update() reads the current month's file again.
//
// The same class also runs the statistics thread (the object made with the default
// constructor): it holds no hour records and builds the statistics text on its own
// thread when the main thread asks for it (StatsManagerThreadPort.cpp).
//
// Sample indexes count minutes back from the data manager's index origin, the newest
// stored minute, along its layout (SampleIndex.h); an index names the hour record of
// the minute it names there (hourOfIndex), whatever minute of the hour that origin
// was read at and whatever the clock says now. A range of indexes takes every hour
// record that holds one of its minutes, each once.
//
// One walk over a range of hours gathers what every query asks of it (extremes,
// averages, totals); it is kept while the history snapshot and the index origin are
// the ones it was made from, so the quantities of a year table cost one walk a
// month between them.
//
// Thread-safety: the history of hour records is an immutable snapshot behind a
// shared pointer. update() (main thread) builds a new snapshot and swaps it in under
// a mutex; every query takes the snapshot once and reads it without a lock, so a
// month replaced while a query reads it stays alive until that query is done. The
// extremes cache and the kept walks have their own mutexes. Queries may run on any
// thread at the same time; the controller hands the object out by shared pointer,
// so one it replaces lives on while a query uses it.

#include <QObject>
#include <QPointer>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "store/DataTypeCode.h"
#include "store/HourlyStatsFile.h"
#include "store/MinMaxStruct.h"
#include "store/PeriodAverages.h"
#include "store/SampleIndex.h"

class DataManagerHost;
class QNDDataManager;
class StatsHost;
class StatsManager;

namespace qnd {
class Defaults;
class MessagePort;
struct PortMessage;
}  // namespace qnd

/// The answer of a highest or lowest search: the value in display units and the
/// minute it was reached; neither when the range holds no reading of the quantity.
struct ExtremeResult {
    std::optional<float> value;
    std::optional<double> date;  ///< seconds since 1970
};

class StatsManagerThread : public QObject {
    Q_OBJECT
public:
    static constexpr int kMonthSlots = 600;
    static constexpr int kCacheEntries = 3000;
    /// Hour walks kept for the current history (a year table asks for 12 a year).
    static constexpr std::size_t kSummaryEntries = 512;
    /// The largest statistics file read.
    static constexpr qint64 kMaxFileBytes = 19999999;

    // Port messages of the statistics thread.
    static constexpr int kStatsRequest = 800;  ///< hello (to main), request (from main)
    static constexpr int kStatsReply = 850;    ///< the text, to the main thread

    /// The months of hour records: slot 0 the month the history was loaded or last
    /// re-read in (the current month), slot k the k-th month before it; a null slot
    /// ends the history.
    struct History {
        int year = 0;
        int month = 0;  ///< of slot 0, 1-12
        std::array<std::shared_ptr<const HourStatsMonth>, kMonthSlots> months;

        const std::shared_ptr<const HourStatsMonth>& at(std::size_t k) const {
            return months.at(k);
        }
    };

    /// init:controller: a location's object, loaded at once. A location not in use
    /// says so on the console and keeps no hour records.
    StatsManagerThread(int location, QNDDataManager* dm, DataManagerHost& host,
                       qnd::Defaults& defaults);
    StatsManagerThread(int location, QNDDataManager* dm, DataManagerHost& host);
    /// init: the statistics thread's object, without location or hour records.
    StatsManagerThread();
    ~StatsManagerThread() override;

    int location() const { return which_location; }

    /// Re-reads the current month's file into slot 0 (after a stored full reading).
    void update();

    /// A copy of the hour record that holds the minute a sample index names; none
    /// when no loaded month holds it.
    std::optional<HourRecord> getStatsAtIndex(int index) const;
    /// readData: one statistics file parsed into a month; null when refused.
    static std::unique_ptr<HourStatsMonth> readData(std::string_view text);
    /// The history as it stands (for tests and figures).
    std::shared_ptr<const History> history() const;

    // ---- period queries (StatsManagerThreadQueries.cpp) ----

    ExtremeResult findHighestOrLowestOverRange(int start_index, int end_index,
                                               DataTypeCode selector, bool highest);
    MinMaxStruct initMinMaxOverPeriodInHours(float hours, int startIndex, bool use_invalid,
                                             bool convert, bool adjust_for_graphs);
    MinMaxStruct initMinMaxOverPeriodInHours(float hours, int startIndex, bool use_invalid,
                                             bool adjust_for_graphs) {
        return initMinMaxOverPeriodInHours(hours, startIndex, use_invalid, true, adjust_for_graphs);
    }
    /// The averages of the hours that held each quantity; none for a quantity no hour
    /// held.
    PeriodAverages getAverageOverPeriodInHours(int hours, int startIndex, bool use_invalid);
    /// The totals of a period; none when no hour of it had the instrument that counts
    /// them (a rain gauge, a wind sensor, a solar sensor with the humidity): a
    /// station without a rain gauge has no rain total, one whose gauge stayed dry 0.
    std::optional<float> getTotalSunShineHoursOverPeriod(float hours, int startIndex,
                                                         bool use_invalid);
    std::optional<float> getWindRunOverPeriodConverted(float hours, int startIndex,
                                                       bool use_invalid);
    std::optional<float> getTotalPrecipitationOverPeriod(float hours, int startIndex,
                                                         bool use_invalid);
    /// The averages and the totals (rain, wind run or bright sunshine: the quantity's
    /// code) of the range between two indexes, to the minute: the range two dates
    /// give. A quantity without a total has none.
    PeriodAverages getAverageOverRange(int startIndex, int endIndex);
    std::optional<float> getTotalOverRange(DataTypeCode quantity, int startIndex, int endIndex);
    /// The most recent day with more than 0.5 mm of rain (00:01 of that day), with
    /// its rain in display units written to `rain`; none (and `rain` untouched) when
    /// no loaded day had that much.
    std::optional<double> findLastRainDate(float* rain);

    /// Entries in the extremes cache (for tests).
    int cacheEntries() const;

    // ---- the statistics thread (StatsManagerThreadPort.cpp) ----

    /// setup:statsManager: the controller and the builder of the statistics text
    /// (neither owned); before the thread starts.
    void setup(StatsHost* controller, StatsManager* statsManager);
    /// The thread body, given the controller's main-thread port: says hello.
    void StatsManagerThreadMethod(qnd::MessagePort* distantPort);
    /// Makes the thread's own port and announces it with message 800.
    void sendHelloMessage(qnd::MessagePort* distantPort);
    void handlePortMessage(const qnd::PortMessage& message);

private:
    struct CacheEntry {
        qint64 start_time;
        qint64 end_time;
        bool highest;
        DataTypeCode selector;
        std::optional<float> value;  ///< stored units; none when the range held no reading
        std::optional<double> date;
    };
    /// Where the record of an hour lies: the history's month slot and the hour's
    /// minute of the store (its first).
    struct HourPlace {
        std::size_t slot = 0;
        sampleindex::MonthSlot hour;
    };
    /// The one way from a sample index to an hour record: the minute the index names
    /// from `origin` (the data manager's), and that minute's hour in the history.
    /// None for a minute of a month the history does not hold.
    static std::optional<HourPlace> hourOfIndex(const History& h, const sampleindex::Origin& origin,
                                                int index);
    static std::optional<HourPlace> hourOfMinute(const History& h,
                                                 const sampleindex::MonthSlot& minute);
    static const HourRecord& recordOf(const History& h, const HourPlace& p);
    /// The hour walk over the indexes S .. S + minutes: every hour that holds one of
    /// their minutes, newest first, each once; `fn` gets S + 60 x the hours before it,
    /// the hour and its record. It ends at the oldest month loaded.
    template <class Fn>
    static void walkHours(const History& h, const sampleindex::Origin& origin, int startIndex,
                          int minutes, Fn&& fn);
    /// What one hour walk finds for every query at once (StatsManagerThreadQueries.cpp).
    struct RangeSummary;
    /// The walk from `startIndex` over `minutes`, kept while the history and the index
    /// origin stay as they were: the year tables ask the same month for many
    /// quantities.
    std::shared_ptr<const RangeSummary> rangeSummary(int startIndex, int minutes);
    PeriodAverages averagesOf(const RangeSummary& sum) const;
    std::optional<float> totalOf(DataTypeCode quantity, const RangeSummary& sum) const;
    /// The index origin the walks count from.
    sampleindex::Origin origin() const;
    std::optional<CacheEntry> getFromCache(qint64 start, qint64 end, DataTypeCode selector,
                                           bool highest) const;
    void addToCache(const CacheEntry& entry);
    /// The time of a minute of an hour record.
    static double convertEntryToDate(const sampleindex::MonthSlot& hour, int minute);
    void load();
    bool readFile(const QString& path, bool atLoad, std::unique_ptr<HourStatsMonth>& out);
    void corrupt(const QString& path, bool unreadable);
    float converted(float value, DataTypeCode code) const;

    int which_location = 0;
    QNDDataManager* myDM = nullptr;
    DataManagerHost* host_ = nullptr;
    qnd::Defaults* defaults_ = nullptr;

    mutable std::mutex historyMutex_;
    std::shared_ptr<const History> history_;  // guarded by historyMutex_

    mutable std::mutex cacheMutex_;
    std::vector<CacheEntry> stats_cache_array;  // guarded by cacheMutex_

    /// Walks already made, for one history snapshot; keyed by the index origin (month
    /// and slot), start index and minutes.
    std::mutex summariesMutex_;
    std::weak_ptr<const History> summariesOf_;  // guarded by summariesMutex_
    std::map<std::array<int, 5>, std::shared_ptr<const RangeSummary>>
        summaries_;  // guarded by summariesMutex_

    // The statistics thread.
    QPointer<qnd::MessagePort> distantPort;
    qnd::MessagePort* myPort = nullptr;  // a child of this object, on the thread
    StatsManager* myStatsManager = nullptr;
    StatsHost* myController = nullptr;
};
