/*
 * Decodes received frames by picking bits and nibbles from fixed byte positions. The field readers
 * check neither type nor checksum, so look up checksumIndex and pass checksumMatches before
 * trusting them.
 */
#include "drivers/FrameSerialDriver/WMRFrames.h"

namespace wmr {

namespace {

constexpr int kSyncSum = 0x1FE;  // the two sync bytes

int lo(std::uint8_t b) {
    return b & 0x0F;
}

int hi(std::uint8_t b) {
    return (b >> 4) & 0x0F;
}

}  // namespace

// kOldIndoor has a type number but no length here, so it yields nullopt like an unknown type.
std::optional<int> checksumIndex(std::uint8_t type) {
    switch (type) {
        case kWind:
            return 8;
        case kRain:
            return 13;
        case kExtraThermoHygro:
        case kOutdoorThermoHygro:
            return 6;
        case kExtraThermo:
            return 4;
        case kIndoorThermoHygroBaro:
            return 11;
        default:
            return std::nullopt;
    }
}

// Reads frame[0] to frame[last], so last + 1 bytes must have arrived.
bool checksumMatches(const std::uint8_t* frame, int last) {
    int sum = kSyncSum;
    for (int i = 0; i < last; ++i) sum += frame[i];
    return (sum & 0xFF) == frame[last];
}

WindFields windFields(const std::uint8_t* f) {
    WindFields w{};
    // f[3] is shared: its low nibble is the direction's hundreds, its high nibble the gust's
    // tenths. Bytes 0x75, 0x42, 0x13 give 275 degrees and 13.4 m/s.
    w.direction_deg = 100 * lo(f[3]) + 10 * hi(f[2]) + lo(f[2]);
    w.gust_ms = 10 * hi(f[4]) + lo(f[4]) + hi(f[3]) / 10.0;
    w.average_ms = 10 * lo(f[6]) + hi(f[5]) + lo(f[5]) / 10.0;
    return w;
}

RainFields rainFields(const std::uint8_t* f) {
    RainFields r{};
    r.rate_mm_per_hour = 100 * lo(f[3]) + 10 * hi(f[2]) + lo(f[2]);
    r.total_mm = 1000 * hi(f[5]) + 100 * lo(f[5]) + 10 * hi(f[4]) + lo(f[4]);
    return r;
}

double temperatureField(const std::uint8_t* f) {
    const double t = 100 * ((f[3] >> 4) & 0x03) + 10 * lo(f[3]) + hi(f[2]) + lo(f[2]) / 10.0;
    // Bit 7 is the sign: f[2] = 0x25, f[3] = 0x81 gives -12.5.
    return (f[3] & 0x80) ? -t : t;
}

int humidityField(const std::uint8_t* f) {
    return 10 * hi(f[4]) + lo(f[4]);
}

int extraSensorIndex(const std::uint8_t* f) {
    switch (f[1] & 0x07) {
        case 2:
            return 1;
        case 4:
            return 2;
        default:
            return 0;
    }
}

double pressureField(const std::uint8_t* f) {
    // Unlike the decimal offset, this part is a nine-bit binary number: 240 with the high bit set
    // is 496, and an offset of 517.5 makes 1013.5.
    const int raw = f[6] + 256 * (f[7] & 0x01);
    const double offset =
        1000 * hi(f[10]) + 100 * lo(f[10]) + 10 * hi(f[9]) + lo(f[9]) + hi(f[8]) / 10.0;
    return raw + offset;
}

}  // namespace wmr
