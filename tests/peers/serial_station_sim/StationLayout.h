#pragma once
// Where the station keeps its readings, its logger settings and its archive ring,
// and how values are written there: decimal digits as BCD nibbles, least
// significant digit at the lowest address; counters and the archive record fields
// as plain binary nibbles. Each setter checks that the value fits its field and
// answers false with a reason otherwise (an out-of-range value is poked by hand).
//
// Thread-safety: none; the simulator runs on one thread.

#include <string>

#include "StationMemory.h"

namespace qnd::peers {

namespace layout {
constexpr int kInsideTemperature = 0x346;  ///< 4 BCD digits: (°C + 30) in hundredths
constexpr int kOutsideTemperature = 0x373;
constexpr int kWindChill = 0x3A0;
constexpr int kDewPoint = 0x3CE;
constexpr int kInsideHumidity = 0x3FB;  ///< 2 BCD digits, percent
constexpr int kOutsideHumidity = 0x419;
constexpr int kRain24h = 0x497;  ///< 6 BCD digits, hundredths of a mm
constexpr int kRain1h = 0x4B4;
constexpr int kRainTotal = 0x4D2;
constexpr int kWind = 0x527;                ///< 0, 0, speed (3 nibbles, 0.1 m/s), direction (1/16)
constexpr int kPressure = 0x5E2;            ///< 5 BCD digits, tenths of a mb
constexpr int kPressureCorrection = 0x5EC;  ///< as the pressure, holding correction + 1000 mb
constexpr int kArchiveInfo = 0x6B2;         ///< 10 bytes
constexpr int kArchiveCount = 0x6C4;        ///< the log counter: number of records, one byte
constexpr int kArchiveRing = 0x6C6;         ///< first record
constexpr int kArchiveStride = 19;          ///< nibbles from one record to the next
constexpr int kArchiveSlots = 175;
}  // namespace layout

/// A live reading by its control name: "inside_temp", "outside_temp", "windchill", "dewpoint"
/// (°C), "inside_humidity", "outside_humidity" (percent), "rain_1h", "rain_24h",
/// "rain_total" (mm), "pressure", "pressure_correction" (mb).
bool setReading(StationMemory& memory, const std::string& name, double value, std::string* error);
/// A valid wind frame: speed in m/s (to 0.1), direction in degrees (to the nearest 22.5).
bool setWind(StationMemory& memory, double speed_ms, double direction_deg, std::string* error);

struct ArchiveInfo {
    int period_min = 5;
    int next_min = 5;                                           ///< minutes to the next record
    int year = 2024, month = 1, day = 1, hour = 0, minute = 0;  ///< the latest record
    int next_slot = 0;  ///< the slot the next record goes to (the latest is the one before)
    int count = 0;      ///< records held
};
bool setArchiveInfo(StationMemory& memory, const ArchiveInfo& info, std::string* error);

struct ArchiveRecord {
    double inside_C = 20.0;
    double outside_C = 10.0;
    double pressure_mb = 1000.0;
    int inside_rh = 50;
    int outside_rh = 50;
    int rain_count = 0;  ///< tips of the rain gauge, a 12-bit counter
    double wind_ms = 0.0;
    double direction_deg = 0.0;
};
bool setArchiveRecord(StationMemory& memory, int slot, const ArchiveRecord& record,
                      std::string* error);

/// The record at position k (0 = oldest, 174 = latest) of a full ring; see fillRing.
ArchiveRecord ringRecord(int k);
/// Fills all 175 slots so the ring has wrapped: the oldest record sits at `next_slot`, the
/// latest just before it; the record count becomes 175 and the next slot `next_slot`.
/// Period and time of the latest record stay as they are.
bool fillRing(StationMemory& memory, int next_slot, std::string* error);

/// A plausible station: mild readings, a 5-minute archive period and an empty log.
void loadDefaults(StationMemory& memory);

}  // namespace qnd::peers
