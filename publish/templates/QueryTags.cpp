#include "publish/templates/QueryTags.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <ctime>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/CFormat.h"
#include "platform/DateFormat.h"
#include "store/LocalCalendar.h"
#include "store/LocaleFormat.h"

namespace {

// ---- the tag ----

const QString kOpen = QStringLiteral("STAT$");
constexpr QChar kClose = QLatin1Char('$');
/// A tag must close before this character position of the page.
constexpr qsizetype kCloseLimit = 4000000;

// ---- answers ----

const QString kNotAvailable = QStringLiteral("N/A");
const QString kBadTag = QStringLiteral("***Syntax Error - bad STAT$ tag.");
const QString kNoFunction = QStringLiteral("Syntax Error");
const QString kNoVariable =
    QStringLiteral("***Syntax Error - expecting a variable type; or example EXTHUMIDITY or RAIN");
const QString kBadVariable = QStringLiteral(
    "***Syntax Error - expecting a variable type; or example EXTHUMIDITY or TEMPERATURE");
const QString kNoRange = QStringLiteral(
    "***Syntax Error - no time range - expecting one of "
    "TODAY/YESTERDAY/THISWEEK/THISMONTH/THISYEAR/ALLTIME etc***");
const QString kBadRange = QStringLiteral(
    "***Syntax Error - bad time range - expecting one of "
    "TODAY/YESTERDAY/THISWEEK/THISMONTH/THISYEAR/ALLTIME etc***");
const QString kBadStart = QStringLiteral(
    "***Syntax Error - bad start date in user date range - expecting yyyy-mm-dd/yyyy-mm-dd***");
const QString kBadEnd = QStringLiteral(
    "***Syntax Error - bad end date in user date range - expecting yyyy-mm-dd/yyyy-mm-dd***");
const QString kSunshineTotalOnly =
    QStringLiteral("***Error - Only TOTAL can be used for sunshine hours***");
const QString kNoAverageTime = QStringLiteral("***Error - No time available for averages***");

/// The statistics manager's mark for no data, and the hour change's.
constexpr float kNoStats = 1000000.0f;
constexpr float kNoDelta = 10000000.0f;

// ---- variables ----

/// How a variable's numbers are written (the first matching row of the format table).
enum class Format {
    ExtHumidity,
    Rain,
    IntHumidity,
    WindSpeed,
    WindGust,
    WindDirection,
    Temperature,
    Dewpoint,
    Other,
};

struct Variable {
    std::string_view name;
    DataTypeCode current;  ///< CURRENT
    DataTypeCode delta;    ///< DELTA1
    DataTypeCode stats;    ///< MAX, MIN, AVERAGE, TOTAL
    Format format;
};

// The statistics manager answers the highest wind speed from the gusts, so asking
// the gust's highest as wind speed gives the highest gust, and its lowest and
// average are of the wind speed.
constexpr std::array<Variable, 17> kVariables = {{
    {"TEMPERATURE", 1, 1, 1, Format::Temperature},
    {"INTTEMPERATURE", 11, 11, 11, Format::Temperature},
    {"DEWPOINT", 2, 2, 2, Format::Dewpoint},
    {"WINDCHILL", 3, 3, 3, Format::Temperature},
    {"HEATINDEX", 15, 15, 15, Format::Temperature},
    {"PRESSURE", 4, 4, 4, Format::Other},
    {"WINDSPEED", 5, 5, 5, Format::WindSpeed},
    {"AVERAGEWINDSPEED", 22, 5, 5, Format::Other},
    {"WINDRUN", 13, 13, 13, Format::Other},
    {"WINDGUST", 12, 12, 5, Format::WindGust},
    {"WINDDIRECTION", 6, 6, 6, Format::WindDirection},
    {"RAIN", 7, 7, 7, Format::Rain},
    {"EXTHUMIDITY", 9, 9, 9, Format::ExtHumidity},
    {"INTHUMIDITY", 10, 10, 10, Format::IntHumidity},
    {"SOLAR", 17, 17, 17, Format::Other},
    {"UV", 18, 18, 18, Format::Other},
    {"SUNSHINEHOURS", 50, 50, 50, Format::Other},
}};

const Variable* findVariable(const QString& name) {
    for (const Variable& v : kVariables) {
        if (name == QLatin1String(v.name.data(), static_cast<qsizetype>(v.name.size()))) return &v;
    }
    return nullptr;
}

bool isRain(const Variable& v) {
    return v.format == Format::Rain;
}

// ---- functions ----

enum QueryType { kHighest = 1, kLowest = 2, kAverage = 3, kTotal = 4 };

int queryTypeOf(const QString& function) {
    if (function == QLatin1String("MAX")) return kHighest;
    if (function == QLatin1String("MIN")) return kLowest;
    if (function == QLatin1String("AVERAGE")) return kAverage;
    return kTotal;  // TOTAL, and any word it does not know
}

/// Whether the statistics manager answers this query type for this quantity. It
/// totals only rain, wind run and sunshine, and averages everything but wind run;
/// for anything else it logs its own complaint and leaves the value unset, which
/// the page shows as no data rather than as a made-up zero.
bool statisticsAnswer(int type, DataTypeCode code) {
    if (type == kTotal) return code == 7 || code == 13 || code == 50;
    if (type == kAverage) return code != 13;
    return true;
}

// ---- numbers ----

QString fixed(int decimals, float value) {
    return qnd::cformat("%.*f", decimals, static_cast<double>(value));
}

// ---- ranges ----

/// How the time of an extreme is written.
enum class TimeKind { TimeOfDay, DateAndTime };

struct Range {
    int from = 0;  ///< the older end
    int to = 0;    ///< the newer end
    TimeKind time = TimeKind::DateAndTime;
    bool seasonOffset = false;  ///< THISSEASON: the season's rain offset applies
    bool annualOffset = false;  ///< THISYEAR: the year's rain offset applies
};

/// The instant of a local wall-clock time; fields out of their range carry over
/// (day 0 is the last day of the previous month). A time the clock skipped is
/// taken as the clock would have read it without the move.
double localInstant(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<double>(mktime(&tm));
}

/// A user date's numbers: "2008-01-31" gives 2008, 1, 31. Each field is read as its
/// leading integer; none when the text does not have exactly three fields.
std::optional<std::array<int, 3>> userDate(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3) return std::nullopt;
    std::array<int, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const QByteArray field = parts[static_cast<qsizetype>(i)].toUtf8();
        const long long n = qnd::parseLeadingInt(field.constData(), nullptr);
        out[i] = static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
    }
    return out;
}

bool plausible(const std::array<int, 3>& d) {
    return d[0] > 1899 && d[1] >= 1 && d[1] <= 12 && d[2] >= 1 && d[2] <= 31;
}

// ---- one pass ----

class Pass {
public:
    explicit Pass(QueryTagSource& source) : source_(source), settings_(source.settings()) {}

    std::optional<QString> answer(const QString& request);

private:
    QString current(const Variable& v);
    QString delta(const Variable& v);
    QString statistics(const Variable& v, const QString& function, const QString& rangeText,
                       bool wantTime);
    /// The range's indexes, or the error text that answers the tag.
    std::variant<Range, QString> rangeOf(const QString& text);
    QString timeOf(int index, TimeKind kind);
    QString numberFor(const Variable& v, bool delta, float value);
    QString statisticsNumber(const Variable& v, int type, float value, const Range& range);
    int temperatureDecimals(DataTypeCode unitCode) { return source_.units(unitCode) == 1 ? 1 : 2; }
    const qnd::DateFormatter& formatter(std::unique_ptr<qnd::DateFormatter>& slot,
                                        const char* pattern);

    QueryTagSource& source_;
    const QueryTagSource::Settings settings_;
    std::unique_ptr<qnd::DateFormatter> twelveHour_, dateTime12_, dateTime24_;
};

std::optional<QString> Pass::answer(const QString& request) {
    const qsizetype first = request.indexOf(QLatin1Char(':'));
    if (first < 0) return kBadTag;
    const QString variableName = request.left(first);

    QString function;
    QString range;
    bool wantTime = false;
    const qsizetype second = request.indexOf(QLatin1Char(':'), first + 1);
    if (second < 0) {
        // The short form names its function anywhere in its second field.
        const QString rest = request.mid(first + 1);
        if (rest.contains(QLatin1String("CURRENT"))) {
            function = QStringLiteral("CURRENT");
        } else if (rest.contains(QLatin1String("DELTA1"))) {
            function = QStringLiteral("DELTA1");
        } else {
            source_.log(textformat::tr("CustomWebPagesThread",
                                       "Error in custom web page when parsing %@", {request}));
            return kNoFunction;
        }
    } else {
        function = request.mid(first + 1, second - first - 1);
        const qsizetype third = request.indexOf(QLatin1Char(':'), second + 1);
        if (third < 0) {
            range = request.mid(second + 1);
        } else {
            range = request.mid(second + 1, third - second - 1);
            if (!request.mid(third + 1).contains(QLatin1String("TIME"))) return std::nullopt;
            wantTime = true;
        }
    }

    if (variableName.isEmpty()) return kNoVariable;
    const Variable* v = findVariable(variableName);
    if (!v) return kBadVariable;

    if (function == QLatin1String("CURRENT")) return current(*v);
    if (function == QLatin1String("DELTA1")) return delta(*v);
    return statistics(*v, function, range, wantTime);
}

QString Pass::current(const Variable& v) {
    // Wind run and sunshine are counted over periods; the reading has neither. Nor
    // has it a quantity the station does not measure: no 0 stands in for either.
    if (v.current == 13 || v.current == 50) return kNotAvailable;
    const std::optional<float> value = source_.currentValue(v.current);
    if (!value) return kNotAvailable;
    return numberFor(v, false, *value);
}

QString Pass::delta(const Variable& v) {
    const float change = source_.hourDelta(v.delta);
    if (change == kNoDelta || change == -kNoDelta) return kNotAvailable;
    return numberFor(v, true, change);
}

QString Pass::statistics(const Variable& v, const QString& function, const QString& rangeText,
                         bool wantTime) {
    const int type = queryTypeOf(function);

    // Today's rain total is the station's own count, whatever the option says.
    if (rangeText == QLatin1String("TODAY") && type == kTotal && isRain(v)) {
        const std::optional<float> today = source_.currentValue(14);
        if (!today || *today == kNoStats || *today == -kNoStats) return kNotAvailable;
        return fixed(2, *today);
    }

    std::variant<Range, QString> found = rangeOf(rangeText);
    if (const QString* error = std::get_if<QString>(&found)) return *error;
    const Range range = std::get<Range>(found);

    if (v.stats == 50 && type != kTotal) return kSunshineTotalOnly;
    if (wantTime && type == kAverage) return kNoAverageTime;
    if (!statisticsAnswer(type, v.stats)) return kNotAvailable;

    StatsQuery query;
    query.query_type = type;
    query.data_type = v.stats;
    query.from_index = range.from;
    query.to_index = range.to;
    query.location = 0;
    const StatsQueryReply reply = source_.handleQuery(query);

    // A range without a reading of the quantity has no figure, and no time of one.
    if (reply.value == kNoStats || reply.value == -kNoStats) return kNotAvailable;
    if (wantTime) return timeOf(reply.index, range.time);
    return statisticsNumber(v, type, reply.value, range);
}

std::variant<Range, QString> Pass::rangeOf(const QString& text) {
    const double now = source_.now();
    const storecal::LocalFields f = storecal::localFields(now);
    const QDate today(f.year, f.month, f.day);
    const double midnight = localInstant(f.year, f.month, f.day);
    const auto index = [this](double date) { return source_.indexFromDate(date); };
    const int nowIndex = index(now);

    Range r;
    r.to = nowIndex;
    if (text == QLatin1String("TODAY")) {
        r.from = index(midnight);
        r.time = TimeKind::TimeOfDay;
    } else if (text == QLatin1String("24HRS")) {
        r.from = r.to + 1440;
        r.time = TimeKind::TimeOfDay;
    } else if (text == QLatin1String("1HR")) {
        r.from = r.to + 60;
        r.time = TimeKind::TimeOfDay;
    } else if (text == QLatin1String("TODAYSINCE9")) {
        // Before nine the day since nine began yesterday. Starting at five past
        // leaves out the last reading of the day before.
        const int day = f.hour <= 8 ? f.day - 1 : f.day;
        r.from = index(localInstant(f.year, f.month, day, 9, 5)) - 1;
        r.time = TimeKind::TimeOfDay;
    } else if (text == QLatin1String("YESTERDAY")) {
        r.from = index(localInstant(f.year, f.month, f.day - 1, 0, 1));
        r.to = index(midnight - 60.0);
        r.time = TimeKind::TimeOfDay;
    } else if (text == QLatin1String("THISWEEK")) {
        const int weekday = today.dayOfWeek() % 7;  // Sunday 0
        r.from = index(localInstant(f.year, f.month, f.day - weekday, 0, 1));
    } else if (text == QLatin1String("LASTWEEK")) {
        const int weekday = today.dayOfWeek() % 7;
        r.from = index(localInstant(f.year, f.month, f.day - weekday - 7, 0, 1));
        r.to = index(localInstant(f.year, f.month, f.day - weekday) - 60.0);
    } else if (text == QLatin1String("THISMONTH")) {
        r.from = index(localInstant(f.year, f.month, 1, 0, 1));
    } else if (text == QLatin1String("LASTMONTH")) {
        r.from = index(localInstant(f.year, f.month - 1, 1, 0, 1));
        r.to = index(localInstant(f.year, f.month, 1) - 60.0);
    } else if (text == QLatin1String("THISYEAR")) {
        r.from = index(localInstant(f.year, 1, 1, 0, 1));
        r.annualOffset = true;
    } else if (text == QLatin1String("LASTYEAR")) {
        r.from = index(localInstant(f.year - 1, 1, 1, 0, 1));
        r.to = index(localInstant(f.year, 1, 1) - 60.0);
    } else if (text == QLatin1String("THISSEASON") || text == QLatin1String("LASTSEASON")) {
        // The setting counts January as 0; one out of its range means January.
        int month = settings_.rainSeasonStartMonth + 1;
        if (month < 1 || month > 12) month = 1;
        const int year = month <= f.month ? f.year : f.year - 1;
        const double seasonStart = localInstant(year, month, 1, 0, 1);
        if (text == QLatin1String("THISSEASON")) {
            r.from = index(seasonStart);
            r.seasonOffset = true;
        } else {
            r.from = index(localInstant(year - 1, month, 1, 0, 1));
            r.to = index(seasonStart - 60.0);
        }
    } else if (text == QLatin1String("ALLTIME")) {
        r.from = source_.oldestIndex();
        r.to = 0;
    } else {
        const QStringList ends = text.split(QLatin1Char('/'));
        if (ends.size() != 2) return kNoRange;
        const std::optional<std::array<int, 3>> start = userDate(ends[0]);
        const std::optional<std::array<int, 3>> end = userDate(ends[1]);
        if (!start || !end) return kBadRange;
        if (!plausible(*start)) return kBadStart;
        if (!plausible(*end)) return kBadEnd;
        r.from = index(localInstant((*start)[0], (*start)[1], (*start)[2], 0, 0, 1));
        r.to = index(localInstant((*end)[0], (*end)[1], (*end)[2], 0, 0, 1));
    }
    // The periods that reach to now start no later than now.
    const bool toNow = text == QLatin1String("TODAY") || text == QLatin1String("24HRS") ||
                       text == QLatin1String("1HR") || text == QLatin1String("TODAYSINCE9");
    if (toNow && r.from < 0) r.from = 0;
    return r;
}

const qnd::DateFormatter& Pass::formatter(std::unique_ptr<qnd::DateFormatter>& slot,
                                          const char* pattern) {
    if (!slot) {
        slot = std::make_unique<qnd::DateFormatter>(QString::fromLatin1(pattern),
                                                    source_.dateLocale());
    }
    return *slot;
}

QString Pass::timeOf(int index, TimeKind kind) {
    const double date = source_.dateFromIndex(index);
    const bool clock24 = settings_.timeUnitsMenu == 1;
    if (kind == TimeKind::TimeOfDay) {
        if (!clock24) return formatter(twelveHour_, "h:mm a").format(date);
        const storecal::LocalFields f = storecal::localFields(date);
        return qnd::cformat("%02d:%02d", f.hour, f.minute);
    }
    return clock24 ? formatter(dateTime24_, "d MMM yyyy HH:mm").format(date)
                   : formatter(dateTime12_, "d MMM yyyy h:mm a").format(date);
}

QString Pass::numberFor(const Variable& v, bool delta, float value) {
    switch (v.format) {
        case Format::ExtHumidity:
        case Format::IntHumidity:
        case Format::WindDirection:
            return fixed(0, value);
        case Format::WindSpeed:
        case Format::WindGust:
            return fixed(delta ? 2 : 0, value);
        case Format::Temperature:
            return fixed(temperatureDecimals(1), value);
        case Format::Dewpoint:
            return fixed(temperatureDecimals(2), value);
        case Format::Rain:
        case Format::Other:
            break;
    }
    return fixed(2, value);
}

QString Pass::statisticsNumber(const Variable& v, int type, float value, const Range& range) {
    switch (v.format) {
        case Format::ExtHumidity:
        case Format::IntHumidity:
        case Format::WindSpeed:
            return fixed(0, value);
        case Format::Rain:
            if (type == kAverage) return fixed(4, value);
            break;
        case Format::Temperature:
            return fixed(temperatureDecimals(1), value);
        case Format::Dewpoint:
            return fixed(temperatureDecimals(2), value);
        case Format::WindGust:
        case Format::WindDirection:
        case Format::Other:
            break;
    }
    // The offsets carry the rain the station did not see (kept before it was set up,
    // or on another gauge) into this season's and this year's totals.
    if (type == kTotal) {
        if (range.seasonOffset) value += settings_.rainSeasonOffset;
        if (range.annualOffset && isRain(v)) value += settings_.rainAnnualOffset;
    }
    return fixed(2, value);
}

}  // namespace

QueryTags::QueryTags(QueryTagSource& source) : source_(source) {}

std::optional<QString> QueryTags::getQueryResult(const QString& request) {
    return Pass(source_).answer(request);
}

void QueryTags::processQueryTags(QString& page) {
    if (!page.contains(kOpen)) return;
    Pass pass(source_);

    // The page is read once from start to end and written anew; answers go into the
    // new text only, so an answer is never read as the start of another tag (the
    // bad-tag answer names "STAT$"). Each distinct tag is answered once and every
    // copy of it gets that answer.
    QHash<QString, QString> answered;
    std::vector<std::pair<QString, QString>> inOrder;
    QString out;
    out.reserve(page.size());
    qsizetype cursor = 0;
    for (;;) {
        const qsizetype open = page.indexOf(kOpen, cursor);
        if (open < 0) break;
        const qsizetype close = page.indexOf(kClose, open + kOpen.size());
        // Where the closing "$" would lie in the page with the tags before replaced.
        if (close < 0 || out.size() + (close - cursor) >= kCloseLimit) break;
        const QString tag = page.mid(open, close + 1 - open);
        auto it = answered.constFind(tag);
        if (it == answered.constEnd()) {
            const std::optional<QString> answer =
                pass.answer(page.mid(open + kOpen.size(), close - open - kOpen.size()));
            if (!answer) break;
            it = answered.insert(tag, *answer);
            inOrder.emplace_back(tag, *answer);
        }
        out.append(QStringView(page).mid(cursor, open - cursor));
        out.append(*it);
        cursor = close + 1;
    }
    // The tags that end the pass stay as written, but copies of tags already
    // answered are replaced wherever they are.
    QString rest = page.mid(cursor);
    for (const auto& [tag, answer] : inOrder) rest.replace(tag, answer);
    out.append(rest);
    page = std::move(out);
}
