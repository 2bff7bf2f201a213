// The held month: starting a month, loading the current one, the two writers
// behind the time-zone guard, the reads and writes by date, a new location, and
// the test archive.

#include <QFileInfo>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SafeFile.h"
#include "platform/SettingsCatalogue.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/MonthFile.h"
#include "store/QNDDataManager.h"

namespace {

// New months start at the first second of the 1st, local time.
double monthFirstSecond(int year, int month) {
    // One second past midnight gives `since` = 1 in startsItsMonthHere, inside its window of 0 up
    // to 60, so a month started here can be written for as long as the zone stays the same.
    return storecal::localMidnight(year, month, 1) + 1.0;
}

// Whether a month's start lies in the first minute of its month in the zone now in
// force. Where the clock skips midnight of the 1st, the month starts at the first
// local time that exists (01:00, say): its slots were laid out in this zone all the
// same.
bool startsItsMonthHere(double monthStart) {
    // The stored instant is read back in the present zone. Moved an hour east, a start of 00:00:01
    // becomes 01:00:01 and `since` is 3601, so the answer is false; moved west, it falls on the
    // last day of the month before and the day test rejects it.
    const storecal::LocalFields f = storecal::localFields(monthStart);
    if (f.day != 1) return false;
    const double since = std::floor(monthStart) - storecal::localMidnight(f.year, f.month, 1);
    return since >= 0.0 && since < 60.0;
}

}  // namespace

// Callers still return a failure of their own after this, so none of them relies on fatalStop to
// end the function it was called from.
void QNDDataManager::fatal(const QString& console, const QString& message) {
    host_.consoleTrace(console);
    host_.fatalStop(QStringLiteral("Fatal Error."), message);
}

std::optional<QString> QNDDataManager::monthPath(int year, int month, bool write) const {
    return paths_.getNewPathForYear(year, month, write);
}

// Turns the file's read status into what a caller may do next. `out` is filled for Ok alone.
// SetAside means the path has been freed for an empty month, while Refused and Unreadable mean the
// file must stay where it is.
QNDDataManager::MonthRead QNDDataManager::readMonth(const QString& path, int year, int month,
                                                    std::unique_ptr<MonthData>& out) {
    monthfile::ReadResult read = monthfile::readMonthFile(path, month, year, &host_);
    switch (read.status) {
        case monthfile::ReadStatus::Ok:
            out = std::move(read.month);
            return MonthRead::Ok;
        case monthfile::ReadStatus::NotOpened:
            return MonthRead::Missing;
        case monthfile::ReadStatus::Unreadable:
            reportUnreadable(path, read.error);
            return MonthRead::Unreadable;
        case monthfile::ReadStatus::NoBytes:
            // The file is there but nothing can be read from it: the user restores it
            // from a backup; it is never replaced.
            host_.damagedFileAlert(QStringLiteral("Corrupt Data Detected!"),
                                   monthfile::corruptFileMessage(path), false);
            return MonthRead::Refused;
        case monthfile::ReadStatus::VersionUnreadable:
            // The user's answer decides: true moves the file aside, anything else leaves it in
            // place and the month is refused.
            if (host_.damagedFileAlert(QStringLiteral("Corrupt Data Detected!"),
                                       monthfile::unreadableVersionMessage(path), true)) {
                // A failed move has to come back as Refused, because a caller that sees SetAside
                // writes an empty month to this same path.
                return setAside(path) ? MonthRead::SetAside : MonthRead::Refused;
            }
            return MonthRead::Refused;
        case monthfile::ReadStatus::LaterVersion:
            host_.damagedFileAlert(QStringLiteral("Later Version Detected!"),
                                   monthfile::laterVersionMessage(path), false);
            return MonthRead::Refused;
    }
    // Reached only by a status outside the cases above; Refused is the answer that keeps callers
    // from replacing the file.
    return MonthRead::Refused;
}

void QNDDataManager::reportUnreadable(const QString& path, const QString& reason) {
    // Not damaged data: permissions or the disk, which the user can put right. The
    // program goes on without the month's minutes and reads the file again at the
    // next layout of the cache.
    if (files_reported_.contains(path)) return;
    // The list is shared with reportLeftOut, so a path reported by either method is not reported
    // again by the other.
    files_reported_.append(path);
    const QString text =
        QStringLiteral(
            "%1 The month's minutes are left out until the file can be read; the file "
            "was left as it is.")
            .arg(reason.isEmpty() ? QStringLiteral("Couldn't read \"%1\".").arg(path) : reason);
    host_.logEntry(text);
    // Two limits work together: the log gets one entry for each path, the alert appears for the
    // first unreadable file only. With three such files the user sees one alert and the log has
    // three entries.
    if (unreadable_told_) return;
    unreadable_told_ = true;
    host_.criticalAlert(QStringLiteral("Month File Cannot Be Read."),
                        text + QStringLiteral(" Any other month file that cannot be read is "
                                              "listed in the log."));
}

void QNDDataManager::reportLeftOut(const QString& path, const QString& text) {
    if (files_reported_.contains(path)) return;
    files_reported_.append(path);
    host_.logEntry(text);
}

// Returns true only after the move has succeeded. The empty month itself is started afterwards by
// the code that gets SetAside from readMonth, as makeHeld and loadCurrentMonthData do.
bool QNDDataManager::setAside(const QString& path) {
    // A new month takes the damaged file's place only once the file is kept as
    // evidence beside it.
    const qnd::Result<QString> moved = qnd::safefile::moveAside(path);
    if (!moved.ok()) {
        const QString text =
            QStringLiteral(
                "The month file %1 could not be read and could not be moved aside (%2); "
                "it was left as it is and no new month was started.")
                .arg(path, moved.status.message());
        host_.logEntry(text);
        host_.criticalAlert(QStringLiteral("Damaged Data File."), text);
        return false;
    }
    const QString text = QStringLiteral(
                             "The month file %1 could not be read. It was kept as %2 and an empty "
                             "month was started in its place.")
                             .arg(path, moved.value);
    host_.logEntry(text);
    host_.criticalAlert(QStringLiteral("Damaged Data File Set Aside."), text);
    return true;
}

// ---- starting and loading ----

bool QNDDataManager::initialiseMonth(double monthStart, bool genDebugData) {
    // loadCurrentMonthData, makeHeld's callers and others already hold monitor_ when they arrive
    // here, so it has to be a mutex that one thread can lock again.
    std::lock_guard lock(monitor_);
    // This test comes before the release, so a refused start leaves the held month and its dirty
    // mark as they were.
    if (!isLocationInUse()) return false;
    // The month it replaces keeps its unsaved minutes.
    releaseHeldMonth();
    const storecal::LocalFields f = storecal::localFields(monthStart);
    // There is one slot for each minute of the month: 30 days give 43,200 slots, 31 days give
    // 44,640.
    auto month = std::make_unique<MonthData>(storecal::daysInMonth(f.year, f.month) * 1440);
    month->data_version = 3;
    month->month_start_date = monthStart;
    month->date_of_last_sample = now();
    // Test data puts one identical record, with a sample time of zero, into every slot; otherwise
    // the slots keep what MonthData gives them.
    if (genDebugData) {
        SampleRecord test;
        test.core.validation = kGoodSample;
        test.set(SampleField::Temperature, getTestData(1));
        test.set(SampleField::DewPoint, getTestData(2));
        test.set(SampleField::WindChill, getTestData(3));
        test.set(SampleField::Humidity, getTestData(9));
        test.set(SampleField::Pressure, getTestData(4));
        test.set(SampleField::WindSpeed, getTestData(5));
        test.set(SampleField::WindDirection, getTestData(6));
        test.set(SampleField::RainRate, 0.0f);
        test.set(SampleField::RainTotal, 0.0f);
        test.set(SampleField::Visibility, 0.0f);
        test.core.time_of_sample = 0.0;
        test.setConditions("N/A");
        for (int slot = 0; slot < month->number_of_samples(); ++slot)
            month->samples.set(slot, test);
    }
    held_ = std::move(month);
    // The new month exists in memory only. Without the mark, guardedWrite would take it as already
    // saved and write nothing.
    dirty_ = true;
    // The year and month say which month held_ is, and must change together with it: makeHeld and
    // loadCurrentMonthData compare them instead of looking into the data.
    last_year_loaded_ = f.year;
    last_month_loaded_ = f.month;
    return true;
}

void QNDDataManager::releaseHeldMonth() {
    if (!held_) return;
    // The save must come before the reset because guardedWrite works on held_; for a clean month
    // it returns without writing. The year and month numbers stay behind, which is why they are
    // compared only while held_ is set.
    saveDataSet();
    held_.reset();
    dirty_ = false;
}

// True means that the month was started and is held. The outcome of the save is not passed on;
// after a failed write dirty_ stays set, so a later save tries again.
bool QNDDataManager::startMonthAndSave(double monthStart) {
    if (!initialiseMonth(monthStart, false)) return false;
    saveDataSet();
    return true;
}

bool QNDDataManager::loadCurrentMonthData() {
    std::lock_guard lock(monitor_);
    const double t = now();
    const storecal::LocalFields f = storecal::localFields(t);
    // Once the clock passes into a new month this comparison fails, and the next call goes on to
    // load that month.
    if (held_ && last_year_loaded_ == f.year && last_month_loaded_ == f.month) return true;
    host_.consoleTrace(QStringLiteral("Loading current month..."));
    const double monthStart = monthFirstSecond(f.year, f.month);
    std::optional<QString> path = paths_.getNewPathForDate(t, false);
    if (!path) {
        host_.consoleTrace(QStringLiteral(
            "QNDDataManager:loadCurrentMonthData - No path to data. Will initialise path."));
        if (!startMonthAndSave(monthStart)) {
            fatal(QStringLiteral("Fatal error in QNDDataManager loadCurrentMonthData - (no path) "
                                 "Couldn't create data set. QND terminating..."),
                  QStringLiteral("Fatal error in QNDDataManager loadCurrentMonthData - (no path) "
                                 "Couldn't create data set. QND will quit."));
            return false;
        }
        host_.consoleTrace(
            QStringLiteral("QNDDataManager:loadCurrentMonthData - Data Initialised."));
        // The save looked the path up with the write flag set, so it is asked for again here. The
        // month just started is then released and read back from its file like any other.
        path = paths_.getNewPathForDate(t, false);
    }
    releaseHeldMonth();
    if (!path) return false;

    std::unique_ptr<MonthData> month;
    const MonthRead read = readMonth(*path, f.year, f.month, month);
    // A current month that cannot be read is never replaced by an empty one.
    if (read == MonthRead::Refused || read == MonthRead::Unreadable) return false;
    if (read == MonthRead::Ok) {
        held_ = std::move(month);
        dirty_ = false;
        last_year_loaded_ = f.year;
        last_month_loaded_ = f.month;
        return true;
    }
    // Only Missing and SetAside get this far, the two results after which an empty month may be
    // started.
    host_.consoleTrace(QStringLiteral(
        "QNDDataManager:loadCurrentMonthData - No data (path OK). Will initialise data."));
    if (!startMonthAndSave(monthStart)) {
        fatal(QStringLiteral("Fatal error in QNDDataManager loadCurrentMonthData - (no file) "
                             "Couldn't create data set. QND terminating..."),
              QStringLiteral("Fatal error in QNDDataManager loadCurrentMonthData - (no file) "
                             "Couldn't create data set. QND will quit."));
        return false;
    }
    host_.consoleTrace(QStringLiteral("QNDDataManager:loadCurrentMonthData - Data Initialised."));
    return held_ != nullptr;
}

// Looks only at the month in memory and loads nothing. No held month, a negative slot or a slot
// past the end gives nullopt.
std::optional<SampleRecord> QNDDataManager::heldMonthRecord(int slot) const {
    std::lock_guard lock(monitor_);
    if (!held_ || slot < 0 || slot >= held_->number_of_samples()) return std::nullopt;
    return held_->samples.record(slot);
}

bool QNDDataManager::isHeldMonthDirty() const {
    std::lock_guard lock(monitor_);
    return dirty_;
}

// ---- writers ----

bool QNDDataManager::guardedWrite(bool append, int first, int last) {
    // Having nothing to write counts as success, so callers may save as often as they like.
    if (!held_ || !dirty_) return true;
    // The hour is a quick first test. A start that reads 05:00:01 is refused, while one at
    // 01:00:01 passes if midnight was skipped on that day, since startsItsMonthHere then counts
    // from the first time that exists.
    const int hour = storecal::localFields(held_->month_start_date).hour;
    if (hour != 0 && !startsItsMonthHere(held_->month_start_date)) {
        // The month's slots were laid out in another time zone: writing would put its
        // minutes at the wrong hours.
        if (we_can_write_) {
            // Hours above 12 are shown as negative offsets: a start that now reads 22:00 gives 22
            // - 24 = -2, one that reads 03:00 gives 3.
            host_.criticalAlert(
                QStringLiteral("DATA ERROR: Data Time Zone Error."),
                QStringLiteral("This data set was created in a different time zone, QND can not "
                               "write to this data set. Offset is %1 hours.")
                    .arg(hour > 12 ? hour - 24 : hour));
            // The flag only keeps the alert from being repeated. Later writes are still refused by
            // the zone test above, without a message.
            we_can_write_ = false;
        }
        return false;
    }
    const std::optional<QString> path = paths_.getNewPathForDate(held_->month_start_date, true);
    if (!path) return false;
    const storecal::LocalFields m = storecal::localFields(held_->month_start_date);
    // The month's rain count starts from the last counter of the month before: for January 2004
    // that is December 2003. It is nullopt when location_ is not 0 or no counter was found.
    const std::optional<float> before = rainCounterBefore(m.year, m.month);
    // A counter remembered for this month could be out of date after the write, and
    // restatMonthAfter is about to need it.
    forgetRainCounterOf(m.year, m.month);
    const bool written =
        append ? monthfile::update_qn2_file_from_dict(*path, *held_, first, last, location_, before,
                                                      host_)
               : monthfile::create_qn2_file_from_dict(*path, *held_, location_, before, host_);
    if (written) {
        // The mark is cleared only after a successful write, so minutes that failed to reach the
        // disk are tried again at the next save.
        dirty_ = false;
        // Changing a past month can change its last rain counter, from which the following month's
        // hourly statistics start, so those are worked out again. For the current month this does
        // nothing.
        restatMonthAfter(m.year, m.month);
    }
    return written;
}

bool QNDDataManager::saveDataSet() {
    std::lock_guard lock(monitor_);
    // The range is not used when the whole month is written, so the zeros carry no meaning.
    return guardedWrite(false, 0, 0);
}

bool QNDDataManager::updateDataSet(int first, int last) {
    std::lock_guard lock(monitor_);
    return guardedWrite(true, first, last);
}

// ---- by date ----

bool QNDDataManager::makeHeld(int year, int month) {
    if (held_ && last_year_loaded_ == year && last_month_loaded_ == month) return true;
    const std::optional<QString> path = monthPath(year, month, false);
    if (!path) return false;
    // The path is looked up first, so a month without one leaves the held month alone. From here
    // on the old month is gone, and a failed read leaves nothing held.
    releaseHeldMonth();
    std::unique_ptr<MonthData> data;
    switch (readMonth(*path, year, month, data)) {
        case MonthRead::Ok:
            held_ = std::move(data);
            dirty_ = false;
            last_year_loaded_ = year;
            last_month_loaded_ = month;
            return true;
        case MonthRead::SetAside:
            return startMonthAndSave(monthFirstSecond(year, month));
        // Asking for a date in a missing month does not create a file for it; only a damaged file
        // that was set aside is replaced by an empty month.
        case MonthRead::Missing:
        case MonthRead::Unreadable:
        case MonthRead::Refused:
            return false;
    }
    return false;
}

// Reading a date in another month makes that month the held one, after the present one has been
// saved. A month that cannot be loaded or a slot out of range gives the void sample.
DMSample QNDDataManager::readHeldSlot(double date) {
    const storecal::LocalFields f = storecal::localFields(date);
    if (!makeHeld(f.year, f.month)) return voidSample();
    const int slot = storecal::slotOfInstant(date);
    if (slot < 0 || slot >= held_->number_of_samples()) return voidSample();
    return held_->samples.at(slot);
}

DMSample QNDDataManager::getSample(double date) {
    std::lock_guard lock(monitor_);
    // A cache hit leaves held_ untouched, which spares the save and load that a change of month
    // costs.
    if (const std::optional<DMSample> cached = sampleCacheRead(date)) return *cached;
    return readHeldSlot(date);
}

int QNDDataManager::getSampleDictIndex(double date) {
    std::lock_guard lock(monitor_);
    const storecal::LocalFields f = storecal::localFields(date);
    // A month that cannot be held gives 0, the same number as the first slot. The slot returned
    // below is not checked against the month's length.
    if (!makeHeld(f.year, f.month)) return 0;
    return storecal::slotOfInstant(date);
}

bool QNDDataManager::setSampleByDate(double date, const SampleRecord& sample) {
    std::lock_guard lock(monitor_);
    const storecal::LocalFields f = storecal::localFields(date);
    if (!makeHeld(f.year, f.month)) return false;
    const int slot = storecal::slotOfInstant(date);
    if (slot < 0 || slot >= held_->number_of_samples()) return false;
    held_->samples.set(slot, sample);
    // Only memory is changed here; the minute reaches the disk at the next save or when the month
    // is released. setSampleByDateSearch, by contrast, saves straight away.
    dirty_ = true;
    return true;
}

bool QNDDataManager::setSampleByDateSearch(double time, const SampleRecord& sample, int index) {
    // The index serves only as a check that a sample was chosen. The slot to replace is found by
    // its time.
    if (index < 0) return false;
    std::lock_guard lock(monitor_);
    const storecal::LocalFields f = storecal::localFields(time);
    if (!makeHeld(f.year, f.month)) return false;
    for (int slot = 0; slot < held_->number_of_samples(); ++slot) {
        // The times must be exactly equal, so the caller has to pass the stored time_of_sample
        // without rounding it. The first match is replaced and the search ends.
        if (held_->samples.at(slot).time_of_sample != time) continue;
        held_->samples.set(slot, sample);
        host_.logEntry(QStringLiteral("Sample %1 replaced with edited value.").arg(slot));
        dirty_ = true;
        saveDataSet();
        return true;
    }
    return false;
}

bool QNDDataManager::editSampleByIndex(int index, const SampleRecord& edited) {
    std::lock_guard lock(monitor_);
    int slot = 0;
    MonthSamples* cached = cachedMonthOf(index, &slot);
    std::optional<SampleRecord> before;
    if (cached) {
        // The old record is copied before it is overwritten, so that it can be put back if the
        // month does not take the edit.
        before = cached->record(slot);
        cached->set(slot, edited);
    }
    // The edited record's own time is the search key. If the edit changed that time and no slot
    // holds the new one, nothing matches and the cached value is restored below.
    if (setSampleByDateSearch(edited.core.time_of_sample, edited, index)) return true;
    // Not kept in the month: the cache must not show a value that was never saved.
    if (cached && before) cached->set(slot, *before);
    return false;
}

DMSample QNDDataManager::getSampleInPastMinutes(int minutes) {
    // Rounds down to a whole second: 60 minutes back is now less 3,600 seconds, without the
    // fraction.
    return getSample(std::floor(now() - minutes * 60.0));
}

namespace {
bool usablePast(std::int32_t v) {
    return v == kSynthesizedSample || v == kGoodSample || v == kFillCopy;
}
}  // namespace

bool QNDDataManager::isDataValid1HourAgo() {
    // Only the one sample at that time is looked at; no neighbouring minute is tried if it is not
    // usable.
    return usablePast(getSampleInPastMinutes(60).validation);
}

bool QNDDataManager::isDataValid3HoursAgo() {
    return usablePast(getSampleInPastMinutes(180).validation);
}

// ---- a new location ----

void QNDDataManager::createLocation() {
    std::lock_guard lock(monitor_);
    paths_.check_QND_data_directory();
    const double t = now();
    // A location that already has a path for today is left alone, so calling this again does not
    // start its month afresh.
    if (paths_.getNewPathForDate(t, false)) return;
    host_.consoleTrace(
        QStringLiteral("QNDDataManager:createLocation - No path to data. Will initialise path."));
    const storecal::LocalFields f = storecal::localFields(t);
    if (!startMonthAndSave(monthFirstSecond(f.year, f.month))) {
        fatal(QStringLiteral("Fatal error in QNDDataManager createLocation - (no path) Couldn't "
                             "create data set. QND terminating..."),
              QStringLiteral("Fatal error in QNDDataManager createLocation - (no path) Couldn't "
                             "create data set. QND will quit."));
        return;
    }
    host_.consoleTrace(QStringLiteral("QNDDataManager:createLocation - Data Initialised."));
}

// ---- test archive ----

void QNDDataManager::setLocationForTest() {
    // location_ counts from 0 and the settings from 1, so location 0 writes the settings of
    // location 1.
    const int n = location_ + 1;
    defaults_.set(qnd::setting::Location_URL1(n), QStringLiteral("No URL"));
    defaults_.set(qnd::setting::Location(n),
                  QStringLiteral("Debug Location ") + QString::number(n));
    // The location must be in use for the test archive, because initialiseMonth refuses one that
    // is not.
    defaults_.set(qnd::setting::LocationInUse(n), true);
    defaults_.set(qnd::setting::LocationdecoderName1(n), QStringLiteral("No Decoder"));
    defaults_.synchronize();
}

void QNDDataManager::generateDebugArchive() {
    // Both years are included: 4 years of 12 months make 48 months, with 29 days in February 2004.
    generateDebugArchiveYears(2001, 2004);
}

void QNDDataManager::generateDebugArchiveYears(int firstYear, int lastYear) {
    std::lock_guard lock(monitor_);
    for (int year = firstYear; year <= lastYear; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // Months already on disk are not read first. Each month is saved before the next one
            // replaces it, and the last one written stays held when the loop ends.
            if (initialiseMonth(monthFirstSecond(year, month), true)) saveDataSet();
        }
        host_.logEntry(QStringLiteral("Created test data for year %1, location %2")
                           .arg(year)
                           .arg(location_ + 1));
    }
}
