#pragma once
// What the remote client makes of one reply of the data server: the current values,
// the wind run of the last day and today's extremes, read field by field from the
// reply's text into the client's records, the extremes converted to the user's
// units, and whether the panel's minimum and maximum markers are to be re-seeded.
//
// The records are not cleared between replies: a field a reply does not carry (solar
// and UV in a version 2 reply, anything after a cut) keeps the value it had, except
// the wind-run record, which every reply starts afresh.
//
// Numbers are read in the C locale whatever the process's locale.
//
// Thread-safety: pure functions of their arguments; the records are plain values.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

#include "platform/Status.h"

namespace qnd {
class Clock;
}

namespace qnd::client {

/// A reply shorter than this is what a failed connection delivers; it is dropped.
inline constexpr int kMinPacketBytes = 3100;
/// The data server never sends more; bytes beyond it are not looked at.
inline constexpr int kMaxPacketBytes = 8000;
/// A field and its comma must be found within this many bytes of its start.
inline constexpr int kFieldBufferBytes = 100;
inline constexpr int kWindRunBuckets = 360;

/// The current values of the last reply, in the server's units (Celsius, percent,
/// millibars, millimetres (per hour), km/h, degrees, W/m²). A `got_` flag is 1 when
/// the station has the value.
struct ClientWeather {
    float ext_temperature_in_C = 0;
    int got_ext_temperature = 0;
    int ext_humidity = 0;
    int got_ext_hum = 0;
    float int_temperature_in_C = 0;
    int got_int_temperature = 0;
    int int_humidity = 0;
    int got_int_hum = 0;
    float dewpoint_in_C = 0;
    int got_dewpoint = 0;
    float rel_pressure_in_MB = 0;
    int got_rel_pressure = 0;
    float precipitation_in_mm_per_hour = 0;
    int got_precipitation_per_hour = 0;
    float precipitation_in_mm_24hour = 0;
    int got_precipitation_per_24hour = 0;
    float windspeed_in_KMH = 0;
    int got_windspeed = 0;
    float winddirection_in_degrees = 0;
    int got_winddirection = 0;
    float windchill_in_C = 0;
    int got_windchill = 0;
    float average_windspeed_in_KMH = 0;
    /// Holds the reply's 10-minute gust.
    float windspeed_gust_15_minutes_KMH = 0;
    float average_winddirection = 0;
    /// Solar radiation and UV come without a flag; today's highest of each is below
    /// zero (the server's starting mark) while no reading of the day held it.
    float solar = 0;
    float solar_max = 0;
    float uv = 0;
    float uv_max = 0;
    quint32 good_comms = 0;
    quint32 bad_comms = 0;
    quint32 implausible_data = 0;
};

/// Today's minimum and maximum of 13 quantities, in the order the reply carries
/// them; after a reply that carried all of them they are in the user's units (cloud
/// base in feet or metres). A reply cut among them leaves those it carried as sent.
/// A quantity no reading of the day held comes with the server's starting marks, its
/// minimum above its maximum: the markers then take the first value shown.
struct ClientMinMax {
    float min_temp = 0, max_temp = 0;
    float min_dew = 0, max_dew = 0;
    float min_windchill = 0, max_windchill = 0;
    float min_heatindex = 0, max_heatindex = 0;
    float min_cloudbase = 0, max_cloudbase = 0;
    float min_rh = 0, max_rh = 0;
    float min_pressure = 0, max_pressure = 0;
    float min_windspeed = 0, max_windspeed = 0;
    float min_precipitation = 0, max_precipitation = 0;
    float min_cum_precipitation = 0, max_cum_precipitation = 0;
    float min_windgust = 0, max_windgust = 0;
    float min_int_temp = 0, max_int_temp = 0;
    float min_int_hum = 0, max_int_hum = 0;
    /// False: the next complete reply re-seeds the panel's markers.
    bool valid = false;
};

/// The wind run of the last 24 hours in kilometres, bucket n for n degrees.
struct WindRunData {
    std::array<float, kWindRunBuckets> windrun_buckets{};
    float windrun_max = 0;
    int live_bucket = 0;
    float live_windrun = 0;
};

/// The client's units settings that the extremes follow.
struct DisplayUnits {
    bool imperial = true;  ///< Fahrenheit, inches of mercury, inches
    bool cloudBaseMetres = false;
};

/// Local wall-clock time, to the minute, as the re-seed rule needs it.
struct LocalMinute {
    int dayOfMonth = 1;
    int hour = 0;
    int minute = 0;

    /// The local time of the clock's now().
    static LocalMinute of(const Clock& clock);
};

/// What the re-seed rule remembers from one reply to the next.
struct ReseedState {
    int old_day = 0;  ///< day of month of the last complete reply; 0 before any
    bool have_reset_min_max_today = false;
};

/// Applies the day and 00:05 rules for a complete reply at `now`: clears `valid` on
/// the first reply of a new day and on the first reply of the minute 00:05, and
/// updates `state`. Returns true when the panel is to be re-seeded (valid was clear),
/// in which case `valid` is set again.
bool applyReseed(ReseedState& state, bool& valid, LocalMinute now);

/// Everything the client keeps between replies.
struct ClientRecords {
    ClientWeather weather;
    ClientMinMax minMax;
    WindRunData windRun;
    ReseedState reseed;
    int packets_rxd = 0;  ///< replies that passed the wind-run marker
};

enum class PacketOutcome {
    Dropped,    ///< too short: the reply to a connection that was not made
    Corrupt,    ///< version missing or older than 2
    NoWindRun,  ///< no wind-run marker
    Accepted,   ///< counted as good; the panel gets what was read
};

struct [[nodiscard]] PacketReading {
    /// Ok when accepted; otherwise why not, with the console line as its message
    /// ("Corrupt packet", "No windrun data"; a dropped reply is not worth a line).
    Status status;
    PacketOutcome outcome = PacketOutcome::Dropped;
    ClientRecords records;
    /// All 26 extremes were read and converted to the user's units.
    bool extremesRead = false;
    /// The panel's markers are re-seeded from this reply's values and extremes.
    bool reseed = false;
};

/// Reads one reply (at most its first kMaxPacketBytes bytes) over the records of the
/// previous one.
PacketReading readPacket(QByteArrayView bytes, const ClientRecords& previous, DisplayUnits units,
                         LocalMinute now);

/// One comma-terminated field starting at `pos` of `data`: the position after its
/// comma, or nothing when its comma is not within kFieldBufferBytes bytes or not
/// within the data, or its text does not start with a number of the kind asked.
/// `out` is changed only when the field was read. Integers are read as C's "%i"
/// reads them (decimal, 0x hex or 0 octal), floats as "%f", counters as "%u".
std::optional<qsizetype> readIntField(QByteArrayView data, qsizetype pos, int& out);
std::optional<qsizetype> readUnsignedField(QByteArrayView data, qsizetype pos, quint32& out);
std::optional<qsizetype> readFloatField(QByteArrayView data, qsizetype pos, float& out);

/// The unit conversions of the extremes.
float celsiusToFahrenheit(float c);
float millibarsToInchesHg(float mb);
float millimetresToInches(float mm);
float feetToMetres(float ft);

/// Converts every extreme the panel shows into the user's units; humidity, wind and
/// gust extremes stay as they are.
void convertExtremes(ClientMinMax& m, DisplayUnits units);

}  // namespace qnd::client
