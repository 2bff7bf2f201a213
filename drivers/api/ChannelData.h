#pragma once
// One channel's current value as a driver hands it to the host, by value.
//
// Thread-safety: a plain value.

#include <cstdint>

/// The value that means "this channel has nothing to say": the host keeps the
/// previous value and flag of the quantity.
inline constexpr float kNoChannelValue = -10000.0f;

struct ChannelData {
    float value = kNoChannelValue;  ///< in the base unit of the channel's ChannelType
    std::int32_t sensor_error_count =
        0;                    ///< implausible readings of this sensor since the driver started
    std::uint8_t status = 0;  ///< 1: the value is valid, 0: it is not
};

static_assert(sizeof(ChannelData) == 12,
              "ChannelData: value, count, status and 3 bytes of padding");
