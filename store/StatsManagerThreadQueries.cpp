// The period queries over hour records: highest or lowest with its time and the
// extremes cache, minima and maxima, averages, totals, and the last day of rain.

#include <cmath>

#include "platform/Clock.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/StatsManagerThread.h"
#include "store/WeatherAlgorithms.h"

namespace {

constexpr float kLowestStart = 1000000.0f;

struct Now {
    int day;   ///< day of the month less one
    int hour;  ///< 0-23
};

Now nowFields() {
    const storecal::LocalFields f = storecal::localFields(qnd::Clock::shared().now());
    return {f.day - 1, f.hour};
}

/// The hour-record channel of a quantity code for the highest and lowest search;
/// -1 when the code has none.
int channelOf(DataTypeCode code) {
    switch (code) {
        case DataType::Temperature:
            return kHourTemperature;
        case DataType::Dewpoint:
            return kHourDewPoint;
        case DataType::WindChill:
            return kHourWindChill;
        case DataType::Pressure:
            return kHourPressure;
        case DataType::WindSpeed:
            return kHourWindSpeed;
        case DataType::WindDirection:
            return kHourWindDirection;
        case DataType::RainRate:
            return kHourRainRate;
        case DataType::Humidity:
            return kHourHumidity;
        case DataType::IndoorHumidity:
            return kHourIndoorHumidity;
        case DataType::IndoorTemperature:
            return kHourIndoorTemperature;
        case DataType::Gust:
            return kHourGust;
        case DataType::HeatIndex:
            return kHourHeatIndex;
        case DataType::SolarRadiation:
            return kHourSolar;
        case DataType::UVIndex:
            return kHourUV;
        default:
            return -1;
    }
}

/// A channel holds a value for the hour when its extremes have a minute.
bool hasValue(const HourStats& s) {
    return s.max_minute >= 0;
}

float truncatedToTens(float v) {
    return std::trunc(v / 10.0f) * 10.0f;
}

float toFahrenheit(float c) {
    return c * 9.0f / 5.0f + 32.0f;
}

}  // namespace

template <class Fn>
void StatsManagerThread::walkHours(const History& h, int startIndex, int minutes, Fn&& fn) {
    const Now now = nowFields();
    for (long long index = startIndex; index <= static_cast<long long>(startIndex) + minutes;
         index += 60) {
        const HourRecord* r = recordAt(h, static_cast<int>(index), now.day, now.hour);
        if (!r) return;
        if (!HourStatsMonth::hasData(*r)) continue;
        fn(static_cast<int>(index), *r);
    }
}

float StatsManagerThread::converted(float value, DataTypeCode code) const {
    return myDM ? static_cast<float>(myDM->convert(value, code)) : value;
}

double StatsManagerThread::convertEntryToDate(int index, int minute) const {
    const double d = std::floor(myDM->getDateFromIndex(index));
    const storecal::LocalFields f = storecal::localFields(d);
    return d - f.minute * 60 - f.second + minute * 60;
}

std::optional<StatsManagerThread::CacheEntry> StatsManagerThread::getFromCache(
    qint64 start, qint64 end, DataTypeCode selector, bool highest) const {
    std::lock_guard lock(cacheMutex_);
    for (const CacheEntry& e : stats_cache_array) {
        if (e.start_time == start && e.end_time == end && e.highest == highest &&
            e.selector == selector) {
            return e;
        }
    }
    return std::nullopt;
}

void StatsManagerThread::addToCache(const CacheEntry& entry) {
    std::lock_guard lock(cacheMutex_);
    if (static_cast<int>(stats_cache_array.size()) >= kCacheEntries) return;
    for (const CacheEntry& e : stats_cache_array) {
        if (e.start_time == entry.start_time && e.end_time == entry.end_time &&
            e.highest == entry.highest && e.selector == entry.selector) {
            return;
        }
    }
    stats_cache_array.push_back(entry);
}

ExtremeResult StatsManagerThread::findHighestOrLowestOverRange(int start_index, int end_index,
                                                               DataTypeCode selector,
                                                               bool highest) {
    ExtremeResult result;
    if (!myDM) return result;
    const auto startTime = static_cast<qint64>(myDM->getDateFromIndex(start_index));
    const auto endTime = static_cast<qint64>(myDM->getDateFromIndex(end_index));

    CacheEntry found{
        startTime,   endTime, highest, selector, highest ? ExtremeResult::kNoData : kLowestStart,
        std::nullopt};
    if (const std::optional<CacheEntry> hit = getFromCache(startTime, endTime, selector, highest)) {
        found = *hit;
    } else {
        const int channel = channelOf(selector);
        if (channel >= 0 && end_index >= start_index) {
            const std::shared_ptr<const History> h = history();
            const auto c = static_cast<std::size_t>(channel);
            walkHours(*h, start_index, end_index - start_index,
                      [&](int index, const HourRecord& r) {
                          const HourStats& s = r[c];
                          // Strict comparisons from the newest hour back: of equal values the
                          // newest hour keeps its place.
                          if (highest) {
                              if (s.max > found.value && s.max_minute != -1) {
                                  found.value = s.max;
                                  found.date = convertEntryToDate(index, s.max_minute);
                              }
                          } else if (s.min < found.value && s.min_minute != -1) {
                              found.value = s.min;
                              found.date = convertEntryToDate(index, s.min_minute);
                          }
                      });
        }
        // A range that ends now changes with every reading.
        if (start_index != 0) addToCache(found);
    }
    if (found.value == ExtremeResult::kNoData || found.value == kLowestStart) return result;
    result.value = converted(found.value, selector);
    result.date = found.date;
    return result;
}

MinMaxStruct StatsManagerThread::initMinMaxOverPeriodInHours(float hours, int startIndex,
                                                             bool use_invalid, bool convert,
                                                             bool adjust_for_graphs) {
    // Hour records hold valid minutes only: use_invalid changes nothing here.
    static_cast<void>(use_invalid);
    MinMaxStruct m{};
    struct Entry {
        float MinMaxStruct::*min;
        float MinMaxStruct::*max;
        std::int32_t MinMaxStruct::*max_index;
        std::int32_t MinMaxStruct::*min_index;
        int channel;
    };
#define QND_E(name, channel)                                                                     \
    Entry {                                                                                      \
        &MinMaxStruct::min_##name, &MinMaxStruct::max_##name, &MinMaxStruct::max_##name##_index, \
            &MinMaxStruct::min_##name##_index, channel                                           \
    }
    // In the order the hours update them.
    const Entry entries[] = {
        QND_E(heatindex, kHourHeatIndex),    QND_E(solar_radiation, kHourSolar),
        QND_E(temp, kHourTemperature),       QND_E(dew, kHourDewPoint),
        QND_E(windchill, kHourWindChill),    QND_E(pressure, kHourPressure),
        QND_E(windspeed, kHourWindSpeed),    QND_E(precipitation, kHourRainRate),
        QND_E(windgust, kHourGust),          QND_E(int_temp, kHourIndoorTemperature),
        QND_E(int_hum, kHourIndoorHumidity), QND_E(rh, kHourHumidity),
    };
#undef QND_E
    for (const Entry& e : entries) {
        m.*e.min = 10000.0f;
        m.*e.max = -10000.0f;
    }
    m.min_cum_precipitation = 10000.0f;
    m.max_cum_precipitation = -10000.0f;
    m.min_cloudbase = 1000000.0f;
    m.max_cloudbase = -10000.0f;

    const std::shared_ptr<const History> h = history();
    const int S = startIndex;
    walkHours(*h, S, static_cast<int>(hours * 60.0f), [&](int index, const HourRecord& r) {
        const HourStats& t = r[kHourTemperature];
        const HourStats& d = r[kHourDewPoint];
        if (hasValue(d)) {
            const float cloudBase =
                WeatherAlgorithms::calcCloudBase(toFahrenheit(t.max), toFahrenheit(d.max));
            if (cloudBase > m.max_cloudbase) {
                m.max_cloudbase = cloudBase;
                m.max_cloudbase_index = index;
            }
            if (cloudBase < m.min_cloudbase) {
                m.min_cloudbase = cloudBase;
                m.min_cloudbase_index = index;
            }
        }
        for (const Entry& e : entries) {
            const HourStats& s = r[static_cast<std::size_t>(e.channel)];
            // A quantity the hour had no value of (no indoor sensor, no solar sensor)
            // is not taken as a zero.
            if (!hasValue(s)) continue;
            if (s.max > m.*e.max) {
                m.*e.max = s.max;
                m.*e.max_index = index;
            }
            if (s.min < m.*e.min) {
                m.*e.min = s.min;
                m.*e.min_index = index;
            }
        }
    });

    if (convert) {
        const struct {
            float MinMaxStruct::*min;
            float MinMaxStruct::*max;
            DataTypeCode code;
        } conversions[] = {
            {&MinMaxStruct::min_temp, &MinMaxStruct::max_temp, DataType::Temperature},
            {&MinMaxStruct::min_dew, &MinMaxStruct::max_dew, DataType::Dewpoint},
            {&MinMaxStruct::min_windchill, &MinMaxStruct::max_windchill, DataType::WindChill},
            {&MinMaxStruct::min_heatindex, &MinMaxStruct::max_heatindex, DataType::HeatIndex},
            {&MinMaxStruct::min_cloudbase, &MinMaxStruct::max_cloudbase, DataType::CloudBase},
            {&MinMaxStruct::min_pressure, &MinMaxStruct::max_pressure, DataType::Pressure},
            {&MinMaxStruct::min_windspeed, &MinMaxStruct::max_windspeed, DataType::WindSpeed},
            {&MinMaxStruct::min_precipitation, &MinMaxStruct::max_precipitation,
             DataType::RainRate},
            {&MinMaxStruct::min_cum_precipitation, &MinMaxStruct::max_cum_precipitation,
             DataType::RainRate},
            {&MinMaxStruct::min_windgust, &MinMaxStruct::max_windgust, DataType::WindSpeed},
            {&MinMaxStruct::min_int_temp, &MinMaxStruct::max_int_temp, DataType::Temperature},
        };
        for (const auto& c : conversions) {
            m.*c.min = converted(m.*c.min, c.code);
            m.*c.max = converted(m.*c.max, c.code);
        }
    }
    m.min_cloudbase = truncatedToTens(m.min_cloudbase);
    m.max_cloudbase = truncatedToTens(m.max_cloudbase);
    m.start_index = S;
    m.period_in_hours = static_cast<std::int32_t>(hours);
    m.valid = true;
    if (adjust_for_graphs && m.max_windgust < 4.0f) m.max_windgust = 4.0f;
    return m;
}

PeriodAverages StatsManagerThread::getAverageOverPeriodInHours(int hours, int startIndex,
                                                               bool use_invalid) {
    static_cast<void>(use_invalid);
    // Each quantity is averaged over the hours that had a value of it.
    constexpr int kChannels = kHourUV + 1;
    double sum[kChannels] = {};
    int count[kChannels] = {};
    const std::shared_ptr<const History> h = history();
    walkHours(*h, startIndex, hours * 60, [&](int, const HourRecord& r) {
        for (int c = 0; c < kChannels; ++c) {
            if (c == kHourRainTotal) continue;
            const HourStats& s = r[static_cast<std::size_t>(c)];
            if (!hasValue(s)) continue;
            sum[c] += s.average;
            ++count[c];
        }
    });
    const auto mean = [&](int c) {
        return count[c] > 0 ? static_cast<float>(sum[c] / count[c]) : 0.0f;
    };
    PeriodAverages a;
    a.avg_temp = converted(mean(kHourTemperature), DataType::Temperature);
    a.avg_dew = converted(mean(kHourDewPoint), DataType::Dewpoint);
    a.avg_windchill = converted(mean(kHourWindChill), DataType::WindChill);
    a.avg_heatindex = converted(mean(kHourHeatIndex), DataType::Temperature);
    a.avg_cloudbase = 0.0f;
    a.avg_rh = mean(kHourHumidity);
    a.avg_pressure = converted(mean(kHourPressure), DataType::Pressure);
    a.avg_windspeed = converted(mean(kHourWindSpeed), DataType::WindSpeed);
    a.avg_windgust = converted(mean(kHourGust), DataType::WindSpeed);
    a.avg_winddirection = mean(kHourWindDirection);
    a.avg_precipitation = converted(mean(kHourRainRate), DataType::RainRate);
    a.avg_int_temp = converted(mean(kHourIndoorTemperature), DataType::Temperature);
    a.avg_int_hum = mean(kHourIndoorHumidity);
    a.avg_solar_radiation = converted(mean(kHourSolar), DataType::SolarRadiation);
    a.avg_uv = converted(mean(kHourUV), DataType::UVIndex);
    return a;
}

float StatsManagerThread::getTotalSunShineHoursOverPeriod(float hours, int startIndex,
                                                          bool use_invalid) {
    static_cast<void>(use_invalid);
    float total = 0.0f;
    const std::shared_ptr<const History> h = history();
    walkHours(*h, startIndex, static_cast<int>(hours * 60.0f), [&](int, const HourRecord& r) {
        if (r[kHourBrightSunshine].max > 0.0f) total += r[kHourBrightSunshine].max;
    });
    return total;
}

float StatsManagerThread::getWindRunOverPeriodConverted(float hours, int startIndex,
                                                        bool use_invalid) {
    static_cast<void>(use_invalid);
    // The hour's own wind run: the sum of its minutes. The hour's "average" wind
    // speed is a running value weighted towards its last minutes, so it is no
    // measure of the distance the wind ran.
    float km = 0.0f;
    const std::shared_ptr<const History> h = history();
    walkHours(*h, startIndex, static_cast<int>(hours * 60.0f),
              [&](int, const HourRecord& r) { km += r[kHourWindRun].max; });
    return converted(km, DataType::WindRun);
}

float StatsManagerThread::getTotalPrecipitationOverPeriod(float hours, int startIndex,
                                                          bool use_invalid) {
    static_cast<void>(use_invalid);
    float mm = 0.0f;
    const std::shared_ptr<const History> h = history();
    walkHours(*h, startIndex, static_cast<int>(hours * 60.0f),
              [&](int, const HourRecord& r) { mm += r[kHourRain].max; });
    return converted(mm, DataType::RainRate);
}

std::optional<double> StatsManagerThread::findLastRainDate(float* rain) {
    const std::shared_ptr<const History> h = history();
    const storecal::LocalFields now = storecal::localFields(qnd::Clock::shared().now());
    int year = now.year;
    int month = now.month;
    for (int k = 0; k < kMonthSlots; ++k) {
        const std::shared_ptr<const HourStatsMonth>& m = (*h)[static_cast<std::size_t>(k)];
        if (!m) return std::nullopt;
        const int firstDay = k == 0 ? now.day : m->day_count;
        for (int day = std::min(firstDay, 31); day >= 1; --day) {
            const int lastHour = k == 0 && day == now.day ? now.hour : 23;
            float sum = 0.0f;
            for (int hour = lastHour; hour >= 0; --hour) {
                const HourRecord& r = m->hours[day - 1][hour];
                if (HourStatsMonth::hasData(r)) sum += r[kHourRain].max;
            }
            if (sum > 0.5f) {
                if (rain) *rain = converted(sum, DataType::RainRate);
                return storecal::localMidnight(year, month, day) + 60.0;
            }
        }
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    return std::nullopt;
}
