// Minima and maxima over a period of stored minutes: the walk, the day rain, the
// conversion to display units, the annual record and the item getters.

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/Clock.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/RainCounterOrder.h"
#include "store/ReadingMinutes.h"
#include "store/WeatherAlgorithms.h"

namespace {

constexpr float kMinStart = 10000.0f;
constexpr float kMaxStart = -10000.0f;
constexpr float kCloudBaseMinStart = 1000000.0f;
constexpr float kCounterJump_mm = 50.0f;

struct EntryRef {
    float MinMaxStruct::*min;
    float MinMaxStruct::*max;
    std::int32_t MinMaxStruct::*max_index;
    std::int32_t MinMaxStruct::*min_index;
};

#define QND_ENTRY(name)                                                                          \
    EntryRef {                                                                                   \
        &MinMaxStruct::min_##name, &MinMaxStruct::max_##name, &MinMaxStruct::max_##name##_index, \
            &MinMaxStruct::min_##name##_index                                                    \
    }

// The main entries in record order.
enum Main {
    kTemp,
    kDew,
    kWindchill,
    kHeatIndex,
    kCloudBase,
    kRH,
    kPressure,
    kWindspeed,
    kPrecipitation,
    kCumPrecipitation,
    kGust,
    kIntTemp,
    kIntHum,
    kSolar,
    kUV,
    kMainCount
};
const EntryRef kMain[kMainCount] = {
    QND_ENTRY(temp),
    QND_ENTRY(dew),
    QND_ENTRY(windchill),
    QND_ENTRY(heatindex),
    QND_ENTRY(cloudbase),
    QND_ENTRY(rh),
    QND_ENTRY(pressure),
    QND_ENTRY(windspeed),
    QND_ENTRY(precipitation),
    QND_ENTRY(cum_precipitation),
    QND_ENTRY(windgust),
    QND_ENTRY(int_temp),
    QND_ENTRY(int_hum),
    QND_ENTRY(solar_radiation),
    QND_ENTRY(uv),
};
// The five running totals, in record order.
const EntryRef kTotals[5] = {
    QND_ENTRY(monthly_rain), QND_ENTRY(yearly_rain), QND_ENTRY(daily_et),
    QND_ENTRY(monthly_et),   QND_ENTRY(yearly_et),
};
const ExtraField kTotalFields[5] = {ExtraField::MonthlyRain, ExtraField::YearlyRain,
                                    ExtraField::DailyEt, ExtraField::MonthlyEt,
                                    ExtraField::YearlyEt};
#undef QND_ENTRY

struct Extremes {
    float& min;
    float& max;
    std::int32_t& max_index;
    std::int32_t& min_index;
};

Extremes at(MinMaxStruct& m, const EntryRef& e) {
    return {m.*e.min, m.*e.max, m.*e.max_index, m.*e.min_index};
}
Extremes at(MinMaxEntry& e) {
    return {e.min, e.max, e.max_index, e.min_index};
}

void clear(Extremes x, float minStart = kMinStart) {
    x.min = minStart;
    x.max = kMaxStart;
    x.max_index = 0;
    x.min_index = 0;
}

// Strict comparisons: of equal values the older minute keeps its place.
void update(Extremes x, float v, int index) {
    if (v > x.max) {
        x.max = v;
        x.max_index = index;
    }
    if (v < x.min) {
        x.min = v;
        x.min_index = index;
    }
}

void convertEntry(Extremes x, const QNDDataManager& dm, DataTypeCode code) {
    x.min = static_cast<float>(dm.convert(x.min, code));
    x.max = static_cast<float>(dm.convert(x.max, code));
}

// One group of extra sensors: their entries and the first field of the group.
struct ExtraGroup {
    MinMaxEntry* entries;
    int count;
    ExtraField first;
};

float truncatedToTens(float v) {
    return std::trunc(v / 10.0f) * 10.0f;
}

// The extremes one counted minute moves: the main quantities, extra sensors and
// running totals it holds. A quantity the minute does not hold is no value: its
// default never becomes an extreme.
void takeMinute(MinMaxStruct& m, const DMSample& s, const MonthSamples* month, int slot,
                int index) {
    const float tF = s.temperature_C * 9.0f / 5.0f + 32.0f;
    const float heatIndex = static_cast<float>(
        (WeatherAlgorithms::calcHeatIndex(tF, s.rh) - 32.0f) * 0.5555555555555556);
    const float cloudBase =
        WeatherAlgorithms::calcCloudBase(tF, s.dewpoint_C * 9.0f / 5.0f + 32.0f);
    const float values[kMainCount] = {
        s.temperature_C,    s.dewpoint_C,
        s.windchill_C,      heatIndex,
        cloudBase,          s.rh,
        s.pressure_mB,      s.windspeed_kmh,
        s.precipitation_mm, 0.0f,
        s.windgust,         s.int_temp,
        s.int_rh,           s.solar_radiation_WM2,
        s.uv_index,
    };
    // The heat index needs the humidity beside the temperature, the cloud base the
    // dew point; the day's rain is counted by the walk.
    const bool hasT = s.has(SampleField::Temperature);
    const bool held[kMainCount] = {
        hasT,
        s.has(SampleField::DewPoint),
        s.has(SampleField::WindChill),
        hasT && s.has(SampleField::Humidity),
        hasT && s.has(SampleField::DewPoint),
        s.has(SampleField::Humidity),
        s.has(SampleField::Pressure),
        s.has(SampleField::WindSpeed),
        s.has(SampleField::RainRate),
        false,
        s.has(SampleField::Gust),
        s.has(SampleField::IndoorTemperature),
        s.has(SampleField::IndoorHumidity),
        s.has(SampleField::Solar),
        s.has(SampleField::UV),
    };
    for (int e = 0; e < kMainCount; ++e) {
        if (held[e]) update(at(m, kMain[e]), values[e], index);
    }
    if (!month || !month->hasAnyExtras()) return;
    const std::uint64_t present = month->extrasPresent(slot);
    if (present == 0) return;
    const ExtraGroup groups[] = {
        {m.aux_temp, 8, ExtraField::T1},          {m.aux_rh, 8, ExtraField::H1},
        {m.leaf_wetness, 4, ExtraField::Lw1},     {m.soil_moisture, 4, ExtraField::Sm1},
        {m.soil_temperature, 4, ExtraField::St1}, {m.leaf_temperature, 4, ExtraField::Lt1},
    };
    for (const ExtraGroup& g : groups) {
        for (int k = 0; k < g.count; ++k) {
            const auto f = static_cast<ExtraField>(static_cast<int>(g.first) + k);
            if (present & ExtraValues::bit(f))
                update(at(g.entries[k]), month->extra(slot, f), index);
        }
    }
    for (int t = 0; t < 5; ++t) {
        if (present & ExtraValues::bit(kTotalFields[t]))
            update(at(m, kTotals[t]), month->extra(slot, kTotalFields[t]), index);
    }
}

}  // namespace

void QNDDataManager::initMinMaxStruct(MinMaxStruct& out) {
    for (int e = 0; e < kMainCount; ++e)
        clear(at(out, kMain[e]), e == kCloudBase ? kCloudBaseMinStart : kMinStart);
    for (MinMaxEntry* group : {out.aux_temp, out.aux_rh}) {
        for (int i = 0; i < 8; ++i) clear(at(group[i]));
    }
    for (MinMaxEntry* group :
         {out.leaf_wetness, out.soil_moisture, out.soil_temperature, out.leaf_temperature}) {
        for (int i = 0; i < 4; ++i) clear(at(group[i]));
    }
    for (const EntryRef& e : kTotals) clear(at(out, e));
    out.start_index = 0;
    out.period_in_hours = 0;
    out.valid = false;
}

void QNDDataManager::convertMinMaxStruct(MinMaxStruct& m) const {
    const struct {
        Main entry;
        DataTypeCode code;
    } mains[] = {
        {kTemp, DataType::Temperature},
        {kIntTemp, DataType::Temperature},
        {kDew, DataType::Dewpoint},
        {kWindchill, DataType::WindChill},
        {kHeatIndex, DataType::HeatIndex},
        {kCloudBase, DataType::CloudBase},
        {kPressure, DataType::Pressure},
        {kWindspeed, DataType::WindSpeed},
        {kGust, DataType::WindSpeed},
        {kPrecipitation, DataType::RainRate},
        {kCumPrecipitation, DataType::RainRate},
    };
    for (const auto& c : mains) convertEntry(at(m, kMain[c.entry]), *this, c.code);
    for (int i = 0; i < 8; ++i) convertEntry(at(m.aux_temp[i]), *this, DataType::Temperature);
    for (MinMaxEntry* group : {m.soil_temperature, m.leaf_temperature}) {
        for (int i = 0; i < 4; ++i) convertEntry(at(group[i]), *this, DataType::Temperature);
    }
    for (const EntryRef& e : kTotals) convertEntry(at(m, e), *this, DataType::RainRate);
}

float QNDDataManager::annualHours() {
    const storecal::LocalFields f = storecal::localFields(qnd::Clock::shared().now());
    int dayOfYear = f.day;
    for (int m = 1; m < f.month; ++m) dayOfYear += storecal::daysInMonth(f.year, m);
    const int minutes = (dayOfYear - 1) * 1440 + f.hour * 60 + f.minute;
    return static_cast<float>(minutes) / 60.0f;
}

MinMaxStruct QNDDataManager::buildMinMax(float hours, int startIndex, bool use_invalid,
                                         bool convert, bool adjust_for_graphs) {
    const int S = std::max(startIndex, 0);
    int N = static_cast<int>(hours * 60.0f);
    if (adjust_for_graphs) N += 1441;
    const int oldest = S + std::max(N, 0);

    int countdown = 1440 - getIndexModDay(oldest);

    MinMaxStruct m;
    initMinMaxStruct(m);
    const bool byCounter = location_ == 0;
    float dayTotal = 0.0f;     // mm, from the counter's rises (the station)
    float rateMinutes = 0.0f;  // mm/h x minutes, from the rain rate (internet locations)
    bool dayMeasured = false;  // a minute of the day held the rain counter or rate
    bool haveBaseline = false;
    float baseline = 0.0f;
    ReadingMinutes readingMinutes;
    const auto closeDay = [&](int index) {
        const float v = byCounter ? dayTotal : rateMinutes / 60.0f;
        // A day no minute measured the rain of has no total, not a dry one.
        const bool measured = dayMeasured;
        dayTotal = 0.0f;
        rateMinutes = 0.0f;
        dayMeasured = false;
        if (!measured) return;
        Extremes day = at(m, kMain[kCumPrecipitation]);
        if (v < day.min) {
            day.min = v;
            day.min_index = index;
        }
        if (v > day.max) {
            day.max = v;
            day.max_index = index;
        }
    };

    // A minute without data (void, or an empty minute inside a cached month) takes no
    // part: its zero rain counter would read as a counter reset and then as rain at the
    // next reading. A placeholder's defaults were never measured.
    const auto hasData = [](const DMSample& s) {
        return s.validation != kVoidSample && s.validation != kNoSample &&
               s.validation != kPlaceholderSample;
    };
    // The station's counter over the minutes with data: every one may set the baseline,
    // a counted one gives its rise.
    const auto followCounter = [&](const DMSample& s) -> std::optional<float> {
        // A minute without a rain counter of its own (an imported file that carried
        // none) neither starts nor moves the baseline.
        if (!hasData(s) || !s.has(SampleField::RainTotal)) return std::nullopt;
        const float counter = s.total_rain_in_mm;
        if (!haveBaseline) {
            haveBaseline = true;
            baseline = counter;
        } else if (counter - baseline > kCounterJump_mm) {
            baseline = counter;  // a counter jump is never rain
        }
        if (!use_invalid && s.validation != kGoodSample) return std::nullopt;
        const float rise = counter > baseline ? counter - baseline : 0.0f;
        baseline = counter;
        return rise;
    };
    raincounter::PassingOrderWalk passed(oldest, S);

    walkIndexes(oldest, S, [&](const WalkStep& step) {
        const DMSample& s = *step.sample;
        const std::optional<float> rise =
            byCounter ? passed.take(step, followCounter) : std::nullopt;
        if (!hasData(s)) {
            readingMinutes.other();
            --countdown;
            return;
        }
        if (countdown < 0) {
            closeDay(step.index);
            countdown += 1440;
        }
        const bool counted = use_invalid || s.validation == kGoodSample;
        if (!counted) {
            if (s.validation == kFillCopy) {
                readingMinutes.fillCopy();
            } else {
                readingMinutes.other();
            }
            --countdown;
            return;
        }
        const int minutes = readingMinutes.take();

        if (step.index != oldest) takeMinute(m, s, step.month, step.slot, step.index);

        if (byCounter) {
            if (rise) {
                dayTotal += *rise;
                dayMeasured = true;
            }
        } else if (s.has(SampleField::RainRate)) {
            rateMinutes += s.precipitation_mm * static_cast<float>(minutes);
            dayMeasured = true;
        }
        --countdown;
    });
    closeDay(S);

    if (convert) convertMinMaxStruct(m);
    m.min_cloudbase = truncatedToTens(m.min_cloudbase);
    m.max_cloudbase = truncatedToTens(m.max_cloudbase);
    m.start_index = S;
    m.valid = true;
    m.period_in_hours = static_cast<std::int32_t>(hours);
    min_max_current_ = m;

    if (adjust_for_graphs) {
        if (m.max_windgust < 4.0f) m.max_windgust = 4.0f;
        for (Main e : {kTemp, kDew, kWindchill, kHeatIndex}) {
            Extremes x = at(min_max_current_, kMain[e]);
            x.min -= 1.0f;
            x.max += 1.0f;
        }
        min_max_current_.min_cum_precipitation = 0.0f;
        min_max_current_.valid = true;
    }
    return m;
}

MinMaxStruct QNDDataManager::initMinMaxOverPeriodInHours(float hours, int startIndex,
                                                         bool use_invalid, bool convert,
                                                         bool adjust_for_graphs) {
    return initMinMaxRecords(hours, startIndex, use_invalid, convert, adjust_for_graphs).result;
}

MinMaxRecords QNDDataManager::initMinMaxRecords(float hours, int startIndex, bool use_invalid,
                                                bool convert, bool adjust_for_graphs) {
    std::lock_guard lock(minmax_mutex_);
    // A memo answers only the very same question over the same stored data: a
    // metric caller and a display-unit caller in the same minute, or a graph and a
    // gauge, each get their own record; a change of the user's units is a new question.
    const double dataTime = getTIofLastSample();
    const unsigned units = units_generation_.load();
    ++memo_clock_;
    for (MinMaxMemo& memo : memos_) {
        if (memo.set && memo.hours == hours && memo.start_index == startIndex &&
            memo.use_invalid == use_invalid && memo.convert == convert &&
            memo.adjust_for_graphs == adjust_for_graphs && memo.data_time == dataTime &&
            memo.units == units) {
            memo.used = memo_clock_;
            min_max_current_ = memo.current;
            current_is_annual_due_ = false;
            return {memo.returned, memo.current};
        }
    }
    MinMaxStruct out;
    if (startIndex == 0 && convert && !use_invalid && !adjust_for_graphs &&
        hours == annualHours()) {
        out = annualLocked();
    } else {
        out = buildMinMax(hours, startIndex, use_invalid, convert, adjust_for_graphs);
        current_is_annual_due_ = false;
    }
    MinMaxMemo& memo =
        *std::min_element(memos_.begin(), memos_.end(),
                          [](const MinMaxMemo& a, const MinMaxMemo& b) { return a.used < b.used; });
    memo.set = true;
    memo.hours = hours;
    memo.start_index = startIndex;
    memo.use_invalid = use_invalid;
    memo.convert = convert;
    memo.adjust_for_graphs = adjust_for_graphs;
    memo.data_time = dataTime;
    memo.units = units;
    memo.returned = out;
    memo.current = min_max_current_;
    memo.used = memo_clock_;
    // Both copies are taken under the lock: once it is released any other build may
    // replace the record the item getters read.
    return {out, min_max_current_};
}

MinMaxStruct QNDDataManager::annualLocked() {
    settleAnnualLocked();
    // A record built before the newest stored minute is built again: the annual
    // record of a location other than the station's would otherwise stay as it was
    // first built for the life of the program.
    const double dataTime = getTIofLastSample();
    const unsigned units = units_generation_.load();
    if (!annual_min_max_initted_ || annual_data_time_ != dataTime || annual_units_ != units) {
        min_max_annual_ = buildMinMax(annualHours(), -1, false, true, false);
        annual_min_max_initted_ = true;
        annual_data_time_ = dataTime;
        annual_units_ = units;
    }
    min_max_current_ = min_max_annual_;
    return min_max_annual_;
}

void QNDDataManager::initAnnualMinMax() {
    std::lock_guard lock(minmax_mutex_);
    annual_due_ = true;
    annual_due_hours_ = annualHours();
    current_is_annual_due_ = true;
}

void QNDDataManager::settleAnnualLocked() {
    if (!annual_due_) return;
    annual_due_ = false;
    // The walk leaves its record as the last build's: a build made since the record
    // was asked for keeps that place.
    const MinMaxStruct current = min_max_current_;
    min_max_annual_ = buildMinMax(annual_due_hours_, -1, false, true, false);
    annual_min_max_initted_ = true;
    annual_data_time_ = getTIofLastSample();
    annual_units_ = units_generation_.load();
    if (!current_is_annual_due_) min_max_current_ = current;
    current_is_annual_due_ = false;
}

MinMaxStruct QNDDataManager::useAnnualMinMax() {
    std::lock_guard lock(minmax_mutex_);
    return annualLocked();
}

MinMaxStruct QNDDataManager::minMaxCurrent() {
    std::lock_guard lock(minmax_mutex_);
    settleAnnualLocked();
    return min_max_current_;
}

float QNDDataManager::minMaxItem(DataTypeCode code, bool max, const char* name) {
    std::lock_guard lock(minmax_mutex_);
    settleAnnualLocked();
    if (code == DataType::WindDirection) return max ? 0.0f : 360.0f;
    if (const std::optional<MinMaxEntry> e = min_max_current_.entry(code))
        return max ? e->max : e->min;
    host_.consoleTrace(
        QStringLiteral("Error in QNDDataManager:%1. Unknown selector.").arg(QLatin1String(name)));
    return 0.0f;
}

float QNDDataManager::get_min_item_converted(DataTypeCode code) {
    return minMaxItem(code, false, "get_min_item_converted");
}

float QNDDataManager::get_max_item_converted(DataTypeCode code) {
    return minMaxItem(code, true, "get_max_item_converted");
}
