/*
 * Turns raw bytes from the station's memory into readings in plain units, in two layers. Small
 * nibble helpers feed the live decoders, which swap impossible values for the sensor-error marker,
 * and the archive decoders, which unpack fields that straddle byte borders and do no range checks.
 * The low-order byte comes first throughout. Nothing here keeps state or touches the port.
 */
#include "drivers/NibbleSerialDriver/WS2300MemoryMap.h"

#include <cmath>

#include "drivers/skeleton/ReaderMarkers.h"

namespace ws2300 {

namespace {

int high(std::uint8_t b) {
    return b >> 4;
}
int low(std::uint8_t b) {
    return b & 0x0F;
}
int bcd(std::uint8_t b) {
    return high(b) * 10 + low(b);
}

}  // namespace

// Bytes 0x50, 0x51 give 5150 hundredths, so 51.50 - 30 = 21.5 °C.
double decodeTemperature(const std::uint8_t b[2]) {
    // Whole hundredths first, so that the limit of 65.00 is met exactly.
    const int hundredths = bcd(b[1]) * 100 + bcd(b[0]);
    const double t = hundredths / 100.0 - 30.0;
    return t > 65.0 ? kSensorErrorMarker : t;
}

int decodeHumidity(std::uint8_t b0) {
    const int h = bcd(b0);
    return (h < 0 || h > 100) ? static_cast<int>(kSensorErrorMarker) : h;
}

double decodeRain(const std::uint8_t b[3]) {
    const long hundredths = bcd(b[2]) * 10000L + bcd(b[1]) * 100L + bcd(b[0]);
    return hundredths / 100.0;
}

double decodePressureDigits(const std::uint8_t b[3]) {
    // The high nibble of the last byte is no part of the figure and is masked off: 0x32, 0x01,
    // 0x01 give 10132 tenths, 1013.2.
    const long tenths = low(b[2]) * 10000L + bcd(b[1]) * 100L + bcd(b[0]);
    return tenths / 10.0;
}

double decodePressure(const std::uint8_t b[3]) {
    const double p = decodePressureDigits(b);
    return (p < 900.0 || p > 1100.0) ? kSensorErrorMarker : p;
}

bool isValidWindFrame(const std::uint8_t b[3]) {
    const bool updating = b[1] == 0xFF && (low(b[2]) == 0 || low(b[2]) == 1);
    return b[0] == 0 && !updating;
}

double decodeWindSpeed(const std::uint8_t b[3]) {
    const double speed = (low(b[2]) * 256 + b[1]) / 10.0 * 3.599;
    // A raw 255 (0x0FF) gives 91.77 and falls in the narrow band, while its neighbours 254 and 256
    // give 91.41 and 92.13 and pass; a raw 511 (0x1FF) gives 183.9 and fails the upper limit. Both
    // updating frames are thus refused even when the reader runs out of tries.
    if ((speed > 91.5 && speed < 91.9) || speed < 0.0 || speed > 180.0) return kSensorErrorMarker;
    return speed;
}

double decodeWindDirection(const std::uint8_t b[3]) {
    return high(b[2]) * 22.5;
}

ArchiveInfo decodeArchiveInfo(const std::uint8_t b[10]) {
    ArchiveInfo info;
    // Both minute counts are 12 bits wide, share b[1] and are stored one lower than they mean: a
    // stored 29 is 30 minutes.
    info.period_min = low(b[1]) * 256 + b[0] + 1;
    info.next_min = b[2] * 16 + high(b[1]) + 1;
    info.minute = bcd(b[3]);
    info.hour = bcd(b[4]);
    info.day = bcd(b[5]);
    info.month = bcd(b[6]);
    info.year = 2000 + bcd(b[7]);
    info.index = b[8];
    info.count = b[9];
    return info;
}

ArchiveRecord decodeArchiveRecord(const std::uint8_t b[10]) {
    ArchiveRecord r;
    // Twenty bits hold both temperatures as outdoor * 1000 + indoor, in tenths raised by 30
    // degrees: 450515 gives 21.5 indoors and 15.0 outdoors.
    const long t = low(b[2]) * 65536L + b[1] * 256L + b[0];
    r.indoor_temp = (t % 1000) / 10.0 - 30.0;
    r.outdoor_temp = (t / 1000) / 10.0 - 30.0;
    // Humidity * 10000 plus the last four pressure digits: 450132 gives 45 % and 1013.2 mb, while
    // 459981 first makes 19981 and folds back to 998.1 mb.
    const long p = b[4] * 4096L + b[3] * 16L + high(b[2]);
    // In tenths, so that the fold at 1502.2 mb is met exactly.
    long pressure_tenths = p % 10000 + 10000;
    if (pressure_tenths >= 15022) pressure_tenths -= 10000;
    r.pressure = pressure_tenths / 10.0;
    r.internal_hum = static_cast<int>(p / 10000);
    r.external_hum = bcd(b[5]);
    r.raincount = low(b[7]) * 256 + b[6];
    r.windspeed = (b[8] * 16 + high(b[7])) / 10.0;
    r.winddir = low(b[9]) * 22.5;
    // The derived values come last because they need the fields set above; 3.6 turns m/s into the
    // km/h the formula takes.
    r.windchill = recordWindChill(r.outdoor_temp, r.windspeed * 3.6);
    r.dewpoint = recordDewPoint(r.outdoor_temp, r.external_hum);
    return r;
}

double recordWindChill(double t, double v) {
    if (v <= 4.8) return t;
    const double v16 = std::pow(v, 0.16);
    return 13.12 + 0.6215 * t - 11.37 * v16 + 0.3965 * t * v16;
}

double recordDewPoint(double t, double rh) {
    const double a = 17.2694;
    const double b = t > 0.0 ? 237.3 : 265.5;
    // At 100 % humidity the logarithm is 0 and the result comes back to t itself.
    const double g = std::log(rh / 100.0) + a * t / (t + b);
    return b * g / (a - g);
}

}  // namespace ws2300
