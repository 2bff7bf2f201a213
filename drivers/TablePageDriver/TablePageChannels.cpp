/*
 * Builds the channel table at compile time by joining the driver's own entries around the shared
 * gust entries. The driver's name, type and data getters look a channel up in this one table, so
 * the three agree, and moving an entry renumbers the channels after it.
 */
#include <array>

#include "drivers/TablePageDriver/TablePageDriver.h"

// The driver's 24 channels: their names, quantities and how each is read.

std::span<const TablePageDriver::Channel> TablePageDriver::channels() {
    using D = TablePageDriver;
    using T = ChannelType;
    using W = WeatherReading;
    // This count lives in the driver, not in the reading record, so it needs a reader of its own;
    // it has no flag to ask and passes true each time. Going through the unsigned type, a count of
    // -1 would come out as about 4.29 billion.
    static constexpr auto failedChecks = [](const D& d, const W&) {
        return makeChannel(static_cast<float>(static_cast<std::uint32_t>(d.checksum_errors)), true);
    };
    // Both averages use the flag of the momentary value, so a refused wind direction, which clears
    // the speed's flag too, withdraws all four wind entries here together.
    static constexpr auto kChannels = joinChannels(
        std::to_array<Channel>({
            {T::OutsideTemperature, readValue<&W::ext_temperature_in_C, &W::got_ext_temperature,
                                              &D::ext_temp_sensor_fails>},
            {T::OutsideHumidity,
             readValue<&W::ext_humidity, &W::got_ext_hum, &D::ext_hum_sensor_fails>},
            {T::DewPoint, readValue<&W::dewpoint_in_C, &W::got_dewpoint>},
            {T::Pressure,
             readValue<&W::rel_pressure_in_MB, &W::got_rel_pressure, &D::pressure_sensor_fails>},
            {T::RainRate,
             readValue<&W::precipitation_in_mm_per_hour, &W::got_precipitation_per_hour,
                       &D::precipitation_in_mm_per_hour_sensor_fails>},
            {T::RainTotal, readValue<&W::total_rain_in_mm, &W::got_total_rain>},
            {T::WindSpeed,
             readValue<&W::windspeed_in_KMH, &W::got_windspeed, &D::windspeed_sensor_fails>},
            {T::WindDirection, readValue<&W::winddirection_in_degrees, &W::got_winddirection,
                                         &D::winddirection_sensor_fails>},
            {T::AverageWindDirection, readValue<&W::average_winddirection, &W::got_winddirection>},
            {T::WindChill, readValue<&W::windchill_in_C, &W::got_windchill>},
            {T::AverageWindSpeed, readValue<&W::average_windspeed_in_KMH, &W::got_windspeed>},
        }),
        gustChannels<D>(),
        std::to_array<Channel>({
            {"Solar Radiation", T::SolarRadiation,
             readValue<&W::solar_radiation_WM2, &W::got_solar_radiation>},
            {T::GoodComms, readCount<&W::good_comms>},
            {T::CommsTimeouts, readCount<&W::bad_comms>},
            {T::CommsFailedChecks, failedChecks},
            {T::ImplausibleReadings, readCount<&W::implausible_data>},
        }));
    // The lists here hold 11 and 5 entries, so the gust entries must number 8; a change to any of
    // them stops the build until this figure is changed too.
    static_assert(kChannels.size() == 24);
    // The table is static, so the returned span stays valid after the call.
    return kChannels;
}
