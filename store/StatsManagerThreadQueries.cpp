// The period queries over hour records: highest or lowest with its time and the
// extremes cache, minima and maxima, averages, totals, and the last day of rain.

#include <climits>
#include <cmath>

#include "platform/Clock.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/SampleIndex.h"
#include "store/StatsManagerThread.h"
#include "store/WeatherAlgorithms.h"

namespace {

// Where the highest and lowest searches start: beyond any value a reading gives.
constexpr float kHighestStart = -1000000.0f;
constexpr float kLowestStart = 1000000.0f;

/// The hour-record channel of a quantity code for the highest and lowest search;
/// -1 when the code has none.
int channelOf(DataTypeCode code) {
    // Codes without a case, such as wind run, bright sunshine and cloud base, end at -1, and a
    // highest or lowest search for them then comes back empty.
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
    // A minute of -1 marks a channel without a reading. The test looks at the minute and not at
    // the value, because 0 is a valid temperature or rain rate.
    return s.max_minute >= 0;
}

// Rounds towards zero, not down: 1237 gives 1230 and -17 gives -10.
float truncatedToTens(float v) {
    return std::trunc(v / 10.0f) * 10.0f;
}

// The stored temperatures are Celsius, while the cloud base formula is fed Fahrenheit: 20 becomes
// 68.
float toFahrenheit(float c) {
    return c * 9.0f / 5.0f + 32.0f;
}

// Indexes grow towards the past, so the older end has the larger number. The subtraction is done
// in 64 bits and capped, since a negative newer index could push the difference past an int.
int minutesBetween(int newer, int older) {
    return static_cast<int>(std::min<long long>(static_cast<long long>(older) - newer, INT_MAX));
}

}  // namespace

// Both ends are rounded down to their hour, and the walk then steps back through the store's own
// minutes of the month. With a start at slot 1505 (day 2, 01:05) and an end at slot 1435 (day 1,
// 23:55), it visits the hours at 1500, 1440 and 1380: three records for a span of 70 minutes.
template <class Fn>
void StatsManagerThread::walkHours(const History& h, const sampleindex::Origin& origin,
                                   int startIndex, int minutes, Fn&& fn) {
    // Month 0 is a history that was never loaded, as for a location not in use. A length of 0 is
    // still valid and visits the one hour that holds the start.
    if (minutes < 0 || h.month == 0) return;
    const std::optional<sampleindex::MonthSlot> newest =
        sampleindex::placeOfIndex(origin, startIndex);
    if (!newest) return;
    // Summed in 64 bits because the length can be as large as INT_MAX, the cap of minutesBetween.
    const long long last = static_cast<long long>(startIndex) + minutes;
    // An end further back than any index names: the walk goes on to the oldest month.
    const std::optional<sampleindex::MonthSlot> oldest =
        last > INT_MAX ? std::nullopt : sampleindex::placeOfIndex(origin, static_cast<int>(last));
    // The year INT_MIN sorts before every real hour, so with no end to stop at, the loop ends only
    // at a missing month or after the last history slot.
    const sampleindex::MonthSlot stop =
        oldest
            ? sampleindex::MonthSlot{oldest->year, oldest->month, oldest->slot - oldest->slot % 60}
            : sampleindex::MonthSlot{INT_MIN, 1, 0};
    // From here on only the hour's slot is stepped. The index is not translated again for each
    // hour; it is merely counted along for the callback.
    sampleindex::MonthSlot hour{newest->year, newest->month, newest->slot - newest->slot % 60};
    // The history's slot of the hour's month, stepped with the hour rather than counted
    // again for every hour.
    long long back = (static_cast<long long>(h.year) * 12 + h.month) -
                     (static_cast<long long>(hour.year) * 12 + hour.month);
    // The end hour itself is included. The index moves on by 60 even for hours without data, so it
    // keeps telling how far back the hour lies from the start.
    for (long long index = startIndex; hour >= stop; index += 60) {
        if (back >= kMonthSlots) return;
        // A month newer than the history's holds nothing yet; the walk goes on into it.
        if (back >= 0) {
            const std::shared_ptr<const HourStatsMonth>& month =
                h.months[static_cast<std::size_t>(back)];
            // An empty slot ends the whole walk, not just this month: nothing behind it is looked
            // at.
            if (!month) return;
            // Slot 3200, for example, is day index 2 (3200 / 1440) and hour 5 (320 / 60): the
            // third of the month, 05:00.
            const HourRecord& r = month->hours[hour.slot / 1440][hour.slot % 1440 / 60];
            if (HourStatsMonth::hasData(r))
                fn(static_cast<int>(std::min<long long>(index, INT_MAX)), hour, r);
        }
        // Going below 0 means the first hour of the month has been done. The walk goes on at 23:00
        // of the previous month's last day, which is slot 44580 in a month of 31 days.
        hour.slot -= 60;
        if (hour.slot < 0) {
            if (--hour.month == 0) {
                hour.month = 12;
                --hour.year;
            }
            // The hour's month and the history slot have to move together; if one were stepped
            // without the other, records would be read from the wrong month.
            hour.slot = storecal::daysInMonth(hour.year, hour.month) * 1440 - 60;
            ++back;
        }
    }
}

// Everything in here is in stored units. Conversion happens when a query takes its figure out, so
// a kept summary stays usable when the display units change.
struct StatsManagerThread::RangeSummary {
    struct Channel {
        // The highest and lowest as the search finds them, from the newest hour back.
        float max = kHighestStart;
        sampleindex::MonthSlot maxHour;
        // The minute within maxHour. The two are joined into a time only when a search asks for
        // the date.
        int maxMinute = 0;
        // Tells a real extreme from the start value, which would otherwise pass for a reading.
        bool maxFound = false;
        float min = kLowestStart;
        sampleindex::MonthSlot minHour;
        int minMinute = 0;
        bool minFound = false;
        // The hour averages of the hours that had a value.
        double sum = 0.0;
        // Counts hours, not minutes: an hour with a single reading weighs as much in the average
        // as a full one.
        int count = 0;
    };
    // Indexed by the hour record's channel number, with kHourUV as the last one included.
    std::array<Channel, kHourUV + 1> channels;
    float sunshineHours = 0.0f;
    float windRunKm = 0.0f;
    float rainMm = 0.0f;
    // Whether some hour had the instrument each sum is counted from: without one the
    // period has no total, not a total of 0.
    bool sunshineCounted = false;
    bool windRunCounted = false;
    bool rainCounted = false;
};

// The lock is held for the lookup and again for the insertion, but not during the walk, so a long
// range doesn't hold up other queries. Two threads may therefore make the same summary at once;
// both results are equal and the first one inserted is kept.
std::shared_ptr<const StatsManagerThread::RangeSummary> StatsManagerThread::rangeSummary(
    int startIndex, int minutes) {
    const std::shared_ptr<const History> h = history();
    const sampleindex::Origin o = origin();
    // The origin belongs in the key because the same start index names another minute once a newer
    // reading has moved the origin.
    const std::array<int, 5> key{o.year, o.month, o.slot, startIndex, minutes};
    {
        std::lock_guard lock(summariesMutex_);
        // A weak reference is enough to recognise the snapshot and doesn't keep a replaced history
        // in memory. Once that history is gone, lock() gives null, which differs from the current
        // one, and the old walks are dropped.
        if (summariesOf_.lock() != h) {
            summaries_.clear();
            summariesOf_ = h;
        }
        const auto found = summaries_.find(key);
        if (found != summaries_.end()) return found->second;
    }
    auto made = std::make_shared<RangeSummary>();
    RangeSummary& sum = *made;
    walkHours(*h, o, startIndex, minutes,
              [&](int, const sampleindex::MonthSlot& hour, const HourRecord& r) {
                  for (int c = 0; c <= kHourUV; ++c) {
                      const HourStats& s = r[static_cast<std::size_t>(c)];
                      RangeSummary::Channel& out = sum.channels[static_cast<std::size_t>(c)];
                      // Strict comparisons from the newest hour back: of equal values the newest
                      // hour keeps its place.
                      if (s.max > out.max && s.max_minute != -1) {
                          out.max = s.max;
                          out.maxHour = hour;
                          out.maxMinute = s.max_minute;
                          out.maxFound = true;
                      }
                      // The lowest is tested apart from the highest, not as an alternative: the
                      // first hour with a reading normally sets both.
                      if (s.min < out.min && s.min_minute != -1) {
                          out.min = s.min;
                          out.minHour = hour;
                          out.minMinute = s.min_minute;
                          out.minFound = true;
                      }
                      // The rain counter gets no average, and averagesOf doesn't ask for one. Its
                      // extremes are still gathered, and its having a value serves as the sign of
                      // a rain gauge below.
                      if (c != kHourRainTotal && hasValue(s)) {
                          out.sum += s.average;
                          ++out.count;
                      }
                  }
                  // For sunshine, wind run and rain the max field carries the hour's amount rather
                  // than a peak, which is why it is added up.
                  if (r[kHourBrightSunshine].max > 0.0f)
                      sum.sunshineHours += r[kHourBrightSunshine].max;
                  sum.windRunKm += r[kHourWindRun].max;
                  sum.rainMm += r[kHourRain].max;
                  // The station counts its rain from the rain counter, the other locations from
                  // the rain rate; a sum above 0 was counted by something in any case.
                  const int rainChannel = which_location == 0 ? kHourRainTotal : kHourRainRate;
                  // Once true, these flags stay true for the whole range. A dry month whose gauge
                  // reported in just one hour thus has a total of 0, while a month without any
                  // such hour has none.
                  sum.rainCounted = sum.rainCounted || r[kHourRain].max > 0.0f ||
                                    hasValue(r[static_cast<std::size_t>(rainChannel)]);
                  sum.windRunCounted = sum.windRunCounted || r[kHourWindRun].max > 0.0f ||
                                       hasValue(r[kHourWindSpeed]);
                  // Sunshine needs solar radiation and humidity in the same hour; one of them
                  // alone doesn't count.
                  sum.sunshineCounted = sum.sunshineCounted || r[kHourBrightSunshine].max > 0.0f ||
                                        (hasValue(r[kHourSolar]) && hasValue(r[kHourHumidity]));
              });
    std::lock_guard lock(summariesMutex_);
    // Another thread may have moved the kept walks on to a newer snapshot in the meantime. This
    // result is then handed to its caller but not kept, as it would mix two histories.
    if (summariesOf_.lock() == h) {
        // When full, all walks are dropped at once instead of the oldest. At 12 months a year, 512
        // entries hold 42 whole years of a table. Callers still using a dropped summary keep it
        // alive through their own pointer.
        if (summaries_.size() >= kSummaryEntries) summaries_.clear();
        summaries_.emplace(key, made);
    }
    return made;
}

// Without a data manager the value stays in stored units.
float StatsManagerThread::converted(float value, DataTypeCode code) const {
    return myDM ? static_cast<float>(myDM->convert(value, code)) : value;
}

// The hour's slot is its first minute, so minute 7 of the hour at slot 1500 is slot 1507: day 2,
// 01:07.
double StatsManagerThread::convertEntryToDate(const sampleindex::MonthSlot& hour, int minute) {
    return sampleindex::instantOrNextOf({hour.year, hour.month, hour.slot + minute});
}

// Entries are matched by the times of the two ends, not by index: an index names another minute
// after each new reading, while the times of a past range stay put. The entry is returned as a
// copy, since the vector may grow as soon as the lock is released.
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
    // A full cache takes nothing more and evicts nothing. The entries it has go on answering, and
    // other ranges are worked out through rangeSummary.
    if (static_cast<int>(stats_cache_array.size()) >= kCacheEntries) return;
    // Checked again under this lock, because two threads can both miss the same range and both
    // come here with the answer.
    for (const CacheEntry& e : stats_cache_array) {
        if (e.start_time == entry.start_time && e.end_time == entry.end_time &&
            e.highest == entry.highest && e.selector == entry.selector) {
            return;
        }
    }
    stats_cache_array.push_back(entry);
}

// Asks the extremes cache first, then the shared hour walk, and converts to display units only at
// the end. A highest and a lowest search over the same range, for whatever quantity, can share one
// walk.
ExtremeResult StatsManagerThread::findHighestOrLowestOverRange(int start_index, int end_index,
                                                               DataTypeCode selector,
                                                               bool highest) {
    ExtremeResult result;
    if (!myDM) return result;
    // The times serve only as the cache key; the walk itself goes by the indexes.
    const auto startTime = static_cast<qint64>(myDM->getDateFromIndex(start_index));
    const auto endTime = static_cast<qint64>(myDM->getDateFromIndex(end_index));

    CacheEntry found{startTime, endTime, highest, selector, std::nullopt, std::nullopt};
    // A hit without a value is an answer too: the range is known to hold no reading and is not
    // walked again.
    if (const std::optional<CacheEntry> hit = getFromCache(startTime, endTime, selector, highest)) {
        found = *hit;
    } else {
        const int channel = channelOf(selector);
        // A quantity without a channel, or a range whose ends are the wrong way round, leaves the
        // entry without value and date.
        if (channel >= 0 && end_index >= start_index) {
            const std::shared_ptr<const RangeSummary> sum =
                rangeSummary(start_index, end_index - start_index);
            const RangeSummary::Channel& c = sum->channels[static_cast<std::size_t>(channel)];
            if (highest && c.maxFound) {
                // Kept in stored units, so that an entry made before a change of display units
                // still gives the right figure after it.
                found.value = c.max;
                found.date = convertEntryToDate(c.maxHour, c.maxMinute);
            } else if (!highest && c.minFound) {
                found.value = c.min;
                found.date = convertEntryToDate(c.minHour, c.minMinute);
            }
        }
        // A range that ends now changes with every reading.
        if (start_index != 0) addToCache(found);
    }
    if (!found.value) return result;
    result.value = converted(*found.value, selector);
    result.date = found.date;
    return result;
}

// Walks the hours itself instead of using rangeSummary, because it needs the index of each extreme
// and the cloud base, neither of which a summary holds. The indexes it reports are the start plus
// whole hours, so they place an extreme to the hour, not to the minute.
MinMaxStruct StatsManagerThread::initMinMaxOverPeriodInHours(float hours, int startIndex,
                                                             bool use_invalid, bool convert,
                                                             bool adjust_for_graphs) {
    // Hour records hold valid minutes only: use_invalid changes nothing here.
    static_cast<void>(use_invalid);
    MinMaxStruct m{};
    // Pointers to members let one loop update all the quantities that come straight from a
    // channel.
    struct Entry {
        float MinMaxStruct::*min;
        float MinMaxStruct::*max;
        std::int32_t MinMaxStruct::*max_index;
        std::int32_t MinMaxStruct::*min_index;
        int channel;
    };
// The name is pasted into four member names: temp gives min_temp, max_temp, max_temp_index and
// min_temp_index. The initialiser goes by position, so its order must match the fields of Entry;
// two swapped members of the same type would still compile.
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
    // Every entry starts as the data manager's do, those not computed here too: an
    // entry no hour touches then reads as no measurement, never as a 0.
    QNDDataManager::initMinMaxStruct(m);

    const std::shared_ptr<const History> h = history();
    const int S = startIndex;
    // The range includes both ends: 24 hours from 10:30 reach back to 10:30 the day before and so
    // touch 25 hour records.
    walkHours(*h, origin(), S, static_cast<int>(hours * 60.0f),
              [&](int index, const sampleindex::MonthSlot&, const HourRecord& r) {
                  const HourStats& t = r[kHourTemperature];
                  const HourStats& d = r[kHourDewPoint];
                  // Worked out from both: an hour without a temperature has none.
                  if (hasValue(t) && hasValue(d)) {
                      // The hour's highest temperature is paired with its highest dew point,
                      // giving one cloud base per hour. The period's highest and lowest are both
                      // picked from these hourly values.
                      const float cloudBase = WeatherAlgorithms::calcCloudBase(toFahrenheit(t.max),
                                                                               toFahrenheit(d.max));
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
                      // Strict comparisons again: of equal extremes the newest hour's index stays.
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
        // Humidity and solar radiation are not in the table and stay in stored units.
        for (const auto& c : conversions) {
            m.*c.min = converted(m.*c.min, c.code);
            m.*c.max = converted(m.*c.max, c.code);
        }
    }
    // Done after the conversion, so that the figure is a multiple of ten in the unit returned;
    // tens of the stored unit would turn into odd numbers when converted.
    m.min_cloudbase = truncatedToTens(m.min_cloudbase);
    m.max_cloudbase = truncatedToTens(m.max_cloudbase);
    m.start_index = S;
    m.period_in_hours = static_cast<std::int32_t>(hours);
    // Set even when no hour had data, so it doesn't tell whether anything was measured.
    m.valid = true;
    // The floor of 4 applies to the value as returned, after any conversion, and only to the
    // highest gust.
    if (adjust_for_graphs && m.max_windgust < 4.0f) m.max_windgust = 4.0f;
    return m;
}

// The mean is that of the hourly averages: hours averaging 10, 12 and 17 give 13. Dividing in
// stored units and converting the result once also keeps units with an offset, such as Fahrenheit,
// correct.
PeriodAverages StatsManagerThread::averagesOf(const RangeSummary& sum) const {
    // Each quantity is averaged over the hours that had a value of it; one no hour
    // had has no average.
    const auto mean = [&](int c,
                          std::optional<DataTypeCode> code = std::nullopt) -> std::optional<float> {
        const RangeSummary::Channel& s = sum.channels[static_cast<std::size_t>(c)];
        // Also keeps the division below from dividing by zero.
        if (s.count == 0) return std::nullopt;
        const auto v = static_cast<float>(s.sum / s.count);
        return code ? converted(v, *code) : v;
    };
    PeriodAverages a;
    a.avg_temp = mean(kHourTemperature, DataType::Temperature);
    a.avg_dew = mean(kHourDewPoint, DataType::Dewpoint);
    a.avg_windchill = mean(kHourWindChill, DataType::WindChill);
    a.avg_heatindex = mean(kHourHeatIndex, DataType::Temperature);
    // Called without a code, mean returns the stored figure unconverted, as for the other humidity
    // and the wind direction.
    a.avg_rh = mean(kHourHumidity);
    a.avg_pressure = mean(kHourPressure, DataType::Pressure);
    a.avg_windspeed = mean(kHourWindSpeed, DataType::WindSpeed);
    a.avg_windgust = mean(kHourGust, DataType::WindSpeed);
    a.avg_winddirection = mean(kHourWindDirection);
    a.avg_precipitation = mean(kHourRainRate, DataType::RainRate);
    a.avg_int_temp = mean(kHourIndoorTemperature, DataType::Temperature);
    a.avg_int_hum = mean(kHourIndoorHumidity);
    a.avg_solar_radiation = mean(kHourSolar, DataType::SolarRadiation);
    a.avg_uv = mean(kHourUV, DataType::UVIndex);
    return a;
}

std::optional<float> StatsManagerThread::totalOf(DataTypeCode quantity,
                                                 const RangeSummary& sum) const {
    switch (quantity) {
        case DataType::BrightSunshine:
            if (!sum.sunshineCounted) return std::nullopt;
            // Already in hours, so there is nothing to convert.
            return sum.sunshineHours;
        case DataType::WindRun:
            // The hour's own wind run: the sum of its minutes. The hour's "average" wind
            // speed is a running value weighted towards its last minutes, so it is no
            // measure of the distance the wind ran.
            if (!sum.windRunCounted) return std::nullopt;
            return converted(sum.windRunKm, DataType::WindRun);
        case DataType::RainRate:
            if (!sum.rainCounted) return std::nullopt;
            // Rain amounts go through the rain rate's code; the quantity has no separate code here
            // for its total.
            return converted(sum.rainMm, DataType::RainRate);
        default:
            return std::nullopt;
    }
}

PeriodAverages StatsManagerThread::getAverageOverPeriodInHours(int hours, int startIndex,
                                                               bool use_invalid) {
    static_cast<void>(use_invalid);
    // The summary lives until the end of this statement, long enough because averagesOf returns
    // its figures by value. Averages and totals asked for the same start and length share one kept
    // walk.
    return averagesOf(*rangeSummary(startIndex, hours * 60));
}

std::optional<float> StatsManagerThread::getTotalSunShineHoursOverPeriod(float hours,
                                                                         int startIndex,
                                                                         bool use_invalid) {
    static_cast<void>(use_invalid);
    // Fractions of an hour count to the whole minute: 0.5 hours is a length of 30.
    return totalOf(DataType::BrightSunshine,
                   *rangeSummary(startIndex, static_cast<int>(hours * 60.0f)));
}

std::optional<float> StatsManagerThread::getWindRunOverPeriodConverted(float hours, int startIndex,
                                                                       bool use_invalid) {
    static_cast<void>(use_invalid);
    return totalOf(DataType::WindRun, *rangeSummary(startIndex, static_cast<int>(hours * 60.0f)));
}

std::optional<float> StatsManagerThread::getTotalPrecipitationOverPeriod(float hours,
                                                                         int startIndex,
                                                                         bool use_invalid) {
    static_cast<void>(use_invalid);
    return totalOf(DataType::RainRate, *rangeSummary(startIndex, static_cast<int>(hours * 60.0f)));
}

PeriodAverages StatsManagerThread::getAverageOverRange(int startIndex, int endIndex) {
    // Reversed ends give an empty answer. Equal ends are a valid range and take the hour that
    // holds that minute.
    if (endIndex < startIndex) return {};
    return averagesOf(*rangeSummary(startIndex, minutesBetween(startIndex, endIndex)));
}

std::optional<float> StatsManagerThread::getTotalOverRange(DataTypeCode quantity, int startIndex,
                                                           int endIndex) {
    if (endIndex < startIndex) return std::nullopt;
    return totalOf(quantity, *rangeSummary(startIndex, minutesBetween(startIndex, endIndex)));
}

// Goes by calendar day straight through the months instead of by sample index, from today
// backwards, and stops at the first day with enough rain.
std::optional<double> StatsManagerThread::findLastRainDate(float* rain) {
    const std::shared_ptr<const History> h = history();
    const storecal::LocalFields now = storecal::localFields(qnd::Clock::shared().now());
    // Slot 0 is the month the history was last read in, which a new month begun
    // since does not change until its first reading is stored.
    int year = h->month == 0 ? now.year : h->year;
    int month = h->month == 0 ? now.month : h->month;
    for (int k = 0; k < kMonthSlots; ++k) {
        const std::shared_ptr<const HourStatsMonth>& m = h->months[static_cast<std::size_t>(k)];
        if (!m) return std::nullopt;
        // Worked out anew for each month: only in the current one do the day and hour of the clock
        // limit the search.
        const bool current = year == now.year && month == now.month;
        // A past month starts at its last day; the cap of 31 below keeps the day within the
        // record's array.
        const int firstDay = current ? now.day : m->day_count;
        for (int day = std::min(firstDay, 31); day >= 1; --day) {
            const int lastHour = current && day == now.day ? now.hour : 23;
            // Each day is summed on its own: 0.3 mm before midnight and 0.4 mm after it make
            // neither day a day of rain.
            float sum = 0.0f;
            for (int hour = lastHour; hour >= 0; --hour) {
                const HourRecord& r = m->hours[day - 1][hour];
                if (HourStatsMonth::hasData(r)) sum += r[kHourRain].max;
            }
            // Compared in stored millimetres before any conversion, so the limit doesn't depend on
            // the display unit. Exactly 0.5 is not enough.
            if (sum > 0.5f) {
                if (rain) *rain = converted(sum, DataType::RainRate);
                return storecal::localMidnight(year, month, day) + 60.0;
            }
        }
        // The date has to step back with the slot, since the returned day is built from it.
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    return std::nullopt;
}
