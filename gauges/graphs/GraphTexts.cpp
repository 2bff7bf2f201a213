/*
 * Supplies the words and positions for a history graph's scale key and time axis. keyText() picks
 * a title key and number format, and lookUp() turns such a key into display text. verticalLines()
 * works out the grid lines first; timeLabels() then hangs day labels on those same lines, or
 * spaces hour labels itself for a one-day graph. Label texts come from strftime or from a
 * GraphDateFormats, whose small cache changes even in const calls.
 */
#include "gauges/graphs/GraphTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>

#include "store/LocaleFormat.h"

namespace graphtext {

namespace {

constexpr char kContext[] = "QND";

// The English texts of the title keys: the units as the unit labels write them
// ("°C", "mb", "inHg"). The wind-speed titles of a graph that carries the first
// location's gusts have keys of their own; their texts are the plain titles.
struct EnglishText {
    const char* key;
    const char* text;
};
// A key missing here, such as "Wind Speed MPH", serves as its own English text. The double spaces
// in some keys are part of the key, as lookUp() compares them exactly.
constexpr EnglishText kEnglish[] = {
    {"Temperature C", "Temperature °C"},
    {"Temperature F", "Temperature °F"},
    {"Internal Temperature C", "Internal Temperature °C"},
    {"Internal Temperature F", "Internal Temperature °F"},
    {"Dewpoint C", "Dewpoint °C"},
    {"Dewpoint F", "Dewpoint °F"},
    {"Wind Chill C", "Wind Chill °C"},
    {"Wind Chill F", "Wind Chill °F"},
    {"Heat Index C", "Heat Index °C"},
    {"Heat Index F", "Heat Index °F"},
    {"Relative Humidity", "Relative Humidity %"},
    {"Internal Relative Humidity", "Internal Relative Humidity %"},
    {"Pressure mB", "Pressure mb"},
    {"Pressure in Hg", "Pressure inHg"},
    {"Pressure in hPa", "Pressure hPa"},
    {"Wind Speed  km/h", "Wind Speed km/h"},
    {"Wind Speed  km/h1", "Wind Speed km/h"},
    {"Wind Speed MPH1", "Wind Speed MPH"},
    {"Wind Speed Knots1", "Wind Speed Knots"},
    {"Wind Speed m/s1", "Wind Speed m/s"},
    {"Wind Direction Degrees", "Wind Direction °"},
};

std::tm localTm(double seconds) {
    // Rounds down rather than towards zero, so that -0.5 becomes -1, the second it lies in.
    const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

QString lookUp(const char* key) {
    const QString text = textformat::lookUp(kContext, key);
    // Getting the key itself back counts as having no table entry, so the English list is tried
    // next.
    if (text != QLatin1String(key)) return text;
    for (const EnglishText& e : kEnglish) {
        if (std::strcmp(e.key, key) == 0) return QString::fromUtf8(e.text);
    }
    return text;
}

QString localeId() {
    return lookUp("ISO_639-1Language_code");
}

KeyText keyText(DataTypeCode code, int units, bool firstLocation, float maximum) {
    switch (code) {
        // From here down to the cloud base, every unit other than 0 takes the second title.
        case DataType::Temperature:
            return {units == 0 ? "Temperature C" : "Temperature F", "%.0f"};
        case DataType::IndoorTemperature:
            return {units == 0 ? "Internal Temperature C" : "Internal Temperature F", "%.0f"};
        case DataType::Dewpoint:
            return {units == 0 ? "Dewpoint C" : "Dewpoint F", "%.0f"};
        case DataType::WindChill:
            return {units == 0 ? "Wind Chill C" : "Wind Chill F", "%.0f"};
        case DataType::HeatIndex:
            return {units == 0 ? "Heat Index C" : "Heat Index F", "%.0f"};
        case DataType::CloudBase:
            return {units == 0 ? "Cloud Base (Metres)" : "Cloud Base (Feet)", "%.0f"};
        case DataType::Humidity:
            return {"Relative Humidity", "%.0f"};
        case DataType::IndoorHumidity:
            return {"Internal Relative Humidity", "%.0f"};
        case DataType::SolarRadiation:
            return {"Solar Radiation W/m^2", "%.0f"};
        case DataType::UVIndex:
            return {"U.V. Index", "%.1f"};
        case DataType::Pressure:
            return {units == 0   ? "Pressure mB"
                    : units == 1 ? "Pressure in Hg"
                                 : "Pressure in hPa",
                    units == 1 ? "%.1f" : "%.0f"};
        case DataType::RainRate:
            // The key's upper value decides for all its numbers: up to 80 gives "%.1f", up to 100
            // gives "%.0f".
            if (units == 0) return {"Precipitation mm/h", maximum < 100.0f ? "%.1f" : "%.0f"};
            if (units == 1) return {"Precipitation in/h", "%.2f"};
            return {};
        case DataType::RainTotal:
            if (units == 0) return {"Precipitation mm/day", "%.1f"};
            if (units == 1) return {"Precipitation in/day", "%.2f"};
            return {};
        case DataType::WindSpeed: {
            static constexpr const char* kWithGusts[] = {"Wind Speed  km/h1", "Wind Speed MPH1",
                                                         "Wind Speed Knots1", "Wind Speed m/s1"};
            static constexpr const char* kPlain[] = {"Wind Speed  km/h", "Wind Speed MPH",
                                                     "Wind Speed Knots", "Wind Speed m/s"};
            // Keeps the index inside the four-entry arrays; other units get neither title nor
            // format.
            if (units < 0 || units > 3) return {};
            return {firstLocation ? kWithGusts[units] : kPlain[units], "%.0f"};
        }
        case DataType::WindDirection:
            return {"Wind Direction Degrees", nullptr};
        default:
            return {};
    }
}

QString strftimeLocal(double seconds, const char* pattern) {
    const std::tm tm = localTm(seconds);
    char buffer[64];
    // strftime returns 0 when the text does not fit the buffer, and the label is then empty.
    const size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(n));
}

// The formatters are built from the parameter, not from locale_, which is declared after them and
// so is initialised last.
GraphDateFormats::GraphDateFormats(const QString& localeId)
    : twelveHour(QStringLiteral("h:mm a"), localeId),
      weekday(QStringLiteral("EEE"), localeId),
      dayMonth(QStringLiteral("d LLL"), localeId),
      weekdayDayMonth(QStringLiteral("EEE d LLL"), localeId),
      locale_(localeId) {}

// Recognises the pattern by its address, not its contents: a copy of one of the four formatters is
// still formatted correctly, but skips the cache.
QString GraphDateFormats::text(const qnd::DateFormatter& pattern, double seconds) const {
    const qnd::DateFormatter* const own[] = {&twelveHour, &weekday, &dayMonth, &weekdayDayMonth};
    const int which =
        static_cast<int>(std::find(std::begin(own), std::end(own), &pattern) - std::begin(own));
    if (which == 4) return pattern.format(seconds);
    for (const Remembered& r : remembered_) {
        // Seconds must match exactly. Unused slots hold pattern -1 and so never match.
        if (r.pattern == which && r.seconds == seconds) return r.text;
    }
    Remembered& r = remembered_[nextRemembered_];
    // The slots are reused in a ring: after 63 comes 0, which overwrites the oldest text.
    nextRemembered_ = (nextRemembered_ + 1) % remembered_.size();
    r = {which, seconds, pattern.format(seconds)};
    return r.text;
}

QString hourLabel(double seconds, bool twentyFour, const GraphDateFormats& formats) {
    return twentyFour ? strftimeLocal(seconds, "%H:%M") : formats.text(formats.twelveHour, seconds);
}

double twelveHourShift(double seconds) {
    const int hour = localTm(seconds).tm_hour;
    // These hours read 1 to 9 on a 12-hour clock: 13 shows as 1 and shifts by 38, while 0 shows as
    // 12 and shifts by 44.
    const bool oneDigit = (hour >= 1 && hour <= 9) || (hour >= 13 && hour <= 21);
    return oneDigit ? 38.0 : 44.0;
}

QString dayLabel(double seconds, double room, int scale, const GraphDateFormats& formats) {
    if (room <= 34.0) return strftimeLocal(seconds, "%d");
    if (room < 80.0) {
        return formats.text(scale == 7 ? formats.weekday : formats.dayMonth, seconds);
    }
    return formats.text(formats.weekdayDayMonth, seconds);
}

}  // namespace graphtext

namespace graphgrid {

std::vector<double> verticalLines(const QRectF& bounds, int n, std::optional<double> date) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double left = bounds.x() + 26.0;
    const double width = bounds.width() - 26.0;
    const int hourLines = bounds.width() < 700.0 ? 12 : 24;
    // Sized for this grid alone: as many lines as it draws.
    std::vector<double> xs(static_cast<size_t>(std::max(n, n == 4 ? hourLines : 1)), nan);
    if (n > 4) {
        int minutes = 0;  // no date: as if the scrolled minute were midnight
        if (date) {
            // Minutes since local midnight: 06:00 gives 360. Taking the floor keeps the remainder
            // at 0 or above for dates before 1970 too.
            const double local = std::floor((*date + qnd::localUtcOffsetSeconds(*date)) / 60.0);
            minutes = static_cast<int>(local - std::floor(local / 1440.0) * 1440.0);
        }
        for (int i = 0; i < n; ++i) {
            xs[static_cast<size_t>(i)] =
                left + i * width / n + (1440 - minutes) * width / (1440.0 * n);
        }
    } else if (n == 4) {
        // Twelve parts of four days are 8 hours each, twenty-four parts 4 hours.
        for (int i = 1; i < hourLines; ++i)
            xs[static_cast<size_t>(i)] = left + i * width / hourLines;
    } else {
        for (int i = 1; i < n; ++i) xs[static_cast<size_t>(i)] = left + i * width / n;
    }
    return xs;
}

namespace {

// An instant whose local clock reads `wall` (seconds since 1970 as read off the wall
// clock). In the hour the clock skips in spring none does; the same minute a day
// earlier stands in, since an hour label shows only the time of day.
double instantReading(double wall) {
    for (const double w : {wall, wall - 86400.0}) {
        // The first guess takes the offset at the wrong instant, so it is checked and corrected
        // once. If clocks jump from 02:00 (UTC+1) to 03:00 (UTC+2), a wall time of 02:30 gives
        // 00:30 UTC, reading 01:30, then 01:30 UTC, reading 03:30. Neither matches, so the day
        // before is tried.
        double t = w - qnd::localUtcOffsetSeconds(w);
        for (int tries = 0; tries < 2; ++tries) {
            if (t + qnd::localUtcOffsetSeconds(t) == w) return t;
            t = w - qnd::localUtcOffsetSeconds(t);
        }
    }
    return wall - qnd::localUtcOffsetSeconds(wall);
}

}  // namespace

std::vector<Label> timeLabels(const QRectF& bounds, int scale, double date,
                              const std::vector<double>& lines, bool twentyFour,
                              const graphtext::GraphDateFormats& formats) {
    std::vector<Label> labels;
    const double ox = bounds.x();
    const double w = bounds.width();
    if (scale == 1) {
        // Hours between labels: a width of 500 gives 4, so j runs 24, 20 and so on down to 4, with
        // 24 standing for `date` itself.
        const int r = w < 300.0 ? 8 : w < 700.0 ? 4 : w < 1200.0 ? 2 : 1;
        const double u = (w - 26.0) / 24.0;
        // The lines step through the stored minutes, one per minute of the wall clock,
        // so an hour to the left is an hour earlier on the wall clock: on the days the
        // clock moves that is not 3600 seconds earlier.
        const double wall = date + qnd::localUtcOffsetSeconds(date);
        for (int j = 24; j > 0; j -= r) {
            const double t = instantReading(wall - (24 - j) * 3600.0);
            // The hour line is at ox + 26 + j * u. A 24-hour label starts 26 left of it, a 12-hour
            // one 38 or 44 left.
            const double x =
                twentyFour ? ox + j * u : ox + 26.0 + j * u - graphtext::twelveHourShift(t);
            labels.push_back({x, graphtext::hourLabel(t, twentyFour, formats)});
        }
        return labels;
    }
    if (w < 5.0 * scale) return labels;
    // The distance between the first two lines gives the width of a day, so both must exist. Lines
    // made by verticalLines() for four days or fewer have NaN first and get no day labels.
    if (lines.size() < 2 || std::isnan(lines[0]) || std::isnan(lines[1])) return labels;
    const double day = std::floor(lines[1] - lines[0]);
    // Thins out crowded labels: 30 days on a width of 700 lie between 600 and 1200, so every
    // second day is labelled.
    const int r = w > 40.0 * scale ? 1 : w >= 20.0 * scale ? 2 : 4;
    for (int k = 1; k <= scale; k += r) {
        const size_t at = static_cast<size_t>(k - 1);
        if (at >= lines.size() || std::isnan(lines[at])) continue;
        // The last line is the midnight that began the day of `date`, so k == scale takes `date`
        // itself and each earlier line one day less.
        const double t = date - (scale - k) * 86400.0;
        // Skipped days lend their space: each label has r days of room.
        labels.push_back({lines[at], graphtext::dayLabel(t, r * day, scale, formats)});
    }
    return labels;
}

}  // namespace graphgrid
