#pragma once
// Where the station keeps its readings, its logger settings and its archive, and
// how the bytes read from there decode. Digits are BCD nibbles; bytes are numbered
// in the order they arrive, "high" and "low" being their two nibbles.
//
// Decoders answer the value as the station holds it, or the sensor-error marker
// where the value is impossible; what a failed read answers is the reader's
// business (NibbleSerialDriver).
//
// Thread-safety: constants and plain functions.

#include <cstdint>

namespace ws2300 {

// --- Live readings --------------------------------------------------------------------

constexpr int kInsideTemperature = 0x346;  ///< 2 bytes
constexpr int kOutsideTemperature = 0x373;
constexpr int kWindChill = 0x3A0;
constexpr int kDewPoint = 0x3CE;
constexpr int kInsideHumidity = 0x3FB;  ///< 1 byte
constexpr int kOutsideHumidity = 0x419;
constexpr int kRain24h = 0x497;  ///< 3 bytes
constexpr int kRain1h = 0x4B4;
constexpr int kRainTotal = 0x4D2;
constexpr int kWind = 0x527;                ///< 3 bytes, a frame
constexpr int kPressure = 0x5E2;            ///< 3 bytes
constexpr int kPressureCorrection = 0x5EC;  ///< 3 bytes, as the pressure, holding correction + 1000

/// Hundredths digits, less 30: °C; above 65.0 the sensor-error marker.
double decodeTemperature(const std::uint8_t b[2]);
/// Two digits, percent; outside 0 to 100 the sensor-error marker.
int decodeHumidity(std::uint8_t b0);
/// Six digits in hundredths: mm (or mm per hour), as the station holds them.
double decodeRain(const std::uint8_t b[3]);
/// Five digits in tenths: millibars, as the station holds them.
double decodePressureDigits(const std::uint8_t b[3]);
/// The sea-level pressure; outside 900 to 1100 mb the sensor-error marker.
double decodePressure(const std::uint8_t b[3]);

/// A frame is valid when its first byte is 0 and it is not the frame the station
/// shows while it updates (second byte 0xFF, third byte's low nibble 0 or 1).
bool isValidWindFrame(const std::uint8_t b[3]);
/// km/h; in the band of the updating frame's speed, below 0 or above 180 the
/// sensor-error marker.
double decodeWindSpeed(const std::uint8_t b[3]);
/// Degrees, in sixteenths of the circle.
double decodeWindDirection(const std::uint8_t b[3]);

// --- The logger ------------------------------------------------------------------------

constexpr int kArchiveInfo = 0x6B2;  ///< 10 bytes; also where the period is written
constexpr int kLogCounter = 0x6C4;   ///< two nibbles; 0, 0 clears the log
constexpr int kArchiveRing = 0x6C6;  ///< record 0
constexpr int kArchiveStride = 19;   ///< nibbles from one record to the next
constexpr int kArchiveSlots = 175;
constexpr int kArchiveInfoBytes = 10;
constexpr int kArchiveRecordBytes = 10;
/// The longest archive period the station takes, minutes.
constexpr int kMaxArchivePeriod = 4095;

struct ArchiveInfo {
    int period_min = 0;                                      ///< archive period
    int next_min = 0;                                        ///< minutes to the next record
    int minute = 0, hour = 0, day = 0, month = 0, year = 0;  ///< the latest record
    int index = 0;  ///< r: the slot after the latest record
    int count = 0;  ///< n: records held
};
ArchiveInfo decodeArchiveInfo(const std::uint8_t b[10]);

struct ArchiveRecord {
    double indoor_temp = 0.0;   ///< °C
    double outdoor_temp = 0.0;  ///< °C
    double pressure = 0.0;      ///< mb, without the station's correction
    int internal_hum = 0;       ///< percent
    int external_hum = 0;       ///< percent
    int raincount = 0;          ///< tips of the rain gauge
    double windspeed = 0.0;     ///< m/s
    double winddir = 0.0;       ///< degrees
    double dewpoint = 0.0;      ///< °C, from the outside temperature and humidity
    double windchill = 0.0;     ///< °C, from the outside temperature and the wind
};
ArchiveRecord decodeArchiveRecord(const std::uint8_t b[10]);
/// The nibble address of archive slot `index`.
constexpr int archiveRecordAddress(int index) {
    return kArchiveRing + kArchiveStride * index;
}

/// The record's wind chill: the temperature itself in light wind (4.8 km/h or less).
double recordWindChill(double temperature_C, double windspeed_kmh);
/// The record's dew point from temperature and relative humidity.
double recordDewPoint(double temperature_C, double humidity_percent);

}  // namespace ws2300
