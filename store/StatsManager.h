#pragma once
// The statistics of the program: the statistics text of every location in use (its
// all-time records, the extremes and averages of the last 28 days, 7 days, 24 hours
// and today, wind run and rain, and the year-by-month tables), the check for new
// weather records with its record mails, and the answers to statistics queries.
// The statistics window shows the text (StatsWindow); this object builds it.
//
// The figures come from each location's hourly statistics (StatsManagerThread) and
// data manager, reached through the host. Texts are looked up in the string table
// under their English keys and formatted with the user's locale.
//
// Files: StatsManager.cpp (the text), StatsManagerRecords.cpp (records and mails),
// StatsManagerQueries.cpp (queries), StatsManagerTables.cpp (year tables).
//
// Thread-safety: whole-text builds (getStatsString) are serialised by the object's
// lock; getStatsForLocation() builds without it, beside them. The unit texts cached
// by the last whole build have their own small lock and are copied by every reader.
// The state of one build (the annual rain offset) lives in that build. The record
// check and the mails run on the main thread only and keep their times to
// themselves. Queries hold no lock of their own.

#include <QString>
#include <mutex>
#include <optional>

#include "store/DataTypeCode.h"
#include "store/StatsQuery.h"
#include "store/StatsText.h"

class StatsHost;

namespace qnd {
class Defaults;
}

class StatsManager {
public:
    /// The version printed at the foot of the text.
    static constexpr int kVersion = 300;
    /// The shortest time between two record checks, and between two record mails.
    static constexpr double kRecordCheckInterval_s = 10800.0;
    static constexpr double kRecordMailInterval_s = 3600.0;
    /// The value a query reply carries when the range held no reading of the quantity
    /// (StatsQueryReply::kNoData); nowhere else is it a value.
    static constexpr float kNoData = StatsQueryReply::kNoData;
    /// The channel type of solar radiation.
    static constexpr int kSolarChannelType = 23;

    /// init: keeps the host; the first record check can run 3 hours from now.
    StatsManager(StatsHost& host, qnd::Defaults& defaults);
    explicit StatsManager(StatsHost& host);
    StatsManager(const StatsManager&) = delete;
    StatsManager& operator=(const StatsManager&) = delete;

    StatsHost& host() { return host_; }

    /// The unit texts the last whole build used.
    struct UnitTexts {
        QString temp, dew, wind, pressure, precipitation, windrun;
    };
    UnitTexts unitTexts() const;

    // ---- the statistics text (StatsManager.cpp) ----

    /// Appends the whole text: heading, every location in use, footer.
    void getStatsString(StatsText& out);
    /// The whole text as plain text.
    QString getStatsString();
    /// The block of one location alone, as plain text; none when the location is
    /// not in use.
    std::optional<QString> getStatsForLocation(int location);

    // ---- weather records (StatsManagerRecords.cpp) ----

    /// The record check of one location, before a reading of it is stored. The
    /// readings are not consulted: every value compared comes from the hourly
    /// statistics.
    void checkForNewRecord(float temperature, float dewpoint, float windchill, float pressure,
                           float windspeed, float precipitation, int location);
    /// At least three stored station readings anywhere in the location's history.
    bool enoughDataToAnalyseForRecords(int location);
    bool enoughDataToAnalyse(int location) { return enoughDataToAnalyseForRecords(location); }

    /// The extreme of a quantity over the whole history, over the history up to three
    /// hours ago, this year, and this year up to three hours ago; value and date none
    /// when the range held no reading of the quantity.
    void findHighestOrLowest(std::optional<float>* value, std::optional<double>* date, int location,
                             DataTypeCode code, bool highest);
    void findHighestOrLowestMinus3Hours(std::optional<float>* value, std::optional<double>* date,
                                        int location, DataTypeCode code, bool highest);
    void findHighestOrLowestThisYear(std::optional<float>* value, std::optional<double>* date,
                                     int location, DataTypeCode code, bool highest);
    void findHighestOrLowestThisYearMinus3Hours(std::optional<float>* value,
                                                std::optional<double>* date, int location,
                                                DataTypeCode code, bool highest);

    /// Logs and mails one record message (at most one an hour).
    void sendRecordEmail(const QString& message);
    void sendAnnualRecordEmail(const QString& message);

    /// Appends the records lines of a location.
    void showRecords(int location, StatsText& out);

    // ---- queries (StatsManagerQueries.cpp) ----

    /// The answer; its value is kNoData when the range held no reading of the
    /// quantity, whatever the query type.
    StatsQueryReply handleQuery(const StatsQuery& query);
    /// The figures of a range: none when it held no reading of the quantity. A
    /// quantity or function they do not serve leaves `value` as it was.
    void findHighestOrLowestInDateRange(std::optional<float>* value, int* index, int location,
                                        DataTypeCode code, bool highest, int start_index,
                                        int end_index);
    void findAverageInDateRange(std::optional<float>* value, int location, DataTypeCode code,
                                int start_index, int end_index);
    void findTotalInDateRange(std::optional<float>* value, int location, int quantity,
                              int start_index, int end_index);
    /// The answer as a sentence ("N/A" for a figure of no reading); empty for a query
    /// type it cannot word.
    QString convertReplyToString(const StatsQueryReply& reply);

    // ---- year-by-month tables (StatsManagerTables.cpp) ----

    /// What one build of the text carries from table to table.
    struct BuildState {
        /// Set once the annual rain offset went into a table. Starts set: only the
        /// station's block clears it, so the offset lands in its rain table alone.
        bool done_first_year_offset = true;
    };
    /// The table of a quantity and function (1 highest, 2 lowest, 3 average, 4 total)
    /// for a location: a row per year, newest first, twelve months and the year.
    QString getRecordsString(int location, int item, int type, BuildState& state);

private:
    enum class Range { All, AllMinus3Hours, ThisYear, ThisYearMinus3Hours };
    void findExtreme(Range range, std::optional<float>* value, std::optional<double>* date,
                     int location, DataTypeCode code, bool highest);
    int startOfYearIndex(int location);
    void sendMail(const QString& message, bool annual);
    void checkRows(int location, const QString& name, bool annual);

    void doLocation(int location, StatsText& out, const UnitTexts& units, BuildState& state);
    void doStatsString(int location, StatsText& out, const UnitTexts& units, BuildState& state);
    void doPeriodSections(int location, StatsText& out, const UnitTexts& units);
    void doYearTables(int location, StatsText& out, const UnitTexts& units, BuildState& state);
    void refreshUnitTexts();
    QString locationName(int location) const;
    QString dateText(double date) const;
    void showRecordsWith(int location, StatsText& out, const UnitTexts& units);

    StatsHost& host_;
    qnd::Defaults& defaults_;

    std::mutex buildMutex_;  // serialises whole builds
    mutable std::mutex unitsMutex_;
    UnitTexts units_;  // guarded by unitsMutex_

    // Main thread only.
    double lastTimeCheckedRecords = 0.0;
    double last_record_email_time = 0.0;
};
