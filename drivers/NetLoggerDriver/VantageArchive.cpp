/*
 * Decodes downloaded archive pages into record maps and answers questions about past times from
 * them. storeArchiveData() appends one map per usable record, its total rain at first just the
 * rain of its own period. datePasses() then settles which pass of a repeated hour each stamp
 * means, and must run before correctRain(), which orders the records by instant to build day
 * totals. recordIndexAtOrBefore() needs the list sorted by stampedBefore(), and
 * fillHistoricalReading() copies a chosen record into a reading with validity flags.
 * dumpAfterBlock() packs a time into the same stamp format that the decoder unpacks.
 */
#include "drivers/NetLoggerDriver/VantageArchive.h"

#include <QDebug>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "drivers/NetLoggerDriver/VantageCrc.h"
#include "drivers/NetLoggerDriver/VantageLoopPacket.h"
#include "drivers/api/StationPlugInManagerAPI.h"
#include "platform/CFormat.h"
#include "platform/ClockChanges.h"

namespace vantage {

namespace {

// Also stored for a sensor the record's layout has no place for, so both cases are skipped alike
// later.
constexpr std::uint8_t kNoSensor = 255;
constexpr std::uint8_t kNewerLayout = 0x00;
constexpr int kLayoutByte = 42;
constexpr float kUVWithoutSensor = 25.5f;  // 255 tenths: kept as the console sends it

void console(const QString& line) {
    qInfo().noquote() << line;
}

// 725 is 72.5 °F and gives 22.5 °C.
float tenthsFahrenheitToCelsius(int tenths) {
    return static_cast<float>((tenths / 10.0 - 32.0) * 5.0 / 9.0);
}

// The byte is degrees Fahrenheit plus 90: 167 is 77 °F and gives 25 °C.
float offsetFahrenheitToCelsius(int b) {
    return static_cast<float>(((b - 90) - 32) * 5.0 / 9.0);
}

// Where each extra sensor sits in the two record layouts; 0 for "not in this layout".
struct ExtraSensor {
    const char* key;
    int older;  // layout A
    int newer;  // layout B
};
// Zero can mean "absent" because byte 0 of a record belongs to its date stamp. St1, for example,
// is at 35 in layout A and at 38 in layout B.
constexpr std::array<ExtraSensor, 20> kExtraSensors = {{
    {"Sm1", 31, 48}, {"Sm2", 32, 49}, {"Sm3", 33, 50}, {"Sm4", 34, 51}, {"St1", 35, 38},
    {"St2", 36, 39}, {"St3", 37, 40}, {"St4", 38, 41}, {"Lw1", 39, 36}, {"Lw2", 40, 37},
    {"Lw3", 41, 0},  {"Lw4", 42, 0},  {"T1", 43, 45},  {"T2", 44, 46},  {"T3", 0, 47},
    {"T4", 0, 0},    {"H1", 45, 43},  {"H2", 46, 44},  {"H3", 0, 0},    {"H4", 0, 0},
}};

// A missing key reads as 0, which is also a possible reading.
float number(const QVariantMap& record, const char* key) {
    return record.value(QLatin1String(key)).toFloat();
}

QDateTime timeOf(const QVariantMap& record) {
    return record.value(QLatin1String(record::kDateTime)).toDateTime();
}

// The first pass of a record's stamp, whichever pass of a repeated minute the local
// time of its date and time resolved to.
qint64 firstPassOf(const QDateTime& t) {
    const qint64 at = t.toSecsSinceEpoch();
    const std::optional<double> earlier = qnd::earlierPassOf(static_cast<double>(at));
    return earlier ? static_cast<qint64>(*earlier) : at;
}

bool isOfLaterPass(const QVariantMap& record) {
    return qnd::earlierPassOf(static_cast<double>(timeOf(record).toSecsSinceEpoch())).has_value();
}

}  // namespace

// Needs a buffer of kRecordsPerPage whole records. It adds to the list without clearing it and
// returns how many records this page gave. The decoder carries the collector type and the last
// good wind direction from page to page.
int storeArchiveData(const char* records, ArchiveDecoder& decoder,
                     StationPlugInManagerAPI& formulas, QList<QVariantMap>& into) {
    int kept = 0;
    for (int n = 0; n < kRecordsPerPage; ++n) {
        const char* r = records + n * kArchiveRecordSize;
        const std::uint16_t date_stamp = get_double_byte(r, 0);
        const std::uint16_t time_stamp = get_double_byte(r, 2);
        // Both words must be 0xFFFF. If just one is, the record fails the validity test below and
        // is skipped alone, while the rest of the page is still read.
        if (date_stamp == 0xFFFF && time_stamp == 0xFFFF) break;  // the rest was never written

        // Day in bits 0 to 4, month in bits 5 to 8, years since 2000 above them: 0x30CF is 15 June
        // 2024.
        const int day = date_stamp & 0x1F;
        const int month = (date_stamp >> 5) & 0x0F;
        const int year = (date_stamp >> 9) + 2000;
        // Hour and minute are packed as decimal digits: 1435 is 14:35.
        const int hour = time_stamp / 100;
        const int minute = time_stamp % 100;
        // Local time, so a stamp in a repeated hour is still ambiguous here; datePasses() settles
        // it.
        const QDateTime when(QDate(year, month, day), QTime(hour, minute, 0));
        if (!when.isValid()) {
            // A record that cannot be placed in time cannot answer for any time.
            console(qnd::cformat("Data Error: Invalid record date %i-%i-%i %i:%i - record skipped",
                                 day, month, year, hour, minute));
            continue;
        }

        // Rain counts are bucket tips: 0.01 inch each for collector 0, otherwise 0.2 mm. Ten tips
        // give 2.54 mm or 2 mm.
        const double tip_mm = decoder.collector == 0 ? 0.254 : 0.2;
        float temperature = tenthsFahrenheitToCelsius(get_signed_double_byte(r, 4));
        const float rain = static_cast<float>(get_double_byte(r, 10) * tip_mm);
        float rain_rate = static_cast<float>(get_double_byte(r, 12) * tip_mm);
        // Thousandths of an inch of mercury to millibars: 29921 gives about 1013.2.
        float pressure = static_cast<float>(get_double_byte(r, 14) / 1000.0 * 33.8637526);
        const int solar_read = get_double_byte(r, 16);
        float solar = static_cast<float>(solar_read);
        const float inside_temperature = tenthsFahrenheitToCelsius(get_signed_double_byte(r, 20));
        const int inside_humidity = get_byte(r, 22);
        float humidity = get_byte(r, 23);
        float wind_average = static_cast<float>(get_byte(r, 24) * 1.609344);
        const float wind_high = static_cast<float>(get_byte(r, 25) * 1.609344);
        // Sixteen compass sectors: code 4 is 90 degrees. A byte of 255 becomes 5737.5 and fails
        // the range test below.
        float direction = static_cast<float>(get_byte(r, 27) * 22.5);
        float uv = get_byte(r, 28) / 10.0f;
        const float et = static_cast<float>(get_byte(r, 29) * 0.0254);

        const float dewpoint = formulas.calcDewpointInC(humidity, temperature);
        const float wind_chill = formulas.calcWindChillInC(temperature, wind_average);

        if (solar > 1900.0f) {
            console(qnd::cformat("Data Error: Invalid solar %.1f", static_cast<double>(solar)));
            solar = 0.0f;
        }
        // The exact comparison is sound: 25.5 has an exact float form, and 255 / 10.0f gives
        // precisely that.
        if (uv > 20.0f && uv != kUVWithoutSensor) {
            console(qnd::cformat("Data Error: Invalid uv %.1f", static_cast<double>(uv)));
            uv = 0.0f;
        }
        if (temperature <= -40.0f || temperature > 65.0f) {
            console(qnd::cformat("Data Error: Invalid ext temperature %.1f",
                                 static_cast<double>(temperature)));
            temperature = 10.0f;
        }
        if (humidity < 0.0f || humidity > 100.0f) {
            console(qnd::cformat("Data Error: Invalid ext humidity %.1f",
                                 static_cast<double>(humidity)));
            humidity = 50.0f;
        }
        if (pressure < 880.0f || pressure > 1080.0f) {
            console(
                qnd::cformat("Data Error: Invalid barometer %.1f", static_cast<double>(pressure)));
            pressure = 1000.0f;
        }
        if (wind_average < 0.0f || wind_average > 282.0f) {
            console(qnd::cformat("Data Error: Invalid average windspeed %.1f",
                                 static_cast<double>(wind_average)));
            wind_average = 0.0f;
        }
        if (direction < 0.0f || direction > 360.0f) {
            console(
                QStringLiteral("Data Error: Invalid winddirection - using last known good value"));
            // Falls back on the latest direction in range, which may come from an earlier record
            // or page. Only good values update it, so a run of bad ones repeats the same
            // direction.
            direction = decoder.last_good_winddir;
        } else {
            decoder.last_good_winddir = direction;
        }
        if (rain_rate < 0.0f || rain_rate > 1999.0f) {
            console(qnd::cformat("Invalid rain rate %.1f", static_cast<double>(rain_rate)));
            rain_rate = 0.0f;
        }

        // Solar is printed as the console sent it; the other checked values appear after any
        // replacement.
        console(qnd::cformat(
            " %i-%i-%i %i:%i OT=%.1fC DailyR=%.1fmm, RainR=%.1fmm Baro=%.2fmB "
            "Solar=%i IT=%.1fC IH=%i OH=%i WSAv=%.1fkmh WSG=%.1fkmh WDir=%.1f "
            "UVI=%.1f ET=%.3fmm",
            day, month, year, hour, minute, static_cast<double>(temperature),
            static_cast<double>(rain), static_cast<double>(rain_rate),
            static_cast<double>(pressure), solar_read, static_cast<double>(inside_temperature),
            inside_humidity, static_cast<int>(humidity), static_cast<double>(wind_average),
            static_cast<double>(wind_high), static_cast<double>(direction), static_cast<double>(uv),
            static_cast<double>(et)));

        QVariantMap d;
        d.insert(QLatin1String(record::kDateTime), when);
        d.insert(QLatin1String(record::kTemperature), temperature);
        d.insert(QLatin1String(record::kDewpoint), dewpoint);
        d.insert(QLatin1String(record::kWindChill), wind_chill);
        d.insert(QLatin1String(record::kHumidity), humidity);
        d.insert(QLatin1String(record::kPressure), pressure);
        d.insert(QLatin1String(record::kWindSpeed), wind_average);
        d.insert(QLatin1String(record::kWindGust), wind_high);
        d.insert(QLatin1String(record::kWindDirection), direction);
        d.insert(QLatin1String(record::kRainRate), rain_rate);
        // Holds the period's own rain for now; correctRain() overwrites it and reads kPeriodRain,
        // which stays as logged.
        d.insert(QLatin1String(record::kTotalRain), rain);
        d.insert(QLatin1String(record::kPeriodRain), rain);
        d.insert(QLatin1String(record::kSolar), solar);
        d.insert(QLatin1String(record::kUV), uv);
        d.insert(QLatin1String(record::kInsideHumidity), static_cast<float>(inside_humidity));
        d.insert(QLatin1String(record::kInsideTemperature), inside_temperature);
        d.insert(QLatin1String(record::kET), et);
        const bool newer = get_byte(r, kLayoutByte) == kNewerLayout;
        for (const ExtraSensor& sensor : kExtraSensors) {
            const int at = newer ? sensor.newer : sensor.older;
            // Each key is written, with 255 where the layout has no offset, because
            // fillHistoricalReading() would take a missing key for a reading of 0.
            d.insert(QLatin1String(sensor.key), at ? int(get_byte(r, at)) : int(kNoSensor));
        }
        into.append(d);
        ++kept;
    }
    return kept;
}

// The list must be in the order the console logged it, as a stamp is judged by the record before
// it. Where 01:00 to 02:00 repeats, a log of 01:55 followed by 01:00 puts the second record in the
// later pass. A stamp that has no later pass keeps its instant.
void datePasses(QList<QVariantMap>& logged, const QDateTime& after) {
    // With no earlier record to compare, the lowest value keeps the first stamp from looking like
    // a repeat.
    qint64 previous = after.isValid() ? after.toSecsSinceEpoch() : LLONG_MIN;
    for (QVariantMap& r : logged) {
        const qint64 first = firstPassOf(timeOf(r));
        qint64 own = first;
        // Logged after a record no earlier than its stamp's first pass: the console's
        // clock has come round to the stamp again.
        if (first <= previous) {
            if (const std::optional<double> later = qnd::laterPassOf(static_cast<double>(first)))
                own = static_cast<qint64>(*later);
        }
        if (own != timeOf(r).toSecsSinceEpoch())
            r.insert(QLatin1String(record::kDateTime), QDateTime::fromSecsSinceEpoch(own));
        // Carries the settled instant forward, so a 01:05 after a later-pass 01:00 also falls
        // before it and moves to the later pass.
        previous = own;
    }
}

// Rewrites only the total rain and leaves the list in its order. Totals are rebuilt from
// kPeriodRain, so a second run with the same arguments gives the same result.
void correctRain(QList<QVariantMap>& sorted, float last_raw_rain_mm, const QDateTime& last_sample,
                 std::int32_t period_minutes) {
    const qint64 margin_s = static_cast<qint64>(period_minutes) * 60;
    const bool have_stored = last_sample.isValid();
    float running = last_raw_rain_mm;
    QDate day = have_stored ? last_sample.date() : QDate();
    // The day's total runs through the records in the order they were logged, which is
    // their stamps' order but where the clock moved back: there the two passes of the
    // repeated hour follow one another (datePasses()).
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(static_cast<std::size_t>(sorted.size()));
    for (qsizetype i = 0; i < sorted.size(); ++i)
        order.emplace_back(timeOf(sorted.at(i)).toSecsSinceEpoch(), i);
    // Sorts index pairs instead of the records. Being stable, it keeps list order between equal
    // instants.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The console's own day total as each record closes, as far as the log reaches
    // back into the day: the rain of the day's records so far.
    float logged_today = 0.0f;
    QDate logged_day;
    for (const auto& [instant, i] : order) {
        QVariantMap& r = sorted[i];
        const QDateTime t = timeOf(r);
        const float own_rain = number(r, record::kPeriodRain);
        // A record's rain fell in the period it closes: the one stamped 00:00 ends
        // the day before, as the console's own day total counts it.
        const QDate rain_day = rainDayOf(t);
        if (rain_day != logged_day) logged_today = 0.0f;
        logged_day = rain_day;
        logged_today += own_rain;
        // One period on either side of the stored sample is the overlap. With 30 minutes and a
        // sample at 10:10, a record at 09:40 is before it, those at 10:00 and 10:30 overlap, and
        // one at 11:00 is after.
        const bool after = !have_stored || t > last_sample.addSecs(margin_s);
        const bool overlapping = !after && t > last_sample.addSecs(-margin_s);
        if (!after && !overlapping) {
            // Older than the overlap: the record keeps its own rain and does not touch the running
            // total.
            r.insert(QLatin1String(record::kTotalRain), own_rain);
            continue;
        }
        // The day's total starts again with each calendar day, however far apart
        // the records lie (a two-hour period never has records in both 23 and 0).
        if (day.isValid() && rain_day != day) running = 0.0f;
        day = rain_day;
        // For a record just after the sample, take a running total of 5.0 mm and 1.0 mm of own
        // rain. A logged day total of 5.6 adds 0.6, one of 4.8 adds nothing, and one of 7.0 adds
        // the full 1.0.
        if (after) {
            running += own_rain;
        } else if (t > last_sample) {
            // Logged after the stored sample, closing the period under way at it: of
            // its rain, what fell after the sample, as far as the console's day total
            // tells it. A log that does not reach back to the day's start tells less
            // than fell, and then no more than it tells is added.
            running += std::clamp(logged_today - running, 0.0f, own_rain);
        }
        // An overlapping record at or before the sample gets the running total with nothing added,
        // since the stored total already holds its rain.
        r.insert(QLatin1String(record::kTotalRain), running);
    }
}

QDate rainDayOf(const QDateTime& t) {
    // One second is enough: 00:00:00 falls back to the previous date, while 00:01 keeps its own.
    return t.addSecs(-1).date();
}

// A total answers only for its own rain day: a 23:55 record gives its total for 00:00 but 0 for
// 00:10.
float dayRainAt(const QVariantMap& record, const QDateTime& wanted) {
    return rainDayOf(timeOf(record)) == rainDayOf(wanted) ? number(record, record::kTotalRain)
                                                          : 0.0f;
}

// Counts local calendar seconds with no zone offset, so both passes of a repeated 01:30 give the
// same number. Use it to compare clock readings, not to measure elapsed time.
qint64 wallSecondsOf(const QDateTime& t) {
    const QDateTime local = t.toLocalTime();
    return local.date().toJulianDay() * 86400 + local.time().msecsSinceStartOfDay() / 1000;
}

// The two passes of one stamp compare equal, so only a stable sort is sure to leave them in logged
// order.
bool stampedBefore(const QVariantMap& a, const QVariantMap& b) {
    return wallSecondsOf(timeOf(a)) < wallSecondsOf(timeOf(b));
}

// Finds the first record stamped after the wanted clock time and steps back one. The result is -1
// when the list is empty or every record is stamped later.
qsizetype recordIndexAtOrBefore(const QList<QVariantMap>& sorted, const QDateTime& wanted) {
    const qint64 wall = wallSecondsOf(wanted);
    const auto after = std::upper_bound(
        sorted.cbegin(), sorted.cend(), wall,
        [](qint64 w, const QVariantMap& r) { return w < wallSecondsOf(timeOf(r)); });
    qsizetype index = (after - sorted.cbegin()) - 1;
    if (index < 0) return index;
    const double wantedAt = static_cast<double>(wanted.toSecsSinceEpoch());
    const qint64 stamp = wallSecondsOf(timeOf(sorted.at(index)));
    // The wanted time lies in the first pass, but the search ended on the last of the equal
    // stamps; stepping back reaches the earliest of them.
    if (qnd::laterPassOf(wantedAt)) {
        while (index > 0 && wallSecondsOf(timeOf(sorted.at(index - 1))) == stamp) --index;
        return index;
    }
    // Outside the later pass, or with a later-pass record already found, the index stands.
    if (!qnd::earlierPassOf(wantedAt) || isOfLaterPass(sorted.at(index))) return index;
    // The later pass of the repeated hour, whose stamp the console has logged once so
    // far. A console that logged the hour once answers it with that record; one that
    // logs it twice, where it has logged any of this pass, with its newest record of
    // it: the stamp's own record is an hour old.
    const qint64 lookBackTo = stamp - 3 * 3600;
    // Records of both passes are interleaved by stamp here, so the first later-pass record met
    // going back is the newest. For a second 01:30 with 01:20 the last one logged in that pass,
    // the first-pass 01:30 is passed over for 01:20.
    for (qsizetype i = index - 1; i >= 0; --i) {
        const QVariantMap& r = sorted.at(i);
        // The list is sorted by stamp, so nothing further back can lie inside the window either.
        if (wallSecondsOf(timeOf(r)) < lookBackTo) break;
        if (isOfLaterPass(r) && timeOf(r).toSecsSinceEpoch() <= wanted.toSecsSinceEpoch()) return i;
    }
    return index;
}

// Values are copied even when out of range; the got_ flags tell whether to use them. Gust and
// total rain have no flag set here.
void fillHistoricalReading(const QVariantMap& r, HistoricalReading& h, bool with_extras) {
    const auto within = [](float v, float low, float high) { return v >= low && v <= high; };

    h.ext_temperature_in_C = number(r, record::kTemperature);
    // The lower limit is excluded, matching the decoder, which replaces -40 °C and below.
    h.got_ext_temperature = h.ext_temperature_in_C > -40.0f && h.ext_temperature_in_C <= 65.0f;
    h.dewpoint_in_C = number(r, record::kDewpoint);
    h.got_dewpoint = within(h.dewpoint_in_C, -76.0f, 54.0f);
    h.windchill_in_C = number(r, record::kWindChill);
    h.got_windchill = h.windchill_in_C > -100.0f && h.windchill_in_C <= 65.0f;
    h.ext_humidity = static_cast<std::int32_t>(number(r, record::kHumidity));
    h.got_ext_hum = h.ext_humidity >= 0 && h.ext_humidity <= 100;
    h.rel_pressure_in_MB = number(r, record::kPressure);
    h.got_rel_pressure = within(h.rel_pressure_in_MB, 880.0f, 1080.0f);
    h.windspeed_in_KMH = number(r, record::kWindSpeed);
    h.got_windspeed = within(h.windspeed_in_KMH, 0.0f, 282.0f);
    h.windgust_in_KMH_15_mins = number(r, record::kWindGust);
    h.winddirection_in_degrees = number(r, record::kWindDirection);
    h.got_winddirection = within(h.winddirection_in_degrees, 0.0f, 360.0f);
    h.precipitation_in_mm_per_hour = number(r, record::kRainRate);
    h.got_precipitation_per_hour = within(h.precipitation_in_mm_per_hour, 0.0f, 1999.0f);
    h.total_rain_in_mm = number(r, record::kTotalRain);
    h.int_humidity = static_cast<std::int32_t>(number(r, record::kInsideHumidity));
    // Here 0 counts as no reading, unlike the outside humidity, where 0 is accepted.
    h.got_int_hum = h.int_humidity > 0 && h.int_humidity <= 100;
    h.int_temperature_in_C = number(r, record::kInsideTemperature);
    h.got_int_temperature = h.int_temperature_in_C > 0.0f && h.int_temperature_in_C <= 65.0f;
    h.solar_radiation_WM2 = number(r, record::kSolar);
    // Tighter than the decoder's limit: 1850 is kept in the record but not flagged as valid.
    h.got_solar_radiation = within(h.solar_radiation_WM2, 0.0f, 1800.0f);
    h.uv_index = number(r, record::kUV);
    // The 25.5 of a missing sensor is above 16 and so is not flagged; neither is an index of 0.
    h.got_uv_index = h.uv_index > 0.0f && h.uv_index <= 16.0f;
    // Without extras, the evapotranspiration and the extra sensors in h keep whatever they held.
    if (!with_extras) return;

    h.et_1hour = number(r, record::kET);
    const auto raw = [&r](const char* key) { return r.value(QLatin1String(key)).toInt(); };
    const auto byte = [&raw](const char* key, int below, SensorValue& into) {
        const int b = raw(key);
        // Writes only a value below the limit, so a missing sensor's 255 leaves the target as the
        // caller set it.
        if (b < below) into = SensorValue{static_cast<float>(b), true};
    };
    const auto temperature = [&raw](const char* key, SensorValue& into) {
        const int b = raw(key);
        if (b < kNoSensor) into = SensorValue{offsetFahrenheitToCelsius(b), true};
    };
    byte("Sm1", kNoSensor, h.Sm1);
    byte("Sm2", kNoSensor, h.Sm2);
    byte("Sm3", kNoSensor, h.Sm3);
    byte("Sm4", kNoSensor, h.Sm4);
    byte("H1", kNoSensor, h.H1);
    byte("H2", kNoSensor, h.H2);
    byte("H3", kNoSensor, h.H3);
    byte("H4", kNoSensor, h.H4);
    // The Lw keys have a tighter limit: 19 is taken, 20 and above are ignored.
    byte("Lw1", 20, h.Lw1);
    byte("Lw2", 20, h.Lw2);
    byte("Lw3", 20, h.Lw3);
    byte("Lw4", 20, h.Lw4);
    temperature("St1", h.St1);
    temperature("St2", h.St2);
    temperature("St3", h.St3);
    temperature("St4", h.St4);
    temperature("T1", h.T1);
    temperature("T2", h.T2);
    temperature("T3", h.T3);
    temperature("T4", h.T4);
}

// An invalid time sends four zero bytes. Otherwise the stamps go low byte first, as
// storeArchiveData() reads them: 15 June 2024 14:35 becomes CF 30 9B 05 before withCRC(). The date
// and time are used as the argument shows them, with no change of zone.
QByteArray dumpAfterBlock(const QDateTime& after) {
    QByteArray block(4, '\0');
    if (after.isValid()) {
        const QDate d = after.date();
        const QTime t = after.time();
        // Seven bits remain for the year in the 16-bit stamp, so it covers 2000 to 2127.
        const int date_stamp = d.day() | (d.month() << 5) | ((d.year() - 2000) << 9);
        const int time_stamp = t.hour() * 100 + t.minute();
        block[0] = static_cast<char>(date_stamp & 0xFF);
        block[1] = static_cast<char>(date_stamp >> 8);
        block[2] = static_cast<char>(time_stamp & 0xFF);
        block[3] = static_cast<char>(time_stamp >> 8);
    }
    return withCRC(block);
}

}  // namespace vantage
