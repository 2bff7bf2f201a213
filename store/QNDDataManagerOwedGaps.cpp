// The gaps the station's archive still owes, as the station's location reads them at
// its start: what the file names, cut to the minutes that can still be owed. The
// asking itself is the catch-up's (QNDDataManagerCatchUp.cpp).

#include <algorithm>

#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/QNDDataManagerGapFill.h"
#include "store/StationHistorySource.h"

namespace {

/// The file of the gaps the archive still owes, in the location's folder.
constexpr char kOwedGapsFile[] = "/ArchiveGaps.txt";

}  // namespace

void QNDDataManager::loadOwedGaps() {
    if (location_ != 0 || history_ == nullptr) return;
    const std::optional<QString> folder = paths_.getCorePath();
    if (!folder) return;
    const qnd::Status loaded = owed_.load(*folder + QLatin1String(kOwedGapsFile));
    if (loaded.code() == qnd::Status::Code::InvalidData) {
        host_.logEntry(QStringLiteral("Location %1:  The record of the gaps still to ask the "
                                      "station's archive for is damaged: %2")
                           .arg(location_ + 1)
                           .arg(loaded.message()));
    } else if (!loaded.ok()) {
        host_.logEntry(QStringLiteral("Location %1:  The gaps still to ask the station's archive "
                                      "for could not be read: %2")
                           .arg(location_ + 1)
                           .arg(loaded.message()));
        return;
    }

    // What can be owed: the minutes of the location's months, up to the one before the
    // minute in progress, and no further back than a station's archive reaches.
    const double latest = GapFill::minuteOf(now()) - 60.0;
    double earliest = latest - 60.0 * (OwedArchiveGaps::kLongestArchiveMinutes - 1);
    const std::optional<double> firstMonth = firstCachedMinute();
    earliest = firstMonth ? std::max(earliest, *firstMonth) : latest + 60.0;
    const OwedArchiveGaps::Kept kept = owed_.keepWithin(
        earliest, latest,
        [this](const OwedArchiveGaps::Gap& within) { return runsWithoutReadings(within); });
    keepOwed(kept.saved);
    if (kept.cut) {
        // What becomes of them: a gap wholly outside those minutes is not asked for at
        // all, one reaching into them only for its minutes there without readings.
        QString what =
            QStringLiteral("only the minutes without readings between those are asked for.");
        if (kept.dropped) {
            const QString dropped =
                QStringLiteral("what lay wholly outside those is dropped: nothing is asked for it");
            what = kept.partlyKept ? dropped + QStringLiteral("; of the rest, ") + what
                                   : dropped + QLatin1Char('.');
        }
        host_.logEntry(
            QStringLiteral("Location %1:  The gaps still to ask the station's archive for "
                           "reached beyond the minutes it can still be asked for, from %2 to "
                           "%3; %4")
                .arg(location_ + 1)
                .arg(minuteTextAt(std::min(earliest, latest)), minuteTextAt(latest), what));
    }
}

std::vector<OwedArchiveGaps::Gap> QNDDataManager::runsWithoutReadings(
    const OwedArchiveGaps::Gap& within) {
    // As the gap fill finds a gap: the minutes between two readings, when they are as
    // many as the sampling period does not account for.
    const int shortest = stationGapThreshold() - 1;
    std::vector<OwedArchiveGaps::Gap> runs;
    double start = 0.0;
    int length = 0;
    const auto endRun = [&] {
        if (length >= shortest) runs.push_back({start, start + 60.0 * (length - 1)});
        length = 0;
    };
    for (double t = within.first; t <= within.last; t += 60.0) {
        // A minute no month of the cache answers is not one the archive's answer
        // could be stored in.
        const std::optional<DMSample> minute = sampleCacheRead(t);
        if (minute && !endsAGap(minute->validation)) {
            if (length++ == 0) start = t;
        } else {
            endRun();
        }
    }
    endRun();
    return runs;
}

std::optional<double> QNDDataManager::firstCachedMinute() const {
    if (!cache_.initted) return std::nullopt;
    for (int y = DMSampleCache::kYears - 1; y >= 0; --y) {
        for (int m = 0; m < 12; ++m) {
            if (cache_.month(y, m).laidOut())
                return storecal::localMidnight(cache_.calendarYear(y), m + 1, 1);
        }
    }
    return std::nullopt;
}
