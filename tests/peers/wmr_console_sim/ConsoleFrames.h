#pragma once
// The frames the simulated console sends, built from its current readings: sync
// pair, type, binary-coded-decimal data and the checksum (the low byte of the sum
// of every byte before it).

#include <cstdint>
#include <string>
#include <vector>

namespace qnd::peers {

struct ConsoleReadings {
    double wind_gust_ms = 4.2;
    double wind_average_ms = 2.5;
    int wind_direction_deg = 225;
    int rain_rate_mm_per_hour = 0;
    int rain_total_mm = 120;
    double outside_temp_C = 12.3;
    int outside_humidity = 81;
    double inside_temp_C = 21.4;
    int inside_humidity = 44;
    double pressure_hPa = 1013.2;
    double extra_temp_C[3] = {15.0, 16.0, 17.0};
    int extra_humidity[3] = {50, 55, 60};
};

using Frame = std::vector<std::uint8_t>;

/// Every frame type of one round: wind, rain, extra sensors 1 and 3 with humidity,
/// outside (unless left out), extra sensor 2 temperature only, indoor with the
/// barometer, and a type the console sends that a driver need not decode.
std::vector<Frame> consoleRound(const ConsoleReadings& r, bool with_outside);

/// The frame with its checksum made wrong.
void spoilChecksum(Frame& frame);

/// Sets one reading by name; false for a name or value it does not know.
bool setReading(ConsoleReadings& r, const std::string& name, double value);

}  // namespace qnd::peers
