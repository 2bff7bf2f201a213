#pragma once
// The driver's 24 channels: their names and quantities.
//
// Thread-safety: constant tables.

#include <cstdint>

#include "drivers/api/ChannelType.h"

namespace tablepage {

inline constexpr std::uint32_t kChannelCount = 24;

/// The channel's name (a key of the driver's string table); nullptr out of range.
const char* channelNameKey(std::int32_t channel);
/// The channel's quantity; OutOfRange out of range.
ChannelType channelTypeOf(std::int32_t channel);

}  // namespace tablepage
