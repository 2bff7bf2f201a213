/*
 * Turns readings in physical units into nibbles at the addresses of the layout. Live readings go
 * through one table of BCD fields, while wind, logger settings and archive records each have their
 * own packing. The setters follow one order: reject non-finite numbers where the input is floating
 * point, round to the stored unit, check the range, and only then write, so a refused call leaves
 * the memory as it was. fillRing and loadDefaults build whole station states out of these setters.
 */
#include "StationLayout.h"

#include <cmath>
#include <cstdint>
#include <map>

namespace qnd::peers {

namespace {

// The digits, scale and offset together fix the accepted range, because the stored number must lie
// between 0 and 10^digits - 1. Four digits with scale 100 and offset 30 hold -30.00 to 69.99.
struct BcdField {
    int address;
    int digits;
    double scale;   ///< value × scale, rounded, is stored
    double offset;  ///< added before scaling
};

// The table is built on the first call and shared afterwards. The offset of 1000 lets a negative
// pressure correction be stored without a sign: 0.0 becomes 10000 and -5.0 becomes 9950.
const std::map<std::string, BcdField>& bcdFields() {
    static const std::map<std::string, BcdField> fields = {
        {"inside_temp", {layout::kInsideTemperature, 4, 100.0, 30.0}},
        {"outside_temp", {layout::kOutsideTemperature, 4, 100.0, 30.0}},
        {"windchill", {layout::kWindChill, 4, 100.0, 30.0}},
        {"dewpoint", {layout::kDewPoint, 4, 100.0, 30.0}},
        {"inside_humidity", {layout::kInsideHumidity, 2, 1.0, 0.0}},
        {"outside_humidity", {layout::kOutsideHumidity, 2, 1.0, 0.0}},
        {"rain_24h", {layout::kRain24h, 6, 100.0, 0.0}},
        {"rain_1h", {layout::kRain1h, 6, 100.0, 0.0}},
        {"rain_total", {layout::kRainTotal, 6, 100.0, 0.0}},
        {"pressure", {layout::kPressure, 5, 10.0, 0.0}},
        {"pressure_correction", {layout::kPressureCorrection, 5, 10.0, 1000.0}},
    };
    return fields;
}

// Peels off decimal digits from the low end, so 5150 is stored as 0, 5, 1, 5 at rising addresses.
// The value must be non-negative and fit in `digits`, since higher digits are dropped silently;
// callers check the range first.
void putBcd(StationMemory& memory, int address, int digits, long value) {
    for (int i = 0; i < digits; ++i) {
        memory.setNibble(address + i, static_cast<std::uint8_t>(value % 10));
        value /= 10;
    }
}

long pow10(int digits) {
    long p = 1;
    for (int i = 0; i < digits; ++i) p *= 10;
    return p;
}

// Both ends are inclusive. `error` is written only on failure, so in a chain joined by || the
// first value that does not fit supplies the message.
bool inRange(long value, long low, long high, const char* what, std::string* error) {
    if (value >= low && value <= high) return true;
    *error = std::string(what) + " does not fit its field";
    return false;
}

}  // namespace

bool setReading(StationMemory& memory, const std::string& name, double value, std::string* error) {
    const auto it = bcdFields().find(name);
    if (it == bcdFields().end()) {
        *error = "unknown reading \"" + name + "\"";
        return false;
    }
    const BcdField& f = it->second;
    // This must come before the rounding, because lround has no defined result for NaN or
    // infinity.
    if (!std::isfinite(value)) {
        *error = name + " is not a number";
        return false;
    }
    // An inside temperature of 21.5 gives (21.5 + 30) × 100 = 5150. Rounding instead of truncating
    // keeps a product that lands just under a whole number from losing a unit.
    const long stored = std::lround((value + f.offset) * f.scale);
    // The rounded number is what gets checked: 69.99 °C becomes 9999 and fits four digits, 70.0
    // becomes 10000 and is refused.
    if (!inRange(stored, 0, pow10(f.digits) - 1, name.c_str(), error)) return false;
    putBcd(memory, f.address, f.digits, stored);
    return true;
}

bool setWind(StationMemory& memory, double speed_ms, double direction_deg, std::string* error) {
    if (!std::isfinite(speed_ms) || !std::isfinite(direction_deg)) {
        *error = "wind is not a number";
        return false;
    }
    // Three nibbles hold at most 0xFFF, so the highest speed is 409.5 m/s.
    const long tenths = std::lround(speed_ms * 10.0);
    if (!inRange(tenths, 0, 0xFFF, "wind speed", error)) return false;
    if (direction_deg < 0.0 || direction_deg > 360.0) {
        *error = "wind direction must be 0 to 360 degrees";
        return false;
    }
    // The remainder folds the top of the circle back to north: 350 / 22.5 rounds to 16, which
    // becomes sector 0, just as 360 does. 90 degrees gives sector 4.
    const long sector = std::lround(direction_deg / 22.5) % 16;
    memory.setNibbles(layout::kWind, 2, 0);  // a frame is only valid with a zero first byte
    memory.setNibbles(layout::kWind + 2, 3, static_cast<std::uint32_t>(tenths));
    memory.setNibble(layout::kWind + 5, static_cast<std::uint8_t>(sector));
    return true;
}

// The whole structure is checked before the first nibble is written, so the logger settings never
// end up half updated.
bool setArchiveInfo(StationMemory& memory, const ArchiveInfo& info, std::string* error) {
    if (!inRange(info.period_min, 1, 4096, "archive period", error) ||
        !inRange(info.next_min, 1, 4096, "minutes to the next record", error) ||
        !inRange(info.year, 2000, 2099, "year", error) ||
        !inRange(info.month, 1, 12, "month", error) || !inRange(info.day, 1, 31, "day", error) ||
        !inRange(info.hour, 0, 23, "hour", error) ||
        !inRange(info.minute, 0, 59, "minute", error) ||
        !inRange(info.next_slot, 0, layout::kArchiveSlots - 1, "next slot", error) ||
        !inRange(info.count, 0, 255, "record count", error)) {
        return false;
    }
    const int a = layout::kArchiveInfo;
    // Both minute counts are stored less one, which lets 1 to 4096 fill exactly three nibbles: 5
    // is stored as 4, and 4096 as 0xFFF.
    memory.setNibbles(a, 3, static_cast<std::uint32_t>(info.period_min - 1));
    memory.setNibbles(a + 3, 3, static_cast<std::uint32_t>(info.next_min - 1));
    // The time runs from minute up to year in two-digit BCD pairs. The year keeps only its last
    // two digits, hence the limit to 2000 to 2099.
    putBcd(memory, a + 6, 2, info.minute);
    putBcd(memory, a + 8, 2, info.hour);
    putBcd(memory, a + 10, 2, info.day);
    putBcd(memory, a + 12, 2, info.month);
    putBcd(memory, a + 14, 2, info.year - 2000);
    // Slot and count are plain binary, unlike the date before them: slot 174 is 0xAE, stored as E,
    // then A.
    memory.setNibbles(a + 16, 2, static_cast<std::uint32_t>(info.next_slot));
    memory.setNibbles(layout::kArchiveCount, 2, static_cast<std::uint32_t>(info.count));
    return true;
}

bool setArchiveRecord(StationMemory& memory, int slot, const ArchiveRecord& r, std::string* error) {
    if (!inRange(slot, 0, layout::kArchiveSlots - 1, "slot", error)) return false;
    if (!std::isfinite(r.inside_C) || !std::isfinite(r.outside_C) ||
        !std::isfinite(r.pressure_mb) || !std::isfinite(r.wind_ms) ||
        !std::isfinite(r.direction_deg)) {
        *error = "record value is not a number";
        return false;
    }
    // Archive temperatures keep tenths, not the hundredths of the live readings: 20.0 °C becomes
    // 500.
    const long inside = std::lround((r.inside_C + 30.0) * 10.0);
    const long outside = std::lround((r.outside_C + 30.0) * 10.0);
    // Inside is held to three decimal digits so that it cannot spill into the outside part of the
    // shared number. That number must fit five nibbles (at most 1048575), so outside ends near
    // 74.8 °C. An outside value below -30 makes the sum negative and is refused too.
    if (!inRange(inside, 0, 999, "inside temperature", error) ||
        !inRange(outside * 1000 + inside, 0, 0xFFFFF, "outside temperature", error)) {
        return false;
    }
    // Pressures from 1000 mb keep only what lies above 1000; lower ones keep their
    // whole value, which reads back above 1502.2 and so has the 1000 taken off again.
    long pressure = std::lround(r.pressure_mb * 10.0);
    // These limits keep the two stored ranges apart: 1000.0 to 1502.1 mb become 0 to 5021, and
    // 502.2 to 999.9 mb stay 5022 to 9999.
    if (!inRange(pressure, 5022, 15021, "pressure", error)) return false;
    if (pressure >= 10000) pressure -= 10000;
    if (!inRange(r.inside_rh, 0, 99, "inside humidity", error) ||
        !inRange(r.outside_rh, 0, 99, "outside humidity", error) ||
        !inRange(r.rain_count, 0, 0xFFF, "rain count", error)) {
        return false;
    }
    const long wind = std::lround(r.wind_ms * 10.0);
    if (!inRange(wind, 0, 0xFFF, "wind speed", error)) return false;
    if (r.direction_deg < 0.0 || r.direction_deg > 360.0) {
        *error = "wind direction must be 0 to 360 degrees";
        return false;
    }
    const long sector = std::lround(r.direction_deg / 22.5) % 16;

    // The stride is an odd number of nibbles, so records do not all start on the same byte
    // alignment: slot 0 begins at 0x6C6, slot 1 at 0x6D9.
    const int a = layout::kArchiveRing + layout::kArchiveStride * slot;
    // With 20.0 inside and 10.0 outside this is 400 × 1000 + 500 = 400500, or 0x61C74.
    memory.setNibbles(a, 5, static_cast<std::uint32_t>(outside * 1000 + inside));
    // Humidity sits above four decimal digits of pressure. The largest value, 99 × 10000 + 9999 =
    // 999999, still fits five nibbles.
    memory.setNibbles(a + 5, 5, static_cast<std::uint32_t>(r.inside_rh * 10000L + pressure));
    putBcd(memory, a + 10, 2, r.outside_rh);
    memory.setNibbles(a + 12, 3, static_cast<std::uint32_t>(r.rain_count));
    memory.setNibbles(a + 15, 3, static_cast<std::uint32_t>(wind));
    memory.setNibble(a + 18, static_cast<std::uint8_t>(sector));
    return true;
}

// Most values repeat within the ring, but the rain count is unique to each position, from 100 for
// the oldest to 274 for the latest, so it shows which record was read. All values stay inside the
// limits of setArchiveRecord.
ArchiveRecord ringRecord(int k) {
    ArchiveRecord r;
    r.inside_C = 20.0 + (k % 10) * 0.1;
    r.outside_C = 5.0 + (k % 40) * 0.1;
    r.pressure_mb = 1000.0 + (k % 50) * 0.1;
    r.inside_rh = 40 + k % 20;
    r.outside_rh = 50 + k % 40;
    r.rain_count = 100 + k;
    r.wind_ms = (k % 30) * 0.1;
    r.direction_deg = (k % 16) * 22.5;
    return r;
}

bool fillRing(StationMemory& memory, int next_slot, std::string* error) {
    if (!inRange(next_slot, 0, layout::kArchiveSlots - 1, "next slot", error)) return false;
    for (int k = 0; k < layout::kArchiveSlots; ++k) {
        // With next_slot 10, position 0 goes to slot 10, position 164 to slot 174, position 165
        // wraps to slot 0, and the latest, 174, lands in slot 9.
        const int slot = (next_slot + k) % layout::kArchiveSlots;
        if (!setArchiveRecord(memory, slot, ringRecord(k), error)) return false;
    }
    // Written directly instead of through setArchiveInfo, which would also overwrite the period
    // and the time of the latest record.
    memory.setNibbles(layout::kArchiveInfo + 16, 2, static_cast<std::uint32_t>(next_slot));
    memory.setNibbles(layout::kArchiveCount, 2, layout::kArchiveSlots);
    return true;
}

void loadDefaults(StationMemory& memory) {
    // The values below are constants that fit their fields, so the setters' results and messages
    // are not looked at. A changed default that no longer fits would go unnoticed and leave its
    // field at zero.
    std::string ignored;
    memory.clear();
    setReading(memory, "inside_temp", 21.5, &ignored);
    setReading(memory, "outside_temp", 12.3, &ignored);
    setReading(memory, "windchill", 12.3, &ignored);
    setReading(memory, "dewpoint", 5.2, &ignored);
    setReading(memory, "inside_humidity", 45, &ignored);
    setReading(memory, "outside_humidity", 70, &ignored);
    setReading(memory, "rain_1h", 0.0, &ignored);
    setReading(memory, "rain_24h", 2.5, &ignored);
    setReading(memory, "rain_total", 123.45, &ignored);
    setReading(memory, "pressure", 1013.2, &ignored);
    setReading(memory, "pressure_correction", 0.0, &ignored);
    setWind(memory, 3.2, 90.0, &ignored);
    setArchiveInfo(memory, ArchiveInfo{}, &ignored);
}

}  // namespace qnd::peers
