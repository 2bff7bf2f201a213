/*
 * Maps setting names to checked writes into a `Settings` object, and converts the console's
 * zone-free times. One table holds each name with its parser and limits; `applySetting` looks a
 * name up there, and the scenario file reader sends every key through it. Errors travel as text,
 * with an empty string for success, and a rejected value leaves its field unchanged. Times are
 * calendar fields labelled as UTC, so the computer's time zone does not shift them.
 */
#include "Settings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <functional>
#include <vector>

namespace consolesim {

namespace {

struct Entry {
    const char* name;
    // Returns an empty string on success, otherwise a phrase without the setting's name, which
    // `applySetting` puts in front.
    std::function<QString(Settings&, const QString&)> apply;
};

// Both limits are allowed values, and the field is written only after every check has passed.
QString setDouble(double& field, const QString& text, double low, double high) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < low || value > high)
        return QStringLiteral("needs a number from %1 to %2").arg(low).arg(high);
    field = value;
    return {};
}

QString setInt(int& field, const QString& text, int low, int high) {
    bool ok = false;
    // "0x10" gives 16. Base 10 is fixed for the rest, so "010" is ten and not an octal eight.
    const int value =
        text.startsWith(QLatin1String("0x")) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok, 10);
    if (!ok || value < low || value > high)
        return QStringLiteral("needs a whole number from %1 to %2").arg(low).arg(high);
    field = value;
    return {};
}

// The member pointer lets one closure work on whichever `Settings` object is passed in. It and the
// limits are captured by value, because the entry outlives this call.
Entry real(const char* name, double Settings::*member, double low, double high) {
    return {name, [member, low, high](Settings& s, const QString& t) {
                return setDouble(s.*member, t, low, high);
            }};
}

Entry whole(const char* name, int Settings::*member, int low, int high) {
    return {name, [member, low, high](Settings& s, const QString& t) {
                return setInt(s.*member, t, low, high);
            }};
}

// Built on the first call and shared afterwards. Names must be unique, since the lookup stops at
// the first match.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> table = {
        {"seed",
         [](Settings& s, const QString& t) {
             bool ok = false;
             const qulonglong value = t.toULongLong(&ok);
             if (!ok) return QStringLiteral("needs a whole number");
             s.seed = value;
             return QString();
         }},
        real("temp_mean_c", &Settings::temp_mean_c, -60, 60),
        real("temp_swing_c", &Settings::temp_swing_c, 0, 30),
        real("humidity_mean", &Settings::humidity_mean, 0, 100),
        real("humidity_swing", &Settings::humidity_swing, 0, 50),
        real("pressure_mean_mb", &Settings::pressure_mean_mb, 850, 1100),
        real("pressure_swing_mb", &Settings::pressure_swing_mb, 0, 60),
        real("pressure_period_h", &Settings::pressure_period_h, 1, 1000),
        real("wind_mean_kmh", &Settings::wind_mean_kmh, 0, 300),
        real("wind_swing_kmh", &Settings::wind_swing_kmh, 0, 100),
        real("gust_kmh", &Settings::gust_kmh, 0, 100),
        real("wind_dir_deg", &Settings::wind_dir_deg, 0, 360),
        real("wind_dir_swing_deg", &Settings::wind_dir_swing_deg, 0, 180),
        real("rain_peak_mm_per_hour", &Settings::rain_peak_mm_per_hour, 0, 500),
        real("rain_period_h", &Settings::rain_period_h, 0.5, 1000),
        real("rain_fraction", &Settings::rain_fraction, 0.01, 0.99),
        real("solar_peak_wm2", &Settings::solar_peak_wm2, 0, 1800),
        real("inside_temp_c", &Settings::inside_temp_c, -10, 50),
        real("inside_humidity", &Settings::inside_humidity, 0, 100),
        whole("extra_temperatures", &Settings::extra_temperatures, 0, 7),
        whole("extra_humidities", &Settings::extra_humidities, 0, 7),
        whole("soil_temperatures", &Settings::soil_temperatures, 0, 4),
        whole("soil_moistures", &Settings::soil_moistures, 0, 4),
        whole("leaf_temperatures", &Settings::leaf_temperatures, 0, 4),
        whole("leaf_wetnesses", &Settings::leaf_wetnesses, 0, 4),
        whole("wind_vane", &Settings::wind_vane, 0, 1),
        {"rain_collector",
         [](Settings& s, const QString& t) {
             // Accepts the bucket size by name or the plain code: "0.2mm" and "1" both store 1.
             // Other text goes to `setInt`, whose result is returned directly.
             if (t == QLatin1String("0.01in"))
                 s.rain_collector = 0;
             else if (t == QLatin1String("0.2mm"))
                 s.rain_collector = 1;
             else if (t == QLatin1String("0.1mm"))
                 s.rain_collector = 2;
             else
                 return setInt(s.rain_collector, t, 0, 3);
             return QString();
         }},
        whole("setup_bits", &Settings::setup_bits, 0, 255),
        {"archive_period",
         [](Settings& s, const QString& t) {
             // Parsed into a local first, because the range check alone is not enough: 20 lies
             // within 1 to 120 but is not in the list, and must not reach the field.
             int minutes = 0;
             QString error = setInt(minutes, t, 1, 120);
             if (!error.isEmpty()) return error;
             if (minutes != 1 && minutes != 5 && minutes != 10 && minutes != 15 && minutes != 30 &&
                 minutes != 60 && minutes != 120)
                 return QStringLiteral("needs 1, 5, 10, 15, 30, 60 or 120");
             s.archive_period = minutes;
             return QString();
         }},
        whole("archive_records", &Settings::archive_records, 0, 2560),
        {"record_layout",
         [](Settings& s, const QString& t) {
             // The exact match also guarantees that there is a first character to take below.
             if (t != QLatin1String("A") && t != QLatin1String("B"))
                 return QStringLiteral("needs A or B");
             s.record_layout = t.at(0).toLatin1();
             return QString();
         }},
        real("console_volts", &Settings::console_volts, 0, 10),
        whole("tx_battery", &Settings::tx_battery, 0, 255),
        whole("forecast_rule", &Settings::forecast_rule, 0, 255),
        whole("loop_interval_ms", &Settings::loop_interval_ms, 0, 60000),
        {"start_time",
         [](Settings& s, const QString& t) {
             const QDateTime when = parseNaiveTime(t);
             if (!when.isValid()) return QStringLiteral("needs yyyy-MM-ddTHH:mm:ss");
             s.start_time = when;
             return QString();
         }},
        real("clock_rate", &Settings::clock_rate, 0, 100000),
    };
    return table;
}

}  // namespace

// Blanks around the value are dropped, but the key must match exactly. A bad value reads, for
// example, "wind_vane needs a whole number from 0 to 1".
QString applySetting(Settings& settings, const QString& key, const QString& value) {
    for (const Entry& entry : entries())
        if (key == QLatin1String(entry.name)) {
            const QString error = entry.apply(settings, value.trimmed());
            return error.isEmpty() ? QString() : key + QLatin1Char(' ') + error;
        }
    return QStringLiteral("unknown setting ") + key;
}

QString applyScenarioFile(Settings& settings, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the scenario file %1: %2").arg(path, file.errorString());
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Covers text that does not parse as well as valid JSON with something else at the top, such
    // as an array.
    if (!doc.isObject())
        return QStringLiteral("the scenario file %1 is not a JSON object: %2")
            .arg(path, parseError.errorString());
    // Kept in a variable because `object()` returns by value, and both loop iterators must come
    // from the same object.
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Numbers become text so that they pass the same parser as the command line: 10 and "10"
        // both set `archive_period` to ten minutes.
        const QString text =
            it.value().isString() ? it.value().toString() : it.value().toVariant().toString();
        const QString error = applySetting(settings, it.key(), text);
        // Stops at the first bad key; the keys applied before it keep their new values.
        if (!error.isEmpty()) return path + QStringLiteral(": ") + error;
    }
    return {};
}

// Read from the same table as the lookup, so a new entry is listed without further work.
QStringList settingNames() {
    QStringList names;
    for (const Entry& entry : entries()) names << QLatin1String(entry.name);
    return names;
}

double tipMillimetres(int rain_collector) {
    switch (rain_collector) {
        case 0:
            // 0.01 inch times 25.4 mm per inch.
            return 0.254;
        case 2:
            return 0.1;
        // Codes 1 and 3 both end here.
        default:
            return 0.2;
    }
}

// Uses only the date and time fields and ignores the zone of the argument. In UTC a day is always
// 86400 seconds, with no daylight-saving jumps: midnight on the second day of the epoch gives
// 86400.
qint64 toConsoleSeconds(const QDateTime& naive) {
    return QDateTime(naive.date(), naive.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

// Undoes `toConsoleSeconds` for whole seconds; staying in UTC gives back the same clock fields.
QDateTime fromConsoleSeconds(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

QDateTime parseNaiveTime(const QString& text) {
    // The whole text has to fit a format, so a time without seconds fails the first one and
    // matches the second, with the seconds set to 0.
    for (const char* format : {"yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm", "yyyy-MM-dd HH:mm:ss"}) {
        const QDateTime when = QDateTime::fromString(text, QLatin1String(format));
        // `fromString` yields a local time; its fields are taken over unchanged and relabelled as
        // UTC, not converted.
        if (when.isValid()) return QDateTime(when.date(), when.time(), QTimeZone::utc());
    }
    // An invalid date-time tells the caller that no format matched.
    return {};
}

}  // namespace consolesim
