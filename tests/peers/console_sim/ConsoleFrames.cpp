/*
 * Builds the simulated console's binary frames: live packets, archive records and pages of
 * records. Values come from the weather model for a given console time, are converted from metric
 * to the frame's units and are written at fixed offsets. Nothing is kept between calls; rain and
 * evapotranspiration sums are differences between running totals at two times. Packets and pages
 * end with a CRC, while a record has none of its own.
 */
#include "ConsoleFrames.h"

#include <algorithm>
#include <cmath>

#include "Crc16.h"
#include "WeatherModel.h"

namespace consolesim {

namespace {

void putU8(QByteArray& b, int at, int value) {
    // A negative value keeps its low eight bits, its two's complement form: -20 becomes 0xEC.
    b[at] = static_cast<char>(value & 0xFF);
}

void putU16(QByteArray& b, int at, int value) {
    // Low byte first: 2560 (0x0A00) is stored as 00 0A.
    b[at] = static_cast<char>(value & 0xFF);
    b[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

int fahrenheitTenths(double celsius) {
    // 18.4 °C is 65.12 °F and gives 651.
    return static_cast<int>(std::lround((celsius * 9.0 / 5.0 + 32.0) * 10.0));
}

/// Optional temperatures travel as whole °F plus 90 in one byte; 255 is "no sensor".
int offsetFahrenheit(double celsius) {
    // 20 °C is 68 °F and gives 158. The top is 254, so a hot reading cannot pass for a missing
    // sensor.
    return std::clamp(static_cast<int>(std::lround(celsius * 9.0 / 5.0 + 32.0)) + 90, 0, 254);
}

int byteValue(double value) {
    // Stops at 254 as well, since 255 marks an absent sensor in fields that use this.
    return std::clamp(static_cast<int>(std::lround(value)), 0, 254);
}

int baroThousandths(double mb) {
    // Millibars to thousandths of an inch of mercury: 1013.25 gives 29921.
    return static_cast<int>(std::lround(mb / 33.8637526 * 1000.0));
}

int mph(double kmh) {
    return std::clamp(static_cast<int>(std::lround(kmh / 1.609344)), 0, 255);
}

QDate dateOf(qint64 t) {
    return fromConsoleSeconds(t).date();
}

qint64 startOfDay(const QDate& d) {
    return toConsoleSeconds(QDateTime(d, QTime(0, 0)));
}

double evapotranspirationInches(const Settings& s, qint64 t) {
    // A total that keeps growing: whole days at the daily amount plus today's share. Callers
    // subtract two of these to get the amount between two times.
    const qint64 day = static_cast<qint64>(std::floor(static_cast<double>(t) / 86400.0));
    return static_cast<double>(day) * evapotranspirationPerDayInches(s) +
           evapotranspirationTodayInches(s, t);
}

int barTrend(const Settings& s, qint64 t) {
    // The change over the last three hours in inches of mercury: a fall of 1.2 mb is about -0.035
    // and gives -20. The larger limits are tested first, or they would never be reached.
    const double change_in =
        (weatherAt(s, t).pressure_mb - weatherAt(s, t - 3 * 3600).pressure_mb) / 33.8637526;
    if (change_in >= 0.06) return 60;
    if (change_in >= 0.02) return 20;
    if (change_in <= -0.06) return -60;
    if (change_in <= -0.02) return -20;
    return 0;
}

}  // namespace

quint16 dateStamp(qint64 t) {
    const QDate d = dateOf(t);
    // Day in the low five bits, month in the next four, years since 2000 above: 15 March 2024 is
    // 15 + 96 + 12288 = 12399. The seven bits left for the year reach 2127.
    return static_cast<quint16>(d.day() | (d.month() << 5) | ((d.year() - 2000) << 9));
}

quint16 timeStamp(qint64 t) {
    const QTime time = fromConsoleSeconds(t).time();
    // Decimal hours and minutes, 14:05 as 1405; seconds are dropped.
    return static_cast<quint16>(time.hour() * 100 + time.minute());
}

qint64 fromStamps(quint16 date, quint16 time) {
    const QDate d(2000 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime clock(time / 100, time % 100);
    // Stamps can hold impossible values, such as month 0 or time 1260 with its minute 60; these
    // give -1.
    if (!d.isValid() || !clock.isValid()) return -1;
    return toConsoleSeconds(QDateTime(d, clock));
}

QByteArray loopPacket(const Settings& s, qint64 t, int next_record) {
    const WeatherSample w = weatherAt(s, t);
    QByteArray p(kLoopPacketSize, '\0');
    p[0] = 'L';
    p[1] = 'O';
    p[2] = 'O';
    putU8(p, 3, barTrend(s, t));
    putU8(p, 4, 0);  // packet type
    putU16(p, 5, next_record);
    putU16(p, 7, baroThousandths(w.pressure_mb));
    putU16(p, 9, fahrenheitTenths(w.inside_temp_c));
    putU8(p, 11, byteValue(w.inside_humidity));
    putU16(p, 12, fahrenheitTenths(w.outside_temp_c));
    putU8(p, 14, mph(w.wind_kmh));
    putU8(p, 15, mph(w.wind_avg_kmh));
    // 32767 stands for "no direction" when there is no vane.
    putU16(p, 16, s.wind_vane ? w.wind_dir_deg : 32767);
    for (int i = 0; i < 7; ++i) {
        // Sensors fill the slots from the first on: with two extra temperatures, slots 0 and 1
        // carry readings and the other five 255. The groups below work the same way.
        putU8(p, 18 + i, i < s.extra_temperatures ? offsetFahrenheit(w.extra_temp_c[i]) : 255);
        putU8(p, 34 + i, i < s.extra_humidities ? byteValue(w.extra_humidity[i]) : 255);
    }
    for (int i = 0; i < 4; ++i) {
        putU8(p, 25 + i, i < s.soil_temperatures ? offsetFahrenheit(w.soil_temp_c[i]) : 255);
        putU8(p, 29 + i, i < s.leaf_temperatures ? offsetFahrenheit(w.leaf_temp_c[i]) : 255);
        putU8(p, 62 + i, i < s.soil_moistures ? byteValue(w.soil_moisture[i]) : 255);
        putU8(p, 66 + i, i < s.leaf_wetnesses ? byteValue(w.leaf_wetness[i]) : 255);
    }
    putU8(p, 33, byteValue(w.outside_humidity));

    const double tip = tipMillimetres(s.rain_collector);
    // The rate travels as bucket tips per hour: 5 mm/h with a tip of 0.2 mm gives 25.
    putU16(p, 41, std::min(65535, static_cast<int>(std::lround(w.rain_rate_mm_per_hour / tip))));
    putU8(p, 43, byteValue(w.uv_index * 10.0));
    putU16(p, 44, static_cast<int>(w.solar_wm2));

    const qint64 tips = rainTips(s, t);
    const qint64 storm = showerStart(s, t);
    // Without a shower the amount is 0 and the date all ones, which is no real date.
    if (storm < 0) {
        putU16(p, 46, 0);
        putU16(p, 48, 0xFFFF);
    } else {
        const QDate d = dateOf(storm);
        putU16(p, 46, static_cast<int>(std::min<qint64>(65535, tips - rainTips(s, storm))));
        // Packed differently from dateStamp(): month from bit 12, day from bit 7, year lowest. 15
        // March 2024 gives 12288 + 1920 + 24 = 14232.
        putU16(p, 48, (d.month() << 12) | (d.day() << 7) | (d.year() - 2000));
    }
    const QDate today = dateOf(t);
    const qint64 midnight = startOfDay(today);
    const qint64 monthStart = startOfDay(QDate(today.year(), today.month(), 1));
    const qint64 yearStart = startOfDay(QDate(today.year(), 1, 1));
    // putU16() would wrap a value outside 16 bits, so the sums stop at 0 and 65535 instead.
    auto clampU16 = [](qint64 v) { return static_cast<int>(std::clamp<qint64>(v, 0, 65535)); };
    putU16(p, 50, clampU16(tips - rainTips(s, midnight)));
    putU16(p, 52, clampU16(tips - rainTips(s, monthStart)));
    putU16(p, 54, clampU16(tips - rainTips(s, yearStart)));

    const double etNow = evapotranspirationInches(s, t);
    // The day's sum is in thousandths of an inch, month and year in hundredths: 0.12 inch is 120
    // here and 12 in the next two.
    putU16(p, 56, clampU16(std::llround((etNow - evapotranspirationInches(s, midnight)) * 1000.0)));
    putU16(p, 58,
           clampU16(std::llround((etNow - evapotranspirationInches(s, monthStart)) * 100.0)));
    putU16(p, 60, clampU16(std::llround((etNow - evapotranspirationInches(s, yearStart)) * 100.0)));

    putU8(p, 86, s.tx_battery);
    // 4.5 volts gives 768.
    putU16(p, 87, static_cast<int>(std::lround(s.console_volts * 100.0 * 512.0 / 300.0)));
    putU8(p, 89, w.rain_rate_mm_per_hour > 0 ? 0x03 : (w.solar_wm2 > 300 ? 0x08 : 0x06));
    putU8(p, 90, s.forecast_rule);
    // Same form as timeStamp(), so 06:00 and 18:00 on every date.
    putU16(p, 91, 600);   // sunrise
    putU16(p, 93, 1800);  // sunset
    p[95] = '\n';
    p[96] = '\r';
    // Cuts to the 97 bytes written so far, so the CRC covers exactly these and follows them
    // directly.
    p.truncate(97);
    appendCrc(p);
    return p;
}

QByteArray emptyRecord() {
    return QByteArray(kRecordSize, static_cast<char>(0xFF));
}

QByteArray archiveRecord(const Settings& s, qint64 t, int period_s) {
    // Per-minute samples over the period give its averages and extremes.
    const int samples = std::max(1, period_s / 60);
    double tempSum = 0, tempHigh = -1e9, tempLow = 1e9, windSum = 0, windHigh = 0, rateHigh = 0,
           solarSum = 0, uvSum = 0;
    for (int i = 0; i < samples; ++i) {
        // Samples sit at the end of each step: a period of 300 is sampled at t-240 up to t. The
        // start of the period is left to the record before, which closes then.
        const qint64 at = t - period_s + (i + 1) * (period_s / samples);
        const WeatherSample w = weatherAt(s, at);
        tempSum += w.outside_temp_c;
        tempHigh = std::max(tempHigh, w.outside_temp_c);
        tempLow = std::min(tempLow, w.outside_temp_c);
        windSum += w.wind_avg_kmh;
        windHigh = std::max(windHigh, w.wind_kmh);
        rateHigh = std::max(rateHigh, w.rain_rate_mm_per_hour);
        solarSum += w.solar_wm2;
        uvSum += w.uv_index;
    }
    const WeatherSample end = weatherAt(s, t);
    const WeatherSample mid = weatherAt(s, t - period_s / 2);
    const double tip = tipMillimetres(s.rain_collector);

    QByteArray r(kRecordSize, '\0');
    putU16(r, 0, dateStamp(t));
    putU16(r, 2, timeStamp(t));
    putU16(r, 4, fahrenheitTenths(tempSum / samples));
    putU16(r, 6, fahrenheitTenths(tempHigh));
    putU16(r, 8, fahrenheitTenths(tempLow));
    // Tips between the two closes, so successive records add up without gaps or overlap.
    putU16(
        r, 10,
        static_cast<int>(std::clamp<qint64>(rainTips(s, t) - rainTips(s, t - period_s), 0, 65535)));
    putU16(r, 12, std::min(65535, static_cast<int>(std::lround(rateHigh / tip))));
    putU16(r, 14, baroThousandths(end.pressure_mb));
    putU16(r, 16, static_cast<int>(std::lround(solarSum / samples)));
    putU16(r, 20, fahrenheitTenths(end.inside_temp_c));
    putU8(r, 22, byteValue(end.inside_humidity));
    putU8(r, 23, byteValue(end.outside_humidity));
    const double windAvg = windSum / samples;
    putU8(r, 24, mph(windAvg));
    putU8(r, 25, mph(windHigh));
    // Sixteen sectors of 22.5 degrees: 225 gives 10, and 355 rounds to 16, which wraps to 0 for
    // north. An average that rounds to 0 mph has no direction and gives 255, as does a missing
    // vane.
    putU8(r, 27,
          (mph(windAvg) == 0 || !s.wind_vane)
              ? 255
              : static_cast<int>(std::lround(mid.wind_dir_deg / 22.5)) % 16);
    putU8(r, 28, byteValue(uvSum / samples * 10.0));
    putU8(r, 29,
          byteValue((evapotranspirationInches(s, t) - evapotranspirationInches(s, t - period_s)) *
                    1000.0));

    // These helpers read the sample at the close of the period, not an average, and give 255 for a
    // sensor that is not fitted.
    auto temp = [&](int i) {
        return i < s.extra_temperatures ? offsetFahrenheit(end.extra_temp_c[i]) : 255;
    };
    auto hum = [&](int i) {
        return i < s.extra_humidities ? byteValue(end.extra_humidity[i]) : 255;
    };
    auto soilT = [&](int i) {
        return i < s.soil_temperatures ? offsetFahrenheit(end.soil_temp_c[i]) : 255;
    };
    auto soilM = [&](int i) {
        return i < s.soil_moistures ? byteValue(end.soil_moisture[i]) : 255;
    };
    auto leafW = [&](int i) { return i < s.leaf_wetnesses ? byteValue(end.leaf_wetness[i]) : 255; };

    if (s.record_layout == 'A') {
        for (int i = 0; i < 4; ++i) {
            putU8(r, 31 + i, soilM(i));
            putU8(r, 35 + i, soilT(i));
            putU8(r, 39 + i, leafW(i));  // the fourth one sits where the newer layout marks itself
        }
        putU8(r, 43, temp(0));
        putU8(r, 44, temp(1));
        putU8(r, 45, hum(0));
        putU8(r, 46, hum(1));
    } else {
        putU8(r, 36, leafW(0));
        putU8(r, 37, leafW(1));
        for (int i = 0; i < 4; ++i) {
            putU8(r, 38 + i, soilT(i));
            putU8(r, 48 + i, soilM(i));
        }
        // Marks this layout. In layout 'A' the same byte holds the fourth leaf wetness (39 + 3),
        // which is 255 with fewer than four such sensors.
        putU8(r, 42, 0x00);
        putU8(r, 43, hum(0));
        putU8(r, 44, hum(1));
        putU8(r, 45, temp(0));
        putU8(r, 46, temp(1));
        putU8(r, 47, temp(2));
    }
    return r;
}

QByteArray archivePage(int sequence, const QList<QByteArray>& records) {
    QByteArray page;
    page.reserve(kPageSize);
    // The number wraps after 255, so page 256 is sent as 0.
    page.append(static_cast<char>(sequence & 0xFF));
    // A short last page is filled up with empty records, so the page size does not depend on how
    // many it was given.
    for (int i = 0; i < kRecordsPerPage; ++i)
        page.append(i < records.size() ? records.at(i) : emptyRecord());
    page.append(QByteArray(4, static_cast<char>(0xFF)));
    // Comes last, so the CRC covers the sequence byte, the records and the four filler bytes.
    appendCrc(page);
    return page;
}

}  // namespace consolesim
