// The barometer dial: its range that widens at both ends, the scale labels, the
// pressure and change texts, and how readings and the day's extremes reset it.

#include "gauges/panel/BarometerDial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gauges/gauges_fixture.h"
#include "gauges/panel/GaugeLook.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tests share this geometry: lower left corner (440, 260) and diameter 120, which puts the
// centre at (500, 320). drawDial() repeats the corner and diameter, so they must be changed
// together.
const DialGeometry g = DialGeometry::of(QPointF(440, 260), 120);

QStringList labelTexts(const BarometerDial::State& s, bool inches) {
    QStringList texts;
    for (const DialText& t : BarometerDial::labels(g, s, inches)) texts << t.text;
    return texts;
}

/// The state after today's extremes, one reading and one draw's range rules.
BarometerDial::State afterFirstDraw(float todayMin, float todayMax, float pressure, bool inches) {
    // The order matters: loading today's extremes makes the dial ready to be seeded, the first
    // reading then picks the starting range, and widen() stretches that range to cover the values.
    // widen() returns a new state, and the local dial is dropped.
    BarometerDial dial;
    dial.loadToday(todayMin, todayMax);
    dial.takePressure(pressure);
    return BarometerDial::widen(dial.state(), pressure, inches);
}

TEST(BarometerDialTest, RangeAndLabels) {
    struct Case {
        const char* what;
        bool inches;
        float todayMin, todayMax, pressure;
        float low, high;
        QStringList labels;  // low end, full scale, middle, three quarters, quarter
    };
    // Both ends move out by the same amount. From 990..1010, a day's maximum of 1015 gives
    // 984..1016, 6 on each side, and a pressure of 0 gives 0..2000, 990 on each side. Labels
    // divide the span evenly: three quarters of 984..1016 is 984 + 0.75 * 32 = 1008.
    const std::vector<Case> cases = {
        {"1013.2 with today 1008..1015",
         false,
         1008.0f,
         1015.0f,
         1013.2f,
         984.0f,
         1016.0f,
         {"984", "1016", "1000", "1008", "992"}},
        {"inside the first range",
         false,
         995.0f,
         1005.0f,
         1000.0f,
         990.0f,
         1010.0f,
         {"990", "1010", "1000", "1005", "995"}},
        {"at the ends exactly: the tests are strict",
         false,
         990.0f,
         1010.0f,
         1010.0f,
         990.0f,
         1010.0f,
         {"990", "1010", "1000", "1005", "995"}},
        {"no pressure reading",
         false,
         0.0f,
         0.0f,
         0.0f,
         0.0f,
         2000.0f,
         {"0", "2000", "1000", "1500", "500"}},
        {"inches inside",
         true,
         29.4f,
         29.6f,
         29.5f,
         29.3f,
         29.7f,
         {"29.3", "29.7", "29.5", "29.6", "29.4"}},
        {"inches beyond the top",
         true,
         29.5f,
         29.85f,
         29.6f,
         29.1f,
         29.9f,
         {"29.1", "29.9", "29.5", "29.7", "29.3"}},
    };
    for (const Case& c : cases) {
        const BarometerDial::State s = afterFirstDraw(c.todayMin, c.todayMax, c.pressure, c.inches);
        // A tolerance is used because tenths of an inch have no exact float value. The label texts
        // are still compared exactly.
        EXPECT_NEAR(s.b_min, c.low, 1e-4) << c.what;
        EXPECT_NEAR(s.b_max, c.high, 1e-4) << c.what;
        EXPECT_EQ(labelTexts(s, c.inches), c.labels) << c.what;
    }
}

TEST(BarometerDialTest, LabelPlaces) {
    // left 440, right 560, bottom 260, top 380, centre (500, 320).
    const BarometerDial::State s;
    // Points are in the order of the labels: low end, full scale, middle, three quarters, quarter.
    // The unit shifts only the full scale, middle and three-quarter labels, by 1 or 2 points; the
    // two on the left stay put.
    const std::vector<QPointF> millibars = {
        {457, 280}, {522, 280}, {487, 368}, {533, 332}, {448, 332}};
    const std::vector<QPointF> inches = {
        {457, 280}, {524, 280}, {488, 368}, {535, 332}, {448, 332}};
    const std::vector<DialText> mb = BarometerDial::labels(g, s, false);
    const std::vector<DialText> in = BarometerDial::labels(g, s, true);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(mb[i].at, millibars[i]) << i;
        EXPECT_EQ(in[i].at, inches[i]) << i;
    }
}

TEST(BarometerDialTest, ChangeTexts) {
    struct Case {
        float delta;
        bool inches;
        const char* text;
    };
    // The limits are inclusive: 30 mb and 4 inHg still show as numbers, while anything beyond
    // them, or not finite, becomes dashes. Millibars get two decimals and inches three, and only a
    // change above zero gets a plus sign.
    const std::vector<Case> cases = {
        {1.5f, false, "+1.50"},   {-2.25f, false, "-2.25"}, {0.0f, false, "0.00"},
        {31.0f, false, "-.-"},    {-31.0f, false, "-.-"},   {30.0f, false, "+30.00"},
        {0.045f, true, "+0.045"}, {4.5f, true, "-.-"},      {-0.02f, true, "-0.020"},
        {4.0f, true, "+4.000"},   {-4.01f, true, "-.-"},    {kNaN, false, "-.-"},
        {kInf, false, "-.-"},     {-kInf, true, "-.-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BarometerDial::changeText(c.delta, c.inches), QLatin1String(c.text))
            << c.delta << (c.inches ? " inHg" : " mb");
    }
}

TEST(BarometerDialTest, FaceTextsAndPointers) {
    const BarometerDial::State s = afterFirstDraw(1008.0f, 1015.0f, 1013.2f, false);
    const DialFace face = BarometerDial::face(g, s, {1013.2f, -2.25f, false});
    EXPECT_EQ(face.title, QStringLiteral("Pressure (Rel)"));
    // The five scale labels come first, then the pressure at index 5 and the change at index 6.
    // The count is fatal because those two are read by index.
    ASSERT_EQ(face.texts.size(), 7u);
    EXPECT_EQ(face.texts[5].text, QStringLiteral("1013.20"));
    // A text is moved left of the centre according to its length: 17 points for the seven
    // characters of "1013.20", 12 for the five of "-2.25". With y pointing up, 305 is 15 points
    // below the centre.
    EXPECT_EQ(face.texts[5].at, QPointF(500 - 17, 305));
    EXPECT_EQ(face.texts[6].text, QStringLiteral("-2.25"));
    EXPECT_EQ(face.texts[6].at, QPointF(500 - 12, 295));
    // 1013.2 on 984..1016; the day's 1008 and 1015 on short red pointers, minimum first.
    EXPECT_NEAR(face.main->angle, 495.0 - 270.0 * (29.2 / 32.0), 1e-3);
    EXPECT_EQ(face.main->colour, GaugeLook::blue());
    ASSERT_EQ(face.secondary.size(), 2u);
    // The low end of the scale is at 495 degrees and the full scale 270 degrees less. The minimum
    // of 1008 lies 24 above 984 on a span of 32, so its pointer stands at 495 - 202.5 = 292.5.
    EXPECT_NEAR(face.secondary[0].angle, 495.0 - 270.0 * (24.0 / 32.0), 1e-3);
    EXPECT_NEAR(face.secondary[1].angle, 495.0 - 270.0 * (31.0 / 32.0), 1e-3);
    EXPECT_EQ(face.secondary[0].colour, GaugeLook::red());
    EXPECT_EQ(face.secondary[1].colour, GaugeLook::red());
    const DialFace inches = BarometerDial::face(g, afterFirstDraw(29.8f, 30.0f, 29.921f, true),
                                                {29.921f, 0.045f, true});
    EXPECT_EQ(inches.texts[5].text, QStringLiteral("29.921"));
    EXPECT_EQ(inches.texts[6].text, QStringLiteral("+0.045"));
}

TEST(BarometerDialTest, PointersWidenToEveryValueDrawn) {
    BarometerDial::State s = afterFirstDraw(1008.0f, 1015.0f, 1013.2f, false);
    // 1003 is below the day's loaded minimum of 1008 and replaces it. The higher value drawn next
    // must move the maximum only.
    s = BarometerDial::widen(s, 1003.0f, false);
    EXPECT_EQ(s.pointer_min_press, 1003.0f);
    s = BarometerDial::widen(s, 1020.5f, false);
    EXPECT_EQ(s.pointer_max_press, 1020.5f);
    EXPECT_EQ(s.pointer_min_press, 1003.0f);
}

/// Draws the dial into a picture of its own background.
void drawDial(BarometerDial& dial, const BarometerDialInput& input) {
    gaugetest::render(g.background(), [&](GaugeCanvas& c) {
        // Unlike the static widen(), draw() stores the new range and flags in the dial, which is
        // what the tests below look at afterwards.
        dial.draw(c, QPointF(440, 260), 120, input, GaugeLook());
    });
}

TEST(BarometerDialTest, RunningAfterAPressureAboveTenTheRangeOnlyWidens) {
    BarometerDial dial;
    dial.loadToday(1008.0f, 1015.0f);
    dial.takePressure(1013.2f);
    // The first reading has used up the request to re-seed that loadToday() made. Until today's
    // values are loaded again, further readings leave the range alone.
    EXPECT_FALSE(dial.state().reset_baro);
    drawDial(dial, {1013.2f, 0.0f, false});
    EXPECT_TRUE(dial.state().baro_running);
    EXPECT_EQ(dial.state().b_min, 984.0f);
    // A pressure back in the middle leaves the widened range alone.
    drawDial(dial, {1000.0f, 0.0f, false});
    EXPECT_EQ(dial.state().b_min, 984.0f);
    EXPECT_EQ(dial.state().b_max, 1016.0f);
    // Later readings do not re-seed it.
    dial.takePressure(29.9f);
    // As a first reading, 29.9 would have chosen the inch range of 29.3..29.7.
    EXPECT_EQ(dial.state().b_min, 984.0f);
    // Today's extremes loaded again: back to the first range, ready to re-seed.
    dial.loadToday(1001.0f, 1002.0f);
    const BarometerDial::State s = dial.state();
    EXPECT_EQ(s.b_min, 990.0f);
    EXPECT_EQ(s.b_max, 1010.0f);
    EXPECT_FALSE(s.baro_running);
    EXPECT_TRUE(s.reset_baro);
    // Loading sets the pointers to the new extremes even where these are narrower than before:
    // 1003 or 1013 are no longer remembered.
    EXPECT_EQ(s.pointer_min_press, 1001.0f);
    EXPECT_EQ(s.pointer_max_press, 1002.0f);
}

TEST(BarometerDialTest, TheFirstReadingChoosesTheFirstRangeByItsValue) {
    struct Case {
        float pressure, low, high;
    };
    // 29.9 lies outside the range it selects. That is expected, as taking a reading only picks the
    // starting range, and widening is left to the draw.
    for (const Case& c : std::vector<Case>{{29.9f, 29.3f, 29.7f}, {1013.0f, 990.0f, 1010.0f}}) {
        BarometerDial dial;
        // Extremes of 5 and 6 fit neither range, so the outcome can only depend on the reading.
        // They must still come through unchanged as pointer values.
        dial.loadToday(5.0f, 6.0f);
        dial.takePressure(c.pressure);
        EXPECT_EQ(dial.state().b_min, c.low) << c.pressure;
        EXPECT_EQ(dial.state().b_max, c.high) << c.pressure;
        EXPECT_EQ(dial.state().pointer_min_press, 5.0f);
        EXPECT_EQ(dial.state().pointer_max_press, 6.0f);
    }
}

TEST(BarometerDialTest, WithoutPressureEveryDrawStartsFromTheFirstRange) {
    BarometerDial dial;
    dial.loadToday(0.0f, 0.0f);
    // Repeating the draw shows that the range does not grow from one draw to the next while the
    // pressure stays at 0.
    for (int draw = 0; draw < 3; ++draw) {
        drawDial(dial, {0.0f, 0.0f, false});
        EXPECT_FALSE(dial.state().baro_running);
        EXPECT_EQ(dial.state().b_min, 0.0f) << draw;
        EXPECT_EQ(dial.state().b_max, 2000.0f) << draw;
    }
}

TEST(BarometerDialTest, PressuresThatNoStepCanReachReturnAtOnce) {
    struct Case {
        const char* what;
        float pressure;
    };
    // At 1e30 neighbouring floats lie so far apart that adding a small step changes nothing, so a
    // loop that steps until the value is covered would never end. Infinity and NaN cannot be
    // reached by steps either.
    const std::vector<Case> cases = {{"infinite", kInf},
                                     {"minus infinite", -kInf},
                                     {"no number", kNaN},
                                     {"1e30", 1e30f},
                                     {"-1e30", -1e30f}};
    for (const Case& c : cases) {
        BarometerDial::State s = afterFirstDraw(1000.0f, 1005.0f, c.pressure, false);
        EXPECT_TRUE(std::isfinite(s.b_min)) << c.what;
        EXPECT_TRUE(std::isfinite(s.b_max)) << c.what;
        // A finite pressure, however large, must end up inside the range. One that is not finite
        // must leave the first range and the day's extremes as they were.
        if (std::isfinite(c.pressure)) {
            EXPECT_LE(s.b_min, c.pressure) << c.what;
            EXPECT_GE(s.b_max, c.pressure) << c.what;
        } else {
            EXPECT_EQ(s.b_min, 990.0f) << c.what;
            EXPECT_EQ(s.b_max, 1010.0f) << c.what;
            // Nor does it become the day's extreme.
            EXPECT_EQ(s.pointer_min_press, 1000.0f) << c.what;
            EXPECT_EQ(s.pointer_max_press, 1005.0f) << c.what;
        }
        // This dial is new and has had no extremes loaded, so draw() also meets the odd value in
        // its initial state, both as pressure and as change.
        BarometerDial dial;
        drawDial(dial, {c.pressure, c.pressure, false});  // and draws without trouble
    }
}

}  // namespace
