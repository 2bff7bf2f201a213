#pragma once
// The station's table page: where each reading stands in it, and its decoding into
// a reading record in the system's units.
//
// Each value follows its key: the key, "</name>", then later "<data>", the value
// as decimal text, and "</data>". Keys are found whole and without regard to
// letter case; the page is a station page when it holds "AirTemp_C" exactly.
//
// A key the page lacks, a value that is not a number, or one beyond what a
// reading holds (a float), is missing: the quantity's flag is cleared and its value
// is the sensor-error marker, never a plausible 0 the checks would let through nor
// an infinity.
//
// Thread-safety: plain functions.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

#include "drivers/api/WeatherReading.h"

class StationPlugInManagerAPI;

namespace tablepage {

/// The resource the station serves its readings at.
inline constexpr char kPagePath[] = "/get_public_tbl.cgi?A=1";

// The keys of the page.
inline constexpr char kSolarKey[] = "Solar";
inline constexpr char kHumidityKey[] = "RH";
inline constexpr char kTemperatureKey[] = "AirTemp_C";
inline constexpr char kBarometerKey[] = "Barometer_KPa";
inline constexpr char kYearlyRainKey[] = "RainYearly_mm";
inline constexpr char kWindSpeedKey[] = "WindSpeed_ms";
inline constexpr char kWindDirectionKey[] = "WindDirect_deg";

/// The value a missing reading carries (what the checks refuse).
inline constexpr float kMissingValue = -1000.0f;

// The decoder's windows.
inline constexpr float kMaxSolar_WM2 = 1800.0f;
inline constexpr float kMinTemperature_C = -40.0f;
inline constexpr float kMaxTemperature_C = 65.0f;
inline constexpr float kMinPressure_hPa = 880.0f;
inline constexpr float kMaxPressure_hPa = 1080.0f;
inline constexpr float kOutOfRangePressure_hPa = 1000.0f;
/// The yearly rain total's window, mm: the decoder's and the publishing check's.
inline constexpr float kMaxYearlyRain_mm = 16000.0f;

/// The page's bytes as text: UTF-8, or Latin-1 when they are not UTF-8.
QString pageText(const QByteArray& bytes);

/// True when the page is one the station serves (its temperature key, exact case).
bool isStationPage(const QString& page);

/// The value of `key`: the first "<key></name>" (any letter case) whose key is not
/// the tail of a longer name, then the number between the next "<data>" and
/// "</data>", C locale, leading blanks skipped. Nothing when the key or its data
/// tags are missing, or the data do not begin with a finite number.
std::optional<double> valueOf(const QString& page, QStringView key);

/// Decodes a page into `d` field by field (the fields of the keys, their flags,
/// the dew point and wind chill from the host's formulas, the decoder's
/// implausible count, good_comms and got_comms); the other fields are left as
/// they were.
void decodePage(const QString& page, WeatherReading& d, StationPlugInManagerAPI& host);

}  // namespace tablepage
