#pragma once
// The values a current-conditions panel shows: the latest reading in display units
// (the actual values), the values drawn now (the display values, which ease toward
// the actual ones on every animation tick), today's highest solar radiation and the
// station's communication counters.
//
// Thread-safety: a plain value; the panel guards its own copy and hands out copies.

#include <cstdint>

/// The quantities a panel shows, one bit each in PanelValues::held.
enum class PanelQuantity : std::uint32_t {
    WindSpeed,
    WindDirection,
    WindChill,
    OutsideTemperature,
    IndoorTemperature,
    Pressure,
    Dewpoint,
    CloudBase,
    RainRate,
    DailyRain,
    HeatIndex,
    OutsideHumidity,
    IndoorHumidity,
    Solar,
    UV,
};

struct PanelValues {
    // Actual values.
    float external_temperature = 0.0f;
    float internal_temperature = 0.0f;
    float heat_index = 0.0f;  ///< computed by the panel
    float external_dewpoint = 0.0f;
    float external_windchill = 0.0f;
    float external_precipitation_h = 0.0f;    ///< rain rate, per hour
    float external_precipitation_24h = 0.0f;  ///< today's rain
    float external_winddirection = 0.0f;      ///< degrees, never converted
    float external_windspeed = 0.0f;
    float external_windspeed_average = 0.0f;
    float external_windspeed_gust = 0.0f;  ///< the station's 10-minute gust
    float external_winddirection_average = 0.0f;
    float cloud_base = 0.0f;         ///< computed by the panel, feet or metres
    float relative_pressure = 0.0f;  ///< drawn as it is, never eased
    std::int32_t internal_humidity = 0;
    std::int32_t external_humidity = 0;
    float solar = 0.0f;  ///< W/m²
    float uv = 0.0f;
    float solar_max = 0.0f;  ///< today's highest solar radiation

    // Display values.
    float external_temperature_display = 0.0f;
    float internal_temperature_display = 0.0f;
    float heat_index_display = 0.0f;
    float external_dewpoint_display = 0.0f;
    float external_windchill_display = 0.0f;
    float uv_display = 0.0f;
    float solar_display = 0.0f;
    float solar_average_display = 0.0f;
    float external_windspeed_average_display = 0.0f;
    float external_winddirection_average_display = 0.0f;
    float external_windspeed_display = 0.0f;
    float external_winddirection_display = 0.0f;
    float external_humidity_display = 0.0f;
    float internal_humidity_display = 0.0f;
    float external_precipitation_h_display = 0.0f;
    float external_precipitation_24h_display = 0.0f;
    float cloud_base_display = 0.0f;

    // The station's counters as the last reading had them; good and serial errors
    // start at 1.
    std::uint32_t good_comms = 1;
    std::uint32_t bad_comms = 1;
    std::uint32_t implausible_data = 0;
    std::int32_t comms_count = 0;  ///< readings this panel has received

    /// The quantities some reading has given since the panel started. The values of
    /// the others are only where they start: their instruments show no value.
    std::uint32_t held = 0;

    static constexpr std::uint32_t bit(PanelQuantity q) {
        return std::uint32_t{1} << static_cast<std::uint32_t>(q);
    }
    bool has(PanelQuantity q) const { return (held & bit(q)) != 0; }
    void take(PanelQuantity q) { held |= bit(q); }
};
