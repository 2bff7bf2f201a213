// Construction, the index arithmetic and the small queries over stored minutes,
// the current values and the display units.

#include "store/QNDDataManager.h"

#include <QDir>
#include <QObject>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"

QNDDataManager::QNDDataManager(int location, DataManagerHost& host, qnd::Defaults& defaults)
    : location_(location), host_(host), defaults_(defaults), paths_(location, host) {}

QNDDataManager::QNDDataManager(int location, DataManagerHost& host)
    : QNDDataManager(location, host, qnd::Defaults::standard()) {}

QNDDataManager::~QNDDataManager() = default;

void QNDDataManager::setHistorySource(StationHistorySource* source) {
    history_ = source;
}

double QNDDataManager::now() {
    return qnd::Clock::shared().now();
}

bool QNDDataManager::isLocationInUse() const {
    if (location_ < 0 || location_ > 2) return true;
    return defaults_.get(qnd::setting::LocationInUse(location_ + 1));
}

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

double QNDDataManager::getDateFromIndex(int index) const {
    double t = last_good_sample_time_.load() - 60.0 * index;
    const double whole = std::floor(t);
    t -= std::fmod(whole, 60.0);
    return t;
}

int QNDDataManager::getIndexFromDate(double date) const {
    const double current = now();
    const long long seconds = static_cast<long long>(current - date);
    const long long minutes = seconds / 60;
    if (minutes <= 0) return 0;
    // The months between follow the cache's layout, in which every month older than
    // the previous one sits one index further back.
    const storecal::LocalFields n = storecal::localFields(current);
    const storecal::LocalFields d = storecal::localFields(date);
    int months = n.year == d.year ? n.month - d.month
                                  : (n.year - d.year - 1) * 12 + (n.month + 12 - d.month);
    if (months == 0) months = 1;
    return static_cast<int>(minutes - 2 + months);
}

int QNDDataManager::getStartOfDayIndexFromdate(double date) const {
    const storecal::LocalFields f = storecal::localFields(date);
    return getIndexFromDate(storecal::localMidnight(f.year, f.month, f.day) + 60.0);
}

int QNDDataManager::getIndexModDay(int index) const {
    const storecal::LocalFields f = storecal::localFields(getDateFromIndex(index));
    return f.hour * 60 + f.minute;
}

void QNDDataManager::setTimeOfLastGoodSample(double ignored) {
    // The index origin is the minute of the newest write, so the time kept is now
    // whatever the caller passes; getDateFromIndex() then agrees with the indexes.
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
    std::lock_guard lock(monitor_);
    if (!cache_.initted) return 0;
    // The months in index order, newest first (years forward, months backward), each
    // scanned slot by slot rather than looking every index up on its own.
    for (int y = 0; y < DMSampleCache::kYears; ++y) {
        for (int m = 11; m >= 0; --m) {
            CacheMonthRecord& rec = cache_.month(y, m);
            if (!rec.laidOut()) continue;
            if (!rec.samples && !initCacheData(y, m)) continue;
            const MonthSamples& samples = *rec.samples;
            const int last = std::min(rec.start_index, cache_.start_index - 1);
            for (int i = std::max(rec.end_index, first); i <= last; ++i) {
                const int slot = rec.end_index == 0 ? rec.start_index - i : rec.start_index - 1 - i;
                if (samples.at(std::max(slot, 0)).validation == kGoodSample) return i;
            }
        }
    }
    return 0;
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
                if (samples.at(std::max(slot, 0)).validation == kGoodSample && ++found >= atLeast)
                    return found;
            }
        }
    }
    return found;
}

void QNDDataManager::getDailyIndexes(DailyIndexes& out, double date) {
    std::lock_guard lock(monitor_);
    const int start = getStartOfDayIndexFromdate(date);
    out.number_of_indexes = 0;
    float hour = 0.0f;
    for (int i = 0; i < 1440; ++i) {
        const int index = start - i;
        if (getSampleByIndex(index).validation == kGoodSample) {
            const auto n = static_cast<std::size_t>(out.number_of_indexes++);
            out.indexes[n] = index;
            out.hour_of_day[n] = hour;
        }
        hour += 1.0f / 60.0f;
    }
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
    if (const std::optional<QString> core = paths_.getCorePath()) QDir(*core).removeRecursively();
}
