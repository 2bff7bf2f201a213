#include "publish/cgi/CustomCGIQuery.h"

#include <cmath>
#include <ctime>

#include "platform/CFormat.h"
#include "publish/http/ImperialUnits.h"
#include "publish/worker/WorkerStatus.h"

namespace qnd::publish {

namespace {

using imperial::fahrenheit;
using imperial::inches;
using imperial::inchesOfMercury;
using imperial::mph;
int truncated(float value) {
    return static_cast<int>(value);
}

QString timePiece(double now_s, bool localTime) {
    const auto seconds = static_cast<std::time_t>(std::floor(now_s));
    std::tm fields{};
    if (localTime) {
        localtime_r(&seconds, &fields);
    } else {
        gmtime_r(&seconds, &fields);
    }
    // The colons go escaped: the time is one query value.
    return cformat("%s%04d-%02d-%02d+%02d%%3A%02d%%3A%02d",
                   localTime ? "&date=" : "&dateutc=", fields.tm_year + 1900, fields.tm_mon + 1,
                   fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
}

}  // namespace

QString customCGIUrl(const QString& address, const WeatherReading& w, double now_s,
                     bool localTime) {
    QString url = address + timePiece(now_s, localTime);
    if (w.got_winddirection) url += cformat("&winddir=%i", truncated(w.winddirection_in_degrees));
    if (w.got_windspeed) {
        url += cformat("&windspeedmph=%.1f", mph(w.windspeed_in_KMH));
        // The average goes with the current speed: it has no flag of its own.
        url += cformat("&windspeedmphav_10m=%.1f", mph(w.average_windspeed_in_KMH));
    }
    // The gusts carry no flags of their own: they come from the same sensors as the
    // wind's speed and direction, and hold 0 where those are missing, which no
    // receiver could tell from a calm.
    if (w.got_windspeed) url += cformat("&windgustmph=%.1f", mph(w.windgust_in_KMH_1_mins));
    if (w.got_winddirection) url += cformat("&windgustdir=%i", truncated(w.wind_gust_dir1minute));
    if (w.got_windspeed) url += cformat("&windgustmph_10m=%.1f", mph(w.windgust_in_KMH_10_mins));
    if (w.got_winddirection) {
        url += cformat("&windgustdir_10m=%i", truncated(w.wind_gust_dir10minute));
    }
    if (w.got_ext_hum) url += cformat("&humidity=%i", static_cast<int>(w.ext_humidity));
    if (w.got_dewpoint) url += cformat("&dewptf=%.3f", fahrenheit(w.dewpoint_in_C));
    if (w.got_ext_temperature) url += cformat("&tempf=%.3f", fahrenheit(w.ext_temperature_in_C));
    if (w.got_precipitation_per_hour) {
        url += cformat("&raininch=%.3f", inches(w.precipitation_in_mm_per_hour));
    }
    if (w.got_precipitation_per_24hour) {
        url += cformat("&rain24hinch=%.3f", inches(w.precipitation_in_mm_24hour));
    }
    if (w.got_rel_pressure) url += cformat("&baroinch=%.3f", inchesOfMercury(w.rel_pressure_in_MB));
    if (w.got_int_temperature) url += cformat("&itempf=%.3f", fahrenheit(w.int_temperature_in_C));
    if (w.got_int_hum) url += cformat("&ihumidity=%i", static_cast<int>(w.int_humidity));
    if (w.got_solar_radiation) {
        url += cformat("&solarradiation=%.0f", static_cast<double>(w.solar_radiation_WM2));
    }
    if (w.got_uv_index) url += cformat("&UV=%.1f", static_cast<double>(w.uv_index));
    url += QStringLiteral("&action=update");
    return url;
}

ReplyVerdict customCGIReply(const QByteArray& text) {
    // A refusal may well hold the letters ("NOT OK", "TOKEN EXPIRED"): only a reply
    // that begins with the word counts.
    const QByteArray words = text.simplified();
    const qsizetype end = words.indexOf(' ');
    const QByteArray first = end < 0 ? words : words.left(end);
    if (first == "OK") return {true, status::kRunning};
    return {false, status::kOtherReply};
}

}  // namespace qnd::publish
