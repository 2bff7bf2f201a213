/*
 * Turns a set of weather readings into the byte frames of one console round, and changes those
 * readings by name. consoleRound fills one data buffer per frame, using digit and bcd to spread
 * decimal digits over half bytes, and frameOf wraps each buffer with sync bytes, type and
 * checksum. The limits in setReading match the digits the frames have room for, so a change to a
 * frame's layout must be made in both places.
 */
#include "ConsoleFrames.h"

#include <cmath>
#include <cstdlib>

namespace qnd::peers {

namespace {

std::uint8_t bcd(int tens, int units) {
    return static_cast<std::uint8_t>(((tens % 10) << 4) | (units % 10));
}

// Place 0 is the units: digit(225, 2) is 2. A place beyond the number's length gives 0, which
// supplies the leading zeros.
int digit(long value, int place) {
    for (int i = 0; i < place; ++i) value /= 10;
    return static_cast<int>(value % 10);
}

// The sign is dropped here; putTemperature puts it back as a bit of its own.
long tenths(double v) {
    return std::lround(std::fabs(v) * 10.0);
}

Frame frameOf(std::uint8_t type, std::vector<std::uint8_t> data) {
    Frame f;
    // The four extra bytes are two sync bytes, the type and the checksum.
    f.reserve(data.size() + 4);
    f.push_back(0xFF);
    f.push_back(0xFF);
    f.push_back(type);
    for (std::uint8_t b : data) f.push_back(b);
    unsigned sum = 0;
    // The sync bytes count too. For FF FF 0E 12 34 56 78 00 the sum is 0x320, so the checksum byte
    // is 0x20.
    for (std::uint8_t b : f) sum += b;
    f.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return f;
}

// Data bytes 2 and 3 of a temperature.
void putTemperature(std::vector<std::uint8_t>& d, double t) {
    const long v = tenths(t);
    d[2] = bcd(digit(v, 1), digit(v, 0));
    // The high half holds the sign (0x80) and two bits for the hundreds of degrees, the low half
    // the tens. So 12.3 becomes 23 01 and -12.3 becomes 23 81. Two bits reach only 3, hence the
    // limit of 399.9 in setReading.
    d[3] = static_cast<std::uint8_t>((t < 0 ? 0x80 : 0x00) | ((digit(v, 3) & 0x03) << 4) |
                                     digit(v, 2));
}

std::uint8_t humidityByte(int h) {
    return bcd(h / 10, h % 10);
}

// Data byte 1 of an extra sensor: 1, 2 or 4.
std::uint8_t sensorBits(int index) {
    return static_cast<std::uint8_t>(1 << index);
}

}  // namespace

std::vector<Frame> consoleRound(const ConsoleReadings& r, bool with_outside) {
    std::vector<Frame> round;

    {  // wind
        // Index 0 is a placeholder that frameOf never receives, so d[1] is the first data byte,
        // here and in the blocks below.
        std::vector<std::uint8_t> d(8, 0);
        const int dir = r.wind_direction_deg;
        const long gust = tenths(r.wind_gust_ms);
        const long avg = tenths(r.wind_average_ms);
        d[2] = bcd(digit(dir, 1), digit(dir, 0));
        // Gust and direction share this byte: direction 225 with a gust of 4.2 gives d[2] = 25,
        // d[3] = 22, d[4] = 04.
        d[3] = static_cast<std::uint8_t>((digit(gust, 0) << 4) | digit(dir, 2));
        d[4] = bcd(digit(gust, 2), digit(gust, 1));
        d[5] = bcd(digit(avg, 1), digit(avg, 0));
        d[6] = static_cast<std::uint8_t>(digit(avg, 2));
        round.push_back(frameOf(0, {d.begin() + 1, d.end()}));
    }
    {  // rain
        std::vector<std::uint8_t> d(13, 0);
        const int rate = r.rain_rate_mm_per_hour;
        const int total = r.rain_total_mm;
        d[2] = bcd(digit(rate, 1), digit(rate, 0));
        d[3] = static_cast<std::uint8_t>(digit(rate, 2));
        // The low pair of digits goes first: a total of 120 is sent as 20 01.
        d[4] = bcd(digit(total, 1), digit(total, 0));
        d[5] = bcd(digit(total, 3), digit(total, 2));
        round.push_back(frameOf(1, {d.begin() + 1, d.end()}));
    }
    // Array indexes, sent with sensor bits 1 and 4; index 1 goes out below as a type 4 frame
    // without humidity.
    for (int sensor : {0, 2}) {  // extra temperature and humidity
        std::vector<std::uint8_t> d(6, 0);
        d[1] = sensorBits(sensor);
        putTemperature(d, r.extra_temp_C[sensor]);
        d[4] = humidityByte(r.extra_humidity[sensor]);
        round.push_back(frameOf(2, {d.begin() + 1, d.end()}));
    }
    if (with_outside) {
        std::vector<std::uint8_t> d(6, 0);
        putTemperature(d, r.outside_temp_C);
        d[4] = humidityByte(r.outside_humidity);
        round.push_back(frameOf(3, {d.begin() + 1, d.end()}));
    }
    {  // extra temperature only
        std::vector<std::uint8_t> d(4, 0);
        d[1] = sensorBits(1);
        putTemperature(d, r.extra_temp_C[1]);
        round.push_back(frameOf(4, {d.begin() + 1, d.end()}));
    }
    {  // indoor and barometer: a fixed raw reading, the rest as the sea-level offset
        std::vector<std::uint8_t> d(11, 0);
        putTemperature(d, r.inside_temp_C);
        d[4] = humidityByte(r.inside_humidity);
        constexpr int kRaw = 410;
        // 1013.2 hPa leaves an offset of 6032 tenths, sent as 20 03 06 in d[8] to d[10]. The
        // offset must not be negative, because digit would then return negative digits; setReading
        // therefore takes no pressure below 410.
        const long offset = std::lround((r.pressure_hPa - kRaw) * 10.0);  // tenths
        d[6] = static_cast<std::uint8_t>(kRaw & 0xFF);
        d[7] = static_cast<std::uint8_t>(kRaw >> 8);
        d[8] = static_cast<std::uint8_t>(digit(offset, 0) << 4);
        d[9] = bcd(digit(offset, 2), digit(offset, 1));
        d[10] = bcd(digit(offset, 4), digit(offset, 3));
        round.push_back(frameOf(6, {d.begin() + 1, d.end()}));
    }
    // A type the console sends that carries nothing a driver reads here.
    round.push_back(frameOf(14, {0x12, 0x34, 0x56, 0x78, 0x00}));
    return round;
}

void spoilChecksum(Frame& frame) {
    // Adding one modulo 256 always gives a different byte, even for 0xFF, which becomes 0x00. The
    // frame must not be empty.
    frame.back() = static_cast<std::uint8_t>(frame.back() + 1);
}

bool setReading(ConsoleReadings& r, const std::string& name, double v) {
    // The range is tested before rounding, so a humidity of 99.4 is refused rather than stored as
    // 99. A refused value leaves the field as it was.
    const auto whole = [&](int* field, int low, int high) {
        if (v < low || v > high) return false;
        *field = static_cast<int>(std::lround(v));
        return true;
    };
    const auto real = [&](double* field, double low, double high) {
        if (v < low || v > high) return false;
        *field = v;
        return true;
    };
    if (name == "wind_gust") return real(&r.wind_gust_ms, 0.0, 99.9);
    if (name == "wind_average") return real(&r.wind_average_ms, 0.0, 99.9);
    if (name == "wind_direction") return whole(&r.wind_direction_deg, 0, 999);
    if (name == "rain_rate") return whole(&r.rain_rate_mm_per_hour, 0, 999);
    if (name == "rain_total") return whole(&r.rain_total_mm, 0, 9999);
    if (name == "outside_temp") return real(&r.outside_temp_C, -399.9, 399.9);
    if (name == "outside_humidity") return whole(&r.outside_humidity, 0, 99);
    if (name == "inside_temp") return real(&r.inside_temp_C, -399.9, 399.9);
    if (name == "inside_humidity") return whole(&r.inside_humidity, 0, 99);
    if (name == "pressure") return real(&r.pressure_hPa, 410.0, 9999.0);
    for (int i = 0; i < 3; ++i) {
        // Names count from 1 and the arrays from 0: "extra2_temp" sets extra_temp_C[1].
        const std::string n = std::to_string(i + 1);
        if (name == "extra" + n + "_temp") return real(&r.extra_temp_C[i], -399.9, 399.9);
        if (name == "extra" + n + "_humidity") return whole(&r.extra_humidity[i], 0, 99);
    }
    return false;
}

}  // namespace qnd::peers
