#include "drivers/TablePageDriver/TablePageChannels.h"

#include <array>

namespace tablepage {

namespace {

struct Channel {
    const char* name;
    std::int32_t type;
};

constexpr std::array<Channel, kChannelCount> kChannels = {{
    {"Ext. temperature", 1},
    {"Ext. humidity", 12},
    {"Dew Point", 2},
    {"Pressure", 4},
    {"Precipitation per hour", 9},
    {"Precipitation total", 11},
    {"Wind speed", 5},
    {"Wind direction", 7},
    {"Average wind direction", 8},
    {"Wind chill", 3},
    {"Wind speed (10 Min. average)", 6},
    {"Wind gust (1 Min)", 15},
    {"Wind gust (5 Mins)", 16},
    {"Wind gust (10 Mins)", 17},
    {"Wind gust (15 Mins)", 18},
    {"Wind gust direction (1 Min)", 19},
    {"Wind gust direction (5 Mins)", 20},
    {"Wind gust direction (10 Mins)", 21},
    {"Wind gust direction (15 Mins)", 22},
    {"Solar Radiation", 23},
    {"Comms Count", 1000},
    {"Comms Errors (Timeout)", 1001},
    {"Comms Errors (Error Check Fail)", 1002},
    {"Sensor Errors", 1003},
}};

bool inRange(std::int32_t channel) {
    return channel >= 0 && static_cast<std::uint32_t>(channel) < kChannelCount;
}

}  // namespace

const char* channelNameKey(std::int32_t channel) {
    return inRange(channel) ? kChannels[static_cast<std::size_t>(channel)].name : nullptr;
}

ChannelType channelTypeOf(std::int32_t channel) {
    return inRange(channel)
               ? static_cast<ChannelType>(kChannels[static_cast<std::size_t>(channel)].type)
               : ChannelType::OutOfRange;
}

}  // namespace tablepage
