// The weather formulas at their edges, the conditions words and the angular
// difference the gauges turn their needles by.

#include "store/WeatherAlgorithms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// NaN compares unequal even to itself, so EXPECT_EQ against kNoValue below can only pass if
// kNoValue is an ordinary number and the formulas catch NaN before returning it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(WeatherAlgorithmsTest, SharedInstanceIsOne) {
    // Comparing addresses rather than contents: an accessor that handed back a fresh or copied
    // object would fail here.
    EXPECT_EQ(&WeatherAlgorithms::sharedInstance(), &WeatherAlgorithms::sharedInstance());
}

TEST(WeatherAlgorithmsTest, DewpointAndHumidityInvertEachOther) {
    // Note the argument order: calcDewpointInC takes humidity first and temperature second, while
    // calcRHInC takes temperature first and dew point second. The pair is checked as a round trip,
    // 50 % at 20 °C to about 9.25 °C and back to 50 %, so a constant changed in one function alone
    // shows up.
    const float td = WeatherAlgorithms::calcDewpointInC(50.0f, 20.0f);
    EXPECT_NEAR(td, 9.25f, 0.02f);
    EXPECT_NEAR(WeatherAlgorithms::calcRHInC(20.0f, td), 50.0f, 0.1f);

    // Saturated air: the dew point is the temperature.
    EXPECT_NEAR(WeatherAlgorithms::calcDewpointInC(100.0f, 15.0f), 15.0f, 0.05f);
    // Below freezing the same identity must hold, so one set of constants has to serve both signs
    // of temperature.
    EXPECT_NEAR(WeatherAlgorithms::calcDewpointInC(100.0f, -20.0f), -20.0f, 0.05f);
    // Equal arguments give the same vapour pressure twice, so the ratio is one and the tolerance
    // can be far tighter than for a round trip.
    EXPECT_NEAR(WeatherAlgorithms::calcRHInC(-5.0f, -5.0f), 100.0f, 1e-4f);
}

TEST(WeatherAlgorithmsTest, HumidityAboveSaturationIsNotCut) {
    // A dew point above the temperature gives a ratio over one, here about 113 %. The result is
    // passed on as computed, so a caller that needs at most 100 has to limit it itself.
    EXPECT_GT(WeatherAlgorithms::calcRHInC(20.0f, 22.0f), 110.0f);
}

TEST(WeatherAlgorithmsTest, DewpointOfDryAirUsesTheHumidityFloor) {
    // Humidity of 1 % is the lowest value the formula works with, since the logarithm of zero has
    // no finite value. At 20 °C it gives roughly -38 °C, which the wide bounds below bracket
    // without fixing the exact constants.
    const float atFloor = WeatherAlgorithms::calcDewpointInC(1.0f, 20.0f);
    ASSERT_TRUE(std::isfinite(atFloor));
    EXPECT_LT(atFloor, -30.0f);
    EXPECT_GT(atFloor, -60.0f);
    // Everything at or below 1 % is raised to 1 %, even minus infinity, so the results are
    // compared exactly and not within a tolerance. Plus infinity is not limited from above; it
    // gives kNoValue in the next test.
    for (const float rh : {0.0f, 0.5f, -10.0f, -std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(WeatherAlgorithms::calcDewpointInC(rh, 20.0f), atFloor) << rh;
    }
    // Just above the floor the formula applies as it is.
    EXPECT_GT(WeatherAlgorithms::calcDewpointInC(1.5f, 20.0f), atFloor);
}

TEST(WeatherAlgorithmsTest, DewpointAndHumidityWithoutAValueGiveNoValue) {
    struct Case {
        const char* what;
        float a, b;
    };
    // Here a is the humidity and b the temperature. The Magnus exponent divides by the temperature
    // plus 237.7, so -237.7 divides by zero, and just above it, at -230, the exponent is so
    // strongly negative that the vapour pressure underflows to zero and has no logarithm.
    const std::vector<Case> dewpointCases = {
        {"humidity not a number", kNaN, 20.0f},
        {"temperature not a number", 50.0f, kNaN},
        {"vapour pressure rounds to zero", 50.0f, -230.0f},
        {"at the Magnus pole", 50.0f, -237.7f},
        {"humidity beyond any number", std::numeric_limits<float>::infinity(), 20.0f},
    };
    for (const Case& c : dewpointCases) {
        EXPECT_EQ(WeatherAlgorithms::calcDewpointInC(c.a, c.b), WeatherAlgorithms::kNoValue)
            << c.what;
    }
    // Here a is the temperature and b the dew point, the reverse roles of the table above. A zero
    // pressure at the temperature would be a division by zero, and two zeros would give 0/0, which
    // is NaN. Below the pole, at -240, the divisor turns negative, the exponent becomes large and
    // positive, and the pressure overflows to infinity.
    const std::vector<Case> humidityCases = {
        {"temperature not a number", kNaN, 10.0f},
        {"dew point not a number", 20.0f, kNaN},
        {"vapour pressure at the temperature is zero", -230.0f, 10.0f},
        {"both vapour pressures are zero", -230.0f, -231.0f},
        {"vapour pressure at the dew point is infinite", 20.0f, -240.0f},
    };
    for (const Case& c : humidityCases) {
        EXPECT_EQ(WeatherAlgorithms::calcRHInC(c.a, c.b), WeatherAlgorithms::kNoValue) << c.what;
    }
}

TEST(WeatherAlgorithmsTest, WindChill) {
    struct Case {
        float t, v, expected, tolerance;
    };
    // Temperature in °C and wind in km/h. The wind chill is the lower of the formula's result and
    // the air temperature, so still or hot air comes back as it went in.
    const std::vector<Case> cases = {
        {10.0f, 0.0f, 10.0f, 0.0f},  // the formula's 22.2 is above the air
        {-10.0f, 20.0f, -22.0f, 0.05f},
        {40.0f, 10.0f, 40.0f, 0.0f},  // never warmer than the air
        {0.0f, 40.0f, -15.38f, 0.01f},
    };
    for (const Case& c : cases) {
        const float wc = WeatherAlgorithms::calcWindChillInC(c.t, c.v);
        // A zero tolerance marks rows where the air temperature itself is returned. It must come
        // back bit for bit, without a conversion that would round it.
        if (c.tolerance == 0.0f) {
            EXPECT_EQ(wc, c.expected) << c.t << " °C, " << c.v << " km/h";
        } else {
            EXPECT_NEAR(wc, c.expected, c.tolerance) << c.t << " °C, " << c.v << " km/h";
        }
    }
}

TEST(WeatherAlgorithmsTest, HeatIndex) {
    // Below 68 the temperature is returned unchanged whatever the humidity. The formula starts at
    // exactly 68 and the result jumps there: 67.9 stays 67.9, but 68.0 at 50 % gives 75.76.
    for (const float rh : {0.0f, 50.0f, 100.0f}) {
        EXPECT_EQ(WeatherAlgorithms::calcHeatIndex(67.9f, rh), 67.9f) << rh;
    }
    EXPECT_NEAR(WeatherAlgorithms::calcHeatIndex(68.0f, 50.0f), 75.76f, 0.01f);
    EXPECT_NEAR(WeatherAlgorithms::calcHeatIndex(90.0f, 50.0f), 95.55f, 0.01f);
    // Humidity below 5 is raised to 5, so 2 and 5 agree exactly; 6 differs, which shows the limit
    // is not higher.
    EXPECT_EQ(WeatherAlgorithms::calcHeatIndex(80.0f, 2.0f),
              WeatherAlgorithms::calcHeatIndex(80.0f, 5.0f));
    EXPECT_NE(WeatherAlgorithms::calcHeatIndex(80.0f, 6.0f),
              WeatherAlgorithms::calcHeatIndex(80.0f, 5.0f));
}

TEST(WeatherAlgorithmsTest, CloudBase) {
    // Both arguments are in °F and the result is in feet: each 4.5 degrees between temperature and
    // dew point adds 1000 ft, so 10 / 4.5 × 1000 = 2222.2.
    EXPECT_NEAR(WeatherAlgorithms::calcCloudBase(70.0f, 60.0f), 2222.2f, 0.05f);
    EXPECT_EQ(WeatherAlgorithms::calcCloudBase(60.0f, 60.0f), 0.0f);
    // One degree the other way gives about -222 ft. The conditions words accept negative heights,
    // so no limit is applied here.
    EXPECT_LT(WeatherAlgorithms::calcCloudBase(60.0f, 61.0f), 0.0f);  // not cut at zero
}

TEST(WeatherAlgorithmsTest, BrightSunshineThreshold) {
    // The limit rises with the second argument and belongs to the bright side. The three limits
    // tested lie on 70 + 2.1 × the second argument: 70 at 0, 175 at 50 and 280 at 100.
    EXPECT_TRUE(WeatherAlgorithms::isBrightSunshine(175.0f, 50.0f));
    EXPECT_FALSE(WeatherAlgorithms::isBrightSunshine(174.99f, 50.0f));
    EXPECT_TRUE(WeatherAlgorithms::isBrightSunshine(70.0f, 0.0f));
    EXPECT_FALSE(WeatherAlgorithms::isBrightSunshine(279.9f, 100.0f));
    EXPECT_TRUE(WeatherAlgorithms::isBrightSunshine(280.0f, 100.0f));
}

TEST(WeatherAlgorithmsTest, ConditionsWordFromCloudBaseSunAndRain) {
    struct Case {
        float rain, cloudBase, solar;
        const char* word;
    };
    // Rain is decided first, then sun, then cloud base. Rain counts only above 0.1 mm/h, and sun
    // above 120 W/m2 gives Sunny whatever the cloud base. Each limit belongs to the lower band:
    // exactly 4500 ft is already Scattered Clouds, and exactly 2.0 mm/h is still Light Rain.
    const std::vector<Case> cases = {
        {0.0f, 4500.1f, 0.0f, "Clear"},
        {0.0f, 4500.0f, 0.0f, "Scattered Clouds"},
        {0.0f, 4000.1f, 0.0f, "Scattered Clouds"},
        {0.0f, 4000.0f, 0.0f, "Light Clouds"},
        {0.0f, 2222.2f, 0.0f, "Light Clouds"},
        {0.0f, 2000.0f, 0.0f, "Cloudy"},
        {0.0f, 1500.0f, 0.0f, "Overcast"},
        {0.0f, 600.1f, 0.0f, "Overcast"},
        {0.0f, 600.0f, 0.0f, "Heavy Clouds"},
        {0.0f, -100.0f, 0.0f, "Heavy Clouds"},
        {0.0f, 600.0f, 120.0f, "Heavy Clouds"},
        {0.05f, 600.0f, 121.0f, "Sunny"},
        {0.1f, 5000.0f, 0.0f, "Clear"},
        {0.2f, 5000.0f, 900.0f, "Light Rain"},
        {2.0f, 5000.0f, 0.0f, "Light Rain"},
        {2.1f, 5000.0f, 0.0f, "Rain"},
        {6.0f, 5000.0f, 0.0f, "Rain"},
        {6.1f, 5000.0f, 0.0f, "Heavy Rain"},
        {12.0f, 5000.0f, 0.0f, "Heavy Rain"},
        {12.1f, 5000.0f, 0.0f, "Torrential Rain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WeatherAlgorithms::conditionsForCloudBase(c.rain, c.cloudBase, c.solar),
                  QString::fromLatin1(c.word))
            << c.rain << " mm/h, " << c.cloudBase << " ft, " << c.solar << " W/m2";
    }
}

TEST(WeatherAlgorithmsTest, ConditionsWordFromTheReadings) {
    // 21.1 °C over a dew point of 15.6 °C (70 °F over 60 °F): about 2200 ft.
    const float rh = WeatherAlgorithms::calcRHInC(21.111f, 15.556f);
    // The arguments are rain, humidity, temperature in °C and sun. The function has to go from
    // humidity to dew point to cloud base, so this checks the chain: about 2222 ft lies between
    // the limits at 2000 and 4000.
    EXPECT_EQ(WeatherAlgorithms::getCurrentConditionsString(0.0f, rh, 21.111f, 0.0f),
              QStringLiteral("Light Clouds"));
    // Saturated air puts the cloud base at about zero, which is the lowest band.
    EXPECT_EQ(WeatherAlgorithms::getCurrentConditionsString(0.0f, 100.0f, 15.0f, 0.0f),
              QStringLiteral("Heavy Clouds"));
    // At 20 % the dew point is some 24 °C below the air, which puts the cloud base far above 4500
    // ft.
    EXPECT_EQ(WeatherAlgorithms::getCurrentConditionsString(0.0f, 20.0f, 25.0f, 0.0f),
              QStringLiteral("Clear"));
    // A dry sensor still gives a word, not a comparison with NaN.
    EXPECT_EQ(WeatherAlgorithms::getCurrentConditionsString(0.0f, 0.0f, 25.0f, 0.0f),
              QStringLiteral("Clear"));
    // Rain of 3.0 mm/h wins over both the zero cloud base and the strong sun.
    EXPECT_EQ(WeatherAlgorithms::getCurrentConditionsString(3.0f, 100.0f, 15.0f, 500.0f),
              QStringLiteral("Rain"));
}

/// A string table that knows a few words.
class GermanWords : public QTranslator {
public:
    // A QTranslator with no file loaded reports itself empty, and installTranslator returns false
    // for an empty one. This table lives in code, so it has to say that it holds words.
    bool isEmpty() const override { return false; }
    // Qt asks with the context and the English source text. A null string means not found, and the
    // lookup then goes on to other translators and finally to the source text itself.
    QString translate(const char* context, const char* source, const char* = nullptr,
                      int = -1) const override {
        if (QByteArray(context) != "WeatherAlgorithms") return {};
        if (QByteArray(source) == "Sunny") return QStringLiteral("Sonnig");
        if (QByteArray(source) == "Torrential Rain") return QStringLiteral("Wolkenbruch");
        return {};
    }
};

TEST(WeatherAlgorithmsTest, ConditionsWordsComeFromTheStringTable) {
    GermanWords table;
    // Needs a QCoreApplication to exist in the test program. The words must be looked up at each
    // call, not kept from an earlier one, for the table to take effect now.
    QCoreApplication::installTranslator(&table);
    EXPECT_EQ(WeatherAlgorithms::conditionsForCloudBase(0.0f, 5000.0f, 500.0f),
              QStringLiteral("Sonnig"));
    EXPECT_EQ(WeatherAlgorithms::conditionsForCloudBase(20.0f, 5000.0f, 500.0f),
              QStringLiteral("Wolkenbruch"));
    // The table has no entry for Clear, so the English source word comes through.
    EXPECT_EQ(WeatherAlgorithms::conditionsForCloudBase(0.0f, 5000.0f, 0.0f),
              QStringLiteral("Clear"));
    // The checks above are EXPECT, not ASSERT, so control reaches this line even after a failure
    // and later tests get the English words again.
    QCoreApplication::removeTranslator(&table);
}

TEST(WeatherAlgorithmsTest, Quadrants) {
    // Quadrants run from 0 to 3, each starting at its multiple of 90, and full turns wrap.
    // Negative angles do not wrap but fall into quadrant 0: -270 gives 0, although it points the
    // same way as 90, which gives 1.
    const std::vector<std::pair<int, int>> cases = {
        {-1, 0},  {0, 0},   {89, 0},  {90, 1},  {179, 1}, {180, 2},
        {269, 2}, {270, 3}, {359, 3}, {360, 0}, {720, 0}, {-270, 0},
    };
    for (const auto& [angle, quad] : cases)
        EXPECT_EQ(WeatherAlgorithms::GetQuad(angle), quad) << angle;
}

TEST(WeatherAlgorithmsTest, AngularDifferenceTakesTheShortWayRound) {
    struct Case {
        float current, wanted, diff;
    };
    // A positive result turns the needle towards larger angles. From 100 to 350 the plain
    // difference is 250, so the needle goes back by 110 instead. Exactly opposite angles give -180
    // from either side. 360 is in quadrant 0 just as 10 is, and within one quadrant the plain
    // difference is returned, hence -350.
    const std::vector<Case> cases = {
        {350, 10, 20},   {10, 350, -20}, {100, 350, -110}, {170, 300, 130},   {0, 180, -180},
        {90, 270, -180}, {180, 0, -180}, {270, 90, -180},  {360, 10, -350},   {45, 90, 45},
        {90, 45, -45},   {200, 10, 170}, {10, 200, -170},  {300, 100, 160},   {100, 300, -160},
        {359, 0, 1},     {0, 359, -1},   {120, 120, 0},    {89.5f, 90.5f, 1}, {269, 271, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WeatherAlgorithms::GetAngularDiff(c.current, c.wanted), c.diff)
            << c.current << " -> " << c.wanted;
    }
}

TEST(WeatherAlgorithmsTest, AngularDifferenceOfAnglesNoIntHoldsIsDefined) {
    // Quadrant 0 for both; the difference is returned as it is.
    EXPECT_EQ(WeatherAlgorithms::GetAngularDiff(1.0e10f, 1.0e10f), 0.0f);
    // Converting a float outside the range of int is undefined in C++, so such values must be
    // caught before the quadrant is taken. The expected value is written as a sum because floats
    // near 1e10 are 1024 apart, and it rounds just as the function's own subtraction does.
    EXPECT_EQ(WeatherAlgorithms::GetAngularDiff(-1.0e10f, 10.0f), 10.0f + 1.0e10f);
}

}  // namespace
