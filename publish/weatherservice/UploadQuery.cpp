/*
 * Turns one weather reading into the text of an upload request. uploadQuery() appends login, date,
 * measured values, program version and action in turn to a Query buffer, converting metric values
 * to imperial on the way. Flags on the reading decide which values appear. uploadUrl() then puts
 * scheme, host and path in front, without any further encoding.
 */
#include "publish/weatherservice/UploadQuery.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>
#include <cmath>

#include "drivers/api/WeatherReading.h"
#include "platform/CFormat.h"
#include "platform/ProgramVersion.h"
#include "publish/http/ImperialUnits.h"

namespace qnd::publish::weatherservice {

namespace {

using imperial::fahrenheit;
using imperial::inches;
using imperial::inchesOfMercury;
using imperial::mph;
/// "%i" of a float: truncated toward zero, as a C cast does.
int whole(float value) {
    return static_cast<int>(value);
}

/// The query's bytes; every number in it is formatted by cformatStd().
class Query {
public:
    void add(const std::string& piece) { bytes_ += piece; }
    void addRaw(const char* text) { bytes_ += text; }
    void addRaw(const QByteArray& text) { bytes_.append(text.constData(), text.size()); }
    QByteArray bytes() const { return QByteArray::fromStdString(bytes_); }

private:
    std::string bytes_;
};

// Floors to the whole second: 1700000000.9 gives "2023-11-14+22%3A13%3A20". The '+' and "%3A" are
// the space and colons already encoded for a query. The quotes in the format keep "%3A" literal,
// since a bare A is Qt's AM/PM marker.
QByteArray utcDate(double date_s) {
    const QDateTime date =
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(date_s)), QTimeZone::utc());
    return date.toString(QStringLiteral("yyyy-MM-dd+HH'%3A'mm'%3A'ss")).toLatin1();
}

}  // namespace

QByteArray uploadQuery(const WeatherReading& w, const StationLogin& login, double date_s,
                       UploadMode mode) {
    Query q;
    q.addRaw("ID=");
    // Encoding keeps a reserved character from ending the field early: "a&b" is sent as "a%26b".
    q.addRaw(QUrl::toPercentEncoding(login.id));
    q.addRaw("&PASSWORD=");
    q.addRaw(QUrl::toPercentEncoding(login.password));
    q.addRaw("&dateutc=");
    q.addRaw(utcDate(date_s));
    if (w.got_winddirection) q.add(cformatStd("&winddir=%i", whole(w.winddirection_in_degrees)));
    if (w.got_windspeed) q.add(cformatStd("&windspeedmph=%.1f", mph(w.windspeed_in_KMH)));
    // The gusts carry no flags of their own: they come from the same sensors as the
    // wind's speed and direction, and hold 0 where those are missing.
    if (w.got_windspeed) q.add(cformatStd("&windgustmph=%.1f", mph(w.windgust_in_KMH_1_mins)));
    if (w.got_winddirection) q.add(cformatStd("&windgustdir=%i", whole(w.wind_gust_dir1minute)));
    if (w.got_windspeed) q.add(cformatStd("&windgustmph_10m=%.1f", mph(w.windgust_in_KMH_10_mins)));
    if (w.got_winddirection)
        q.add(cformatStd("&windgustdir_10m=%i", whole(w.wind_gust_dir10minute)));
    // A humidity of 0 is sent as 1; other values go unchanged.
    if (w.got_ext_hum) q.add(cformatStd("&humidity=%i", w.ext_humidity == 0 ? 1 : w.ext_humidity));
    if (w.got_dewpoint) q.add(cformatStd("&dewptf=%.3f", fahrenheit(w.dewpoint_in_C)));
    if (w.got_ext_temperature) q.add(cformatStd("&tempf=%.3f", fahrenheit(w.ext_temperature_in_C)));
    if (w.got_precipitation_per_hour) {
        q.add(cformatStd("&rainin=%.3f", inches(w.precipitation_in_mm_per_hour)));
    }
    if (w.got_precipitation_per_24hour) {
        q.add(cformatStd("&dailyrainin=%.3f", inches(w.precipitation_in_mm_24hour)));
    }
    if (w.got_rel_pressure)
        q.add(cformatStd("&baromin=%.3f", inchesOfMercury(w.rel_pressure_in_MB)));
    if (w.got_solar_radiation) {
        q.add(cformatStd("&solarradiation=%.0f", static_cast<double>(w.solar_radiation_WM2)));
    }
    if (w.got_uv_index) q.add(cformatStd("&UV=%.1f", static_cast<double>(w.uv_index)));
    // The outdoor temperature already has the plain name "tempf", so the extra sensors count from
    // 2: index 0 becomes "temp2f" and index 7 "temp9f".
    for (int i = 0; i < 8; ++i) {
        if (w.T1toT8[i].valid)
            q.add(cformatStd("&temp%if=%.3f", i + 2, fahrenheit(w.T1toT8[i].value)));
    }
    if (w.St1toSt4[0].valid) q.add(cformatStd("&soiltempf=%.3f", fahrenheit(w.St1toSt4[0].value)));
    // The first soil sensor's field has no number, so the loop starts at index 1, which is sent as
    // "soiltemp2f". Soil moisture and leaf wetness follow the same naming.
    for (int i = 1; i < 4; ++i) {
        if (w.St1toSt4[i].valid) {
            q.add(cformatStd("&soiltemp%if=%.3f", i + 1, fahrenheit(w.St1toSt4[i].value)));
        }
    }
    if (w.Sm1toSm4[0].valid) q.add(cformatStd("&soilmoisture=%i", whole(w.Sm1toSm4[0].value)));
    for (int i = 1; i < 4; ++i) {
        if (w.Sm1toSm4[i].valid)
            q.add(cformatStd("&soilmoisture%i=%i", i + 1, whole(w.Sm1toSm4[i].value)));
    }
    if (w.Lw1toLw4[0].valid) q.add(cformatStd("&leafwetness=%i", whole(w.Lw1toLw4[0].value)));
    if (w.Lw1toLw4[1].valid) q.add(cformatStd("&leafwetness2=%i", whole(w.Lw1toLw4[1].value)));
    // Each "%%" prints one percent sign, leaving "%20" as an encoded space: version 1.5 and build
    // 7 would give "QND%20V1.50%20B7".
    q.add(cformatStd("&softwaretype=QND%%20V%.2f%%20B%i", program::kVersion, program::kBuild));
    q.addRaw(mode == UploadMode::RapidFire ? "&action=updateraw&realtime=1&rtfreq=2.5"
                                           : "&action=updateraw");
    return q.bytes();
}

// The query is appended as it stands, so its values must be percent-encoded beforehand, as
// uploadQuery() does.
QByteArray uploadUrl(const QString& host, const QByteArray& query) {
    return QByteArrayLiteral("http://") + host.toUtf8() + QByteArray(kUploadPath) + query;
}

}  // namespace qnd::publish::weatherservice
