/*
 * Builds the CWOP report by appending text pieces in a fixed order, each value first converted to
 * the unit and whole number its field holds, then padded with zeros. A quantity the user omits
 * leaves a log line and does not spoil the report; a required one the station lacks clears the
 * complete flag. Beside it stand small independent helpers for the login line, the status words,
 * the wait between reports and its log text. Nothing is kept between calls.
 */
#include "publish/cwop/AprsReport.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/CFormat.h"
#include "platform/ProgramVersion.h"

namespace qnd::publish::cwop {

namespace {

/// Whole units of a value, the fraction dropped (toward zero).
int whole(double value) {
    // The truncated value must fit an int.
    return static_cast<int>(std::trunc(value));
}

int mph(float kmh) {
    // The fraction is dropped twice, before and after the conversion: 12.9 km/h becomes 12, then
    // 7.46, then 7, where a single cut at the end would give 8.
    return whole(whole(kmh) * 0.6214);
}

int hundredthsOfInch(double mm) {
    // 5.0 mm is 19.69 hundredths of an inch and gives 19.
    return whole(mm / 25.4 * 100.0);
}

/// "DDMM.hh" with `degreeDigits` digits of degrees, then the hemisphere letter.
std::string position(double count, int degreeDigits, char positive, char negative) {
    // 291025 splits into 48 degrees, 30 minutes and 25 hundredths: "4830.25N" with two degree
    // digits. The cut comes before the sign is read, so -0.4 counts as 0 and takes the positive
    // letter.
    const long long cut = static_cast<long long>(std::trunc(count));
    const char hemisphere = cut < 0 ? negative : positive;
    // The sign now lives in the hemisphere letter; dividing a negative count would put a minus
    // into every piece.
    const long long c = std::llabs(cut);
    return qnd::cformatStd("%0*lld%02lld.%02lld%c", degreeDigits, c / 6000, (c % 6000) / 100,
                           c % 100, hemisphere);
}

std::string timeStamp(double now_s) {
    // Day, hour and minute only: 0 seconds since 1970 gives "010000z".
    const auto t = static_cast<std::time_t>(std::floor(now_s));
    std::tm utc{};
    gmtime_r(&t, &utc);
    return qnd::cformatStd("%02d%02d%02dz", utc.tm_mday, utc.tm_hour, utc.tm_min);
}

}  // namespace

QString statusWords(int c) {
    // The count-down codes are caught before the switch: 0 is the plain text, 90 gives "Starting
    // in 1...".
    if (c <= code::kCountDownEnd) {
        if (c == 0) return QStringLiteral("Starting...");
        return QStringLiteral("Starting in %1...").arg(code::kCountDownEnd - c);
    }
    // Covers 250 to 254, so 252 reads "Server 3"; 255 lies just past the range and has its own
    // words below.
    if (c >= code::kSentToServer1 && c < code::kSentToServer1 + 5) {
        return QStringLiteral("Running (Server %1)").arg(c - code::kSentToServer1 + 1);
    }
    switch (c) {
        case 100:
            return QStringLiteral("Disabled");
        case 200:
            return QStringLiteral("Running");
        case 210:
            return QStringLiteral("Transmitting...");
        case 255:
            return QStringLiteral("Running (CWOP OK)");
        case 400:
            return QStringLiteral("Sensor error - will retry.");
        case 500:
            return QStringLiteral("Station I.D. Error");
        case 700:
            return QStringLiteral("Server busy");
        case 710:
            return QStringLiteral("No Response");
        case 711:
            return QStringLiteral("No Reply");
        case 712:
            return QStringLiteral("No Connection");
        case 720:
            return QStringLiteral("Lat/Long not set");
        case 800:
            return QStringLiteral("No Internet?");
        case 801:
            return QStringLiteral("Server Busy. Retrying...");
        default:
            return QStringLiteral("Error");
    }
}

QByteArray loginLine(const QString& stationId) {
    return "user " + stationId.toLatin1() + " pass -1 vers QND \r\n";
}

int convertToNearest(double value) {
    return static_cast<int>(std::lround(value));
}

// The order of the pieces is part of the format, so a new one cannot go just anywhere. Missing
// rain or solar radiation never makes the report incomplete.
AprsReport buildReport(const ReportInputs& in) {
    AprsReport out;
    const WeatherReading& w = in.reading;
    std::string s = in.stationId.toLatin1().toStdString();
    s += ">APRS,TCPXX*:@";
    s += timeStamp(in.now_s);
    s += position(in.latitude, 2, 'N', 'S');
    s += '/';
    s += position(in.longitude, 3, 'E', 'W');

    if (in.omit.wind) {
        out.omittedLines << QStringLiteral("*** Skipping wind data. (User omitted) ***");
        // Dots hold the places of the wind fields, as APRS writes unknown values; rain, humidity
        // and pressure are simply left out when omitted.
        s += "_.../...g...";
    } else {
        if (w.got_winddirection) {
            // The underscore is the APRS weather station symbol that ends the position, which is
            // why the omitted form above starts with it too.
            s += qnd::cformatStd("_%03d", whole(w.winddirection_in_degrees));
        } else {
            out.complete = false;
        }
        if (w.got_windspeed) {
            // A station without an average of its own has only its current speed.
            const float speed =
                w.got_average_windspeed ? w.average_windspeed_in_KMH : w.windspeed_in_KMH;
            s += qnd::cformatStd("/%03d", mph(speed));
            if (in.stationHasGust) s += qnd::cformatStd("g%03d", mph(w.windgust_in_KMH_10_mins));
        } else {
            out.complete = false;
        }
    }

    if (in.omit.temperature) {
        out.omittedLines << QStringLiteral("*** Skipping temperature data. (User omitted) ***");
        s += "t...";
    } else if (w.got_ext_temperature) {
        const int f =
            convertToNearest(static_cast<double>(w.ext_temperature_in_C) * 9.0 / 5.0 + 32.0);
        // Three characters after the "t" either way: 25 °C is 77 °F and gives "t077", -20 °C is -4
        // °F and gives "t-04".
        s += f >= 0 ? qnd::cformatStd("t%03d", f) : qnd::cformatStd("t-%02d", -f);
    } else {
        out.complete = false;
    }

    if (in.omit.rain) {
        out.omittedLines << QStringLiteral("***Skipping rain data. (User omitted)***");
    } else {
        if (w.got_precipitation_per_hour) {
            s += qnd::cformatStd("r%03d", hundredthsOfInch(w.precipitation_in_mm_per_hour));
        }
        if (in.storedRain24h) {
            const StoredRain& rain = *in.storedRain24h;
            // Both units end as hundredths of an inch: 12.7 mm and 0.5 inches each give "p050".
            const int p =
                rain.inMillimetres ? hundredthsOfInch(rain.amount) : whole(rain.amount * 100.0);
            s += qnd::cformatStd("p%03d", p);
        }
        if (w.got_precipitation_per_24hour) {
            s += qnd::cformatStd("P%03d", hundredthsOfInch(w.precipitation_in_mm_24hour));
        }
    }

    if (in.omit.humidity) {
        out.omittedLines << QStringLiteral("***Skipping humidity data (User Omitted)***");
    } else if (w.got_ext_hum) {
        // Two digits only: 100 % is written 00, and 00 would read as 100 %.
        int h = w.ext_humidity;
        // This test must come before the next one: the other way round, 100 would turn into 0 and
        // then into 1.
        if (h == 0) h = 1;
        if (h > 99) h = 0;
        s += qnd::cformatStd("h%02d", h);
    } else {
        out.complete = false;
    }

    if (in.omit.pressure) {
        out.omittedLines << QStringLiteral("***Skipping pressure data (User Omitted)***");
    } else if (w.got_rel_pressure) {
        // Tenths of a millibar in five digits: 1013.25 gives "b10132", 990.5 gives "b09905".
        s += qnd::cformatStd("b%05d", whole(static_cast<double>(w.rel_pressure_in_MB) * 10.0));
    } else {
        out.complete = false;
    }

    if (w.got_solar_radiation) {
        const int v = whole(w.solar_radiation_WM2);
        // The letter's case carries the thousand, keeping three digits: 850 gives "L850", 1050
        // gives "l050".
        s += v >= 1000 ? qnd::cformatStd("l%03d", v - 1000) : qnd::cformatStd("L%03d", v);
    }

    s += qnd::cformatStd("QNDV%iB%i\r\n", qnd::program::kVersionDigits, qnd::program::kBuild);
    out.text = QByteArray::fromStdString(s);
    return out;
}

double jitteredWait(int minutes, double r1, double r2) {
    const double period = minutes * 60.0;
    // For 10 minutes the period is 600 seconds and the largest shift 30. With `r1` 0.5 the shift
    // is 15, so the wait is 615 or 585 seconds.
    const double j = period / 20.0 * r1;
    return r2 > 0.5 ? period + j : period - j;
}

QString nextTransmissionText(double wait_s) {
    // 125.8 is cut to 125 and reads "2 minutes and 5 seconds".
    const int s = whole(wait_s);
    const int m = s / 60;
    const int r = s - 60 * m;
    if (m <= 0) return QStringLiteral("Next transmission in %1 seconds.").arg(r);
    if (m == 1) return QStringLiteral("Next transmission in %1 minute, %2 seconds.").arg(m).arg(r);
    return QStringLiteral("Next transmission in %1 minutes and %2 seconds.").arg(m).arg(r);
}

}  // namespace qnd::publish::cwop
