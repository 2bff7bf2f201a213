#include "store/HourlyStatsFile.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "store/MonthFileScanImpl.h"
#include "store/RainCounterOrder.h"
#include "store/ReadingMinutes.h"
#include "store/TextNumbers.h"
#include "store/WeatherAlgorithms.h"

namespace hourlystats {

namespace {

constexpr SampleField kChannelFields[kHourSolar + 2] = {
    SampleField::Temperature,
    SampleField::DewPoint,
    SampleField::WindChill,
    SampleField::Temperature,  // heat index: computed
    SampleField::Pressure,
    SampleField::WindSpeed,
    SampleField::Gust,
    SampleField::WindDirection,
    SampleField::RainRate,
    SampleField::RainTotal,
    SampleField::Humidity,
    SampleField::IndoorHumidity,
    SampleField::IndoorTemperature,
    SampleField::Solar,
    SampleField::UV,
};

void putValue(std::string& out, float v, int precision, const char* after) {
    if (v == 0.0f) {
        out.append("0\t");
        return;
    }
    textnum::putFixed(out, v, precision);
    out.append(after);
}

void putHourLine(std::string& out, int day, int hour, const HourRecord& r) {
    textnum::putInt(out, day);
    out.push_back('\t');
    textnum::putInt(out, hour);
    out.push_back('\t');
    for (int c = 0; c < kHourRain; ++c) {
        const HourStats& s = r[static_cast<std::size_t>(c)];
        putValue(out, s.max, 3, "\t");
        textnum::putInt(out, s.max_minute);
        out.push_back('\t');
        putValue(out, s.min, 3, "\t");
        textnum::putInt(out, s.min_minute);
        out.push_back('\t');
        putValue(out, s.average, 4, "\t\t");
    }
    for (int c = kHourRain; c < kHourChannelCount; ++c) {
        putValue(out, r[static_cast<std::size_t>(c)].max, 3, "\t");
        out.append("0\t0\t0\t0\t");
    }
    out.push_back('\n');
}

// ---- the reader's tokens ----

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

const char* skipSeparators(const char* p, const char* end) {
    while (p < end && isSeparator(*p)) ++p;
    return p;
}

// An integer token: digits and '-', ended by a tab, blank or LF before the end.
bool readIntToken(const char*& p, const char* end, int* out) {
    long long v = 0;
    bool negative = false;
    const char* s = p;
    for (; s < end && !isSeparator(*s); ++s) {
        if (*s >= '0' && *s <= '9') {
            if (v <= 0x7fffffff) v = v * 10 + (*s - '0');
        } else if (*s == '-') {
            negative = true;
        } else {
            return false;
        }
    }
    if (s >= end) return false;
    v = std::min<long long>(v, 0x7fffffff);
    *out = static_cast<int>(negative ? -v : v);
    p = skipSeparators(s, end);
    return true;
}

// A float token: ended by a blank or a tab (not by LF), shorter than 1,024 bytes.
bool readFloatToken(const char*& p, const char* end, float* out) {
    const char* s = p;
    while (s < end && *s != ' ' && *s != '\t') {
        if (s - p >= 1023) return false;
        ++s;
    }
    if (s >= end) return false;
    *out = qn2scan::detail::readFloat(p, s).value;
    p = skipSeparators(s, end);
    return true;
}

// The value of one quantity channel; inlined into the month walk, where the
// channel is a constant of an unrolled loop.
inline bool valueOf(const DMSample& sample, int channel, float* value) {
    if (!isMeasuredSample(sample.validation) || channel < 0 || channel > kHourUV) return false;
    if (channel == kHourHeatIndex) {
        // Computed from the temperature and the humidity: without both there is none.
        if (!sample.has(SampleField::Temperature) || !sample.has(SampleField::Humidity))
            return false;
        const float temperatureF = sample.temperature_C * 9.0f / 5.0f + 32.0f;
        const float hi = WeatherAlgorithms::calcHeatIndex(temperatureF, sample.rh);
        *value = static_cast<float>((hi - 32.0f) * 0.5555555555555556);
        return true;
    }
    const SampleField f = kChannelFields[channel];
    if (!sample.has(f)) return false;
    *value = sample.get(f);
    return true;
}

inline void startWith(HourStats& stats, float v, int minute) {
    stats = {v, minute, v, minute, v};
}

inline void fold(HourStats& stats, float v, int minute) {
    if (stats.max_minute == -1) {
        startWith(stats, v, minute);
        return;
    }
    if (v > stats.max) {
        stats.max = v;
        stats.max_minute = minute;
    }
    if (v < stats.min) {
        stats.min = v;
        stats.min_minute = minute;
    }
    stats.average = (stats.average + v) * 0.5f;
}

/// The quantity channels one minute gives a value to, read once for all the minutes
/// it stands for. The channels are spelled out at compile time: each reads its own
/// field, without a table or a switch per minute.
struct MinuteValues {
    static constexpr int kCount = kHourUV + 1;
    float value[kCount];
    bool has[kCount];

    explicit MinuteValues(const DMSample& sample) {
        if (!isMeasuredSample(sample.validation)) {
            // Most minutes of a month sampled every few minutes are fill copies.
            std::fill(std::begin(has), std::end(has), false);
            return;
        }
        read(sample, std::make_integer_sequence<int, kCount>());
    }
    /// A minute that gives no channel a value.
    static MinuteValues none() { return MinuteValues(DMSample{}); }
    template <int... C>
    void read(const DMSample& sample, std::integer_sequence<int, C...>) {
        ((has[C] = valueOf(sample, C, &value[C])), ...);
    }
    /// Folds the minute into the hour record's quantity channels.
    void foldInto(HourRecord& record, int minute) const {
        foldEach(record, minute, std::make_integer_sequence<int, kCount>());
    }
    template <int... C>
    void foldEach(HourRecord& record, int minute, std::integer_sequence<int, C...>) const {
        ((has[C] ? fold(record[C], value[C], minute) : void()), ...);
    }
};

/// A rise of the station's rain counter this large between two counted minutes is no
/// rain (a counter replaced, or a gap too long to tell).
constexpr float kCounterJump_mm = 30.0f;

/// The slots of a month that name no minute and those that name two.
struct ClockRuns {
    std::vector<storecal::SlotRun> skipped;
    std::vector<storecal::SlotRun> repeated;
};

ClockRuns clockRunsOf(const MonthData& month) {
    ClockRuns runs;
    if (month.month_start_date > 0.0) {
        const storecal::LocalFields first = storecal::localFields(month.month_start_date);
        runs.skipped = storecal::skippedSlots(first.year, first.month);
        runs.repeated = storecal::repeatedSlots(first.year, first.month);
    }
    return runs;
}

bool countsRain(const DMSample& s) {
    return isMeasuredSample(s.validation) && s.has(SampleField::RainTotal);
}

/// The counter's rises over a run of slots the clock repeats, in the order the minutes
/// passed (RainCounterOrder.h), each kept for its slot.
std::vector<float> repeatedRunRises(const MonthSamples& samples, const storecal::SlotRun& run,
                                    raincounter::Rises& counter) {
    std::vector<float> rises(static_cast<std::size_t>(run.end - run.first), 0.0f);
    raincounter::forEachInPassingOrder(samples, run, false, [&](int slot, const DMSample& s) {
        if (countsRain(s))
            rises[static_cast<std::size_t>(slot - run.first)] = counter.take(s.total_rain_in_mm);
    });
    return rises;
}

}  // namespace

bool channelValue(const DMSample& sample, int channel, float* value) {
    return valueOf(sample, channel, value);
}

void setMinMaxAverage(HourStats& stats, const DMSample& sample, int minute, int channel) {
    float v;
    if (valueOf(sample, channel, &v)) {
        startWith(stats, v, minute);
    } else {
        stats = {0.0f, -1, 0.0f, -1, 0.0f};
    }
}

void calcMinMaxAverage(HourStats& stats, const DMSample& sample, int minute, int channel) {
    float v;
    if (valueOf(sample, channel, &v)) fold(stats, v, minute);
}

std::string buildText(const MonthSamples& samples, int location,
                      const std::vector<storecal::SlotRun>& skipped,
                      const std::vector<storecal::SlotRun>& repeated,
                      std::optional<float> counterBefore) {
    const int n = samples.slotCount();
    // A month kept in quarter hours: each sample stands for 15 minutes.
    const int repeat = n <= 2999 ? 15 : 1;
    std::string out;
    out.reserve(static_cast<std::size_t>(n * repeat / 60 + 1) * 400);
    out.append("V:1\n");
    if (n <= 0) return out;

    // A rise of 30 mm or more at once is no rain. The month's first counted minute
    // rises from the month before's last: the rain between them is in no other month.
    raincounter::Rises counter(kCounterJump_mm, location == 0 ? counterBefore : std::nullopt);
    // The rises of the repeated run under way, worked out as it begins.
    std::vector<float> runRises;
    auto nextRepeated = repeat == 1 && location == 0 ? repeated.begin() : repeated.end();
    int minute = 0, hour = 0, day = 1, dayMinutes = 0;
    HourRecord record{};
    // Readings are stored once per sampling period with fill copies between them:
    // the sums count each reading for the minutes it stands for.
    ReadingMinutes readingMinutes;
    auto nextSkipped = skipped.begin();
    for (int i = 0; i < n; ++i) {
        const DMSample& s = samples.at(i);
        // A slot the clock skipped is passed over: neither a reading, nor a fill copy,
        // nor a gap that would end the minutes the next reading stands for. The month
        // in memory leaves it empty, the one read back from its file fills it with
        // copies, and the hour after it must come out the same from both.
        const int wallMinute = i * repeat;
        while (nextSkipped != skipped.end() && wallMinute >= nextSkipped->end) ++nextSkipped;
        const bool named = nextSkipped == skipped.end() || wallMinute < nextSkipped->first;
        const bool valid = named && isMeasuredSample(s.validation);
        while (nextRepeated != repeated.end() && i >= nextRepeated->end) ++nextRepeated;
        const bool inRepeated = nextRepeated != repeated.end() && i >= nextRepeated->first;
        if (inRepeated && i == nextRepeated->first)
            runRises = repeatedRunRises(samples, *nextRepeated, counter);
        const MinuteValues values = named ? MinuteValues(s) : MinuteValues::none();
        int standsFor = 1;
        if (repeat == 1 && named) {
            if (valid) {
                standsFor = readingMinutes.take();
            } else if (s.validation == kFillCopy) {
                readingMinutes.fillCopy();
            } else {
                readingMinutes.other();
            }
        }
        for (int k = 0; k < repeat; ++k) {
            if (dayMinutes == 1440) {
                putHourLine(out, day, hour, record);
                ++day;
                hour = 0;
                minute = 0;
                dayMinutes = 0;
            } else if (minute == 60) {
                putHourLine(out, day, hour, record);
                ++hour;
                minute = 0;
            }
            if (minute == 0) {
                for (int c = 0; c < kHourRain; ++c) {
                    HourStats& st = record[static_cast<std::size_t>(c)];
                    if (values.has[c]) {
                        startWith(st, values.value[c], 0);
                    } else {
                        st = {0.0f, -1, 0.0f, -1, 0.0f};
                    }
                }
                for (int c = kHourRain; c < kHourChannelCount; ++c)
                    record[static_cast<std::size_t>(c)] = {};
            } else if (valid) {
                values.foldInto(record, minute);
            }
            // The sums take the hour's first minute too: readings taken on the hour
            // are a sixth of them at the usual ten-minute sampling.
            // A quantity the minute does not hold adds nothing to them.
            if (valid) {
                const float minutes = static_cast<float>(standsFor);
                if (location == 0) {
                    if (inRepeated) {
                        record[kHourRain].max +=
                            runRises[static_cast<std::size_t>(i - nextRepeated->first)];
                    } else if (s.has(SampleField::RainTotal)) {
                        record[kHourRain].max += counter.take(s.total_rain_in_mm);
                    }
                } else if (s.has(SampleField::RainRate)) {
                    record[kHourRain].max += s.precipitation_mm / 60.0f * minutes;
                }
                if (s.has(SampleField::WindSpeed) && s.windspeed_kmh > 0.0f)
                    record[kHourWindRun].max += s.windspeed_kmh / 60.0f * minutes;
                if (s.has(SampleField::Solar) && s.has(SampleField::Humidity) &&
                    WeatherAlgorithms::isBrightSunshine(s.solar_radiation_WM2, s.rh)) {
                    record[kHourBrightSunshine].max += minutes / 60.0f;
                }
            }
            ++minute;
            ++dayMinutes;
        }
    }
    if (minute == 60) putHourLine(out, day, hour, record);
    return out;
}

storeio::WriteOutcome calcStats(const QString& path, const MonthData& month, int location,
                                std::optional<float> counterBefore) {
    const ClockRuns runs = clockRunsOf(month);
    return storeio::replaceFile(
        path, buildText(month.samples, location, runs.skipped, runs.repeated, counterBefore));
}

std::optional<float> lastRainCounter(const MonthData& month) {
    const MonthSamples& samples = month.samples;
    const ClockRuns runs = clockRunsOf(month);
    // As the month's walk takes its slots: quarter hours in old months, the slots the
    // clock skipped passed over, a repeated run in the order its minutes passed.
    const int repeat = samples.slotCount() <= 2999 ? 15 : 1;
    const auto skippedSlot = [&](int slot) {
        return std::any_of(runs.skipped.begin(), runs.skipped.end(),
                           [wall = slot * repeat](const storecal::SlotRun& r) {
                               return wall >= r.first && wall < r.end;
                           });
    };
    for (int slot = samples.slotCount() - 1; slot >= 0; --slot) {
        if (!isMeasuredSample(samples.validation(slot)) || skippedSlot(slot)) continue;
        const DMSample s = samples.at(slot);
        if (!countsRain(s)) continue;
        if (repeat == 1) {
            for (const storecal::SlotRun& run : runs.repeated) {
                if (slot < run.first || slot >= run.end) continue;
                std::optional<float> last;
                raincounter::forEachInPassingOrder(samples, run, false,
                                                   [&](int, const DMSample& minute) {
                                                       if (countsRain(minute))
                                                           last = minute.total_rain_in_mm;
                                                   });
                return last;
            }
        }
        return s.total_rain_in_mm;
    }
    return std::nullopt;
}

std::unique_ptr<HourStatsMonth> parse(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    if (text.size() < 2 || p[0] != 'V' || p[1] != ':') return nullptr;
    p += 2;
    // The version token, then the first hour line within 20 bytes.
    const char* s = p;
    long long version = 0;
    bool negative = false;
    for (; s < end && !isSeparator(*s); ++s) {
        if (*s >= '0' && *s <= '9') {
            version = std::min<long long>(version * 10 + (*s - '0'), 1000000);
        } else if (*s == '-') {
            negative = true;
        } else {
            return nullptr;
        }
    }
    if (s >= end || negative || version != 1) return nullptr;
    const char* limit = std::min(end, s + 20);
    while (s < limit && !(*s >= '1' && *s <= '9')) ++s;
    if (s >= limit) return nullptr;
    p = s;

    auto month = std::make_unique<HourStatsMonth>();
    // An hour without a line has no data; left at zero it would read as an hour of
    // zeros.
    for (auto& day : month->hours) {
        for (HourRecord& record : day) {
            for (HourStats& st : record) st = {0.0f, -1, 0.0f, -1, 0.0f};
        }
    }
    int lastDay = 0;
    while (p < end) {
        int day = 0, hour = 0;
        if (!readIntToken(p, end, &day) || day < 1 || day > 31) return nullptr;
        if (!readIntToken(p, end, &hour) || hour < 0 || hour > 23) return nullptr;
        HourRecord& record = month->hours[day - 1][hour];
        for (int c = 0; c < kHourChannelCount; ++c) {
            HourStats& st = record[static_cast<std::size_t>(c)];
            if (!readFloatToken(p, end, &st.max) || !readIntToken(p, end, &st.max_minute) ||
                !readFloatToken(p, end, &st.min) || !readIntToken(p, end, &st.min_minute) ||
                !readFloatToken(p, end, &st.average)) {
                return nullptr;
            }
            if (end - p <= 1) break;
        }
        lastDay = day;
    }
    month->day_count = lastDay;
    return month;
}

}  // namespace hourlystats
