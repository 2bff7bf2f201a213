// The bar thermometer: marker tracking, scale growth, labels, value text, column
// colour, the rounded outline, and where its parts land on the image.

#include "gauges/panel/QMThermometer.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>
#include <vector>

#include "gauges/gauges_fixture.h"
#include "gauges/panel/GaugeLook.h"

namespace {

using gaugetest::isBlue;
using gaugetest::isInk;
using gaugetest::isRed;
using gaugetest::isWhite;

constexpr float kInf = std::numeric_limits<float>::infinity();
// NaN compares unequal even to itself, so a result that may hold it is checked through std::isnan
// and not compared directly.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gives the state right after InitWithRect, with a bottom and a value of 0 and a factor of 1.
// QMThermometer::track takes a state and returns the next one, so the tracking tests can start
// here and need no canvas.
QMThermometer::State configured(float top, DataTypeCode type) {
    QMThermometer t;
    t.InitWithRect(QRectF(0, 0, 50, 200), 0.0f, top, 0.0f, QStringLiteral("T"), 1.0f, type);
    return t.state();
}

// Shadows are off so that the pixel tests sample plain colours; every other setting keeps its
// GaugeLook default.
GaugeLook plainLook() {
    GaugeLook look;
    look.shadows = false;
    return look;
}

TEST(QMThermometerTest, ConfigurationScalesTheRangeAndMarksTemperatures) {
    struct Case {
        DataTypeCode type;
        bool temperature;
    };
    // Range, label and factor are the same in every case, so a difference in the temperature flag
    // can come from the type code alone.
    const std::vector<Case> cases = {{1, true},  {2, true},  {3, true},  {15, true}, {11, false},
                                     {9, false}, {7, false}, {8, false}, {18, false}};
    for (const Case& c : cases) {
        QMThermometer t;
        // The factor of 2 stretches only the scale: -1..20 becomes -2..40, while the value stays
        // 3.
        t.InitWithRect(QRectF(1, 2, 50, 200), -1.0f, 20.0f, 3.0f, QStringLiteral("Dewpoint"), 2.0f,
                       c.type);
        const QMThermometer::State s = t.state();
        EXPECT_EQ(s.temperature_flag, c.temperature) << c.type;
        EXPECT_EQ(s.min_val, -2.0f);
        EXPECT_EQ(s.max_val, 40.0f);
        EXPECT_EQ(s.min_measured_val, -1.0f);  // markers are kept unscaled
        EXPECT_EQ(s.max_measured_val, 20.0f);
        EXPECT_EQ(s.current_val, 3.0f);
        EXPECT_FALSE(s.enable_min_max);
        EXPECT_EQ(s.label, QStringLiteral("Dewpoint"));
        EXPECT_EQ(s.bounds, QRectF(1, 2, 50, 200));
    }
}

TEST(QMThermometerTest, TrackingStartsWhenTheDisplayedValueHasCaughtUp) {
    struct Case {
        const char* what;
        DataTypeCode type;
        float displayed, actual;
        bool tracking;
    };
    // A gap of 0.005 counts as caught up and one of 0.02 does not. Zero is special: types 1 and 7
    // do not start tracking there although both values agree, but type 18 does. Infinity minus
    // infinity is NaN, so two equal infinities do not count as caught up either.
    const std::vector<Case> cases = {
        {"caught up", 1, 5.0f, 5.005f, true},
        {"still easing", 1, 5.0f, 5.02f, false},
        {"exactly 0 never tracks", 1, 0.0f, 0.0f, false},
        {"rain rate at 0 does not track", 7, 0.0f, 0.0f, false},
        {"UV index at 0 tracks", 18, 0.0f, 0.0f, true},
        {"no number", 1, kNaN, kNaN, false},
        {"infinite", 1, kInf, kInf, false},
    };
    for (const Case& c : cases) {
        const QMThermometer::State s =
            QMThermometer::track(configured(20.0f, c.type), c.displayed, c.actual);
        EXPECT_EQ(s.enable_min_max, c.tracking) << c.what;
        // The state takes over the actual value even when it is NaN; being no number only keeps
        // tracking off.
        EXPECT_EQ(std::isnan(s.current_val), std::isnan(c.actual)) << c.what;
    }
}

TEST(QMThermometerTest, MarkersFollowTheDrawnValueOnceTracking) {
    QMThermometer::State s = configured(20.0f, 1);
    // The fresh markers stand at 0 and 20, where neither 7 nor 3 would move them. Narrowing them
    // to 4..6 lets both values show as new extremes.
    s.min_measured_val = 4.0f;
    s.max_measured_val = 6.0f;
    s = QMThermometer::track(s, 7.0f, 7.0f);
    EXPECT_EQ(s.max_measured_val, 7.0f);
    // The gap of 1 is too wide to start tracking, so the marker moves only because the call before
    // switched it on. It goes to the drawn 3 and not to the actual 2 that the column has yet to
    // reach.
    s = QMThermometer::track(s, 3.0f, 2.0f);  // easing down: tracking stays on
    EXPECT_EQ(s.min_measured_val, 3.0f);
    // A value that is no finite number never becomes the day's extreme.
    for (const float bad : {kInf, -kInf, kNaN}) {
        // The result goes into a separate state, so each bad value is tried against the same
        // markers, 3 and 7.
        const QMThermometer::State after = QMThermometer::track(s, bad, bad);
        EXPECT_EQ(after.max_measured_val, 7.0f) << bad;
        EXPECT_EQ(after.min_measured_val, 3.0f) << bad;
    }
}

TEST(QMThermometerTest, ScaleWidensInWholeSteps) {
    struct Case {
        const char* what;
        float top;
        DataTypeCode type;
        float seededMin, seededMax, displayed, actual;
        float expectedMin, expectedMax;
    };
    // The scale ends on a whole step that holds the value or marker: type 8 grows by 1, so 2.5
    // gives 3, and type 1 by 10, so 23.4 gives 30 and -12 gives -20. The other end stays put. In
    // the two seeded cases the displayed 0 and actual 12 are far apart, so the markers alone cause
    // the growth.
    const std::vector<Case> cases = {
        {"daily rain 2.5 on 0..1", 1.0f, 8, 0.0f, 1.0f, 2.5f, 2.5f, 0.0f, 3.0f},
        {"temperature 23.4 on 0..20", 20.0f, 1, 0.0f, 20.0f, 23.4f, 23.4f, 0.0f, 30.0f},
        {"temperature -3 on 0..20", 20.0f, 1, 0.0f, 20.0f, -3.0f, -3.0f, -10.0f, 20.0f},
        {"seeded maximum above the top, before tracking", 20.0f, 1, 0.0f, 25.0f, 0.0f, 12.0f, 0.0f,
         30.0f},
        {"seeded minimum below the bottom", 20.0f, 1, -12.0f, 10.0f, 0.0f, 12.0f, -20.0f, 20.0f},
        {"inside the scale", 20.0f, 1, 2.0f, 18.0f, 10.0f, 10.0f, 0.0f, 20.0f},
        {"no number widens nothing", 20.0f, 1, 0.0f, 20.0f, kNaN, kNaN, 0.0f, 20.0f},
        {"infinite widens nothing", 20.0f, 1, 0.0f, 20.0f, kInf, kInf, 0.0f, 20.0f},
        {"minus infinite widens nothing", 20.0f, 1, 0.0f, 20.0f, -kInf, -kInf, 0.0f, 20.0f},
    };
    for (const Case& c : cases) {
        QMThermometer t;
        t.InitWithRect(QRectF(0, 0, 50, 200), 0.0f, c.top, 0.0f, QStringLiteral("T"), 1.0f, c.type);
        // The seeds must follow InitWithRect, which puts the markers at the ends of the range and
        // would overwrite them.
        t.resetMinMax(c.seededMin, c.seededMax);
        const QMThermometer::State s = QMThermometer::track(t.state(), c.displayed, c.actual);
        EXPECT_FLOAT_EQ(s.min_val, c.expectedMin) << c.what;
        EXPECT_FLOAT_EQ(s.max_val, c.expectedMax) << c.what;
    }
}

TEST(QMThermometerTest, HugeValuesWidenTheScaleAtOnceToHoldThem) {
    // Floats near 1e30 lie more than 1e22 apart, so adding 10 to such a value changes nothing and
    // growth by single steps would never arrive. For the largest float the top must hold the value
    // and still be finite, which leaves only that value itself.
    for (const float huge : {1e30f, -1e30f, std::numeric_limits<float>::max()}) {
        const QMThermometer::State s = QMThermometer::track(configured(20.0f, 1), huge, huge);
        EXPECT_TRUE(std::isfinite(s.max_val)) << huge;
        EXPECT_TRUE(std::isfinite(s.min_val)) << huge;
        EXPECT_LE(s.min_val, huge) << huge;
        EXPECT_GE(s.max_val, huge) << huge;
    }
}

TEST(QMThermometerTest, AConversionFactorThatCannotStepWidensNothing) {
    QMThermometer t;
    t.InitWithRect(QRectF(0, 0, 50, 200), 0.0f, 20.0f, 0.0f, QStringLiteral("T"), 1.0f, 1);
    for (const float factor : {0.0f, -1.0f, kNaN}) {
        t.SetConversionFactor(factor);
        QMThermometer::State s = t.state();
        // Range and markers are set by hand for each factor, so every round starts alike. The
        // markers at 50 and -50 lie outside 0..20 on both sides, so growth at either end would
        // show.
        s.max_val = 20.0f;
        s.min_val = 0.0f;
        s.max_measured_val = 50.0f;
        s.min_measured_val = -50.0f;
        s = QMThermometer::track(s, 0.0f, 0.0f);
        EXPECT_EQ(s.max_val, 20.0f) << factor;
        EXPECT_EQ(s.min_val, 0.0f) << factor;
    }
}

TEST(QMThermometerTest, TheScaleKeepsItsGrowthFromDrawingToDrawing) {
    QMThermometer t;
    t.InitWithRect(QRectF(0, 0, 50, 200), 0.0f, 20.0f, 0.0f, QStringLiteral("T"), 1.0f, 1);
    const QRectF view(0, 0, 100, 240);
    // Both drawings use one thermometer. The first widens the top to 30 and moves the maximum
    // marker to 23.4; the second, at 5, must shrink neither.
    gaugetest::render(view, [&](GaugeCanvas& c) {
        t.Draw(c, QPointF(20, 20), 23.4f, 23.4f, plainLook());
        t.Draw(c, QPointF(20, 20), 5.0f, 5.0f, plainLook());
    });
    EXPECT_EQ(t.state().max_val, 30.0f);
    EXPECT_EQ(t.state().current_val, 5.0f);
    EXPECT_EQ(t.state().max_measured_val, 23.4f);
    // Re-seeding the markers turns tracking off; the scale stays.
    t.resetMinMax(2.0f, 3.0f);
    EXPECT_FALSE(t.state().enable_min_max);
    EXPECT_EQ(t.state().max_val, 30.0f);
    // Without arguments both markers collapse onto the current value, here the 5 left by the
    // second drawing.
    t.resetMinMax();
    EXPECT_EQ(t.state().min_measured_val, 5.0f);
    EXPECT_EQ(t.state().max_measured_val, 5.0f);
}

TEST(QMThermometerTest, ScaleLabels) {
    struct Case {
        float min, max;
        double x;
        QStringList texts;
    };
    // There are eleven labels, a tenth of the range apart: -10..20 steps by 3. A range of 1 or 9
    // prints two decimals and 0..95 prints one, both at x 27; the ranges with whole-number steps
    // print none and start further right, at 32.
    const std::vector<Case> cases = {
        {0.0f,
         1.0f,
         27.0,
         {"0.00", "0.10", "0.20", "0.30", "0.40", "0.50", "0.60", "0.70", "0.80", "0.90", "1.00"}},
        {0.0f, 20.0f, 32.0, {"0", "2", "4", "6", "8", "10", "12", "14", "16", "18", "20"}},
        {0.0f,
         95.0f,
         27.0,
         {"0.0", "9.5", "19.0", "28.5", "38.0", "47.5", "57.0", "66.5", "76.0", "85.5", "95.0"}},
        {-10.0f, 20.0f, 32.0, {"-10", "-7", "-4", "-1", "2", "5", "8", "11", "14", "17", "20"}},
        // Below a range of 10 every label after the first stops at 9.9.
        {9.0f,
         18.0f,
         27.0,
         {"9.00", "9.90", "9.90", "9.90", "9.90", "9.90", "9.90", "9.90", "9.90", "9.90", "9.90"}},
    };
    for (const Case& c : cases) {
        const QMThermometer::ScaleLabels labels = QMThermometer::scaleLabels(c.min, c.max);
        EXPECT_EQ(labels.x, c.x) << c.min << ".." << c.max;
        EXPECT_EQ(labels.texts, c.texts) << c.min << ".." << c.max;
    }
}

TEST(QMThermometerTest, ValueText) {
    struct Case {
        float value, min, max;
        DataTypeCode type;
        QPointF offset;
        const char* text;
    };
    // The range picks the format: 0..1 gives two decimals at x 12, and 0..20 gives one decimal at
    // x 13. Type 7 overrides this, so 12.34 on 0..20 keeps both decimals and the offset that goes
    // with them.
    const std::vector<Case> cases = {
        {0.3f, 0.0f, 1.0f, 8, QPointF(12, 5), "0.30"},
        {12.34f, 0.0f, 20.0f, 1, QPointF(13, 5), "12.3"},
        {12.34f, 0.0f, 20.0f, 7, QPointF(12, 5), "12.34"},  // rain rate: always two decimals
        {-2.0f, -10.0f, 20.0f, 1, QPointF(13, 5), "-2.0"},
    };
    for (const Case& c : cases) {
        const QMThermometer::ValueText v = QMThermometer::valueText(c.value, c.min, c.max, c.type);
        EXPECT_EQ(v.offset, c.offset) << c.text;
        EXPECT_EQ(v.text, QLatin1String(c.text));
    }
}

TEST(QMThermometerTest, ColumnColour) {
    struct Case {
        const char* what;
        float actual;
        bool temperature, fahrenheit, blueSetting, blue;
    };
    // Blue needs a temperature type, the setting switched on and a value below freezing in the
    // unit shown. The 31 is well above 0, so its blue column shows that the Fahrenheit limit is
    // used and not the Celsius one.
    const std::vector<Case> cases = {
        {"Celsius -2, blue on", -2.0f, true, false, true, true},
        {"Celsius -2, blue off", -2.0f, true, false, false, false},
        {"humidity below 0", -2.0f, false, false, true, false},
        {"Celsius 0 is not below freezing", 0.0f, true, false, true, false},
        {"Fahrenheit 31", 31.0f, true, true, true, true},
        {"Fahrenheit 33", 33.0f, true, true, true, false},
    };
    for (const Case& c : cases) {
        GaugeLook look;
        look.fahrenheit = c.fahrenheit;
        look.blueThermometers = c.blueSetting;
        EXPECT_EQ(QMThermometer::blueColumn(c.actual, c.temperature, look), c.blue) << c.what;
    }
}

TEST(QMThermometerTest, RoundedOutline) {
    const QRectF r(0, 0, 50, 200);
    EXPECT_EQ(QMThermometer::createRoundedRect(r, 15.0f).boundingRect(), r);
    // The radius is limited to half the shorter side.
    EXPECT_EQ(QMThermometer::createRoundedRect(r, 100.0f),
              QMThermometer::createRoundedRect(r, 25.0f));
    // Guards the comparison above, which would also hold if the radius were ignored altogether.
    EXPECT_NE(QMThermometer::createRoundedRect(r, 15.0f),
              QMThermometer::createRoundedRect(r, 25.0f));
    // The corner is cut: a point just inside the corner lies outside the path.
    EXPECT_FALSE(QMThermometer::createRoundedRect(r, 15.0f).contains(QPointF(1, 1)));
    QPainterPath plain;
    plain.addRect(r);
    EXPECT_EQ(QMThermometer::createRoundedRect(r, 0.0f), plain);
    EXPECT_EQ(QMThermometer::createRoundedRect(r, -3.0f), plain);
    // A rectangle without width has no outline at all, whatever the radius.
    EXPECT_TRUE(QMThermometer::createRoundedRect(QRectF(0, 0, 0, 200), 15.0f).isEmpty());
}

/// A thermometer of 50 × 200 drawn at (20, 20) of a 100 × 240 panel, no shadows.
class DrawnThermometerTest : public ::testing::Test {
protected:
    // Configures the thermometer anew on each call, so one test can draw several pictures without
    // growth or markers carried over. The value is passed as both displayed and actual, which
    // leaves no easing in the picture.
    QImage draw(DataTypeCode type, float top, float value, float seededMin, float seededMax) {
        thermometer.InitWithRect(QRectF(0, 0, 50, 200), 0.0f, top, 0.0f,
                                 QStringLiteral("External Temperature"), 1.0f, type);
        thermometer.resetMinMax(seededMin, seededMax);
        return gaugetest::render(view, [&](GaugeCanvas& c) {
            thermometer.Draw(c, QPointF(20, 20), value, value, plainLook());
        });
    }
    // Takes panel points with y counted upward from the bottom, as Draw does, and uses the same
    // view as the drawing so that both map to the same pixels.
    QColor at(const QImage& image, double x, double y) const {
        return gaugetest::pixelAt(image, view, QPointF(x, y));
    }

    const QRectF view{0, 0, 100, 240};
    QMThermometer thermometer;
};

TEST_F(DrawnThermometerTest, ColumnRisesFromTheBulbToItsValue) {
    // 10 on 0..20: the column reaches 20 + 160 × 0.5 = 100 points above the bottom.
    const QImage image = draw(1, 20.0f, 10.0f, 10.0f, 10.0f);
    const double x = 20 + 20;
    EXPECT_TRUE(isRed(at(image, x, 20 + 21))) << "column foot";
    // The column top lies at y 120 of the panel. The samples at 115 and 128 bracket it with a few
    // points to spare, so a softened edge cannot decide the result.
    EXPECT_TRUE(isRed(at(image, x, 20 + 95))) << "column below its top";
    EXPECT_FALSE(isRed(at(image, x, 20 + 108))) << "above the column";
    EXPECT_TRUE(isBlue(at(image, 20, 150))) << "left side of the outline";
    EXPECT_TRUE(isBlue(at(image, 45, 219.5))) << "top of the outline";
}

TEST_F(DrawnThermometerTest, BelowFreezingTheColumnIsBlue) {
    // -3 on 0..20 widens the bottom to -10: fraction (−3 + 10) / 30.
    const QImage image = draw(1, 20.0f, -3.0f, -3.0f, -3.0f);
    EXPECT_TRUE(isBlue(at(image, 40, 20 + 21)));
    // 160 × 7 / 30 is about 37.3, which puts the column top near y 77; the samples lie 3 points
    // below it and 8 above.
    EXPECT_TRUE(isBlue(at(image, 40, 20 + 20 + 160 * 7.0 / 30.0 - 3)));
    EXPECT_FALSE(isBlue(at(image, 40, 20 + 20 + 160 * 7.0 / 30.0 + 8)));
}

TEST_F(DrawnThermometerTest, MarkersStandAtTheDaysExtremes) {
    // Rain rate shows its markers even before tracking; 0.8 and 0.2 on 0..1.
    const QImage image = draw(7, 1.0f, 0.5f, 0.2f, 0.8f);
    // On this 0..1 scale the markers sit at y 169 and 73. Their zero is 21 points above the
    // thermometer's bottom, one more than the column's.
    const double maxY = 20 + 21 + 160 * 0.8;
    const double minY = 20 + 21 + 160 * 0.2;
    EXPECT_TRUE(isRed(at(image, 27, maxY)));
    EXPECT_TRUE(isBlue(at(image, 27, minY)));
    // A temperature thermometer that is not tracking shows none.
    const QImage untracked = draw(1, 20.0f, 0.0f, 4.0f, 16.0f);
    // 16 on 0..20 is again 0.8 of the scale, so this samples the very spot where the first picture
    // had its red marker. The value of 0 is what keeps this type from tracking.
    EXPECT_TRUE(isWhite(at(untracked, 27, 20 + 21 + 160 * 0.8)));
}

TEST_F(DrawnThermometerTest, TitleReadsUpwardLeftOfTheOutline) {
    const QImage image = draw(1, 20.0f, 10.0f, 10.0f, 10.0f);
    // The title runs up from (x − 3, y + 10) with its letters to the left of x − 3.
    const int titleInk =
        gaugetest::countPixels(image, view, QRectF(5, 30, 12, 120), gaugetest::isInk);
    EXPECT_GT(titleInk, 60);
    // This strip ends one point below the title's start at y 30, so ink here would mean that the
    // text is placed too low or runs downward.
    EXPECT_EQ(gaugetest::countPixels(image, view, QRectF(5, 10, 12, 19), gaugetest::isInk), 0);
}

TEST_F(DrawnThermometerTest, ValuesThatAreNoNumberDrawTheFrameOnly) {
    for (const float bad : {kNaN, kInf}) {
        const QImage image = draw(1, 20.0f, bad, 0.0f, 20.0f);
        EXPECT_TRUE(isBlue(at(image, 20, 120))) << bad;
        // Sampled 5 points above the column's foot, where even a short column would show red.
        EXPECT_FALSE(isRed(at(image, 40, 20 + 25))) << bad;
        // The drawing itself must not have widened the scale, or the next good reading would be
        // drawn against a wrong range.
        EXPECT_EQ(thermometer.state().max_val, 20.0f) << bad;
    }
}

}  // namespace
