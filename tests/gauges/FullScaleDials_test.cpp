// The wind-speed and solar dials: full scales that grow a step per draw and are
// shared by both panels, their labels and texts, and when the average pointer turns
// red; and the wind-direction dial's face.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "gauges/gauges_fixture.h"
#include "gauges/panel/DialFullScale.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/SolarDial.h"
#include "gauges/panel/WindDirectionDial.h"
#include "gauges/panel/WindSpeedDial.h"

namespace {

// The tests build a dial's face from a geometry and readings, plus a full scale where the dial has
// one, and compare its texts, points, pointer angles and colours as plain data. The full scale is
// state that outlives a draw: raiseFor() lifts it by at most one step and returns the value that
// draw uses, so a result depends on the draws before it. The growth tests therefore make their own
// DialFullScale and leave the process-wide ones alone. kInf and kNaN are the readings that no
// growth can ever satisfy.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The lower left corner is (160, 260) and the side 120, so the centre is (220, 320); expected
// points such as 220 - 7 below are offsets from that centre.
const DialGeometry g = DialGeometry::of(QPointF(160, 260), 120);

// Reads exactly five texts, so the face must hold at least that many. The scale labels come first
// and the value texts follow from index 5.
QStringList labelsOf(const DialFace& face) {
    QStringList texts;
    for (size_t i = 0; i < 5; ++i) texts << face.texts[i].text;
    return texts;
}

TEST(FullScaleDialTest, LabelsFollowTheFullScale) {
    struct Case {
        const char* what;
        bool solar;
        float full;
        QStringList labels;  // low end, full scale, half, three quarters, quarter
    };
    const std::vector<Case> cases = {
        {"wind speed before any reading", false, 8.0f, {"0", "8", "4", "6", "2"}},
        {"wind speed after one step", false, 16.0f, {"0", "16", "8", "12", "4"}},
        {"wind speed after two steps", false, 24.0f, {"0", "24", "12", "18", "6"}},
        {"solar before any reading", true, 200.0f, {"0", "200", "100", "150", "50"}},
        {"solar after one step", true, 400.0f, {"0", "400", "200", "300", "100"}},
    };
    for (const Case& c : cases) {
        const DialFace face =
            c.solar ? SolarDial::face(g, c.full, {}) : WindSpeedDial::face(g, c.full, {});
        EXPECT_EQ(labelsOf(face), c.labels) << c.what;
    }
}

// Places are compared in the same order as the labels: low end, full scale, half, three quarters,
// quarter.
TEST(FullScaleDialTest, LabelPlaces) {
    struct Case {
        bool solar;
        std::vector<QPointF> at;
    };
    // left 160, right 280, bottom 260, top 380, centre (220, 320).
    const std::vector<Case> cases = {
        {false, {{176, 280}, {252, 280}, {217, 370}, {263, 332}, {168, 332}}},
        {true, {{173, 285}, {245, 285}, {210, 367}, {253, 332}, {168, 332}}},
    };
    for (const Case& c : cases) {
        const DialFace face =
            c.solar ? SolarDial::face(g, 200.0f, {}) : WindSpeedDial::face(g, 8.0f, {});
        for (size_t i = 0; i < c.at.size(); ++i)
            EXPECT_EQ(face.texts[i].at, c.at[i]) << c.solar << i;
    }
}

TEST(FullScaleDialTest, ValueTexts) {
    const DialFace wind = WindSpeedDial::face(g, 8.0f, {5.25f, 3.14f, 12.0f, 0});
    // The fatal check ends the test here if the count is wrong, before indices 5 to 7 are read.
    ASSERT_EQ(wind.texts.size(), 8u);
    EXPECT_EQ(wind.texts[5].text, QStringLiteral("5.2"));  // printf rounds the float 5.25 to even
    EXPECT_EQ(wind.texts[5].at, QPointF(220 - 7, 305));
    EXPECT_EQ(wind.texts[6].text, QStringLiteral("3.1"));
    EXPECT_EQ(wind.texts[6].at.y(), 295);
    EXPECT_EQ(wind.texts[7].text, QStringLiteral("12.0"));
    EXPECT_EQ(wind.texts[7].at, QPointF(220 - 10, 285));
    // 512.4 gives 512 and 300.6 gives 301, so solar values are rounded, not cut off. Their texts
    // sit 2 further left than a wind text of the same length.
    const DialFace solar = SolarDial::face(g, 800.0f, {512.4f, 300.6f, 640.0f, 0});
    EXPECT_EQ(solar.texts[5].text, QStringLiteral("512"));
    EXPECT_EQ(solar.texts[5].at, QPointF(220 - 7 - 2, 305));
    EXPECT_EQ(solar.texts[6].text, QStringLiteral("301"));
    EXPECT_EQ(solar.texts[7].text, QStringLiteral("640"));
}

TEST(FullScaleDialTest, TheScaleGrowsOneStepPerDrawAndNeverShrinks) {
    struct Case {
        const char* what;
        std::vector<float> values;  // one per draw
        std::vector<float> fulls;   // the full scale each draw uses
    };
    // With 20 on a scale of 8, the first draw goes to 16, the second to 24, and the third stays
    // because 20 now fits. Growing until the value fits would never end for infinity, which is why
    // a draw adds one step at most. NaN compares false with everything and so must not count as
    // above the scale.
    const std::vector<Case> cases = {
        {"20 with the scale at 8", {20.0f, 20.0f, 20.0f}, {16.0f, 24.0f, 24.0f}},
        {"a value at the full scale does not grow it", {8.0f}, {8.0f}},
        {"a calm after a gust keeps the scale", {9.0f, 0.0f}, {16.0f, 16.0f}},
        {"no number grows nothing", {kNaN}, {8.0f}},
        {"infinite grows one step per draw", {kInf, kInf}, {16.0f, 24.0f}},
        {"huge grows one step per draw", {1e30f}, {16.0f}},
    };
    for (const Case& c : cases) {
        // A new scale for each case, starting at 8 with a step of 8; growth is kept across the
        // draws of one case but must not reach the next.
        DialFullScale scale(8.0f, 8.0f);
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(scale.raiseFor(c.values[i]), c.fulls[i]) << c.what << " draw " << i;
        }
    }
}

TEST(FullScaleDialTest, PointersAndWhenTheAverageTurnsRed) {
    struct Case {
        bool solar;
        int comms;
        bool red;
    };
    // 600 is the last count that keeps the average grey and 601 the first that turns it red, on
    // both dials.
    const std::vector<Case> cases = {
        {false, 600, false}, {false, 601, true}, {true, 600, false}, {true, 601, true}};
    for (const Case& c : cases) {
        // The readings are in the same proportion to each scale, 100/200 and 4/8 for the main
        // pointer, 250/200 and 10/8 for the average, so one set of expected angles serves both
        // dials.
        const DialFace face = c.solar ? SolarDial::face(g, 200.0f, {100.0f, 250.0f, 0.0f, c.comms})
                                      : WindSpeedDial::face(g, 8.0f, {4.0f, 10.0f, 0.0f, c.comms});
        // The optional has to be checked before it is dereferenced below.
        ASSERT_TRUE(face.main.has_value());
        EXPECT_DOUBLE_EQ(face.main->angle, 360.0);  // half the scale: straight up
        EXPECT_EQ(face.main->colour, GaugeLook::blue());
        ASSERT_EQ(face.secondary.size(), 1u);
        // The average above the full scale points past the end of the arc.
        EXPECT_DOUBLE_EQ(face.secondary[0].angle, 495.0 - 270.0 * 1.25);
        EXPECT_EQ(face.secondary[0].colour, c.red ? GaugeLook::red() : GaugeLook::grey());
    }
}

// Only the first reading may raise the scale: 30 and 40 in the other places leave it at 8.
TEST(FullScaleDialTest, AnAverageAboveTheScaleDoesNotGrowIt) {
    DialFullScale scale(8.0f, 8.0f);
    const QRectF view(150, 240, 140, 160);
    gaugetest::render(view, [&](GaugeCanvas& c) {
        WindSpeedDial::draw(c, QPointF(160, 260), 120, {4.0f, 30.0f, 40.0f, 0}, GaugeLook(), scale);
    });
    EXPECT_EQ(scale.value(), 8.0f);
    // The counterpart with a first reading of 20 shows that draw() does reach this scale; without
    // it the check above would also pass if draw() ignored the scale.
    gaugetest::render(view, [&](GaugeCanvas& c) {
        WindSpeedDial::draw(c, QPointF(160, 260), 120, {20.0f, 0.0f, 0.0f, 0}, GaugeLook(), scale);
    });
    EXPECT_EQ(scale.value(), 16.0f);
}

TEST(FullScaleDialTest, BothPanelsShareOneScalePerDial) {
    EXPECT_EQ(&DialFullScale::windSpeed(), &DialFullScale::windSpeed());
    EXPECT_NE(&DialFullScale::windSpeed(), &DialFullScale::solar());
    EXPECT_EQ(DialFullScale::windSpeed().step(), 8.0f);
    EXPECT_EQ(DialFullScale::solar().step(), 200.0f);
    // Only a lower bound can be checked, because these scales belong to the whole process and
    // other draws in it may already have raised them.
    EXPECT_GE(DialFullScale::windSpeed().value(), 8.0f);
    EXPECT_GE(DialFullScale::solar().value(), 200.0f);
}

TEST(FullScaleDialTest, DrawsOnTwoThreadsLoseNoStep) {
    // Two panels raising the same scale at once: each draw adds exactly one step.
    DialFullScale scale(8.0f, 8.0f);
    constexpr int kDraws = 5000;
    const auto drawMany = [&scale] {
        // The reading stays far above the highest scale reached here, so each call has a step to
        // add.
        for (int i = 0; i < kDraws; ++i) scale.raiseFor(1e9f);
    };
    std::thread web(drawMany);
    drawMany();
    // Joining first makes the other thread's steps complete and visible before the value is read.
    web.join();
    // 8 + 10000 * 8 = 80008, which a float holds exactly, so a single lost step would show.
    EXPECT_EQ(scale.value(), 8.0f + 2 * kDraws * 8.0f);
}

TEST(WindDirectionDialTest, Face) {
    const DialGeometry d = DialGeometry::of(QPointF(20, 260), 120);
    struct Case {
        int comms;
        bool red;
    };
    for (const Case& c : std::vector<Case>{{1500, false}, {1501, true}}) {
        // The pointer angle is 360 minus the direction: 90 gives 270, and 355.56 gives 4.44,
        // compared with a tolerance because 355.56 is not exact as a float.
        const DialFace face = WindDirectionDial::face(d, {90.0f, 355.56f, c.comms});
        ASSERT_EQ(face.texts.size(), 6u);
        EXPECT_EQ(face.texts[0].text, QStringLiteral("N"));
        EXPECT_EQ(face.texts[0].at, QPointF(77, 370));
        EXPECT_EQ(face.texts[1].at, QPointF(77, 260));
        EXPECT_EQ(face.texts[2].at, QPointF(23, 315));
        EXPECT_EQ(face.texts[3].at, QPointF(131, 315));
        EXPECT_EQ(face.texts[4].text, QStringLiteral("90.0"));
        EXPECT_EQ(face.texts[4].at, QPointF(80 - 10, 305));
        EXPECT_EQ(face.texts[5].text, QStringLiteral("355.6"));
        EXPECT_EQ(face.texts[5].at, QPointF(80 - 12, 295));
        EXPECT_DOUBLE_EQ(face.main->angle, 270.0);
        EXPECT_NEAR(face.secondary[0].angle, 4.44, 1e-4);
        EXPECT_EQ(face.secondary[0].colour, c.red ? GaugeLook::red() : GaugeLook::grey());
    }
}

}  // namespace
