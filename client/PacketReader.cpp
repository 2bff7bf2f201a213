/*
 * Parses a comma-separated reply into a copy of the client's previous records. Each field reader
 * returns the position after its comma, and that position is handed to the next reader, so the
 * order of the two member tables is the wire format. The head is read from the start, while the
 * wind run is found by its "W:" marker and the extremes follow it directly. Once all extremes are
 * in, they are converted and the re-seed rule runs; a reply that breaks off earlier is still
 * accepted with what it carried.
 */
#include "client/PacketReader.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/Clock.h"

namespace qnd::client {
namespace {

// Made once, on first use, and kept for the life of the process. Under a locale with a decimal
// comma, "12.5" would otherwise be read as 12.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// The text of the field at `pos` with its comma, as the field buffer holds it, and
// the position after the comma; nothing when the comma is too far or past the data.
std::optional<std::pair<std::string, qsizetype>> fieldAt(QByteArrayView data, qsizetype pos) {
    if (pos < 0 || pos >= data.size()) return std::nullopt;
    // The comma itself counts: it may be at most 99 bytes after `pos`.
    const qsizetype limit = std::min(data.size(), pos + kFieldBufferBytes);
    for (qsizetype i = pos; i < limit; ++i) {
        if (data[i] == ',') {
            // The copy gives the strto functions the terminating zero that a view need not have,
            // and stops a number from running into the next field. For "12.5," at position 10 it
            // returns that text and 15.
            return std::pair{std::string(data.data() + pos, i - pos + 1), i + 1};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<qsizetype> readIntField(QByteArrayView data, qsizetype pos, int& out) {
    const auto field = fieldAt(data, pos);
    if (!field) return std::nullopt;
    const char* text = field->first.c_str();
    char* end = nullptr;
    // Base 0 picks the base from the prefix: "0x1F" gives 31 and "010" gives 8.
    const long long v = strtoll_l(text, &end, 0, cLocale());
    // Catches a field without a number, such as a lone comma. Text after a number is ignored:
    // "12abc," reads as 12.
    if (end == text) return std::nullopt;
    // Wider values keep their low bits, as storing a long into an int does.
    out = static_cast<int>(static_cast<quint32>(v));
    return field->second;
}

std::optional<qsizetype> readUnsignedField(QByteArrayView data, qsizetype pos, quint32& out) {
    const auto field = fieldAt(data, pos);
    if (!field) return std::nullopt;
    const char* text = field->first.c_str();
    char* end = nullptr;
    // Base 10 is fixed here, so "010" is 10, unlike in readIntField().
    const unsigned long long v = strtoull_l(text, &end, 10, cLocale());
    if (end == text) return std::nullopt;
    // The server's counters are as wide as its longs; the client keeps their low 32 bits.
    out = static_cast<quint32>(v);
    return field->second;
}

std::optional<qsizetype> readFloatField(QByteArrayView data, qsizetype pos, float& out) {
    const auto field = fieldAt(data, pos);
    if (!field) return std::nullopt;
    const char* text = field->first.c_str();
    char* end = nullptr;
    const float v = strtof_l(text, &end, cLocale());
    if (end == text) return std::nullopt;
    out = v;
    return field->second;
}

float celsiusToFahrenheit(float c) {
    return c * 9.0f / 5.0f + 32.0f;
}
float millibarsToInchesHg(float mb) {
    return mb * 0.02953f;
}
float millimetresToInches(float mm) {
    return mm / 25.4f;
}
float feetToMetres(float ft) {
    return ft * 0.3048f;
}

// Works in place, so it must run just once on freshly read values; a second call would convert
// them again. The two settings are independent, as cloud base arrives in feet whatever the other
// units are. Every conversion is increasing, so a minimum sent above its maximum stays above it.
void convertExtremes(ClientMinMax& m, DisplayUnits units) {
    if (units.imperial) {
        for (float* t :
             {&m.min_temp, &m.max_temp, &m.min_dew, &m.max_dew, &m.min_windchill, &m.max_windchill,
              &m.min_heatindex, &m.max_heatindex, &m.min_int_temp, &m.max_int_temp}) {
            *t = celsiusToFahrenheit(*t);
        }
        m.min_pressure = millibarsToInchesHg(m.min_pressure);
        m.max_pressure = millibarsToInchesHg(m.max_pressure);
        for (float* r : {&m.min_precipitation, &m.max_precipitation, &m.min_cum_precipitation,
                         &m.max_cum_precipitation}) {
            *r = millimetresToInches(*r);
        }
    }
    if (units.cloudBaseMetres) {
        m.min_cloudbase = feetToMetres(m.min_cloudbase);
        m.max_cloudbase = feetToMetres(m.max_cloudbase);
    }
}

LocalMinute LocalMinute::of(const Clock& clock) {
    // floor() rather than a plain cast, which would round times before 1970 up to the next second.
    const time_t t = static_cast<time_t>(std::floor(clock.now()));
    struct tm local {};
    localtime_r(&t, &local);
    return {local.tm_mday, local.tm_hour, local.tm_min};
}

bool applyReseed(ReseedState& state, bool& valid, LocalMinute now) {
    // old_day starts at 0, which no real day equals, so the first complete reply always re-seeds.
    if (now.dayOfMonth != state.old_day) valid = false;
    state.old_day = now.dayOfMonth;
    // Once in the minute 00:05, whatever the midnight request did, so that extremes
    // the server reset a little after midnight reach the panel.
    if (now.hour == 0 && now.minute == 5) {
        if (!state.have_reset_min_max_today) {
            valid = false;
            state.have_reset_min_max_today = true;
        }
    } else {
        // Re-arms the rule for the next midnight. Replies at 00:05:10 and 00:05:12 re-seed once,
        // on the first; the reply at 00:06 clears the flag.
        state.have_reset_min_max_today = false;
    }
    // `valid` may also have been cleared by the caller before this reply, which re-seeds in the
    // same way.
    if (valid) return false;
    valid = true;
    return true;
}

namespace {

// The head's fields after the version, in the reply's order.
struct HeadField {
    // Says which one of the three member pointers is set; the other two stay null and must not be
    // used.
    enum class Kind { Unsigned, Int, Float } kind;
    quint32 ClientWeather::*u = nullptr;
    int ClientWeather::*i = nullptr;
    float ClientWeather::*f = nullptr;
};

// These three helpers fill HeadField by position, so reordering its members breaks them. Their
// parameter types make the compiler refuse a member of the wrong type.
constexpr HeadField U(quint32 ClientWeather::*m) {
    return {HeadField::Kind::Unsigned, m};
}
constexpr HeadField I(int ClientWeather::*m) {
    return {HeadField::Kind::Int, nullptr, m};
}
constexpr HeadField F(float ClientWeather::*m) {
    return {HeadField::Kind::Float, nullptr, nullptr, m};
}

using W = ClientWeather;
// Each entry consumes one field of the reply, so an entry added, dropped or moved shifts every
// value after it. The last three have no got_ flag.
constexpr HeadField kHead[] = {
    U(&W::good_comms),
    U(&W::bad_comms),
    U(&W::implausible_data),
    F(&W::ext_temperature_in_C),
    I(&W::got_ext_temperature),
    I(&W::ext_humidity),
    I(&W::got_ext_hum),
    F(&W::int_temperature_in_C),
    I(&W::got_int_temperature),
    I(&W::int_humidity),
    I(&W::got_int_hum),
    F(&W::dewpoint_in_C),
    I(&W::got_dewpoint),
    F(&W::rel_pressure_in_MB),
    I(&W::got_rel_pressure),
    F(&W::precipitation_in_mm_per_hour),
    I(&W::got_precipitation_per_hour),
    F(&W::precipitation_in_mm_24hour),
    I(&W::got_precipitation_per_24hour),
    F(&W::windspeed_in_KMH),
    I(&W::got_windspeed),
    F(&W::winddirection_in_degrees),
    I(&W::got_winddirection),
    F(&W::windchill_in_C),
    I(&W::got_windchill),
    F(&W::average_windspeed_in_KMH),
    F(&W::windspeed_gust_15_minutes_KMH),
    F(&W::average_winddirection),
};

using M = ClientMinMax;
// In the reply's order, minimum before maximum; readPacket() takes the table's size as the number
// of fields that make the extremes complete.
constexpr float ClientMinMax::*kExtremes[] = {
    &M::min_temp,
    &M::max_temp,
    &M::min_dew,
    &M::max_dew,
    &M::min_windchill,
    &M::max_windchill,
    &M::min_heatindex,
    &M::max_heatindex,
    &M::min_cloudbase,
    &M::max_cloudbase,
    &M::min_rh,
    &M::max_rh,
    &M::min_pressure,
    &M::max_pressure,
    &M::min_windspeed,
    &M::max_windspeed,
    &M::min_precipitation,
    &M::max_precipitation,
    &M::min_cum_precipitation,
    &M::max_cum_precipitation,
    &M::min_windgust,
    &M::max_windgust,
    &M::min_int_temp,
    &M::max_int_temp,
    &M::min_int_hum,
    &M::max_int_hum,
};

// A field that cannot be read leaves its member as it was.
std::optional<qsizetype> readHeadField(QByteArrayView data, qsizetype pos, const HeadField& f,
                                       ClientWeather& w) {
    switch (f.kind) {
        case HeadField::Kind::Unsigned:
            return readUnsignedField(data, pos, w.*(f.u));
        case HeadField::Kind::Int:
            return readIntField(data, pos, w.*(f.i));
        case HeadField::Kind::Float:
            return readFloatField(data, pos, w.*(f.f));
    }
    return std::nullopt;
}

// Reads a float field and moves on; false when it could not be read or the data end
// right after it, which ends the reply's reading.
bool readOn(QByteArrayView data, qsizetype& pos, float& out) {
    const auto next = readFloatField(data, pos, out);
    if (!next) return false;
    pos = *next;
    // The value is already stored when this gives false: a bucket that ends the data is kept, and
    // reading stops after it.
    return pos < data.size();
}

}  // namespace

PacketReading readPacket(QByteArrayView bytes, const ClientRecords& previous, DisplayUnits units,
                         LocalMinute now) {
    PacketReading r;
    r.records = previous;
    // Done before any check, so even a dropped or corrupt reply returns an empty wind run, while
    // the other records come back as they were.
    r.records.windRun = WindRunData{};

    if (bytes.size() < kMinPacketBytes) {
        r.status = Status::invalidData(
            QStringLiteral("The server's reply of %1 bytes is too short").arg(bytes.size()));
        r.outcome = PacketOutcome::Dropped;
        return r;
    }
    // Many buckets of 10 km or more make the reply longer than 4000 bytes; all of it
    // up to the server's limit is read, so that the extremes and solar fields at its
    // end are not lost.
    const QByteArrayView data = bytes.first(std::min<qsizetype>(bytes.size(), kMaxPacketBytes));

    int version = 0;
    auto next = readIntField(data, 0, version);
    if (!next || version < 2) {
        r.status = Status::invalidData(QStringLiteral("Corrupt packet"));
        r.outcome = PacketOutcome::Corrupt;
        return r;
    }
    ClientWeather& weather = r.records.weather;
    for (const HeadField& f : kHead) {
        next = readHeadField(data, *next, f, weather);
        // Ends the head but not the reply: the remaining head values stay as they were, and the
        // wind run is still found by its marker.
        if (!next) break;
    }

    // Searches the limited view, so a marker beyond kMaxPacketBytes counts as missing. The head
    // values read so far are returned all the same.
    const qsizetype marker = data.indexOf(QByteArrayView("W:"));
    if (marker < 0) {
        r.status = Status::invalidData(QStringLiteral("No windrun data"));
        r.outcome = PacketOutcome::NoWindRun;
        return r;
    }
    // Every return from here on is an accepted reply; an early one leaves extremesRead and reseed
    // false.
    r.outcome = PacketOutcome::Accepted;
    ++r.records.packets_rxd;

    qsizetype pos = marker + 2;
    WindRunData& run = r.records.windRun;
    {
        const auto afterBucket = readIntField(data, pos, run.live_bucket);
        if (!afterBucket || *afterBucket >= data.size()) return r;
        pos = *afterBucket;
    }
    // The || keeps the reply's order, with windrun_max read before live_windrun, and stops at the
    // first one that fails.
    if (!readOn(data, pos, run.windrun_max) || !readOn(data, pos, run.live_windrun)) return r;
    for (float& bucket : run.windrun_buckets) {
        if (!readOn(data, pos, bucket)) return r;
    }

    ClientMinMax& extremes = r.records.minMax;
    for (std::size_t i = 0; i < std::size(kExtremes); ++i) {
        const auto after = readFloatField(data, pos, extremes.*kExtremes[i]);
        if (!after) return r;
        pos = *after;
        // The last extreme is allowed to end the data, which readOn() would treat as a cut; a
        // version 2 reply can stop there and still be complete.
        if (pos >= data.size() && i + 1 < std::size(kExtremes)) return r;
    }
    // Must wait until all the extremes are read: after a cut, the unread ones still hold the
    // previous reply's converted values and would be converted twice.
    convertExtremes(extremes, units);
    r.extremesRead = true;
    // Run for complete replies only, so a cut reply on a new day leaves the re-seed to the next
    // complete one.
    r.reseed = applyReseed(r.records.reseed, extremes.valid, now);

    // Solar and UV are optional: a missing or unreadable one ends the loop and it and those after
    // it keep their old values, with outcome and reseed unchanged.
    if (version > 2) {
        for (float* f : {&weather.solar, &weather.solar_max, &weather.uv, &weather.uv_max}) {
            if (pos >= data.size()) break;
            const auto after = readFloatField(data, pos, *f);
            if (!after) break;
            pos = *after;
        }
    }
    return r;
}

}  // namespace qnd::client
