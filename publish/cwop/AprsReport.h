#pragma once
// The bytes CWOP sends: the APRS-IS login line and one APRS complete weather report
// (position, time stamp and weather) built from a copy of the station reading, with
// the quantities the user leaves out. Also the few small rules the CWOP worker
// applies around them: the jittered wait between reports, the "next transmission"
// log text, and the words the preferences window shows for a CWOP status code.
//
// Numbers are written in the C locale whatever the process's locale. A quantity the
// station does not have is never written as a zero: it is left out, and when the
// quantity is one the network requires (wind, temperature, humidity, pressure) the
// report is marked incomplete so that it is saved but not sent.
//
// Thread-safety: pure functions of their arguments.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "drivers/api/WeatherReading.h"

namespace qnd::publish::cwop {

/// The thread status codes of the CWOP worker (the count-down 0 to 91 and the
/// shared codes 100 and 200 are the skeleton's).
namespace code {
inline constexpr int kCountDownEnd = 91;
inline constexpr int kDisabled = 100;
inline constexpr int kRunning = 200;
inline constexpr int kTransmitting = 210;
/// 250 + n - 1: the report went to server n (1 to 5).
inline constexpr int kSentToServer1 = 250;
inline constexpr int kWithheld = 400;
inline constexpr int kNoStationId = 500;
inline constexpr int kNoLocation = 720;
inline constexpr int kNoServer = 801;
}  // namespace code

/// What the panel shows for a CWOP status code (literal texts, not looked up).
QString statusWords(int code);

/// The quantities the user leaves out of every report.
struct Omissions {
    bool temperature = false;
    bool wind = false;
    bool rain = false;
    bool pressure = false;
    bool humidity = false;

    bool operator==(const Omissions&) const = default;
};

/// The rain of the last 24 hours from the stored samples, in the user's rain unit.
struct StoredRain {
    double amount = 0.0;
    bool inMillimetres = true;  ///< else inches
};

struct ReportInputs {
    QString stationId;
    /// Hundredths of an arc-minute (6000 to the degree), north and east positive.
    double latitude = 0.0;
    double longitude = 0.0;
    /// Seconds since 1970; the report's time stamp is its UTC day, hour and minute.
    double now_s = 0.0;
    WeatherReading reading;
    /// Whether the station gives a gust: the reading's gust has no flag of its own.
    bool stationHasGust = false;
    /// Empty when no stored sample of the last 24 hours measured the rain.
    std::optional<StoredRain> storedRain24h;
    Omissions omit;
};

struct AprsReport {
    /// The whole report line, "\r\n" included.
    QByteArray text;
    /// False when a quantity the network requires is missing: save, do not send.
    bool complete = true;
    /// The "left out by the user" lines, in the order of the pieces.
    QStringList omittedLines;
};

/// "user <id> pass -1 vers QND \r\n" (-1: no passcode).
QByteArray loginLine(const QString& stationId);

AprsReport buildReport(const ReportInputs& in);

/// The nearest whole number, halves away from zero (2.5 → 3, -2.5 → -3).
int convertToNearest(double value);

/// Seconds to the next report: the interval (minutes) moved by up to 5 % of itself,
/// `r1` of that 5 % (0 up to 1), later when `r2` is above 0.5 and sooner otherwise.
double jitteredWait(int minutes, double r1, double r2);

/// "Next transmission in ..." for a wait in seconds (its whole seconds).
QString nextTransmissionText(double wait_s);

}  // namespace qnd::publish::cwop
