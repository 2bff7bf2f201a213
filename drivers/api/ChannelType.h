#pragma once
// The quantity of a station driver's channel, and with it the unit its values
// travel in. The codes are a contract between the host and every driver: never
// renumber them.
//
// Thread-safety: plain constants.

#include <cstdint>

/// A 32-bit signed code. A driver answers one fixed code per channel; the host
/// ignores channels whose code it does not know (OutOfRange included).
enum class ChannelType : std::int32_t {
    OutOfRange = -1,  ///< a driver's answer for a channel number it does not have

    OutsideTemperature = 1,    ///< degrees Celsius
    DewPoint = 2,              ///< degrees Celsius
    WindChill = 3,             ///< degrees Celsius
    Pressure = 4,              ///< sea-level pressure, millibars
    WindSpeed = 5,             ///< km/h
    AverageWindSpeed = 6,      ///< km/h
    WindDirection = 7,         ///< degrees
    AverageWindDirection = 8,  ///< the integrated direction, degrees
    RainRate = 9,              ///< mm per hour
    RainToday = 10,            ///< mm
    RainTotal = 11,            ///< the station's running counter, mm
    OutsideHumidity = 12,      ///< percent
    InsideHumidity = 13,       ///< percent
    InsideTemperature = 14,    ///< degrees Celsius
    Gust1Minute = 15,          ///< highest gust over the last minute, km/h
    Gust5Minutes = 16,
    Gust10Minutes = 17,
    Gust15Minutes = 18,
    GustDirection1Minute = 19,  ///< direction of that gust, degrees
    GustDirection5Minutes = 20,
    GustDirection10Minutes = 21,
    GustDirection15Minutes = 22,
    SolarRadiation = 23,  ///< W/m2
    UVIndex = 24,
    ExtraTemperature1 = 25,  ///< degrees Celsius; 25 to 32 are T1 to T8
    ExtraTemperature2 = 26,
    ExtraTemperature3 = 27,
    ExtraTemperature4 = 28,
    ExtraTemperature5 = 29,
    ExtraTemperature6 = 30,
    ExtraTemperature7 = 31,
    ExtraTemperature8 = 32,
    ExtraHumidity1 = 33,  ///< percent; 33 to 40 are H1 to H8
    ExtraHumidity2 = 34,
    ExtraHumidity3 = 35,
    ExtraHumidity4 = 36,
    ExtraHumidity5 = 37,
    ExtraHumidity6 = 38,
    ExtraHumidity7 = 39,
    ExtraHumidity8 = 40,
    LeafWetness1 = 41,  ///< the station's own scale; 41 to 44
    LeafWetness2 = 42,
    LeafWetness3 = 43,
    LeafWetness4 = 44,
    SoilMoisture1 = 45,  ///< the station's own scale (centibars); 45 to 48
    SoilMoisture2 = 46,
    SoilMoisture3 = 47,
    SoilMoisture4 = 48,
    LeafTemperature1 = 49,  ///< degrees Celsius; 49 to 52
    LeafTemperature2 = 50,
    LeafTemperature3 = 51,
    LeafTemperature4 = 52,
    SoilTemperature1 = 53,  ///< degrees Celsius; 53 to 56
    SoilTemperature2 = 54,
    SoilTemperature3 = 55,
    SoilTemperature4 = 56,
    RainThisMonth = 57,  ///< mm
    RainThisYear = 58,   ///< mm
    ETToday = 59,        ///< evapotranspiration, mm
    ETThisMonth = 60,
    ETThisYear = 61,

    CalculatedCloudBase = 500,  ///< the host's own channel, never a driver's
    CalculatedHeatIndex = 501,  ///< the host's own channel, never a driver's

    GoodComms = 1000,            ///< count of readings that succeeded
    CommsTimeouts = 1001,        ///< count of readings without an answer
    CommsFailedChecks = 1002,    ///< count of answers that failed their check; adds onto 1001
    ImplausibleReadings = 1003,  ///< count of sensor errors
};

/// The code as it crosses the interface.
constexpr std::int32_t channelCode(ChannelType type) {
    return static_cast<std::int32_t>(type);
}

/// True for the codes of the table above (OutOfRange excluded).
constexpr bool isKnownChannelType(std::int32_t code) {
    return (code >= 1 && code <= 61) || code == 500 || code == 501 ||
           (code >= 1000 && code <= 1003);
}
