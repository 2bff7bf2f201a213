/*
 * Derives weather quantities from measured ones and holds the sun times of today and tomorrow. Dew
 * point and humidity are two directions of one vapour pressure formula; the conditions text builds
 * on dew point and cloud base, then lets sunshine and rain override them. The sun times are shared
 * state guarded by a mutex: calcSunSetRiseTimes() fills them and the getters hand them out, so it
 * has to run first, and again when the date, position or time format changes.
 */
#include "store/WeatherAlgorithms.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cmath>

#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

/// Vapour pressure over water in hPa at t °C (Magnus form), in single precision.
float saturationVapourPressure(float t) {
    // At 0 °C the exponent is 0 and the result 6.11 hPa; at 20 °C it is about 23.34 hPa.
    const double tc = t;
    return static_cast<float>(6.11 * std::pow(10.0, 7.5 * tc / (237.7 + tc)));
}

// Turns NaN and infinity into the one marker that callers have to test for.
float finiteOrNoValue(float v) {
    return std::isfinite(v) ? v : WeatherAlgorithms::kNoValue;
}

// The context must equal the one in the QT_TRANSLATE_NOOP marks below; otherwise no translation is
// found and the English text comes back.
QString word(const char* english) {
    return QCoreApplication::translate("WeatherAlgorithms", english);
}

/// Whole degrees of an angle; a value no int can hold counts as -1 (quadrant 0).
int wholeDegrees(float angle) {
    // Phrased as "not inside" so that NaN, which fails both comparisons, is caught too. Converting
    // a float that int cannot hold would be undefined behaviour.
    if (!(angle > -1.0e6f && angle < 1.0e6f)) return -1;
    return static_cast<int>(angle);
}

}  // namespace

// Created on the first call and never deleted, so it stays usable while other static objects are
// destroyed at exit.
WeatherAlgorithms& WeatherAlgorithms::sharedInstance() {
    static WeatherAlgorithms* instance = new WeatherAlgorithms;
    return *instance;
}

float WeatherAlgorithms::calcDewpointInC(float rh, float temperature_C) {
    if (std::isnan(rh) || std::isnan(temperature_C)) return kNoValue;
    // At 0 % the vapour pressure would be 0 and its logarithm minus infinity, so low humidity is
    // raised to the floor first.
    if (rh < kDewpointHumidityFloor) rh = kDewpointHumidityFloor;
    const float e = static_cast<float>(static_cast<double>(rh) *
                                       saturationVapourPressure(temperature_C) / 100.0);
    const double l = std::log(e);
    // The vapour pressure formula solved for temperature. 20 °C at 50 % gives e of about 11.67
    // hPa, l of about 2.457 and a dew point of about 9.25 °C.
    return finiteOrNoValue(static_cast<float>((237.7 * l - 430.22) / (19.08 - l)));
}

float WeatherAlgorithms::calcRHInC(float temperature_C, float dewpoint_C) {
    if (std::isnan(temperature_C) || std::isnan(dewpoint_C)) return kNoValue;
    const float esT = saturationVapourPressure(temperature_C);
    const float esTd = saturationVapourPressure(dewpoint_C);
    // The actual vapour pressure is the saturation pressure at the dew point. Equal temperatures
    // give 100 %, and 20 °C with a dew point of 9.25 °C gives about 50 %.
    return finiteOrNoValue(static_cast<float>(100.0 * esTd / esT));
}

float WeatherAlgorithms::calcWindChillInC(float temperature_C, float windspeed_kmh) {
    const double t = temperature_C;
    const double v = windspeed_kmh;
    // 0 °C at 25 km/h gives about -11.3 °C. In calm air the formula alone would give about 17.5 °C
    // for 0 °C, so the comparison below returns the temperature instead; it does the same when the
    // result is NaN.
    const float wc =
        static_cast<float>(33.0 + (10.45 + 5.27 * std::sqrt(v) - 0.28 * v) * 0.045 * (t - 33.0));
    // Wind never makes the air feel warmer than it is.
    return wc < temperature_C ? wc : temperature_C;
}

float WeatherAlgorithms::calcHeatIndex(float temperature_F, float rh) {
    if (rh < 5.0f) rh = 5.0f;
    // Below 68 °F the polynomial is not used and the temperature comes back unchanged.
    if (temperature_F < 68.0f) return temperature_F;
    const double t = temperature_F;
    const double r = rh;
    const double t2 = t * t, t3 = t2 * t;
    const double r2 = r * r, r3 = r2 * r;
    // Takes °F and percent, not a fraction. Large terms of opposite sign nearly cancel, so the sum
    // is kept in double: 90 °F at 50 % gives about 95.6 although one term alone is about -451.
    const double hi = 16.923 + 0.185212 * t + 5.37941 * r - 0.100254 * t * r + 0.00941695 * t2 +
                      0.00728898 * r2 + 0.000345372 * t2 * r - 0.000814971 * t * r2 +
                      1.02102e-5 * t2 * r2 - 3.8646e-5 * t3 + 2.91583e-5 * r3 +
                      1.42721e-6 * t3 * r + 1.97483e-7 * t * r3 - 2.18429e-8 * t3 * r2 +
                      8.43296e-10 * t2 * r3 - 4.81975e-11 * t3 * r3;
    return static_cast<float>(hi);
}

float WeatherAlgorithms::calcCloudBase(float temperature_F, float dewpoint_F) {
    // Each 4.5 °F between temperature and dew point counts as 1000 ft, so a spread of 9 °F gives
    // 2000 ft.
    return static_cast<float>((static_cast<double>(temperature_F) - dewpoint_F) / 4.5 * 1000.0);
}

bool WeatherAlgorithms::isBrightSunshine(float solar, float rh) {
    // The threshold rises with humidity, from 70 at 0 % through 175 at 50 % to 280 at 100 %.
    const float threshold = static_cast<float>(static_cast<double>(rh) / 100.0 * 210.0 + 70.0);
    return solar >= threshold;
}

QString WeatherAlgorithms::getCurrentConditionsString(float rainRate, float rh, float temperature_C,
                                                      float solar) {
    const float dewpoint_C = calcDewpointInC(rh, temperature_C);
    // calcCloudBase() expects Fahrenheit, so both Celsius values are converted on the way in.
    const float cloudBase =
        calcCloudBase(temperature_C * 9.0f / 5.0f + 32.0f, dewpoint_C * 9.0f / 5.0f + 32.0f);
    return conditionsForCloudBase(rainRate, cloudBase, solar);
}

QString WeatherAlgorithms::conditionsForCloudBase(float rainRate, float cloudBase_ft, float solar) {
    // Stays in force at 600 ft or below. The limits are exclusive: exactly 4500 ft reads
    // "Scattered Clouds", not "Clear".
    const char* english = QT_TRANSLATE_NOOP("WeatherAlgorithms", "Heavy Clouds");
    if (cloudBase_ft > 4500.0f) {
        english = QT_TRANSLATE_NOOP("WeatherAlgorithms", "Clear");
    } else if (cloudBase_ft > 4000.0f) {
        english = QT_TRANSLATE_NOOP("WeatherAlgorithms", "Scattered Clouds");
    } else if (cloudBase_ft > 2000.0f) {
        english = QT_TRANSLATE_NOOP("WeatherAlgorithms", "Light Clouds");
    } else if (cloudBase_ft > 1500.0f) {
        english = QT_TRANSLATE_NOOP("WeatherAlgorithms", "Cloudy");
    } else if (cloudBase_ft > 600.0f) {
        english = QT_TRANSLATE_NOOP("WeatherAlgorithms", "Overcast");
    }
    // From here the last match wins, so the order matters: sun replaces the cloud text, rain
    // replaces sun, and the rain limits must rise. A rate of 7 passes three of them and ends as
    // "Heavy Rain".
    if (solar > 120.0f) english = QT_TRANSLATE_NOOP("WeatherAlgorithms", "Sunny");
    if (rainRate > 0.1f) english = QT_TRANSLATE_NOOP("WeatherAlgorithms", "Light Rain");
    if (rainRate > 2.0f) english = QT_TRANSLATE_NOOP("WeatherAlgorithms", "Rain");
    if (rainRate > 6.0f) english = QT_TRANSLATE_NOOP("WeatherAlgorithms", "Heavy Rain");
    if (rainRate > 12.0f) english = QT_TRANSLATE_NOOP("WeatherAlgorithms", "Torrential Rain");
    return word(english);
}

// Each quarter includes its lower bound only. Angles outside 0 to 359, such as 360 or the -1 from
// wholeDegrees(), count as quadrant 0.
int WeatherAlgorithms::GetQuad(int angle) {
    if (angle >= 0 && angle < 90) return 0;
    if (angle >= 90 && angle < 180) return 1;
    if (angle >= 180 && angle < 270) return 2;
    if (angle >= 270 && angle < 360) return 3;
    return 0;
}

// The signed turn from current to wanted, taken across north where that is shorter: from 350 to 10
// the difference of -340 becomes 20, and from 10 to 350 it becomes -20.
float WeatherAlgorithms::GetAngularDiff(float current, float wanted) {
    const float d = wanted - current;
    const int qc = GetQuad(wholeDegrees(current));
    const int qw = GetQuad(wholeDegrees(wanted));

    if (qc == 0 && qw == 3) return d - 360.0f;
    if (qc == 3 && qw == 0) return d + 360.0f;
    // Opposite quadrants can be nearer either way round, so both turns are compared: from 10 to
    // 200 it is 190 or -170, and -170 wins. An exact half turn gives -180 in both of these
    // branches.
    if ((qc == 0 || qc == 1) && qw == qc + 2) {
        const float other = d - 360.0f;
        return std::fabs(d) < std::fabs(other) ? d : other;
    }
    if ((qc == 2 || qc == 3) && qw == qc - 2) {
        const float other = d + 360.0f;
        return std::fabs(other) < std::fabs(d) ? other : d;
    }
    // The same quadrant, or neighbours without crossing north.
    return d;
}

void WeatherAlgorithms::calcSunSetRiseTimes() {
    calcSunSetRiseTimes(qnd::Defaults::standard());
}

void WeatherAlgorithms::calcSunSetRiseTimes(qnd::Defaults& defaults) {
    const double now = qnd::Clock::shared().now();
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now * 1000.0), Qt::LocalTime).date();
    // The settings hold 6000 units per degree, so 312000 means 52 degrees.
    const double latitude = defaults.get(qnd::setting::locLatitude) / 6000.0;
    // The equations count longitude positive west.
    const double longitudeWest = defaults.get(qnd::setting::locLongitude) / -6000.0;
    const bool hours24 = defaults.get(qnd::setting::timeUnitsMenu) == 1;

    // Computed before the lock is taken, so getters wait only while the finished result is moved
    // in, and they never meet a half-filled one.
    SunTimesResult times =
        SunTimes::compute(today, latitude, longitudeWest, qnd::localUtcOffsetSeconds(now), hours24);
    QMutexLocker lock(&mutex_);
    sun_ = std::move(times);
    sunComputed_ = true;
}

// The getters return a copy made under the lock. Before the first calculation the text is empty,
// and two separate calls may fall on either side of a recalculation.
QString WeatherAlgorithms::getSunRiseLocalString() const {
    QMutexLocker lock(&mutex_);
    return sun_.today.sunriseLocal;
}
QString WeatherAlgorithms::getSunSetLocalString() const {
    QMutexLocker lock(&mutex_);
    return sun_.today.sunsetLocal;
}
QString WeatherAlgorithms::getSunRiseUTCString() const {
    QMutexLocker lock(&mutex_);
    return sun_.today.sunriseUTC;
}
QString WeatherAlgorithms::getSunSetUTCString() const {
    QMutexLocker lock(&mutex_);
    return sun_.today.sunsetUTC;
}
// The getters ending in 1 read tomorrow's times.
QString WeatherAlgorithms::getSunRiseLocalString1() const {
    QMutexLocker lock(&mutex_);
    return sun_.tomorrow.sunriseLocal;
}
QString WeatherAlgorithms::getSunSetLocalString1() const {
    QMutexLocker lock(&mutex_);
    return sun_.tomorrow.sunsetLocal;
}
QString WeatherAlgorithms::getSunRiseUTCString1() const {
    QMutexLocker lock(&mutex_);
    return sun_.tomorrow.sunriseUTC;
}
QString WeatherAlgorithms::getSunSetUTCString1() const {
    QMutexLocker lock(&mutex_);
    return sun_.tomorrow.sunsetUTC;
}
QString WeatherAlgorithms::getDaylightHoursString() const {
    QMutexLocker lock(&mutex_);
    // Without the flag, the untouched instants, both 0, would pass for a day length of zero; an
    // empty text says that nothing has been computed yet.
    return sunComputed_ ? sun_.today.daylightHours() : QString();
}
QString WeatherAlgorithms::getDaylightHoursString1() const {
    QMutexLocker lock(&mutex_);
    return sunComputed_ ? sun_.tomorrow.daylightHours() : QString();
}
