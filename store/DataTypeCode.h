#pragma once
// DataTypeCode: the one integer that names every measured quantity of the
// program, in samples, min/max records, statistics, graphs, pages and plug-ins.
// Each code's stored unit is the unit of the sample field it names; the display
// unit is chosen per class of quantity (UnitChoices).
//
// Thread-safety: constants only.

#include <cstdint>

using DataTypeCode = std::int32_t;

namespace DataType {

inline constexpr DataTypeCode Temperature = 1;         // °C
inline constexpr DataTypeCode Dewpoint = 2;            // °C
inline constexpr DataTypeCode WindChill = 3;           // °C
inline constexpr DataTypeCode Pressure = 4;            // millibars
inline constexpr DataTypeCode WindSpeed = 5;           // km/h
inline constexpr DataTypeCode WindDirection = 6;       // degrees
inline constexpr DataTypeCode RainRate = 7;            // mm per hour
inline constexpr DataTypeCode RainTotal = 8;           // mm: a day's rain, or the station's counter
inline constexpr DataTypeCode Humidity = 9;            // %
inline constexpr DataTypeCode IndoorHumidity = 10;     // %
inline constexpr DataTypeCode IndoorTemperature = 11;  // °C
inline constexpr DataTypeCode Gust = 12;               // km/h
inline constexpr DataTypeCode WindRun = 13;            // km
inline constexpr DataTypeCode Rain24Hours = 14;        // mm, as the station reads it
inline constexpr DataTypeCode HeatIndex = 15;          // °C
inline constexpr DataTypeCode CloudBase = 16;          // feet
inline constexpr DataTypeCode SolarRadiation = 17;     // W/m²
inline constexpr DataTypeCode UVIndex = 18;            // index
inline constexpr DataTypeCode AverageWindDirection = 21;  // degrees, real-time reading
inline constexpr DataTypeCode AverageWindSpeed = 22;      // km/h, real-time reading

inline constexpr DataTypeCode LeafWetness1 = 33;  // index
inline constexpr DataTypeCode LeafWetness2 = 34;
inline constexpr DataTypeCode LeafWetness3 = 35;
inline constexpr DataTypeCode LeafWetness4 = 36;

inline constexpr DataTypeCode SoilMoisture1 = 40;  // centibars
inline constexpr DataTypeCode SoilMoisture2 = 41;
inline constexpr DataTypeCode SoilMoisture3 = 42;
inline constexpr DataTypeCode SoilMoisture4 = 43;

inline constexpr DataTypeCode BrightSunshine =
    50;                                         // time of bright sunshine, statistics totals only
inline constexpr DataTypeCode Time = 60;        // the time column of the data export
inline constexpr DataTypeCode Conditions = 61;  // the conditions column of the data export

inline constexpr DataTypeCode RainMonth = 62;  // mm
inline constexpr DataTypeCode RainYear = 63;   // mm
inline constexpr DataTypeCode ETToday = 64;    // mm of evapotranspiration
inline constexpr DataTypeCode ETMonth = 65;    // mm
inline constexpr DataTypeCode ETYear = 66;     // mm

inline constexpr DataTypeCode ExtraHumidity1 = 70;  // %
inline constexpr DataTypeCode ExtraHumidity2 = 71;
inline constexpr DataTypeCode ExtraHumidity3 = 72;
inline constexpr DataTypeCode ExtraHumidity4 = 73;
inline constexpr DataTypeCode ExtraHumidity5 = 74;
inline constexpr DataTypeCode ExtraHumidity6 = 75;
inline constexpr DataTypeCode ExtraHumidity7 = 76;
inline constexpr DataTypeCode ExtraHumidity8 = 77;

inline constexpr DataTypeCode ExtraTemperature1 = 80;  // °C
inline constexpr DataTypeCode ExtraTemperature2 = 81;
inline constexpr DataTypeCode ExtraTemperature3 = 82;
inline constexpr DataTypeCode ExtraTemperature4 = 83;
inline constexpr DataTypeCode ExtraTemperature5 = 84;
inline constexpr DataTypeCode ExtraTemperature6 = 85;
inline constexpr DataTypeCode ExtraTemperature7 = 86;
inline constexpr DataTypeCode ExtraTemperature8 = 87;

inline constexpr DataTypeCode SoilTemperature1 = 90;  // °C
inline constexpr DataTypeCode SoilTemperature2 = 91;
inline constexpr DataTypeCode SoilTemperature3 = 92;
inline constexpr DataTypeCode SoilTemperature4 = 93;

inline constexpr DataTypeCode LeafTemperature1 = 94;  // °C
inline constexpr DataTypeCode LeafTemperature2 = 95;
inline constexpr DataTypeCode LeafTemperature3 = 96;
inline constexpr DataTypeCode LeafTemperature4 = 97;

/// The code of sensor n (1-based) of a numbered family, e.g.
/// sensor(ExtraTemperature1, 3) is ExtraTemperature3.
constexpr DataTypeCode sensor(DataTypeCode first, int n) {
    return first + n - 1;
}

}  // namespace DataType
