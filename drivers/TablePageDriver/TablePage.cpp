#include "drivers/TablePageDriver/TablePage.h"

#include <QStringDecoder>
#include <cmath>
#include <limits>

#include "drivers/api/StationPlugInManagerAPI.h"
#include "platform/CFormat.h"

namespace tablepage {

namespace {

const QString kNameEnd = QStringLiteral("</name>");
const QString kDataStart = QStringLiteral("<data>");
const QString kDataEnd = QStringLiteral("</data>");

constexpr double kKmhPerMs = 3.6;
constexpr double kHpaPerKpa = 10.0;
constexpr int kHumidityNonsense = 115;  // above this the sensor reads 50
constexpr int kHumidityFull = 100;
constexpr int kHumidityForNonsense = 50;
constexpr float kFullCircle_deg = 360.0f;

bool isNameCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

/// Where the first whole "<key></name>" ends; -1 when there is none. "RH" must not
/// be found as the end of "InRH</name>", nor "Solar" as that of "MaxSolar</name>".
qsizetype endOfKey(const QString& page, QStringView key) {
    const QString needle = key.toString() + kNameEnd;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = page.indexOf(needle, from, Qt::CaseInsensitive);
        if (at < 0) return -1;
        if (at == 0 || !isNameCharacter(page.at(at - 1))) return at + needle.size();
        from = at + 1;
    }
}

/// The whole-percent humidity of a reading: truncated, and the sensor's
/// out-of-range answers brought back (above 115 it reads 50, above 100 it reads 100).
std::int32_t humidityOf(double value) {
    const double whole = std::trunc(value);
    if (whole > kHumidityNonsense) return kHumidityForNonsense;
    if (whole > kHumidityFull) return kHumidityFull;
    // Far below any reading: kept inside the integer, still refused by the checks.
    if (whole < kMissingValue) return static_cast<std::int32_t>(kMissingValue);
    return static_cast<std::int32_t>(whole);
}

/// A value in a reading's own unit and type: missing when it lies beyond what the
/// reading holds, so that no page makes a reading infinite.
std::optional<float> readingOf(std::optional<double> value, double factor = 1.0) {
    if (!value) return std::nullopt;
    const double scaled = *value * factor;
    if (!(std::fabs(scaled) <= std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(scaled);
}

}  // namespace

QString pageText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) return QString::fromLatin1(bytes);
    return text;
}

bool isStationPage(const QString& page) {
    return page.contains(QLatin1String(kTemperatureKey), Qt::CaseSensitive);
}

std::optional<double> valueOf(const QString& page, QStringView key) {
    const qsizetype after = endOfKey(page, key);
    if (after < 0) return std::nullopt;
    const qsizetype start = page.indexOf(kDataStart, after, Qt::CaseInsensitive);
    if (start < 0) return std::nullopt;
    const qsizetype from = start + kDataStart.size();
    const qsizetype end = page.indexOf(kDataEnd, from, Qt::CaseInsensitive);
    if (end < 0) return std::nullopt;
    const QByteArray text = page.mid(from, end - from).toUtf8();
    int consumed = 0;
    const double value = qnd::parseLeadingDouble(text.constData(), &consumed);
    if (consumed == 0 || !std::isfinite(value)) return std::nullopt;
    return value;
}

void decodePage(const QString& page, WeatherReading& d, StationPlugInManagerAPI& host) {
    const auto read = [&page](const char* key) { return valueOf(page, QString::fromLatin1(key)); };

    const std::optional<float> solar = readingOf(read(kSolarKey));
    d.solar_radiation_WM2 = solar.value_or(kMissingValue);
    d.got_solar_radiation =
        solar && d.solar_radiation_WM2 >= 0.0f && d.solar_radiation_WM2 <= kMaxSolar_WM2;
    if (!d.got_solar_radiation) ++d.implausible_data;

    const std::optional<double> humidity = read(kHumidityKey);
    d.ext_humidity = humidityOf(humidity.value_or(kMissingValue));
    d.got_ext_hum = humidity.has_value();

    const std::optional<float> temperature = readingOf(read(kTemperatureKey));
    d.ext_temperature_in_C = temperature.value_or(kMissingValue);
    d.got_ext_temperature = temperature && d.ext_temperature_in_C >= kMinTemperature_C &&
                            d.ext_temperature_in_C <= kMaxTemperature_C;
    if (!d.got_ext_temperature) ++d.implausible_data;

    // Only a dew point worked out from a humidity and a temperature that were both
    // read; without them there is none, not a dew point of 0.
    d.got_dewpoint = d.got_ext_hum && d.got_ext_temperature;
    d.dewpoint_in_C = d.got_dewpoint ? host.calcDewpointInC(static_cast<float>(d.ext_humidity),
                                                            d.ext_temperature_in_C)
                                     : 0.0f;

    const std::optional<float> barometer = readingOf(read(kBarometerKey), kHpaPerKpa);
    const float pressure = barometer.value_or(kOutOfRangePressure_hPa);
    d.got_rel_pressure = barometer && pressure >= kMinPressure_hPa && pressure <= kMaxPressure_hPa;
    d.rel_pressure_in_MB = d.got_rel_pressure ? pressure : kOutOfRangePressure_hPa;

    const std::optional<float> yearly = readingOf(read(kYearlyRainKey));
    d.precipitation_in_mm_24hour = yearly.value_or(kMissingValue);
    d.got_precipitation_per_24hour = yearly && d.precipitation_in_mm_24hour >= 0.0f &&
                                     d.precipitation_in_mm_24hour <= kMaxYearlyRain_mm;
    if (d.got_precipitation_per_24hour) {
        d.total_rain_in_mm = d.precipitation_in_mm_24hour;
    } else {
        ++d.implausible_data;  // the total keeps its previous value
    }

    const std::optional<float> speed = readingOf(read(kWindSpeedKey), kKmhPerMs);
    d.windspeed_in_KMH = speed.value_or(static_cast<float>(kMissingValue * kKmhPerMs));
    d.average_windspeed_in_KMH = d.windspeed_in_KMH;
    d.got_windspeed = speed.has_value();

    const std::optional<float> direction = readingOf(read(kWindDirectionKey));
    d.winddirection_in_degrees = direction.value_or(kMissingValue);
    if (d.winddirection_in_degrees >= kFullCircle_deg)
        d.winddirection_in_degrees -= kFullCircle_deg;
    d.got_winddirection = direction.has_value();

    // Worked out only from a temperature and a speed that were both read.
    d.got_windchill = temperature && speed;
    d.windchill_in_C = d.got_windchill
                           ? host.calcWindChillInC(d.ext_temperature_in_C, d.windspeed_in_KMH)
                           : kMissingValue;

    ++d.good_comms;
    d.got_comms = true;
}

}  // namespace tablepage
