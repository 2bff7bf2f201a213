#pragma once
// Sunrise, sunset and length of day for a place and a date, with the sunrise
// and sunset equations of the NOAA solar calculator (after Meeus).
//
// Angles are in degrees unless said otherwise; longitudes are positive WEST, as
// the equations take them; t is Julian centuries since J2000.0.
//
// Where the sun neither rises nor sets (polar day, polar night) the hour angle
// has no value: the arc cosine's argument lies outside -1..1. The equations then
// use the limiting hour angle (0 when the sun stays down, 180 degrees when it
// stays up), so every result is a number, and compute() marks the day:
//   - the rise and set texts read "--:--";
//   - the local instants span the whole reference day in polar day (day length
//     "24:00") and are both the reference midnight in polar night ("0:00").
//
// Thread-safety: every function is pure and may be called from any thread.

#include <QDate>
#include <QString>
#include <QtGlobal>

/// One day's sun times, as texts and as instants.
struct SunDay {
    enum class Kind { RisesAndSets, PolarDay, PolarNight };

    Kind kind = Kind::RisesAndSets;
    QString sunriseUTC;  ///< "%i:%.2d", hour 0-23 without leading zero
    QString sunsetUTC;
    QString sunriseLocal;  ///< "HH:mm" (24-hour) or "h:mm a"
    QString sunsetLocal;
    /// Local sunrise and sunset as seconds since 1970 on one fixed reference day:
    /// only their time of day and their difference mean anything. A time past
    /// midnight lies on the next day, one before midnight on the day before.
    qint64 sunriseTimeLocal_s = 0;
    qint64 sunsetTimeLocal_s = 0;

    /// The day length, sunset less sunrise, as "%i:%.2d" (hours, minutes).
    QString daylightHours() const;
};

struct SunTimesResult {
    SunDay today;
    SunDay tomorrow;
};

class SunTimes {
public:
    /// The reference day of the local instants: 1 January 2000, 00:00 UTC.
    static constexpr qint64 kReferenceDay_s = 946684800;
    /// The rise and set text of a day on which the sun does not rise or set.
    static QString noTimeText() { return QStringLiteral("--:--"); }

    /// Julian day number of 0 h UT of a Gregorian date.
    static double calcJD(int year, int month, int day);
    /// Minutes after 0 h UT of the day of `jd` (may be below 0 or above 1440).
    static double calcSunriseUTC(double jd, double latitude, double longitudeWest);
    static double calcSunsetUTC(double jd, double latitude, double longitudeWest);

    static double calcEquationOfTime(double t);  ///< minutes
    static double calcSunDeclination(double t);
    static double calcObliquityCorrection(double t);
    static double calcSunApparentLong(double t);
    static double calcSunTrueLong(double t);
    static double calcSunEqOfCenter(double t);
    /// Hour angle of sunrise in radians (positive); sunset is its negative. In
    /// polar night 0, in polar day pi.
    static double calcHourAngleSunrise(double latitude, double solarDeclination);
    static double calcHourAngleSunset(double latitude, double solarDeclination);

    /// Today's and tomorrow's sun times for `date` at a position. `utcOffset_s` is
    /// the local offset from UTC used for both days; `hours24` picks "HH:mm" over
    /// "h:mm a" for the local texts; `localeId` empty means the default locale.
    static SunTimesResult compute(QDate date, double latitude, double longitudeWest,
                                  int utcOffset_s, bool hours24, const QString& localeId = {});

    /// The text of a time given in whole seconds after 0 h UT, brought into one day
    /// (a time before 0 h or past 24 h lies on the neighbouring day).
    static QString utcTimeText(qint64 seconds);

    /// One day's sun times for the Julian day `jd` (0 h UT).
    static SunDay computeDay(double jd, double latitude, double longitudeWest, int utcOffset_s,
                             bool hours24, const QString& localeId = {});
};
