#pragma once
// The channels every station driver declares alike. A driver's table opens with
// the 22 channels of the outside, inside, rain and wind quantities with their
// gusts, in one fixed order, and closes with the four comms and sensor counts;
// a driver with more sensors puts its own channels between the two. Each entry
// is the key of the channel's default name (a text of the driver's own string
// table, shown as the key where the table has none) and its fixed quantity.
//
// Thread-safety: constant tables and pure functions; safe from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "drivers/api/ChannelData.h"
#include "drivers/api/ChannelType.h"

/// A channel's answer: its value, whether it is valid, and its sensor's error count.
inline ChannelData makeChannel(float value, bool status, std::int32_t errors = 0) {
    return ChannelData{value, errors, static_cast<std::uint8_t>(status ? 1 : 0)};
}

struct DriverChannel {
    const char* name_key;
    ChannelType type;
};

/// The channels a driver's table opens with, numbered from 0.
inline constexpr std::array<DriverChannel, 22> kLeadingChannels = {{
    {"Ext. temperature", ChannelType::OutsideTemperature},
    {"Ext. humidity", ChannelType::OutsideHumidity},
    {"Int. temperature", ChannelType::InsideTemperature},
    {"Int. humidity", ChannelType::InsideHumidity},
    {"Dew Point", ChannelType::DewPoint},
    {"Pressure", ChannelType::Pressure},
    {"Precipitation per hour", ChannelType::RainRate},
    {"Precipitation daily", ChannelType::RainToday},
    {"Precipitation total", ChannelType::RainTotal},
    {"Wind speed", ChannelType::WindSpeed},
    {"Wind direction", ChannelType::WindDirection},
    {"Average wind direction", ChannelType::AverageWindDirection},
    {"Wind chill", ChannelType::WindChill},
    {"Wind speed (10 Min. average)", ChannelType::AverageWindSpeed},
    {"Wind gust (1 Min)", ChannelType::Gust1Minute},
    {"Wind gust (5 Mins)", ChannelType::Gust5Minutes},
    {"Wind gust (10 Mins)", ChannelType::Gust10Minutes},
    {"Wind gust (15 Mins)", ChannelType::Gust15Minutes},
    {"Wind gust direction (1 Min)", ChannelType::GustDirection1Minute},
    {"Wind gust direction (5 Mins)", ChannelType::GustDirection5Minutes},
    {"Wind gust direction (10 Mins)", ChannelType::GustDirection10Minutes},
    {"Wind gust direction (15 Mins)", ChannelType::GustDirection15Minutes},
}};

/// The channels a driver's table closes with.
inline constexpr std::array<DriverChannel, 4> kCountChannels = {{
    {"Comms Count", ChannelType::GoodComms},
    {"Comms Errors (Timeout)", ChannelType::CommsTimeouts},
    {"Comms Errors (Error Check Fail)", ChannelType::CommsFailedChecks},
    {"Sensor Errors", ChannelType::ImplausibleReadings},
}};

/// A driver's whole table: the leading channels, the driver's own, the counts.
template <std::size_t N>
constexpr std::array<DriverChannel, kLeadingChannels.size() + N + kCountChannels.size()>
standardChannelTable(const std::array<DriverChannel, N>& own) {
    std::array<DriverChannel, kLeadingChannels.size() + N + kCountChannels.size()> table{};
    std::size_t at = 0;
    for (const DriverChannel& c : kLeadingChannels) table[at++] = c;
    for (const DriverChannel& c : own) table[at++] = c;
    for (const DriverChannel& c : kCountChannels) table[at++] = c;
    return table;
}

/// A channel of a table; nullptr for a number the table does not have.
constexpr const DriverChannel* channelAt(std::span<const DriverChannel> table,
                                         std::int32_t channel) {
    if (channel < 0 || static_cast<std::size_t>(channel) >= table.size()) return nullptr;
    return &table[static_cast<std::size_t>(channel)];
}
