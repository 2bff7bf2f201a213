// The cloud-base dial: today's values loaded, pointers that ease in and then only
// widen, the range's steps of 400 and 1000, and the labels in the unit of the value.

#include "gauges/panel/CloudBaseDial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gauges/gauges_fixture.h"
#include "gauges/panel/GaugeLook.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Lower left corner (580, 260) and diameter 120 give the centre (640, 320), from which the
// expected text positions below are counted.
const DialGeometry g = DialGeometry::of(QPointF(580, 260), 120);

// Only the two ends of the scale are set. The flag, the pointers and the day's values keep their
// defaults, so each caller starts from a dial that has not settled.
CloudBaseDial::State withRange(float min, float max) {
    CloudBaseDial::State s;
    s.min_cb = min;
    s.max_cb = max;
    return s;
}

TEST(CloudBaseDialTest, LoadingTodayRoundsTheTopUpToTheNext400) {
    struct Case {
        float todayMin, todayMax, expectedTop;
    };
    // A maximum that is already a multiple of 400 still gains a full step: 800 becomes 1200, just
    // as 801 does, and 0 becomes 400. The top therefore always lies above the day's maximum in
    // these cases.
    const std::vector<Case> cases = {
        {100.0f, 800.0f, 1200.0f},
        {100.0f, 801.0f, 1200.0f},
        {100.0f, 1199.0f, 1200.0f},
        {0.0f, 0.0f, 400.0f},
    };
    for (const Case& c : cases) {
        CloudBaseDial dial;
        dial.loadToday(c.todayMin, c.todayMax);
        const CloudBaseDial::State s = dial.state();
        EXPECT_EQ(s.max_cb, c.expectedTop) << c.todayMax;
        // Until the pointers have settled once, the bottom and both pointers start at 0.
        EXPECT_EQ(s.min_cb, 0.0f);
        EXPECT_EQ(s.pointer_min_cb, 0.0f);
        EXPECT_EQ(s.pointer_max_cb, 0.0f);
        // The day's values are kept apart from the pointers, because update() needs them as the
        // targets the pointers ease towards.
        EXPECT_EQ(s.actual_min_cb, c.todayMin);
        EXPECT_EQ(s.actual_max_cb, c.todayMax);
    }
}

TEST(CloudBaseDialTest, PointersEaseInSettleAndThenOnlyWiden) {
    // The second argument of update() holds the actual value first and the displayed one second.
    // The state is passed in and returned, so each step below continues from the one before.
    CloudBaseDial::State s;
    s.actual_min_cb = 1000.0f;
    s.actual_max_cb = 2000.0f;
    s.max_cb = 2400.0f;
    // Easing in: the pointers move in proportion with the displayed value.
    s = CloudBaseDial::update(s, {1500.0f, 750.0f});
    EXPECT_FALSE(s.enable_min_max_cb);
    // The displayed value is 750 / 1500 = half of the actual one, so the pointers stand at half of
    // the day's values: 1000 * 0.5 and 2000 * 0.5.
    EXPECT_EQ(s.pointer_min_cb, 500.0f);
    EXPECT_EQ(s.pointer_max_cb, 1000.0f);
    // Within 3 of the actual value (and above 20): the day's values.
    s = CloudBaseDial::update(s, {1500.0f, 1498.0f});
    EXPECT_TRUE(s.enable_min_max_cb);
    // The difference is 1500 - 1498 = 2, so the pointers jump to the full day's values instead of
    // 1498 / 1500 of them.
    EXPECT_EQ(s.pointer_min_cb, 1000.0f);
    EXPECT_EQ(s.pointer_max_cb, 2000.0f);
    // From then on they only widen.
    s = CloudBaseDial::update(s, {900.0f, 900.0f});
    EXPECT_EQ(s.pointer_min_cb, 900.0f);
    s = CloudBaseDial::update(s, {1500.0f, 1500.0f});
    // 1500 lies between the two pointers and moves neither. The minimum does not return to the
    // day's 1000 once a lower value was shown.
    EXPECT_EQ(s.pointer_min_cb, 900.0f);
    EXPECT_EQ(s.pointer_max_cb, 2000.0f);
    // Nor does a value that is no number become an extreme.
    for (const float bad : {kNaN, kInf, -kInf}) {
        // Each bad value is tried on the same settled state, with the result kept apart, so one
        // cannot hide the effect of another.
        const CloudBaseDial::State after = CloudBaseDial::update(s, {1500.0f, bad});
        EXPECT_EQ(after.pointer_min_cb, 900.0f) << bad;
        EXPECT_EQ(after.pointer_max_cb, 2000.0f) << bad;
    }
}

TEST(CloudBaseDialTest, SettlingNeedsAValueAbove20AndWithin3) {
    struct Case {
        float actual, displayed;
        bool settles;
    };
    // Both limits are strict. A gap of 2.5 settles but one of exactly 3 does not, on either side
    // of the actual value, and at 20 even a gap of 0 is not enough, while 21 is.
    const std::vector<Case> cases = {
        {1500.0f, 1497.5f, true}, {1500.0f, 1497.0f, false}, {1500.0f, 1503.0f, false},
        {20.0f, 20.0f, false},    {21.0f, 21.0f, true},
    };
    for (const Case& c : cases) {
        const CloudBaseDial::State s =
            CloudBaseDial::update(withRange(0, 2400), {c.actual, c.displayed});
        EXPECT_EQ(s.enable_min_max_cb, c.settles) << c.actual << " " << c.displayed;
    }
}

TEST(CloudBaseDialTest, DaysValuesOutOfReasonDoNotMoveThePointers) {
    CloudBaseDial::State s = withRange(0, 2400);
    // One value is far too high and the other negative. Easing at 750 / 1500 would have moved the
    // pointers to 125000 and -2.5; instead they keep the marks 7 and 8.
    s.actual_min_cb = 250000.0f;
    s.actual_max_cb = -5.0f;
    s.pointer_min_cb = 7.0f;
    s.pointer_max_cb = 8.0f;
    s = CloudBaseDial::update(s, {1500.0f, 750.0f});
    EXPECT_EQ(s.pointer_min_cb, 7.0f);
    EXPECT_EQ(s.pointer_max_cb, 8.0f);
}

TEST(CloudBaseDialTest, RangeSteps) {
    struct Case {
        const char* what;
        float min, max, displayed;
        float expectedMin, expectedMax;
    };
    // The ends follow different rules. The bottom drops by 1000 already when the value equals it
    // (3000 gives 2000) and stops at 0. The top rises by 400 only for a value above it, so 3000 on
    // a top of 2400 passes 2800 and ends at 3200.
    const std::vector<Case> cases = {
        {"a value at the bottom lowers it, not below 0", 0.0f, 2400.0f, 0.0f, 0.0f, 2400.0f},
        {"a value at a bottom of 1000 lowers it to 0", 1000.0f, 2400.0f, 1000.0f, 0.0f, 2400.0f},
        {"a value at a bottom of 3000", 3000.0f, 4400.0f, 3000.0f, 2000.0f, 4400.0f},
        {"a value at the top does not raise it", 0.0f, 2400.0f, 2400.0f, 0.0f, 2400.0f},
        {"above the top: steps of 400", 0.0f, 2400.0f, 3000.0f, 0.0f, 3200.0f},
        {"a range under 400 becomes 0..400", 0.0f, 0.0f, 0.0f, 0.0f, 400.0f},
        {"no number widens nothing", 0.0f, 2400.0f, kNaN, 0.0f, 2400.0f},
        {"infinite widens nothing", 0.0f, 2400.0f, kInf, 0.0f, 2400.0f},
        {"minus infinite widens nothing", 1000.0f, 2400.0f, -kInf, 1000.0f, 2400.0f},
    };
    for (const Case& c : cases) {
        CloudBaseDial::State s = withRange(c.min, c.max);
        // Both pointers in the middle, so that only the value moves the ends.
        s.pointer_min_cb = (c.min + c.max) / 2.0f;
        // The pointers can widen the range as well. One left at its default of 0 would pull a
        // bottom of 1000 or 3000 down and spoil the expected result.
        s.pointer_max_cb = s.pointer_min_cb;
        s = CloudBaseDial::update(s, {0.0f, c.displayed});
        EXPECT_EQ(s.min_cb, c.expectedMin) << c.what;
        EXPECT_EQ(s.max_cb, c.expectedMax) << c.what;
    }
}

TEST(CloudBaseDialTest, HugeValuesAreReachedAtOnce) {
    // Adding 400 to a float of this size changes nothing, so the top cannot get there by steps.
    // For the largest float the only finite top that covers it is that float itself.
    for (const float huge : {1e30f, std::numeric_limits<float>::max()}) {
        const CloudBaseDial::State s = CloudBaseDial::update(withRange(0, 2400), {0.0f, huge});
        EXPECT_TRUE(std::isfinite(s.max_cb)) << huge;
        EXPECT_GE(s.max_cb, huge) << huge;
        const CloudBaseDial::State low = CloudBaseDial::update(withRange(0, 2400), {0.0f, -huge});
        EXPECT_EQ(low.min_cb, 0.0f) << huge;  // never below 0
    }
}

TEST(CloudBaseDialTest, LabelsAreInTheUnitOfTheValue) {
    struct Case {
        float min, max;
        QStringList texts;  // low end, full scale, middle, three quarters, quarter
        // Only these three positions depend on the number of digits. The low-end and quarter
        // labels, on the left, are expected at the same place in every case.
        double fullX, middleX, threeQuarterX;
    };
    // left 580, right 700, centre 640. Four digits stand where the barometer puts its
    // own; each digit more or fewer moves a right-hand label 4 points, a centred one 2.
    const std::vector<Case> cases = {
        {0.0f, 400.0f, {"0", "400", "200", "300", "100"}, 666, 629, 677},
        {0.0f, 1600.0f, {"0", "1600", "800", "1200", "400"}, 662, 629, 673},
        {0.0f, 2400.0f, {"0", "2400", "1200", "1800", "600"}, 662, 627, 673},
        {0.0f, 12000.0f, {"0", "12000", "6000", "9000", "3000"}, 658, 627, 673},
        {2000.0f, 24000.0f, {"2000", "24000", "13000", "18500", "7500"}, 658, 625, 669},
    };
    for (const Case& c : cases) {
        // The quarter marks are counted from the low end, not from 0: on 2000..24000 the middle is
        // 2000 + 22000 / 2 = 13000 and the quarter 2000 + 5500 = 7500.
        const std::vector<DialText> labels = CloudBaseDial::labels(g, withRange(c.min, c.max));
        QStringList texts;
        for (const DialText& t : labels) texts << t.text;
        EXPECT_EQ(texts, c.texts) << c.max;
        EXPECT_EQ(labels[0].at, QPointF(597, 280));
        EXPECT_EQ(labels[1].at, QPointF(c.fullX, 280)) << c.max;
        EXPECT_EQ(labels[2].at, QPointF(c.middleX, 368)) << c.max;
        EXPECT_EQ(labels[3].at, QPointF(c.threeQuarterX, 332)) << c.max;
        EXPECT_EQ(labels[4].at, QPointF(588, 332)) << c.max;
    }
    // A cloud base of 1329 reads on the scale it is shown on: below its full scale.
    CloudBaseDial::State s = withRange(0, 1600);
    const DialFace face = CloudBaseDial::face(g, s, 1329.0f);
    EXPECT_EQ(face.texts[5].text, QStringLiteral("1329"));
    // Index 1 is the full scale (1600) and index 3 the three-quarter label (1200), so 1329 has to
    // fall between them as printed.
    EXPECT_LT(face.texts[5].text.toFloat(), face.texts[1].text.toFloat());
    EXPECT_GT(face.texts[5].text.toFloat(), face.texts[3].text.toFloat());
}

TEST(CloudBaseDialTest, FaceTextsAndPointers) {
    CloudBaseDial::State s = withRange(0, 2400);
    // The fraction shows that the text is rounded to "600" while the pointer's angle is still
    // worked out from 600.4.
    s.pointer_min_cb = 600.4f;
    s.pointer_max_cb = 1800.0f;
    const DialFace face = CloudBaseDial::face(g, s, 1200.0f);
    EXPECT_EQ(face.title, QStringLiteral("Calc. Cloud Base"));
    // Five scale labels are followed by the value, the minimum and the maximum, each 10 points
    // below the last: y is 305, 295 and 285.
    ASSERT_EQ(face.texts.size(), 8u);
    EXPECT_EQ(face.texts[5].text, QStringLiteral("1200"));
    EXPECT_EQ(face.texts[5].at, QPointF(640 - 10, 305));
    EXPECT_EQ(face.texts[6].text, QStringLiteral("600"));
    EXPECT_EQ(face.texts[6].at, QPointF(640 - 7, 295));
    EXPECT_EQ(face.texts[7].text, QStringLiteral("1800"));
    EXPECT_EQ(face.texts[7].at.y(), 285);
    // 1200 is half of 2400, so the pointer stands straight up: 495 - 270 * 0.5 = 360.
    EXPECT_DOUBLE_EQ(face.main->angle, 360.0);
    ASSERT_EQ(face.secondary.size(), 2u);  // maximum first, then minimum
    EXPECT_DOUBLE_EQ(face.secondary[0].angle, 495.0 - 270.0 * 0.75);
    // The pointers come in the opposite order to the texts, where the minimum stands before the
    // maximum. A tolerance is needed because 600.4 is not exact as a float.
    EXPECT_NEAR(face.secondary[1].angle, 495.0 - 270.0 * (600.4 / 2400.0), 1e-3);
}

TEST(CloudBaseDialTest, DrawingKeepsTheState) {
    CloudBaseDial dial;
    dial.loadToday(800.0f, 2100.0f);
    const QRectF view = g.background();
    gaugetest::render(view, [&](GaugeCanvas& c) {
        // 1499 is within 3 of 1500, so a single draw is enough to settle the pointers, and the
        // dial must remember that for the load that follows.
        dial.draw(c, QPointF(580, 260), 120, {1500.0f, 1499.0f}, GaugeLook());
    });
    EXPECT_TRUE(dial.state().enable_min_max_cb);
    EXPECT_EQ(dial.state().pointer_min_cb, 800.0f);
    EXPECT_EQ(dial.state().pointer_max_cb, 2100.0f);
    // Loading today again after settling keeps the day's bottom.
    dial.loadToday(1150.0f, 1190.0f);
    // Before settling, the same call would have set the bottom and the pointer to 0. The top is
    // still rounded up as before, from 1190 to 1200.
    EXPECT_EQ(dial.state().min_cb, 1150.0f);
    EXPECT_EQ(dial.state().pointer_min_cb, 1150.0f);
    EXPECT_EQ(dial.state().max_cb, 1200.0f);
}

}  // namespace
