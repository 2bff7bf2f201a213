#pragma once
// How a station driver's channels reach the program's reading records: the table
// from a channel's ChannelType to the WeatherReading field (and flag) it fills,
// the flags a stale reading loses, and the SampleReading built from a reading.
//
// Thread-safety: pure functions on the records they are given.

#include <cstdint>

#include "core/readings/StationReadings.h"
#include "drivers/api/ChannelData.h"
#include "drivers/api/WeatherReading.h"

namespace StationReadingMapping {

/// What storing one channel value did.
enum class [[nodiscard]] Stored{
    Field,      ///< the value (and the flag, where the field has one) was stored
    DailyRain,  ///< the same, for a daily-rain channel
    NoData,     ///< the value was kNoChannelValue: the field keeps its value and flag
    Unknown,    ///< the channel type has no field: nothing changed
};

/// Stores one channel's value into the reading by the channel's type code.
Stored storeChannelValue(WeatherReading& reading, std::int32_t type, const ChannelData& data);

/// The flags a reading loses while the station's data are stale: every measured
/// quantity and the extra sensors, and got_comms. The values stay, and so do the
/// month, year and evapotranspiration totals' flags and got_current_conditions.
void clearStaleFlags(WeatherReading& reading);

/// The sample the sampling cycle stores, from the station's reading. Note the
/// crossed wind fields: the current speed with the average speed's flag, the
/// average direction with the current direction's flag, and the gust flag from
/// the current speed's flag.
SampleReading makeSampleReading(const WeatherReading& reading);

/// A channel value as a whole count: truncated toward zero, 0 for a negative or
/// not-a-number value, at most 2^32 - 1.
std::uint32_t toCount(float value);
/// A channel value as a whole percent: truncated toward zero, 0 for not a number,
/// held inside the 32-bit range.
std::int32_t toWholePercent(float value);

}  // namespace StationReadingMapping
