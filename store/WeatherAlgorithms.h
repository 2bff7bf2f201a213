#pragma once
// The program's meteorological formulas, and the sun times it shows.
//
// Every formula is a pure function of its arguments; callers convert to the
// units each one expects (the heat index and cloud base work in °F). Results
// are rounded to single precision where the stored values are.
//
// No formula lets a NaN or an infinity out, because callers store the results
// and convert them to integers:
//   - calcDewpointInC takes a humidity below 1 % (zero and negative included)
//     as 1 %: a dry sensor gives a very low dew point, not the logarithm of 0.
//   - calcDewpointInC and calcRHInC give kNoValue when an input is not a number
//     or the vapour pressure has no finite value (temperatures far below any
//     on Earth, where it rounds to 0).
//
// The sun times (see SunTimes.h) are computed for the station's position by
// calcSunSetRiseTimes() and read through the getters.
//
// Thread-safety: the formulas may be called from any thread. The sun times are
// replaced on the main thread and read from the web pages thread: they are kept
// under one mutex and the getters return copies.

#include <QMutex>
#include <QString>

#include "store/SunTimes.h"

namespace qnd {
class Defaults;
}

class WeatherAlgorithms {
public:
    /// The instance of the process, made on first use and never released.
    static WeatherAlgorithms& sharedInstance();

    /// The result of a dew point or humidity that cannot be computed.
    static constexpr float kNoValue = -1000000.0f;
    /// The lowest humidity the dew point is computed from, in %.
    static constexpr float kDewpointHumidityFloor = 1.0f;

    /// Dew point in °C from relative humidity (%) and temperature (°C).
    static float calcDewpointInC(float rh, float temperature_C);
    /// Relative humidity in % from temperature and dew point (°C); not capped at 100.
    static float calcRHInC(float temperature_C, float dewpoint_C);
    /// Wind chill in °C from temperature (°C) and wind speed (km/h); never above
    /// the temperature.
    static float calcWindChillInC(float temperature_C, float windspeed_kmh);
    /// Heat index in °F from temperature (°F) and relative humidity (%).
    static float calcHeatIndex(float temperature_F, float rh);
    /// Cloud base in feet from temperature and dew point (°F).
    static float calcCloudBase(float temperature_F, float dewpoint_F);
    /// Whether the solar radiation (W/m²) counts as bright sunshine at this humidity.
    static bool isBrightSunshine(float solar, float rh);
    /// The conditions word from rain rate (mm/h), humidity (%), temperature (°C)
    /// and solar radiation (W/m²), in the user's language.
    static QString getCurrentConditionsString(float rainRate, float rh, float temperature_C,
                                              float solar);
    /// The conditions word once the cloud base (feet) is known.
    static QString conditionsForCloudBase(float rainRate, float cloudBase_ft, float solar);

    /// Quadrant 0-3 of an angle in whole degrees; outside 0-359 it is 0.
    static int GetQuad(int angle);
    /// The signed shortest turn from `current` to `wanted` (degrees), positive
    /// toward larger angles, in -180 (included) to 180 for angles in 0-360.
    static float GetAngularDiff(float current, float wanted);

    WeatherAlgorithms() = default;
    WeatherAlgorithms(const WeatherAlgorithms&) = delete;
    WeatherAlgorithms& operator=(const WeatherAlgorithms&) = delete;

    /// Recomputes today's and tomorrow's sun times: today from the clock in local
    /// time, the position from "locLatitude"/"locLongitude" (1/6000 degree, north
    /// and east positive), "HH:mm" when "timeUnitsMenu" is 1, else "h:mm a".
    void calcSunSetRiseTimes();
    void calcSunSetRiseTimes(qnd::Defaults& defaults);

    // The texts of the last computation; empty before the first.
    QString getSunRiseLocalString() const;
    QString getSunSetLocalString() const;
    QString getSunRiseUTCString() const;
    QString getSunSetUTCString() const;
    QString getSunRiseLocalString1() const;
    QString getSunSetLocalString1() const;
    QString getSunRiseUTCString1() const;
    QString getSunSetUTCString1() const;
    /// Today's and tomorrow's day length, "%i:%.2d".
    QString getDaylightHoursString() const;
    QString getDaylightHoursString1() const;

private:
    mutable QMutex mutex_;
    SunTimesResult sun_;        // guarded by mutex_
    bool sunComputed_ = false;  // guarded by mutex_
};
