#pragma once
// The channels every station driver declares alike. A driver's table opens with
// the 22 channels of the outside, inside, rain and wind quantities with their
// gusts, in one fixed order, and closes with the four comms and sensor counts;
// a driver with more sensors puts its own channels between the two. Each entry
// is the key of the channel's default name (a text of the driver's own string
// table, shown as the key where the table has none) and its fixed quantity.
//
// A driver keeps all it knows of its channels in one table of ChannelEntry rows:
// the name, the quantity and how the current value is read. The channel-name and
// channel-type operations and getChannelData() all look a channel up there, so a
// channel is added or changed in that one row.
//
// Thread-safety: constant tables and pure functions; safe from any thread.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "drivers/api/ChannelData.h"
#include "drivers/api/ChannelType.h"
#include "drivers/api/SensorValue.h"
#include "drivers/api/WeatherReading.h"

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

/// The name key every driver gives a channel of the leading or count quantities;
/// nullptr for a quantity each driver names itself.
constexpr const char* standardNameKey(ChannelType type) {
    for (const DriverChannel& c : kLeadingChannels)
        if (c.type == type) return c.name_key;
    for (const DriverChannel& c : kCountChannels)
        if (c.type == type) return c.name_key;
    return nullptr;
}

/// One row of a driver's channel table. `read` gives the channel's current value
/// from the driver and the reading it publishes (a Reading may carry more than the
/// WeatherReading it extends, for a driver that shows something else than it keeps).
template <typename Driver, typename Reading = WeatherReading>
struct ChannelEntry {
    using Reader = ChannelData (*)(const Driver& driver, const Reading& reading);

    const char* name_key = nullptr;
    ChannelType type = ChannelType::OutOfRange;
    Reader read = nullptr;

    constexpr ChannelEntry() = default;
    /// A leading or count channel, under the name every driver gives it.
    constexpr ChannelEntry(ChannelType t, Reader r)
        : name_key(standardNameKey(t)), type(t), read(r) {}
    constexpr ChannelEntry(const char* name, ChannelType t, Reader r)
        : name_key(name), type(t), read(r) {}
};

/// A table given in parts, the parts' rows in order.
template <typename Entry, std::size_t... N>
constexpr std::array<Entry, (N + ...)> joinChannels(const std::array<Entry, N>&... parts) {
    std::array<Entry, (N + ...)> table{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), table.begin() + at), at += parts.size()), ...);
    return table;
}

/// A row of a table; nullptr for a channel number the table does not have.
template <typename Entry>
constexpr const Entry* channelAt(std::span<const Entry> table, std::int32_t channel) {
    if (channel < 0 || static_cast<std::size_t>(channel) >= table.size()) return nullptr;
    return &table[static_cast<std::size_t>(channel)];
}

/// True when every row has a name and the table opens with the leading channels and
/// closes with the counts, each in their fixed order.
template <typename Entry, std::size_t N>
constexpr bool hasStandardLayout(const std::array<Entry, N>& table) {
    if (N < kLeadingChannels.size() + kCountChannels.size()) return false;
    for (const Entry& e : table)
        if (e.name_key == nullptr) return false;
    for (std::size_t i = 0; i < kLeadingChannels.size(); ++i)
        if (table[i].type != kLeadingChannels[i].type) return false;
    const std::size_t counts = N - kCountChannels.size();
    for (std::size_t i = 0; i < kCountChannels.size(); ++i)
        if (table[counts + i].type != kCountChannels[i].type) return false;
    return true;
}

// --- Readers for the rows -------------------------------------------------------------
// Most channels read one value of the published reading with its flag; these
// readers say which by pointers to members, so a row stays one line. A channel
// read any other way gives its own function (usually a lambda) in its row.

/// A value with its flag and, when given, the driver's error count of its sensor.
template <auto Value, auto Flag, auto Errors = nullptr, typename Driver, typename Reading>
ChannelData readValue([[maybe_unused]] const Driver& driver, const Reading& reading) {
    std::int32_t errors = 0;
    if constexpr (Errors != nullptr) errors = driver.*Errors;
    return makeChannel(static_cast<float>(reading.*Value), reading.*Flag, errors);
}

/// A count of the reading's; always valid.
template <auto Count, typename Driver, typename Reading>
ChannelData readCount(const Driver&, const Reading& reading) {
    return makeChannel(static_cast<float>(reading.*Count), true);
}

/// Extra sensor `I` of one of the reading's sensor arrays.
template <auto Sensors, std::size_t I, typename Driver, typename Reading>
ChannelData readSensor(const Driver&, const Reading& reading) {
    const SensorValue& s = (reading.*Sensors)[I];
    return makeChannel(s.value, s.valid);
}

/// The eight gust channels of the leading ones, which every driver reads alike from
/// the skeleton's gust windows: a speed is valid with the wind speed, a direction
/// with the wind direction.
template <typename Driver, typename Reading = WeatherReading>
constexpr std::array<ChannelEntry<Driver, Reading>, 8> gustChannels() {
    using T = ChannelType;
    using W = WeatherReading;
    return {{
        {T::Gust1Minute, readValue<&W::windgust_in_KMH_1_mins, &W::got_windspeed>},
        {T::Gust5Minutes, readValue<&W::windgust_in_KMH_5_mins, &W::got_windspeed>},
        {T::Gust10Minutes, readValue<&W::windgust_in_KMH_10_mins, &W::got_windspeed>},
        {T::Gust15Minutes, readValue<&W::windgust_in_KMH_15_mins, &W::got_windspeed>},
        {T::GustDirection1Minute, readValue<&W::wind_gust_dir1minute, &W::got_winddirection>},
        {T::GustDirection5Minutes, readValue<&W::wind_gust_dir5minute, &W::got_winddirection>},
        {T::GustDirection10Minutes, readValue<&W::wind_gust_dir10minute, &W::got_winddirection>},
        {T::GustDirection15Minutes, readValue<&W::wind_gust_dir15minute, &W::got_winddirection>},
    }};
}
