// Sunrise, sunset and day length: the equations for places and dates whose
// times are known, the texts built from them, polar day and night, and the
// shared instance's computation from the clock and the settings.

#include "store/SunTimes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTranslator>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "store/WeatherAlgorithms.h"
#include "support/TestSupport.h"

namespace {

// Day numbers are taken at 0 h, so every expected value ends in .5, which a double holds exactly;
// EXPECT_EQ therefore needs no tolerance. The dates include a leap day, the end of a February
// without one, a 1 March, and 15 October 1582, the first day of the Gregorian calendar.
TEST(SunTimesTest, JulianDay) {
    struct Case {
        int y, m, d;
        double jd;
    };
    const std::vector<Case> cases = {
        {2000, 1, 1, 2451544.5},  {1999, 2, 28, 2451237.5},  {2009, 6, 21, 2455003.5},
        {2024, 2, 29, 2460369.5}, {1582, 10, 15, 2299160.5}, {2009, 3, 1, 2454891.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SunTimes::calcJD(c.y, c.m, c.d), c.jd) << c.y << "-" << c.m << "-" << c.d;
    }
}

// The argument counts time from J2000, so 0.0 is the epoch itself. Angles come back in degrees and
// the equation of time in minutes, negative here because a sundial runs behind the clock in early
// January.
TEST(SunTimesTest, SolarQuantitiesAtJ2000) {
    // 1 January 2000, 12 h TT: the Sun's well-known position.
    EXPECT_NEAR(SunTimes::calcSunTrueLong(0.0), 280.37, 0.02);
    EXPECT_NEAR(SunTimes::calcSunDeclination(0.0), -23.03, 0.02);
    EXPECT_NEAR(SunTimes::calcObliquityCorrection(0.0), 23.44, 0.01);
    EXPECT_NEAR(SunTimes::calcEquationOfTime(0.0), -3.3, 0.2);
    EXPECT_NEAR(SunTimes::calcSunEqOfCenter(0.0), -0.09, 0.02);
    // Aberration and nutation together shift the apparent longitude by about 0.01 degrees, less
    // than the tolerance used above, so the check is on the order of the two values.
    EXPECT_LT(SunTimes::calcSunApparentLong(0.0), SunTimes::calcSunTrueLong(0.0));
}

// One place on one date with its expected times. The minute values are not wrapped into the day: a
// negative one falls on the day before, and one of 1440 or more on the day after. San Francisco's
// sunset at 1655.0 is 1655 - 1440 = 215 minutes into the next day, printed as 3:35.
struct Place {
    const char* what;
    QDate date;
    double latitude;
    // Positive to the west, so Sydney at 151.2 degrees east is -151.2. The settings hold longitude
    // with the opposite sign.
    double longitudeWest;
    // Seconds to add to UT for local time: -7 * 3600 turns 12:48 into 05:48.
    int offset_s;
    double sunrise_min;  // minutes after 0 h UT, within a minute
    double sunset_min;
    // UTC texts carry no leading zero on the hour, unlike the local 24-hour texts. Minutes are
    // cut, not rounded: Sydney's 413.8 gives 6:53, not 6:54.
    const char* sunriseUTC;
    const char* sunsetUTC;
    const char* sunriseLocal;  // 24-hour form
    const char* sunsetLocal;
    // In each row this equals the difference of the two printed times, taken across midnight where
    // needed: 20:11 less 12:58 is 7:13 for Ushuaia.
    const char* dayLength;
};

// Built on the first call and then shared. Other tests pick rows by index, Sydney as 0 and San
// Francisco as 1, so those two must keep their places.
const std::vector<Place>& places() {
    static const std::vector<Place> table = {
        {"Sydney, midwinter", QDate(2009, 6, 21), -33.87, -151.2, 10 * 3600, -180.0, 413.8, "21:00",
         "6:53", "07:00", "16:53", "9:53"},
        {"San Francisco, midsummer", QDate(2009, 6, 21), 37.77, 122.42, -7 * 3600, 768.1, 1655.0,
         "12:48", "3:35", "05:48", "20:35", "14:47"},
        {"equator at Greenwich, equinox", QDate(2009, 3, 20), 0.0, 0.0, 0, 364.2, 1090.7, "6:04",
         "18:10", "06:04", "18:10", "12:06"},
        {"New York, midwinter", QDate(2009, 12, 21), 40.71, 74.01, -5 * 3600, 736.7, 1291.9,
         "12:16", "21:31", "07:16", "16:31", "9:15"},
        {"Cape Town, southern winter", QDate(2009, 6, 21), -33.92, -18.42, 2 * 3600, 351.3, 944.9,
         "5:51", "15:44", "07:51", "17:44", "9:53"},
        {"Ushuaia, southern winter", QDate(2009, 6, 21), -54.8, 68.3, -3 * 3600, 778.8, 1211.3,
         "12:58", "20:11", "09:58", "17:11", "7:13"},
    };
    return table;
}

TEST(SunTimesTest, RiseAndSetOfKnownPlaces) {
    for (const Place& p : places()) {
        const double jd = SunTimes::calcJD(p.date.year(), p.date.month(), p.date.day());
        // The raw equations are compared within one minute; the same inputs then go through
        // compute(), whose texts must match exactly.
        EXPECT_NEAR(SunTimes::calcSunriseUTC(jd, p.latitude, p.longitudeWest), p.sunrise_min, 1.0)
            << p.what;
        EXPECT_NEAR(SunTimes::calcSunsetUTC(jd, p.latitude, p.longitudeWest), p.sunset_min, 1.0)
            << p.what;

        const SunDay today =
            SunTimes::compute(p.date, p.latitude, p.longitudeWest, p.offset_s, true, "en_US").today;
        EXPECT_EQ(today.kind, SunDay::Kind::RisesAndSets) << p.what;
        EXPECT_EQ(today.sunriseUTC, QString::fromLatin1(p.sunriseUTC)) << p.what;
        EXPECT_EQ(today.sunsetUTC, QString::fromLatin1(p.sunsetUTC)) << p.what;
        EXPECT_EQ(today.sunriseLocal, QString::fromLatin1(p.sunriseLocal)) << p.what;
        EXPECT_EQ(today.sunsetLocal, QString::fromLatin1(p.sunsetLocal)) << p.what;
        EXPECT_EQ(today.daylightHours(), QString::fromLatin1(p.dayLength)) << p.what;
    }
}

TEST(SunTimesTest, TomorrowIsTheNextJulianDayWithTodaysOffset) {
    for (const Place& p : places()) {
        const SunTimesResult both =
            SunTimes::compute(p.date, p.latitude, p.longitudeWest, p.offset_s, true, "en_US");
        // The following day is computed as a today of its own, with the same offset_s passed in,
        // and serves as the reference for the tomorrow of the first result.
        const SunDay next = SunTimes::compute(p.date.addDays(1), p.latitude, p.longitudeWest,
                                              p.offset_s, true, "en_US")
                                .today;
        EXPECT_EQ(both.tomorrow.sunriseUTC, next.sunriseUTC) << p.what;
        EXPECT_EQ(both.tomorrow.sunsetLocal, next.sunsetLocal) << p.what;
        EXPECT_EQ(both.tomorrow.daylightHours(), next.daylightHours()) << p.what;
    }
}

TEST(SunTimesTest, LocalTextsInTwelveAndTwentyFourHourForms) {
    const Place& sf = places()[1];
    const SunDay twelve =
        SunTimes::compute(sf.date, sf.latitude, sf.longitudeWest, sf.offset_s, false, "en_US")
            .today;
    EXPECT_EQ(twelve.sunriseLocal, QStringLiteral("5:48 AM"));
    EXPECT_EQ(twelve.sunsetLocal, QStringLiteral("8:35 PM"));

    // A morning time keeps its leading zero only in the 24-hour form.
    const SunDay equator = SunTimes::compute(QDate(2009, 3, 20), 0.0, 0.0, 0, false, "en_US").today;
    EXPECT_EQ(equator.sunriseLocal, QStringLiteral("6:04 AM"));
    EXPECT_EQ(equator.sunsetLocal, QStringLiteral("6:10 PM"));
}

// Seconds may be negative or span several days. Part minutes are dropped after the wrap: -180 * 60
// - 30 is -10830 s, which wraps to 75570 s, or 20:59:30, and prints 20:59. Cutting to -180 minutes
// first would give 21:00. A whole day in either direction gives 0:00, not 24:00.
TEST(SunTimesTest, UtcTextsWrapIntoOneDay) {
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "0:00"},          {-190 * 60, "20:50"},         {-180 * 60 - 30, "20:59"},
        {1655 * 60, "3:35"},  {1440 * 60, "0:00"},          {1439 * 60 + 59, "23:59"},
        {-1440 * 60, "0:00"}, {2 * 1440 * 60 + 61, "0:01"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(SunTimes::utcTimeText(seconds), QString::fromLatin1(text)) << seconds;
    }
}

// Unlike a time of day, a length is not wrapped, so 24 hours stay 24:00. Left-over seconds are
// dropped: 3600 + 119 s is 61 minutes 59 seconds and gives 1:01.
TEST(SunTimesTest, DayLengthText) {
    const std::vector<std::pair<qint64, const char*>> cases = {
        {9 * 3600 + 5 * 60, "9:05"},
        {14 * 3600 + 30 * 60, "14:30"},
        {0, "0:00"},
        {24 * 3600, "24:00"},
        {59, "0:00"},
        {3600 + 119, "1:01"},
    };
    for (const auto& [length, text] : cases) {
        SunDay day;
        // The length comes from the difference of the two local times, so the reference day and
        // the 6 hours cancel out.
        day.sunriseTimeLocal_s = SunTimes::kReferenceDay_s + 6 * 3600;
        day.sunsetTimeLocal_s = day.sunriseTimeLocal_s + length;
        EXPECT_EQ(day.daylightHours(), QString::fromLatin1(text)) << length;
    }
}

TEST(SunTimesTest, LocalTimeBeforeMidnightFallsOnTheDayBefore) {
    // Sydney's sunrise read with an offset of 0: 21:00 on the evening before.
    const Place& sydney = places()[0];
    const SunDay utc =
        SunTimes::compute(sydney.date, sydney.latitude, sydney.longitudeWest, 0, true, "en_US")
            .today;
    EXPECT_EQ(utc.sunriseLocal, QStringLiteral("21:00"));
    EXPECT_EQ(utc.sunsetLocal, QStringLiteral("06:53"));
    // The local seconds are left unwrapped, below the start of the reference day. Wrapped, sunrise
    // at 21:00 would come after sunset at 06:53 and the day length would turn negative.
    EXPECT_EQ(utc.sunriseTimeLocal_s, SunTimes::kReferenceDay_s - 3 * 3600);
    EXPECT_EQ(utc.daylightHours(), QString::fromLatin1(sydney.dayLength));
}

// With no rise or set to report, the kind carries the result and the four time texts share one
// placeholder, while the day length remains a real text, 24:00 or 0:00.
TEST(SunTimesTest, PolarDayAndNightHaveDefinedTimes) {
    struct Case {
        const char* what;
        QDate date;
        double latitude;
        SunDay::Kind kind;
        const char* dayLength;
    };
    const std::vector<Case> cases = {
        {"78 N in June", QDate(2009, 6, 21), 78.0, SunDay::Kind::PolarDay, "24:00"},
        {"78 N in December", QDate(2009, 12, 21), 78.0, SunDay::Kind::PolarNight, "0:00"},
        {"78 S in June", QDate(2009, 6, 21), -78.0, SunDay::Kind::PolarNight, "0:00"},
        {"78 S in December", QDate(2009, 12, 21), -78.0, SunDay::Kind::PolarDay, "24:00"},
        {"North Pole at midsummer", QDate(2009, 6, 21), 90.0, SunDay::Kind::PolarDay, "24:00"},
    };
    for (const Case& c : cases) {
        const SunTimesResult both =
            SunTimes::compute(c.date, c.latitude, -15.6, 3600, true, "en_US");
        for (const SunDay* day : {&both.today, &both.tomorrow}) {
            EXPECT_EQ(day->kind, c.kind) << c.what;
            EXPECT_EQ(day->sunriseUTC, SunTimes::noTimeText()) << c.what;
            EXPECT_EQ(day->sunsetUTC, SunTimes::noTimeText()) << c.what;
            EXPECT_EQ(day->sunriseLocal, SunTimes::noTimeText()) << c.what;
            EXPECT_EQ(day->sunsetLocal, SunTimes::noTimeText()) << c.what;
            EXPECT_EQ(day->daylightHours(), QString::fromLatin1(c.dayLength)) << c.what;
        }
        const double jd = SunTimes::calcJD(c.date.year(), c.date.month(), c.date.day());
        // A plain double cannot say that there is no event, so the raw functions must still return
        // a finite number. The arccosine of a value outside -1 to 1 would be NaN and would spread
        // through every later sum.
        EXPECT_TRUE(std::isfinite(SunTimes::calcSunriseUTC(jd, c.latitude, -15.6))) << c.what;
        EXPECT_TRUE(std::isfinite(SunTimes::calcSunsetUTC(jd, c.latitude, -15.6))) << c.what;
    }
}

TEST(SunTimesTest, HourAngleAtItsLimits) {
    EXPECT_DOUBLE_EQ(SunTimes::calcHourAngleSunrise(78.0, 23.4), std::numbers::pi);
    EXPECT_DOUBLE_EQ(SunTimes::calcHourAngleSunrise(78.0, -23.4), 0.0);
    EXPECT_DOUBLE_EQ(SunTimes::calcHourAngleSunset(78.0, 23.4), -std::numbers::pi);
    // On the equator at an equinox the day is a little longer than 12 hours.
    const double ha = SunTimes::calcHourAngleSunrise(0.0, 0.0);
    EXPECT_GT(ha, std::numbers::pi / 2);
    // At latitude and declination 0 the angle equals the zenith distance used for sunrise, which
    // allows for refraction and the Sun's radius. The extra 0.833 degrees, at 4 minutes each,
    // morning and evening, add about 6.7 minutes, in line with the 12:06 of the equinox row.
    EXPECT_NEAR(ha * 180.0 / std::numbers::pi, 90.833, 1e-9);
}

/// A string table with its own hour and minute format.
class HourFormat : public QTranslator {
public:
    // A QTranslator without a loaded file counts as empty, so this override tells Qt that the
    // table does hold a text.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr,
                      int = -1) const override {
        if (QByteArray(context) == "WeatherAlgorithms" && QByteArray(source) == "%i:%.2d") {
            // The trailing %s and %n have no arguments, so a printf-style fill would have
            // undefined behaviour. The format has to be filled by replacing text.
            return QStringLiteral("%i h %.2d %s%n");
        }
        // A null string means no translation, and Qt goes on to the next translator or the source
        // text.
        return {};
    }
};

TEST(SunTimesTest, HourFormatFromTheStringTableIsFilledAsText) {
    HourFormat table;
    QCoreApplication::installTranslator(&table);
    const SunDay equator = SunTimes::compute(QDate(2009, 3, 20), 0.0, 0.0, 0, true, "en_US").today;
    // The sunrise text is already built, so the table can go before the check and leaves later
    // texts in their usual format.
    QCoreApplication::removeTranslator(&table);
    // Conversions other than the two expected ones are left as they stand.
    EXPECT_EQ(equator.sunriseUTC, QStringLiteral("6 h 04 %s%n"));
}

/// Runs the shared computation with the clock, time zone and settings a test gives.
class SunFromSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied, because a later setenv may invalidate the pointer from getenv. The optional
        // stays empty when TZ was unset, which TearDown must tell apart from a TZ set to empty
        // text.
        if (tz) savedTz_ = tz;
        qnd::Clock::setShared(&clock_);
    }
    void TearDown() override {
        // The shared pointer must let go of clock_ before the fixture, which owns it, is
        // destroyed.
        qnd::Clock::setShared(nullptr);
        if (savedTz_) {
            setenv("TZ", savedTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        qnd::reloadLocalTimeZone();
        // These settings are shared, and DefaultPositionOnTheEquinox relies on the position keys
        // being absent.
        for (const char* key : {"locLatitude", "locLongitude", "timeUnitsMenu"}) {
            defaults().removeObject(QString::fromLatin1(key));
        }
    }
    static qnd::Defaults& defaults() { return qnd::Defaults::standard(); }
    static void useZone(const char* tz) {
        setenv("TZ", tz, 1);
        qnd::reloadLocalTimeZone();
    }
    // The arguments are UTC, whatever zone useZone() has chosen.
    void at(int y, int m, int d, int h, int min) {
        clock_.setNow(QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC).toSecsSinceEpoch());
    }
    void position(double latitude, double longitudeEast) {
        // The settings hold whole units of 1/6000 degree: 37.77 becomes 226620. Rounding matters
        // because the floating-point product may fall just below the whole number, and a plain
        // cast would then lose a unit.
        defaults().setInteger(QStringLiteral("locLatitude"), std::lround(latitude * 6000));
        defaults().setInteger(QStringLiteral("locLongitude"), std::lround(longitudeEast * 6000));
    }

    qnd::ManualClock clock_;
    std::optional<std::string> savedTz_;
};

TEST_F(SunFromSettingsTest, TextsAreEmptyBeforeTheFirstComputation) {
    WeatherAlgorithms algorithms;
    EXPECT_TRUE(algorithms.getSunRiseLocalString().isEmpty());
    EXPECT_TRUE(algorithms.getSunSetUTCString1().isEmpty());
    EXPECT_TRUE(algorithms.getDaylightHoursString().isEmpty());
    EXPECT_TRUE(algorithms.getDaylightHoursString1().isEmpty());
}

// No position is stored, so the result must be that of latitude 0 and longitude 0, the equinox row
// of places(). The getters ending in 1 give the following day.
TEST_F(SunFromSettingsTest, DefaultPositionOnTheEquinox) {
    useZone("UTC");
    at(2009, 3, 20, 12, 0);
    defaults().setInteger(QStringLiteral("timeUnitsMenu"), 1);
    WeatherAlgorithms algorithms;
    algorithms.calcSunSetRiseTimes();
    EXPECT_EQ(algorithms.getSunRiseUTCString(), QStringLiteral("6:04"));
    EXPECT_EQ(algorithms.getSunSetUTCString(), QStringLiteral("18:10"));
    EXPECT_EQ(algorithms.getSunRiseLocalString(), QStringLiteral("06:04"));
    EXPECT_EQ(algorithms.getSunSetLocalString(), QStringLiteral("18:10"));
    EXPECT_EQ(algorithms.getDaylightHoursString(), QStringLiteral("12:06"));
    EXPECT_EQ(algorithms.getSunRiseUTCString1(), QStringLiteral("6:03"));
    EXPECT_EQ(algorithms.getSunSetUTCString1(), QStringLiteral("18:10"));
    EXPECT_EQ(algorithms.getSunRiseLocalString1(), QStringLiteral("06:03"));
    EXPECT_EQ(algorithms.getSunSetLocalString1(), QStringLiteral("18:10"));
    EXPECT_EQ(algorithms.getDaylightHoursString1(), QStringLiteral("12:07"));
}

TEST_F(SunFromSettingsTest, WesternPositionAndTheZonesOffset) {
    useZone("America/Los_Angeles");
    at(2009, 6, 21, 19, 0);  // noon, daylight saving time
    position(37.77, -122.42);
    struct Case {
        const char* setting;
        const char* sunset;
    };
    // Only setting 1 selects the 24-hour form; 0 and 2 both give AM and PM. The UTC sunset at 1655
    // minutes less 420 for daylight saving time is 1235, or 20:35.
    for (const Case& c : {Case{"1", "20:35"}, Case{"0", "8:35 PM"}, Case{"2", "8:35 PM"}}) {
        defaults().setString(QStringLiteral("timeUnitsMenu"), QString::fromLatin1(c.setting));
        WeatherAlgorithms algorithms;
        algorithms.calcSunSetRiseTimes();
        EXPECT_EQ(algorithms.getSunSetUTCString(), QStringLiteral("3:35")) << c.setting;
        EXPECT_EQ(algorithms.getSunSetLocalString(), QString::fromLatin1(c.sunset)) << c.setting;
    }
}

TEST_F(SunFromSettingsTest, TodayIsTheLocalDate) {
    // 03:00 UTC on 21 March is still the evening of 20 March in California; at 60
    // degrees north the times move by minutes a day around the equinox.
    useZone("America/Los_Angeles");
    at(2009, 3, 21, 3, 0);
    position(60.0, -122.42);
    defaults().setInteger(QStringLiteral("timeUnitsMenu"), 1);
    WeatherAlgorithms algorithms;
    algorithms.calcSunSetRiseTimes();

    const SunTimesResult expected =
        SunTimes::compute(QDate(2009, 3, 20), 60.0, 122.42, -7 * 3600, true);
    // If both days had the same sunrise text, a computation from the UTC date could pass
    // unnoticed, so the test stops here in that case.
    ASSERT_NE(expected.today.sunriseUTC, expected.tomorrow.sunriseUTC);
    EXPECT_EQ(algorithms.getSunRiseUTCString(), expected.today.sunriseUTC);
    EXPECT_EQ(algorithms.getSunRiseLocalString(), expected.today.sunriseLocal);
    EXPECT_EQ(algorithms.getSunRiseUTCString1(), expected.tomorrow.sunriseUTC);
    EXPECT_EQ(algorithms.getDaylightHoursString(), expected.today.daylightHours());
}

TEST_F(SunFromSettingsTest, PolarNightThroughTheSharedTexts) {
    useZone("UTC");
    at(2009, 12, 21, 12, 0);
    // East is positive here, so this is the same place as longitude -15.6 in the direct polar
    // test.
    position(78.0, 15.6);
    WeatherAlgorithms algorithms;
    algorithms.calcSunSetRiseTimes();
    EXPECT_EQ(algorithms.getSunRiseLocalString(), SunTimes::noTimeText());
    EXPECT_EQ(algorithms.getSunSetUTCString(), SunTimes::noTimeText());
    EXPECT_EQ(algorithms.getDaylightHoursString(), QStringLiteral("0:00"));
    EXPECT_EQ(algorithms.getDaylightHoursString1(), QStringLiteral("0:00"));
}

}  // namespace
