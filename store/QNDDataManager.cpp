// Construction, the index arithmetic and the small queries over stored minutes,
// the current values and the display units.

#include "store/QNDDataManager.h"

#include <QDir>
#include <QObject>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"

// The host and the settings are kept as references, so both must outlive the manager.
QNDDataManager::QNDDataManager(int location, DataManagerHost& host, qnd::Defaults& defaults)
    : location_(location), host_(host), defaults_(defaults), paths_(location, host) {}

QNDDataManager::QNDDataManager(int location, DataManagerHost& host)
    : QNDDataManager(location, host, qnd::Defaults::standard()) {}

void QNDDataManager::setHistorySource(StationHistorySource* source) {
    history_ = source;
}

double QNDDataManager::now() {
    return qnd::Clock::shared().now();
}

// A location outside 0-2 counts as in use without a look at the settings. The setting is numbered
// from 1, so location 0 asks for LocationInUse(1).
bool QNDDataManager::isLocationInUse() const {
    if (location_ < 0 || location_ > 2) return true;
    return defaults_.get(qnd::setting::LocationInUse(location_ + 1));
}

// The figures look like a mild, calm day, so a caller must go by the validation, kVoidSample, and
// not by the values.
DMSample QNDDataManager::voidSample() {
    DMSample v;
    v.set(SampleField::Temperature, 10.0f);
    v.set(SampleField::DewPoint, 10.0f);
    v.set(SampleField::WindSpeed, 0.0f);
    v.set(SampleField::Pressure, 1000.0f);
    v.set(SampleField::WindDirection, 180.0f);
    v.set(SampleField::WindChill, 10.0f);
    v.set(SampleField::Humidity, 0.0f);
    v.set(SampleField::Visibility, 100.0f);
    v.set(SampleField::RainRate, 0.0f);
    v.set(SampleField::RainTotal, 0.0f);
    v.int_temp = 0.0f;
    v.int_rh = 0.0f;
    v.validation = kVoidSample;
    return v;
}

// ---- index arithmetic ----

int QNDDataManager::getCurrentSampleIndex() const {
    return storecal::slotOfInstant(now());
}

sampleindex::Origin QNDDataManager::indexOrigin() const {
    // Month and slot travel in one atomic, so a reader without the monitor cannot pair a new month
    // with an old slot.
    const long long packed = index_origin_.load();
    // Never laid out: a layout now would put the origin at the clock's minute.
    if (packed < 0) return sampleindex::placeOfInstant(now());
    // The high half is the month number and the low half the slot: 24292 / 12 gives the year 2024,
    // and 24292 % 12 + 1 gives month 5, May.
    const long long month = packed >> 32;
    return {static_cast<int>(month / 12), static_cast<int>(month % 12) + 1,
            static_cast<int>(packed & 0xFFFFFFFFLL)};
}

void QNDDataManager::publishOrigin() {
    const sampleindex::Origin o = cache_.origin();
    const long long month = static_cast<long long>(o.year) * 12 + (o.month - 1);
    // A negative slot would set the high bits and spoil the month, so either part being negative
    // is published as -1, which indexOrigin() takes for never laid out.
    index_origin_.store(month < 0 || o.slot < 0 ? -1 : (month << 32) | o.slot);
}

std::optional<sampleindex::MonthSlot> QNDDataManager::placeOfIndex(int index) const {
    return sampleindex::placeOfIndex(indexOrigin(), index);
}

int QNDDataManager::indexOfMinute(const sampleindex::MonthSlot& minute) const {
    const sampleindex::Origin o = indexOrigin();
    if (const std::optional<int> index = sampleindex::indexOfPlace(o, minute)) return *index;
    // With no index from indexOfPlace(), a minute at or before the origin can only be too far back
    // to count. The largest int makes it compare as older than every stored minute.
    if (minute <= o) return std::numeric_limits<int>::max();
    // A month after the origin's: its whole minutes from the origin, as
    // getDateFromIndex() counts them there.
    const double minutes =
        std::floor((sampleindex::instantOrNextOf(minute) - sampleindex::instantOrNextOf(o)) / 60.0);
    // A minute in the next month, two minutes after the origin, gives -2. The cap at 2e9 keeps the
    // cast within an int.
    return -static_cast<int>(std::min(minutes, 2e9));
}

double QNDDataManager::getDateFromIndex(int index) const {
    const sampleindex::Origin o = indexOrigin();
    if (const std::optional<sampleindex::MonthSlot> minute = sampleindex::placeOfIndex(o, index))
        return sampleindex::instantOrNextOf(*minute);
    // Undoes the count indexOfMinute() makes past the origin's month: index -2 gives the origin
    // plus 120 seconds. The product is taken as a double, as 60 times a large index would overflow
    // an int.
    return sampleindex::instantOrNextOf(o) - 60.0 * index;
}

int QNDDataManager::getIndexFromDate(double date) const {
    if (!std::isfinite(date)) return 0;
    // A date after the origin has a negative index and is clamped to 0, the newest minute;
    // getStartOfDayIndexFromdate() leaves its result negative instead.
    return std::max(indexOfMinute(sampleindex::placeOfInstant(date)), 0);
}

int QNDDataManager::getStartOfDayIndexFromdate(double date) const {
    if (!std::isfinite(date)) return 0;
    sampleindex::MonthSlot day = sampleindex::placeOfInstant(date);
    // A month has 1440 slots a day, so the remainder is the minute of the day: slot 3000 loses 120
    // and becomes 2880, the third day's 00:00.
    day.slot -= day.slot % 1440;
    return indexOfMinute(day);
}

int QNDDataManager::getIndexModDay(int index) const {
    if (const std::optional<sampleindex::MonthSlot> minute = placeOfIndex(index))
        return minute->slot % 1440;
    // Reached for an index past the end of the origin's month, which has no month slot; the minute
    // of the day then comes from the local time of its instant.
    const storecal::LocalFields f = storecal::localFields(getDateFromIndex(index));
    return f.hour * 60 + f.minute;
}

void QNDDataManager::setTimeOfLastGoodSample(double ignored) {
    // The time of the newest write, which also moves the index origin to its minute:
    // the time kept is now whatever the caller passes.
    static_cast<void>(ignored);
    last_good_sample_time_.store(now());
}

// ---- queries ----

int QNDDataManager::isEntryValid(int index) {
    return getSampleByIndex(index).validation;
}

int QNDDataManager::getLastKnownGoodSampleIndex() {
    return newestGoodIndexFrom(0);
}

int QNDDataManager::newestGoodIndexFrom(int first) {
    const int found =
        newestIndexFrom(first, [](std::int32_t validation) { return validation == kGoodSample; });
    // Finding nothing (-1) also becomes 0, so a caller that must tell that from a hit at index 0
    // has to ask newestIndexFrom().
    return std::max(found, 0);
}

int QNDDataManager::newestIndexFrom(int first, bool (*accept)(std::int32_t validation)) {
    std::lock_guard lock(monitor_);
    if (!cache_.initted) return -1;
    // The months in index order, newest first (years forward, months backward), each
    // scanned slot by slot rather than looking every index up on its own.
    for (int y = 0; y < DMSampleCache::kYears; ++y) {
        for (int m = 11; m >= 0; --m) {
            CacheMonthRecord& rec = cache_.month(y, m);
            if (!rec.laidOut()) continue;
            // Months are loaded on demand. One that cannot be loaded is passed over and the search
            // goes on in older months.
            if (!rec.samples && !initCacheData(y, m)) continue;
            const MonthSamples& samples = *rec.samples;
            const int last = std::min(rec.start_index, cache_.start_index - 1);
            for (int i = std::max(rec.end_index, first); i <= last; ++i) {
                // In the month that holds index 0, start_index is the index of slot 0: with 100,
                // index 0 is slot 100. In an older month slot 0 is one index lower: with 43301,
                // index 101 is slot 43199 and index 43300 is slot 0.
                const int slot = rec.end_index == 0 ? rec.start_index - i : rec.start_index - 1 - i;
                // Indexes rise throughout the walk, so the first minute accepted is the newest
                // one.
                if (accept(samples.validation(std::max(slot, 0)))) return i;
            }
        }
    }
    return -1;
}

int QNDDataManager::countGoodSamples(int atLeast) {
    std::lock_guard lock(monitor_);
    if (!cache_.initted) return 0;
    int found = 0;
    const int oldest = oldest_index_.load();
    for (int y = 0; y < DMSampleCache::kYears; ++y) {
        for (int m = 11; m >= 0; --m) {
            CacheMonthRecord& rec = cache_.month(y, m);
            if (!rec.laidOut()) continue;
            if (!rec.samples && !initCacheData(y, m)) continue;
            const MonthSamples& samples = *rec.samples;
            const int last = std::min(rec.start_index, oldest - 1);
            for (int i = std::max(rec.end_index, 0); i <= last; ++i) {
                const int slot = rec.end_index == 0 ? rec.start_index - i : rec.start_index - 1 - i;
                // Stopping at `atLeast` spares loading older months, so the result answers whether
                // there are enough readings and is no total of the history.
                if (samples.at(std::max(slot, 0)).validation == kGoodSample && ++found >= atLeast)
                    return found;
            }
        }
    }
    return found;
}

void QNDDataManager::getDailyIndexes(DailyIndexes& out, double date) {
    std::lock_guard lock(monitor_);
    // Taken under the same hold as the reads below: a write in between would move the origin, and
    // `start` would then name another minute.
    const int start = getStartOfDayIndexFromdate(date);
    out.number_of_indexes = 0;
    float hour = 0.0f;
    for (int i = 0; i < 1440; ++i) {
        const int index = start - i;
        if (getSampleByIndex(index).validation == kGoodSample) {
            // Good minutes are packed without holes, and at most 1440 go into arrays of 1500.
            // Entries from number_of_indexes on keep what an earlier call left there.
            const auto n = static_cast<std::size_t>(out.number_of_indexes++);
            out.indexes[n] = index;
            out.hour_of_day[n] = hour;
        }
        // Advances for skipped minutes too, so a good minute at 01:30 gets about 1.5 however many
        // before it were missing.
        hour += 1.0f / 60.0f;
    }
}

bool QNDDataManager::currentHoldsValue(DataTypeCode code) const {
    DMSample carried;
    carried.validation = kGoodSample;
    // A sample with nothing but the presence bits lets holdsValue() apply the same rules here as
    // to a stored minute.
    carried.present = newest_carried_.load();
    return holdsValue(carried, code);
}

void QNDDataManager::takeCurrentFrom(const DMSample& newest, double takenAt) {
    cur_.temperature = newest.temperature_C;
    cur_.dewpoint = newest.dewpoint_C;
    cur_.windchill = newest.windchill_C;
    cur_.rh = newest.rh;
    cur_.pressure = newest.pressure_mB;
    cur_.windspeed = newest.windspeed_kmh;
    cur_.winddirection = newest.winddirection_degrees;
    cur_.windgust = newest.windgust;
    cur_.int_temp = newest.int_temp;
    cur_.int_hum = newest.int_rh;
    cur_.solar_radiation = newest.solar_radiation_WM2;
    cur_.uv_index = newest.uv_index;
    cur_.precipitation = newest.precipitation_mm;
    cur_.total_rain_in_mm = newest.total_rain_in_mm;
    const bool measured = isMeasuredSample(newest.validation);
    // The values above are taken from any sample, but an unmeasured one clears the presence bits
    // and the time, so currentHoldsValue() does not pass its defaults off as readings.
    newest_carried_ = measured ? newest.present : std::uint16_t{0};
    newest_reading_time_ = measured ? takenAt : 0.0;
}

CurrentValues QNDDataManager::currentValues() const {
    CurrentValues v;
    v.temperature = cur_.temperature.load();
    v.dewpoint = cur_.dewpoint.load();
    v.windchill = cur_.windchill.load();
    v.rh = cur_.rh.load();
    v.pressure = cur_.pressure.load();
    v.windspeed = cur_.windspeed.load();
    v.winddirection = cur_.winddirection.load();
    v.windgust = cur_.windgust.load();
    v.int_temp = cur_.int_temp.load();
    v.int_hum = cur_.int_hum.load();
    v.solar_radiation = cur_.solar_radiation.load();
    v.uv_index = cur_.uv_index.load();
    v.precipitation = cur_.precipitation.load();
    v.total_rain_in_mm = cur_.total_rain_in_mm.load();
    return v;
}

void QNDDataManager::set_units() {
    units_.set_units(defaults_);
    // Raised after the new choices are in place. Raised first, it would let a record built in the
    // old units carry the new number and be kept as current.
    units_generation_.fetch_add(1);
}

std::size_t QNDDataManager::memoryBytes() const {
    std::lock_guard lock(monitor_);
    std::size_t bytes = sizeof(*this) + cache_.memoryBytes();
    if (held_) bytes += held_->samples.memoryBytes();
    return bytes;
}

void QNDDataManager::eraseLocation() {
    std::lock_guard lock(monitor_);
    // Nothing of the erased location may come back with a later save.
    held_.reset();
    dirty_ = false;
    last_month_loaded_ = 0;
    last_year_loaded_ = 0;
    // This counter was read from a month file that is about to go.
    kept_rain_counter_.reset();
    // Removed under the same hold that dropped the held month, so no store can write between the
    // two steps.
    if (const std::optional<QString> core = paths_.getCorePath()) QDir(*core).removeRecursively();
}
