#include "store/SunTimes.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/DateFormat.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;

double radians(double deg) {
    return deg * std::numbers::pi / 180.0;
}
double degrees(double rad) {
    return rad * 180.0 / std::numbers::pi;
}

double julianCentury(double jd) {
    return (jd - 2451545.0) / 36525.0;
}

double geomMeanLongSun(double t) {
    const double l0 = 280.46646 + t * (36000.76983 + 0.0003032 * t);
    // Brought into 0..360 by remainder: only its sine and cosine are used.
    const double reduced = std::fmod(l0, 360.0);
    return reduced < 0.0 ? reduced + 360.0 : reduced;
}

double geomMeanAnomalySun(double t) {
    return 357.52911 + t * (35999.05029 - 0.0001537 * t);
}

double eccentricityEarthOrbit(double t) {
    return 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
}

/// The arc cosine's argument of the sunrise hour angle: above 1 the sun stays
/// below the horizon all day, below -1 it stays above.
double hourAngleArgument(double latitude, double solarDeclination) {
    const double lat = radians(latitude);
    const double dec = radians(solarDeclination);
    return std::cos(radians(90.833)) / (std::cos(lat) * std::cos(dec)) -
           std::tan(lat) * std::tan(dec);
}

SunDay::Kind kindOfArgument(double argument) {
    if (argument > 1.0) return SunDay::Kind::PolarNight;
    if (argument < -1.0) return SunDay::Kind::PolarDay;
    return SunDay::Kind::RisesAndSets;
}

struct SunEvent {
    double minutesUTC = 0.0;
    SunDay::Kind kind = SunDay::Kind::RisesAndSets;
};

/// One pass of the equations at t: minutes after 0 h UT of sunrise or sunset.
SunEvent sunEventAt(double t, double latitude, double longitudeWest, bool sunrise) {
    const double eqTime = SunTimes::calcEquationOfTime(t);
    const double declination = SunTimes::calcSunDeclination(t);
    const double hourAngle = sunrise ? SunTimes::calcHourAngleSunrise(latitude, declination)
                                     : SunTimes::calcHourAngleSunset(latitude, declination);
    const double delta = longitudeWest - degrees(hourAngle);
    return {720.0 + 4.0 * delta - eqTime, kindOfArgument(hourAngleArgument(latitude, declination))};
}

/// The first pass at 0 h UT finds the time roughly; the second repeats the
/// equations at that time.
SunEvent sunEvent(double jd, double latitude, double longitudeWest, bool sunrise) {
    const SunEvent first = sunEventAt(julianCentury(jd), latitude, longitudeWest, sunrise);
    const double t = julianCentury(jd + first.minutesUTC / 1440.0);
    return sunEventAt(t, latitude, longitudeWest, sunrise);
}

/// Whole seconds, truncated; 0 for a time that is not a number, so that no
/// conversion to an integer is undefined.
qint64 wholeSeconds(double minutes) {
    const double seconds = minutes * 60.0;
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return 0;
    return static_cast<qint64>(seconds);
}

qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

/// "%i:%.2d" of hours and minutes, through the string table. The looked-up text
/// is never used as a printf format: its two conversions are replaced as text.
QString hoursMinutesText(qint64 hours, qint64 minutes) {
    QString text = QCoreApplication::translate("WeatherAlgorithms", "%i:%.2d");
    const qsizetype h = text.indexOf(QLatin1String("%i"));
    if (h >= 0) text.replace(h, 2, QString::number(hours));
    const qsizetype m = text.indexOf(QLatin1String("%.2d"));
    if (m >= 0) {
        QString digits = QString::number(minutes < 0 ? -minutes : minutes).rightJustified(2, u'0');
        if (minutes < 0) digits.prepend(u'-');
        text.replace(m, 4, digits);
    }
    return text;
}

}  // namespace

QString SunTimes::utcTimeText(qint64 seconds) {
    const qint64 day = static_cast<qint64>(kSecondsPerDay);
    const qint64 ofDay = seconds - floorDiv(seconds, day) * day;
    return hoursMinutesText(ofDay / 3600, (ofDay % 3600) / 60);
}

QString SunDay::daylightHours() const {
    const qint64 s = sunsetTimeLocal_s - sunriseTimeLocal_s;
    const qint64 hours = s / 3600;
    return hoursMinutesText(hours, (s - hours * 3600) / 60);
}

double SunTimes::calcJD(int year, int month, int day) {
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    const int a = year / 100;
    const int b = 2 - a + a / 4;
    return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b -
           1524.5;
}

double SunTimes::calcSunriseUTC(double jd, double latitude, double longitudeWest) {
    return sunEvent(jd, latitude, longitudeWest, true).minutesUTC;
}

double SunTimes::calcSunsetUTC(double jd, double latitude, double longitudeWest) {
    return sunEvent(jd, latitude, longitudeWest, false).minutesUTC;
}

double SunTimes::calcEquationOfTime(double t) {
    const double epsilon = calcObliquityCorrection(t);
    const double l0 = geomMeanLongSun(t);
    const double e = eccentricityEarthOrbit(t);
    const double m = geomMeanAnomalySun(t);

    double y = std::tan(radians(epsilon) / 2.0);
    y *= y;
    const double sin2l0 = std::sin(2.0 * radians(l0));
    const double sinm = std::sin(radians(m));
    const double cos2l0 = std::cos(2.0 * radians(l0));
    const double sin4l0 = std::sin(4.0 * radians(l0));
    const double sin2m = std::sin(2.0 * radians(m));

    const double eTime = y * sin2l0 - 2.0 * e * sinm + 4.0 * e * y * sinm * cos2l0 -
                         0.5 * y * y * sin4l0 - 1.25 * e * e * sin2m;
    return degrees(eTime) * 4.0;
}

double SunTimes::calcSunDeclination(double t) {
    const double epsilon = calcObliquityCorrection(t);
    const double lambda = calcSunApparentLong(t);
    return degrees(std::asin(std::sin(radians(epsilon)) * std::sin(radians(lambda))));
}

double SunTimes::calcObliquityCorrection(double t) {
    const double seconds = 21.448 - t * (46.815 + t * (0.00059 - t * 0.001813));
    const double e0 = 23.0 + (26.0 + seconds / 60.0) / 60.0;
    const double omega = 125.04 - 1934.136 * t;
    return e0 + 0.00256 * std::cos(radians(omega));
}

double SunTimes::calcSunApparentLong(double t) {
    const double omega = 125.04 - 1934.136 * t;
    return calcSunTrueLong(t) - 0.00569 - 0.00478 * std::sin(radians(omega));
}

double SunTimes::calcSunTrueLong(double t) {
    return geomMeanLongSun(t) + calcSunEqOfCenter(t);
}

double SunTimes::calcSunEqOfCenter(double t) {
    const double m = radians(geomMeanAnomalySun(t));
    return std::sin(m) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
           std::sin(2.0 * m) * (0.019993 - 0.000101 * t) + std::sin(3.0 * m) * 0.000289;
}

double SunTimes::calcHourAngleSunrise(double latitude, double solarDeclination) {
    // Clamped: the limiting hour angle where the sun does not rise or set.
    return std::acos(std::clamp(hourAngleArgument(latitude, solarDeclination), -1.0, 1.0));
}

double SunTimes::calcHourAngleSunset(double latitude, double solarDeclination) {
    return -calcHourAngleSunrise(latitude, solarDeclination);
}

SunDay SunTimes::computeDay(double jd, double latitude, double longitudeWest, int utcOffset_s,
                            bool hours24, const QString& localeId) {
    const SunEvent rise = sunEvent(jd, latitude, longitudeWest, true);
    const SunEvent set = sunEvent(jd, latitude, longitudeWest, false);

    SunDay day;
    // Near the polar circles the two second passes run at different times of
    // day; one pass without a sunrise or sunset decides the day.
    if (rise.kind == SunDay::Kind::PolarNight || set.kind == SunDay::Kind::PolarNight) {
        day.kind = SunDay::Kind::PolarNight;
    } else if (rise.kind == SunDay::Kind::PolarDay || set.kind == SunDay::Kind::PolarDay) {
        day.kind = SunDay::Kind::PolarDay;
    }

    if (day.kind != SunDay::Kind::RisesAndSets) {
        day.sunriseUTC = day.sunsetUTC = noTimeText();
        day.sunriseLocal = day.sunsetLocal = noTimeText();
        day.sunriseTimeLocal_s = kReferenceDay_s;
        day.sunsetTimeLocal_s =
            kReferenceDay_s + (day.kind == SunDay::Kind::PolarDay ? qint64{86400} : qint64{0});
        return day;
    }

    const qint64 riseSeconds = wholeSeconds(rise.minutesUTC);
    const qint64 setSeconds = wholeSeconds(set.minutesUTC);
    day.sunriseUTC = utcTimeText(riseSeconds);
    day.sunsetUTC = utcTimeText(setSeconds);

    // The instants are built in UTC and printed in UTC, so the printed time of
    // day is exactly the local hour and minute computed here.
    day.sunriseTimeLocal_s = kReferenceDay_s + floorDiv(riseSeconds + utcOffset_s, 60) * 60;
    day.sunsetTimeLocal_s = kReferenceDay_s + floorDiv(setSeconds + utcOffset_s, 60) * 60;
    const qnd::DateFormatter formatter(hours24 ? QStringLiteral("HH:mm") : QStringLiteral("h:mm a"),
                                       localeId, QStringLiteral("UTC"));
    day.sunriseLocal = formatter.format(static_cast<double>(day.sunriseTimeLocal_s));
    day.sunsetLocal = formatter.format(static_cast<double>(day.sunsetTimeLocal_s));
    return day;
}

SunTimesResult SunTimes::compute(QDate date, double latitude, double longitudeWest, int utcOffset_s,
                                 bool hours24, const QString& localeId) {
    const double jd = calcJD(date.year(), date.month(), date.day());
    return {computeDay(jd, latitude, longitudeWest, utcOffset_s, hours24, localeId),
            computeDay(jd + 1.0, latitude, longitudeWest, utcOffset_s, hours24, localeId)};
}
