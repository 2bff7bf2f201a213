#pragma once
// The console's frames as they come off the wire: two 0xFF sync bytes, a type byte,
// the type's data bytes, the last of which is a checksum (the low byte of the sum
// of every byte before it, sync bytes included). Numbers are binary-coded decimal,
// one digit per nibble. These are the pure pieces: frame lengths, the checksum and
// the fields each frame type carries. `frame` always starts at the type byte, so
// frame[k] is data byte k.
//
// Thread-safety: pure functions.

#include <cstdint>
#include <optional>

namespace wmr {

/// Frame types the driver decodes.
enum FrameType : std::uint8_t {
    kWind = 0,
    kRain = 1,
    kExtraThermoHygro = 2,
    kOutdoorThermoHygro = 3,
    kExtraThermo = 4,
    kOldIndoor = 5,
    kIndoorThermoHygroBaro = 6,
};

/// The index of a type's checksum byte (its count of data bytes); none for a type
/// that is not decoded.
std::optional<int> checksumIndex(std::uint8_t type);

/// True when frame[last] is the low byte of 0x1FE plus frame[0] to frame[last - 1].
bool checksumMatches(const std::uint8_t* frame, int last);

/// A type-0 frame's wind, in m/s and degrees.
struct WindFields {
    int direction_deg;
    double gust_ms;
    double average_ms;
};
WindFields windFields(const std::uint8_t* frame);

/// A type-1 frame's rain, before the user's multiplier.
struct RainFields {
    double rate_mm_per_hour;
    double total_mm;
};
RainFields rainFields(const std::uint8_t* frame);

/// The temperature of types 2, 3, 4 and 6 (data bytes 2 and 3), °C.
double temperatureField(const std::uint8_t* frame);
/// The humidity of types 2, 3 and 6 (data byte 4), percent.
int humidityField(const std::uint8_t* frame);
/// The extra sensor of types 2 and 4 (data byte 1): 0, 1 or 2 for sensors 1 to 3.
int extraSensorIndex(const std::uint8_t* frame);
/// A type-6 frame's sea-level pressure, hPa.
double pressureField(const std::uint8_t* frame);

}  // namespace wmr
