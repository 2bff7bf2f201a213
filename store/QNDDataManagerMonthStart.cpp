// Where a month's hourly statistics start counting the station's rain: from the
// counter the month before left. A reading's rain is the counter's rise since the
// reading before it and belongs to the hour of the reading's own minute, so the rise
// a reading at 00:00 on the 1st finds is the new month's (hour 0 of day 1), as at
// midnight within a month it is the new day's. The reading before it lies in the
// month before, in another file: without it that rise would be in no month at all.

#include <QFileInfo>

#include "store/DataManagerHost.h"
#include "store/DataPaths.h"
#include "store/HourlyStatsFile.h"
#include "store/LocalCalendar.h"
#include "store/MonthFile.h"
#include "store/QNDDataManager.h"

namespace {

struct CalendarMonth {
    int year;
    int month;
};

CalendarMonth monthBefore(int year, int month) {
    return month == 1 ? CalendarMonth{year - 1, 12} : CalendarMonth{year, month - 1};
}

CalendarMonth monthAfter(int year, int month) {
    return month == 12 ? CalendarMonth{year + 1, 1} : CalendarMonth{year, month + 1};
}

}  // namespace

std::optional<float> QNDDataManager::rainCounterBefore(int year, int month) {
    if (location_ != 0) return std::nullopt;
    const CalendarMonth before = monthBefore(year, month);
    if (kept_rain_counter_ && kept_rain_counter_->year == before.year &&
        kept_rain_counter_->month == before.month) {
        return kept_rain_counter_->counter;
    }
    // Read once a month rather than at every reading: the month before is rarely in
    // memory once the new one is a few days old.
    std::optional<float> counter;
    if (held_ && last_year_loaded_ == before.year && last_month_loaded_ == before.month) {
        counter = hourlystats::lastRainCounter(*held_);
    } else if (const std::optional<QString> path = monthPath(before.year, before.month, false)) {
        // A month that cannot be read is its own loading's business: here it only
        // leaves the month after to start its count afresh, as after a missing month.
        const monthfile::ReadResult read =
            monthfile::readMonthFile(*path, before.month, before.year, nullptr);
        if (read.status == monthfile::ReadStatus::Ok)
            counter = hourlystats::lastRainCounter(*read.month);
    }
    kept_rain_counter_ = KeptRainCounter{before.year, before.month, counter};
    return counter;
}

void QNDDataManager::forgetRainCounterOf(int year, int month) {
    if (kept_rain_counter_ && kept_rain_counter_->year == year &&
        kept_rain_counter_->month == month)
        kept_rain_counter_.reset();
}

void QNDDataManager::restatMonthAfter(int year, int month) {
    if (location_ != 0) return;
    const storecal::LocalFields today = storecal::localFields(now());
    if (year * 12 + month >= today.year * 12 + today.month) return;
    const CalendarMonth after = monthAfter(year, month);
    const std::optional<QString> path = monthPath(after.year, after.month, false);
    if (!path || !QFileInfo(*path).isFile()) return;
    std::unique_ptr<MonthData> read;
    const MonthData* data = nullptr;
    if (held_ && last_year_loaded_ == after.year && last_month_loaded_ == after.month) {
        data = held_.get();
    } else {
        read = monthfile::readMonthFile(*path, after.month, after.year, nullptr).month;
        data = read.get();
    }
    // A month that cannot be read keeps its statistics; its own loading tells the user.
    if (!data) return;
    const storeio::WriteOutcome written =
        hourlystats::calcStats(DataPaths::hourlyStatsPath(*path), *data, location_,
                               rainCounterBefore(after.year, after.month));
    if (!written.ok()) host_.logEntry(written.status.message());
}
