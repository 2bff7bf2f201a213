#pragma once
// The hourly statistics file (<month file>.hrs) beside each month file: for every
// hour of the month, max / min / average of fifteen stored quantities with the
// minutes of the extremes, plus the hour's rain, wind run and bright sunshine. It
// is rebuilt whole from the month in memory after every write of the month file,
// and read back by the statistics thread, which then never touches minute data.
//
// File: "V:1\n", then one line per complete hour, days in order:
//   day \t hour \t then 18 groups of  max \t maxMinute \t min \t minMinute \t average \t\t
// A value of exactly 0 is written "0\t"; max and min otherwise "%.3f\t", the average
// "%.4f\t\t". Channels 15-17 hold their sum in max, then "0\t" four times.
//
// Thread-safety: pure functions over the caller's data; the file is replaced
// atomically, so a reader sees the old or the new file.

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/DMSample.h"
#include "store/LocalCalendar.h"
#include "store/StoreFileIO.h"

/// One quantity over one hour, in stored units.
struct HourStats {
    float max = 0.0f;      ///< largest value (channels 15-17: the hour's sum)
    int max_minute = 0;    ///< minute of the hour of its first occurrence; -1: no valid value
    float min = 0.0f;      ///< smallest value
    int min_minute = 0;    ///< minute of its first occurrence; -1: none
    float average = 0.0f;  ///< running average: each new value v makes it (average + v) / 2
};

/// Channels of an hour record, in file order.
enum HourChannel : int {
    kHourTemperature = 0,
    kHourDewPoint = 1,
    kHourWindChill = 2,
    kHourHeatIndex = 3,
    kHourPressure = 4,
    kHourWindSpeed = 5,
    kHourGust = 6,
    kHourWindDirection = 7,
    kHourRainRate = 8,
    kHourRainTotal = 9,
    kHourHumidity = 10,
    kHourIndoorHumidity = 11,
    kHourIndoorTemperature = 12,
    kHourSolar = 13,
    kHourUV = 14,
    kHourRain = 15,            ///< rain in the hour, mm (sum)
    kHourWindRun = 16,         ///< wind run, km (sum)
    kHourBrightSunshine = 17,  ///< hours of bright sunshine (sum)
    kHourChannelCount = 18,
};

using HourRecord = std::array<HourStats, kHourChannelCount>;

/// One month of hour records as the statistics thread keeps them.
struct HourStatsMonth {
    /// The day (1-based) of the last hour line read: the month's days for a whole file.
    int day_count = 0;
    /// hours[d - 1][h]: day d, hour h. Hours without a line in the file hold no data
    /// (every minute -1, every value 0).
    HourRecord hours[31][24];

    /// An hour record has data when some quantity has a value in it (its maximum has a
    /// minute): an hour of a station or a file without a thermometer counts too.
    static bool hasData(const HourRecord& r) {
        for (int c = kHourTemperature; c <= kHourUV; ++c) {
            if (r[static_cast<std::size_t>(c)].max_minute >= 0) return true;
        }
        return false;
    }
};

namespace hourlystats {

/// The value a minute gives a quantity channel (0-14), when it gives one: the minute
/// must be a stored sample (good or synthesized) that holds the quantity.
bool channelValue(const DMSample& sample, int channel, float* value);

/// Starts a record from the hour's first minute (setMinMaxAverage).
void setMinMaxAverage(HourStats& stats, const DMSample& sample, int minute, int channel);
/// Folds one more minute into a record (calcMinMaxAverage).
void calcMinMaxAverage(HourStats& stats, const DMSample& sample, int minute, int channel);

/// The file's text for a month's minutes. `location` chooses how rain is counted:
/// the station (0) by the rise of its rain counter, the others by the rain rate.
/// `skipped` are the month's slots that name no instant (storecal::skippedSlots):
/// whatever they hold counts for nothing, as if the minutes were not there, so the
/// text depends only on the minutes that passed, not on what the month in memory or
/// the month file left in the wall-clock hour the clock skipped.
/// `repeated` are the slots that name two instants (storecal::repeatedSlots): each
/// holds a minute of either pass (storecal::holdsLaterPass), and the station's rain
/// counter is followed through them in the order the minutes passed, so that a day's
/// rain is the counter's rise over the day whatever mix of passes they hold. Every
/// other quantity takes them in wall-clock order, as any other hour.
/// `counterBefore` is the station's rain counter as the month before left it
/// (lastRainCounter): the month's first counted minute rises from it, so the rain a
/// reading at 00:00 on the 1st finds is the new month's, in hour 0 of day 1, as a
/// reading at 00:00 of any other day gives its rise to that day's hour 0. Without it
/// (no month before, or none of its minutes held the counter) the first counted
/// minute only sets where the counting starts.
std::string buildText(const MonthSamples& samples, int location,
                      const std::vector<storecal::SlotRun>& skipped = {},
                      const std::vector<storecal::SlotRun>& repeated = {},
                      std::optional<float> counterBefore = std::nullopt);

/// calcStats: rebuilds the file at `path` from the month (its month_start_date names
/// the month, for the minutes the clock skips and repeats); `counterBefore` as for
/// buildText.
storeio::WriteOutcome calcStats(const QString& path, const MonthData& month, int location,
                                std::optional<float> counterBefore = std::nullopt);

/// The station's rain counter as a month leaves it: that of the last of its minutes,
/// in the order they passed, that the hourly statistics count rain at (a stored
/// reading, good or synthesized, holding the counter; not one of the minutes the
/// clock skipped). None when no minute of the month holds it.
std::optional<float> lastRainCounter(const MonthData& month);

/// Parses a file's text into hour records (readData); nullptr when the text is not
/// acceptable: empty, not starting with "V:1", no hour line within 20 bytes of the
/// version, a token that is not a number, a day outside 1-31 or an hour outside 0-23,
/// or a line cut short.
std::unique_ptr<HourStatsMonth> parse(std::string_view text);

}  // namespace hourlystats
