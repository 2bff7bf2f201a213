#pragma once
// What a gap fill of the station's location asks of the station's archive, and the
// archive's answers, read in one go where the archive's download holds up no one
// (the station driver thread) and handed to the fill, which merges them on the main
// thread. The questions are the fill's own, in its order: the download from the
// first missing minute on; up to 5 requests for the newest minute, and at the first
// answer up to 4 for the minute before the gap; then up to 4 for each minute from the
// first on.
//
// The far end of the fill's straight lines is the oldest record the archive logged at
// or after the first missing minute. A driver answers a minute with its record of that
// minute, or the newest it logged before it, and tells no record's time; so the far end
// is the first answer of the gap that is not the record answering the minute before it.
// (A driver's oldest record may be days older than the gap: drivers download their
// whole archive, whatever minute it is asked from.)
//
// A minute's answer is kept once for a run of minutes that got the same record (an
// archive period longer than a minute answers each of its minutes alike), so a gap of
// months costs a few bytes a minute.
//
// Thread-safety: readArchive() and readMinutes() run on the thread that reads the
// archive; the answers are handed over whole and read on the main thread afterwards.

#include <cstdint>
#include <functional>
#include <vector>

#include "drivers/api/HistoricalReading.h"

/// The station's archive as a gap fill asks it: the three history calls.
class StationArchive {
public:
    virtual ~StationArchive() = default;
    /// Starts reading the station's archive from `fromDate` (seconds since 1970) on.
    virtual void downloadHistoricalFromHW(double fromDate) = 0;
    /// The archive record of the minute `date`, when the station has one. The record
    /// is cleared before the call.
    virtual bool getHistoricalFromHW(double date, HistoricalReading& where) = 0;
};

struct ArchiveRequest {
    double downloadFrom = 0.0;  ///< the first missing minute, seconds since 1970
    double newest = 0.0;        ///< the minute asked for the far end of the straight lines
    double firstMinute = 0.0;   ///< the first minute asked for, on its whole minute
    int minutes = 0;            ///< minutes asked for: firstMinute, firstMinute + 60 s, ...
};

class ArchiveAnswers {
public:
    /// The newest minute was answered: the archive is there, and gives the far end.
    bool newestAnswered = false;
    /// The far end of the straight lines: the oldest record logged at or after the
    /// first missing minute; null when the archive holds none (or the newest minute
    /// was not answered).
    const HistoricalReading* farEnd() const;

    /// The archive's record for minute `j` of the request; null when it had none (or
    /// was not asked, the request having ended early).
    const HistoricalReading* minute(int j) const;
    /// Appends the next minute's answer.
    void add(bool found, const HistoricalReading& record);
    int minutesAnswered() const { return static_cast<int>(recordOf_.size()); }
    /// How many of the minutes asked got a record.
    int minutesFound() const;
    /// Takes the far end from the minutes answered: the first record that is not
    /// `before`, the answer for the minute before the gap (null: none).
    void takeFarEnd(const HistoricalReading* before);

private:
    std::vector<HistoricalReading> records_;
    std::vector<std::int32_t> recordOf_;  ///< per minute: an index into records_, -1 for none
    std::int32_t farEnd_ = -1;            ///< an index into records_, -1 for none
};

/// Asks the archive the request's questions. `stop` is asked between questions: once
/// it answers true no further question is asked (the answers end early).
ArchiveAnswers readArchive(StationArchive& archive, const ArchiveRequest& request,
                           const std::function<bool()>& stop = {});
/// Asks for `count` minutes from `firstMinute` on, up to 4 requests each, as the
/// minutes of a request; `stop` as above.
ArchiveAnswers readMinutes(StationArchive& archive, double firstMinute, int count,
                           const std::function<bool()>& stop = {});
