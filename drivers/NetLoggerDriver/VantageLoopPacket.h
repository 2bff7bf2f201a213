#pragma once
// The console's LOOP packet, its snapshot of every current reading: the fields
// the driver uses, their scaling to base units and the window each must lie in.
// A value outside its window is stored as its replacement with its flag cleared
// and counted in the record's implausible_data.
//
// Packet offsets count from the packet's first byte ("L"); multi-byte fields are
// little-endian.
//
// Thread-safety: pure functions; the host's weather formulas are called on the
// caller's thread.

#include <QByteArray>
#include <cstdint>

#include "drivers/api/WeatherReading.h"

class StationPlugInManagerAPI;

namespace vantage {

inline constexpr int kLoopPacketSize = 99;
/// "LOOP 1" and a line feed: one packet.
inline constexpr char kLoopRequest[] = "LOOP 1\n";

/// Seconds from 1 January 1970 to 1 January 2001, the epoch of the storm start.
inline constexpr double kReferenceDateOffset_s = 978307200.0;

std::uint8_t get_byte(const char* bytes, int pos);
std::uint16_t get_double_byte(const char* bytes, int pos);
std::int16_t get_signed_double_byte(const char* bytes, int pos);

/// Millimetres of a count of the collector's tips (or of tips per hour, giving mm/h):
/// 0.01 inch a tip for collector type 0, 0.2 mm for any other type.
float rainMillimetres(unsigned tips, std::int32_t collector);

/// The packet's fields that are not readings.
struct LoopStatus {
    std::uint8_t forecast_rule = 0;
    std::uint8_t transmitter_battery = 0;  ///< bit k set: transmitter k+1 weak
    float console_volts = 0.0f;
    float storm_rain_mm = 0.0f;  ///< 0 when there is no storm
    /// Local midnight of the storm's first day, seconds since 1 January 2001; not
    /// set when the field names no day (the console's "no storm" value among them).
    bool has_storm_start = false;
    double storm_start_s = 0.0;
};

LoopStatus decodeLoopStatus(const char* packet, std::int32_t collector);

/// The storm start field (month in bits 12-15, day in bits 7-11, year - 2000 in
/// bits 0-6) as local midnight in seconds since 1 January 2001; false when it
/// names no day.
bool stormStartSeconds(std::uint16_t field, double* seconds);

/// Decodes every reading of the packet into `raw`, in the console's order; dew
/// point and wind chill come from the host's formulas.
void decodeLoopReadings(const char* packet, std::int32_t collector,
                        StationPlugInManagerAPI& formulas, WeatherReading& raw);

}  // namespace vantage
