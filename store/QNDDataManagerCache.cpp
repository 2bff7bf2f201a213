// The month cache: lookups by index, loading a month's array, taking a stored
// reading in, and the set-up that lays the cache out by walking back through the
// month files.

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/CFormat.h"
#include "store/DataManagerHost.h"
#include "store/HourlyStatsFile.h"
#include "store/LocalCalendar.h"
#include "store/MonthFile.h"
#include "store/QNDDataManager.h"

// ---- lookups ----

MonthSamples* QNDDataManager::cachedMonthOf(int index, int* slot) {
    const std::optional<DMSampleCache::Place> place = cache_.locate(index);
    if (!place) return nullptr;
    CacheMonthRecord& rec = cache_.month(place->year, place->month);
    if (!rec.samples && !initCacheData(place->year, place->month)) return nullptr;
    if (!rec.samples || !MonthSamples::validSlot(place->slot)) return nullptr;
    *slot = place->slot;
    return rec.samples.get();
}

DMSample QNDDataManager::getSampleByIndex(int index) {
    std::lock_guard lock(monitor_);
    int slot = 0;
    if (const MonthSamples* samples = lookup(index, &slot)) return samples->at(slot);
    if (index <= kVoidSampleIndexLimit) return voidSample();
    return getSample(getDateFromIndex(index));
}

SampleRecord QNDDataManager::getSampleRecordByIndex(int index) {
    std::lock_guard lock(monitor_);
    int slot = 0;
    if (const MonthSamples* samples = lookup(index, &slot)) return samples->record(slot);
    SampleRecord out;
    out.core = getSampleByIndex(index);
    return out;
}

std::optional<DMSample> QNDDataManager::sampleCacheReadByIndex(int index) {
    std::lock_guard lock(monitor_);
    int slot = 0;
    if (const MonthSamples* samples = lookup(index, &slot)) return samples->at(slot);
    return std::nullopt;
}

std::optional<DMSample> QNDDataManager::sampleCacheRead(double date) {
    std::lock_guard lock(monitor_);
    if (!cache_.initted) {
        // A location not in use has no months to lay out: laying its cache out would
        // end in the fatal stop of a month that cannot be started.
        if (!isLocationInUse()) return std::nullopt;
        sampleCacheInit();
    }
    if (!std::isfinite(date)) return std::nullopt;
    const std::optional<int> index =
        sampleindex::indexOfPlace(cache_.origin(), sampleindex::placeOfInstant(date));
    if (!index || *index < 0) return std::nullopt;
    return sampleCacheReadByIndex(*index);
}

std::optional<MonthSamples> QNDDataManager::storedMonth(int year, int month) {
    std::lock_guard lock(monitor_);
    // The held month first: it holds what is not yet written.
    if (held_ && last_year_loaded_ == year && last_month_loaded_ == month) return held_->samples;
    const int y = cache_.initted ? cache_.layout_year - year : -1;
    if (y >= 0 && y < DMSampleCache::kYears && month >= 1 && month <= 12) {
        const CacheMonthRecord& rec = cache_.month(y, month - 1);
        if (rec.samples) return *rec.samples;
    }
    const std::optional<QString> path = monthPath(year, month, false);
    if (!path || !QFileInfo(*path).isFile()) return std::nullopt;
    monthfile::ReadResult read = monthfile::readMonthFile(*path, month, year, &host_);
    switch (read.status) {
        case monthfile::ReadStatus::Ok:
            return std::move(read.month->samples);
        case monthfile::ReadStatus::NotOpened:
            return std::nullopt;
        case monthfile::ReadStatus::Unreadable:
            reportUnreadable(*path, read.error);
            return std::nullopt;
        case monthfile::ReadStatus::NoBytes:
        case monthfile::ReadStatus::VersionUnreadable:
        case monthfile::ReadStatus::LaterVersion:
            // Damaged or newer months are the business of the month's own loading,
            // which asks the user; a reader of many months only leaves them out.
            reportLeftOut(*path, QStringLiteral("The month file %1 could not be read: its "
                                                "minutes were left out.")
                                     .arg(*path));
            return std::nullopt;
    }
    return std::nullopt;
}

// ---- loading a month ----

bool QNDDataManager::initCacheData(int year, int month) {
    CacheMonthRecord& rec = cache_.month(year, month);
    if (rec.samples) return true;
    if (rec.unreadable) return false;
    const int calendarYear = cache_.calendarYear(year);
    const int monthNumber = month + 1;
    // The file must hold whatever the held month has changed in this month.
    if (held_ && dirty_ && last_year_loaded_ == calendarYear && last_month_loaded_ == monthNumber)
        saveDataSet();
    std::unique_ptr<MonthData> data;
    const std::optional<QString> path = monthPath(calendarYear, monthNumber, false);
    const MonthRead read =
        path ? readMonth(*path, calendarYear, monthNumber, data) : MonthRead::Missing;
    switch (read) {
        case MonthRead::Ok:
            rec.samples = std::make_unique<MonthSamples>(std::move(data->samples));
            return true;
        case MonthRead::SetAside:
            // The user chose a new month in place of the damaged one.
            if (!startMonthAndSave(storecal::localMidnight(calendarYear, monthNumber, 1) + 1.0))
                return false;
            rec.samples = std::make_unique<MonthSamples>(
                storecal::daysInMonth(calendarYear, monthNumber) * 1440);
            return true;
        case MonthRead::Missing:
            host_.logEntry(
                QStringLiteral("sampleCache: Trying to load Year: %1 Month: %2 but failed - file "
                               "does not exist")
                    .arg(calendarYear)
                    .arg(monthNumber));
            host_.fatalStop(QStringLiteral("Fatal Error."),
                            QStringLiteral("Fatal error in QNDDataManager - trying to load month "
                                           "data into cache but file does not exist. QND will "
                                           "quit."));
            return false;
        case MonthRead::Unreadable:
            rec.unreadable = true;
            return false;
        case MonthRead::Refused:
            return false;
    }
    return false;
}

// ---- taking a reading in ----

namespace {

// How many minutes, counting the reading's own, a reading may fill back to.
int fillReach(const MonthSamples& samples, int slot) {
    const int walk = std::min(31, slot + 1);
    for (int k = 1; k < walk; ++k) {
        const std::int32_t v = samples.validation(slot - k);
        if (isStoredSample(v) || v == kFillCopy) return walk;
    }
    for (int s = slot - walk; s >= 0; --s) {
        if (isStoredSample(samples.validation(s))) return walk;
    }
    return 1;
}

}  // namespace

void QNDDataManager::sampleCacheWrite(const SampleRecord& record, int slot) {
    if (!cache_.initted) {
        saveDataSet();
        sampleCacheInit();
    }
    const storecal::LocalFields f = storecal::localFields(now());
    if (f.year != cache_.layout_year || f.month != cache_.layout_month) {
        // The first reading of a new month: it reaches the cache from the month file.
        saveDataSet();
        sampleCacheInit();
        return;
    }
    CacheMonthRecord& current = cache_.currentMonth();
    if (!current.laidOut() || !initCacheData(0, cache_.layout_month - 1)) return;
    if (!MonthSamples::validSlot(slot)) return;
    MonthSamples& samples = *current.samples;
    const int delta = slot - current.start_index;
    // Walk back over the empty minutes since the last stored one, at most 31; a
    // stored minute (good or synthesized) or a fill copy ends the walk and is kept.
    // Fill copies stand in for minutes the station was quiet, so none go before the
    // month's first stored minute: the month file holds nothing there, and minutes
    // before the program ever ran would count towards the day's wind run and rain.
    // A placeholder stands for its own minute only: copies of it would read as readings.
    const int reach = record.core.validation == kPlaceholderSample ? 1 : fillReach(samples, slot);
    for (int k = 0; k < reach; ++k) {
        const int s = slot - k;
        const std::int32_t v = samples.validation(s);
        if (isStoredSample(v) || v == kFillCopy) break;
        if (k == 0) {
            const bool keepText = !record.hasConditions() && samples.hasConditions(s);
            const std::string text(keepText ? samples.conditions(s) : std::string_view());
            samples.set(s, record);
            if (keepText) samples.setConditions(s, text);
        } else {
            samples.copySlot(slot, s);
            DMSample& copy = samples.edit(s);
            copy.validation = kFillCopy;
            copy.time_of_sample = record.core.time_of_sample - 60.0 * k;
        }
    }
    oldest_index_ += delta;
    cache_.moveOrigin(delta);
    publishOrigin();
}

// ---- set-up ----

bool QNDDataManager::hourlyStatsGood(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(64);
    if (head.size() <= 4 || !head.startsWith("V:")) return false;
    qsizetype i = 2;
    bool digits = false;
    for (; i < head.size(); ++i) {
        const char c = head[i];
        if (c == ' ' || c == '\n') break;
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c != '-') {
            return false;
        }
    }
    return digits && i < head.size();
}

void QNDDataManager::refreshHourlyStats(const QString& monthFile, int year, int month,
                                        bool missing) {
    const QString hrs = DataPaths::hourlyStatsPath(monthFile);
    std::unique_ptr<MonthData> data;
    const MonthRead read = readMonth(monthFile, year, month, data);
    host_.logEntry((missing ? QStringLiteral("Preparing statistics file: %1")
                            : QStringLiteral("Updating statistics file: %1"))
                       .arg(hrs));
    if (read == MonthRead::SetAside) {
        // An empty month now stands in the damaged one's place; its write makes the
        // statistics file too.
        startMonthAndSave(storecal::localMidnight(year, month, 1) + 1.0);
        releaseHeldMonth();
        return;
    }
    if (read != MonthRead::Ok) return;
    const storeio::WriteOutcome written =
        hourlystats::calcStats(hrs, *data, location_, rainCounterBefore(year, month));
    if (!written.ok()) host_.logEntry(written.status.message());
}

void QNDDataManager::sampleCacheInit() {
    std::lock_guard lock(monitor_);
    const auto started = std::chrono::steady_clock::now();
    const HostThreadsStopped stopped(host_);
    host_.consoleTrace(QStringLiteral("DM %1: Initialising sample cache").arg(location_));

    const double t = now();
    const storecal::LocalFields today = storecal::localFields(t);
    const int originSlot = storecal::slotOfInstant(t);
    cache_.clearForLayout(today.year, today.month, originSlot);
    publishOrigin();
    int year = today.year;
    int month = today.month;
    int y = 0;
    int next = 0;
    int last = 0;
    bool first = true;
    bool heldSaved = false;
    // The month after the one the walk is at had its statistics made in this walk.
    bool newerRemade = false;
    for (;;) {
        const double monthDate = storecal::localMidnight(year, month, 1) + 60.0;
        if (!paths_.getV2PathForDate(monthDate, false)) break;
        if (held_ && !heldSaved) {
            heldSaved = true;
            releaseHeldMonth();
        }
        const OldMonthResult old = convertOldMonth(year, month);
        // A month whose update was not agreed to ends the walk as it stands.
        if (old.outcome == OldMonth::Declined) break;
        const std::optional<QString> file = monthPath(year, month, false);
        if (!file) break;
        const QFileInfo info(*file);
        if (!info.exists()) {
            if (old.outcome == OldMonth::Kept) {
                reportLeftOut(old.path,
                              QStringLiteral("Month %1/%2 could not be converted from its older "
                                             "format (%3): it and the months before it were left "
                                             "out of the sample cache.")
                                  .arg(month)
                                  .arg(year)
                                  .arg(old.path));
            }
            break;
        }
        if (!info.isFile()) {
            reportLeftOut(*file, QStringLiteral("The month file %1 is not a file: month %2/%3 and "
                                                "the months before it were left out of the "
                                                "sample cache.")
                                     .arg(*file)
                                     .arg(month)
                                     .arg(year));
            break;
        }
        // Minutes, not file lines: indexes stay minutes; an unreadable month hides no older one.
        const int n = storecal::daysInMonth(year, month) * 1440;

        const QString hrs = DataPaths::hourlyStatsPath(*file);
        bool remade = true;
        if (!QFileInfo::exists(hrs)) {
            refreshHourlyStats(*file, year, month, true);
        } else if (!hourlyStatsGood(hrs)) {
            refreshHourlyStats(*file, year, month, false);
        } else {
            remade = false;
        }
        // A month converted here, or whose statistics were missing (an import writes
        // months and leaves their statistics to be made), may end with another rain
        // counter than the month after started from, unless that one was made in this
        // walk from this month's file as it stands.
        const bool converted = old.outcome == OldMonth::Converted;
        if (!first && (converted || (remade && !newerRemade))) restatMonthAfter(year, month);
        newerRemade = remade || converted;

        const int start = first ? originSlot : next + n;
        if (y < DMSampleCache::kYears) {
            CacheMonthRecord& rec = cache_.month(y, month - 1);
            rec.end_index = next;
            rec.start_index = start;
            cache_.years[static_cast<std::size_t>(y)].start_index = start;
        }
        last = start;
        next = last + 1;
        first = false;

        if (--month == 0) {
            if (y < DMSampleCache::kYears)
                cache_.years[static_cast<std::size_t>(y)].start_index = last;
            ++y;
            --year;
            month = 12;
            if (y < DMSampleCache::kYears)
                cache_.years[static_cast<std::size_t>(y)].end_index = next;
        }
    }
    oldest_index_ = next;
    cache_.start_index = last;

    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    host_.consoleTrace(QStringLiteral("DM %1: Sample cache initialised. Took %2 seconds")
                           .arg(location_)
                           .arg(qnd::cformat("%.2f", took.count())));
    loadCurrentMonthData();
}

void QNDDataManager::fixUpHoles() {
    std::lock_guard lock(monitor_);
    const storecal::LocalFields today = storecal::localFields(now());
    const auto dateOf = [](int year, int month) {
        return storecal::localMidnight(year, month, 1) + 60.0;
    };
    const auto fileExists = [this](int year, int month) {
        const std::optional<QString> path = monthPath(year, month, false);
        return path && QFileInfo::exists(*path);
    };
    const auto monthsBack = [&today](int k, int* year, int* month) {
        const int index = today.year * 12 + (today.month - 1) - k;
        *year = index / 12;
        *month = index % 12 + 1;
    };
    if (!fileExists(today.year, today.month)) {
        if (initialiseMonth(dateOf(today.year, today.month), false)) saveDataSet();
    }
    int found = 0;
    for (int k = 1; k <= 12 && found == 0; ++k) {
        int year = 0, month = 0;
        monthsBack(k, &year, &month);
        if (fileExists(year, month)) found = k;
    }
    if (found <= 1) return;
    for (int k = found - 1; k >= 1; --k) {
        int year = 0, month = 0;
        monthsBack(k, &year, &month);
        if (initialiseMonth(dateOf(year, month), false)) saveDataSet();
    }
}

void QNDDataManager::init() {
    host_.consoleTrace(QStringLiteral("DM %1: ***Hello!***").arg(location_));
    initLocation();
}

void QNDDataManager::initLocation() {
    std::lock_guard lock(monitor_);
    last_good_sample_time_ = 0.0;
    newest_carried_ = 0;
    newest_reading_time_ = 0.0;
    // Read before any other thread can convert with them: a first get_units() would
    // otherwise write the choices while the station's driver thread reads them.
    set_units();
    if (!isLocationInUse()) {
        host_.consoleTrace(
            QStringLiteral("Location not in use, DM%1 not initialising. Good bye.").arg(location_));
        return;
    }
    paths_.check_QND_data_directory();
    fixUpHoles();
    sampleCacheInit();
    setTimeOfLastGoodSample(held_ ? held_->date_of_last_sample : 0.0);
    current_valid_state_ = getSampleByIndex(0).validation;
    // The current values are those of the newest reading anyone took: an empty minute,
    // a placeholder or the void sample at index 0 holds defaults nobody measured.
    const int measured = newestIndexFrom(0, isMeasuredSample);
    if (measured < 0) {
        takeCurrentFrom(getSampleByIndex(0), 0.0);
    } else {
        const DMSample newest = getSampleByIndex(measured);
        takeCurrentFrom(newest, newest.time_of_sample > 0.0 ? newest.time_of_sample
                                                            : getDateFromIndex(measured));
    }
    loadOwedGaps();
}

// ---- walks ----

void QNDDataManager::walkIndexes(int oldest, int newest,
                                 const std::function<void(const WalkStep&)>& fn) {
    static const DMSample kVoid = voidSample();
    int i = oldest;
    while (i >= newest && i >= 0) {
        std::unique_lock lock(monitor_);
        const int top = cache_.initted ? cache_.start_index : -1;
        if (i > top) {
            // Past the oldest cached month: the void sample, or (beyond fifty years)
            // the month file of the date, read one minute at a time.
            lock.unlock();
            const int stop = std::max(newest, top + 1);
            for (; i >= stop; --i) {
                if (i <= kVoidSampleIndexLimit) {
                    fn(WalkStep{i, &kVoid, nullptr, 0});
                } else {
                    const DMSample s = getSampleByIndex(i);
                    fn(WalkStep{i, &s, nullptr, 0});
                }
            }
            continue;
        }
        const std::optional<DMSampleCache::Place> place = cache_.locate(i);
        CacheMonthRecord* rec = place ? &cache_.month(place->year, place->month) : nullptr;
        if (rec && !rec->samples && !initCacheData(place->year, place->month)) rec = nullptr;
        if (!rec || !rec->samples) {
            fn(WalkStep{i, &kVoid, nullptr, 0});
            --i;
            continue;
        }
        const MonthSamples& month = *rec->samples;
        const int year = cache_.calendarYear(place->year);
        const int calendarMonth = place->month + 1;
        const int stop = std::max(newest, std::max(rec->end_index, 0));
        for (; i >= stop; --i) {
            const int slot =
                rec->end_index == 0 ? rec->start_index - i : std::max(rec->start_index - 1 - i, 0);
            if (!MonthSamples::validSlot(slot)) {
                fn(WalkStep{i, &kVoid, nullptr, 0});
                continue;
            }
            const DMSample s = month.at(slot);
            fn(WalkStep{i, &s, &month, slot, year, calendarMonth});
        }
    }
}
