// The step loops that widen scales: exact steps for ordinary values, and a prompt,
// covering answer for values no loop of whole steps could reach.

#include "gauges/panel/ScaleWidening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// These stand for readings that are no finite number; kMax is the largest value that is still
// finite, so it must be reached rather than ignored.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();

// raise() takes its step as a function of the current end, so the constant is wrapped in a lambda.
// lower() and widenBothEnds() take the number itself.
float constantRaise(float top, float target, float step, bool inclusive = false) {
    return ScaleWidening::raise(
        top, target, [step](float) { return step; }, inclusive);
}

/// The thermometer's top: steps of 1 up to 9.99, of 10 above.
float thermometerRaise(float top, float target) {
    // The step is chosen anew from the end reached so far. An end of exactly 9.99f still moves by
    // 1, as the comparison is strict: 9.99 goes to 10.99, while 10 goes to 20.
    return ScaleWidening::raise(top, target, [](float t) { return t > 9.99f ? 10.0f : 1.0f; });
}

TEST(ScaleWideningTest, OrdinaryValuesMoveInWholeSteps) {
    // The flag up picks raise() or lower(). With inclusive set, an end that equals the target
    // moves one step further; without it, equality already counts as covered.
    struct Case {
        const char* what;
        float end, target, step;
        bool up, inclusive;
        float expected;
    };
    // The first case takes seven steps: six reach 2400, still below 2500, and the seventh gives
    // 2800. The last three cases hold steps that make no progress towards the target; the end must
    // come back unchanged instead of looping.
    const std::vector<Case> cases = {
        {"cloud top to 2500", 0.0f, 2500.0f, 400.0f, true, false, 2800.0f},
        {"cloud top at the value stays", 2400.0f, 2400.0f, 400.0f, true, false, 2400.0f},
        {"cloud top above the value stays", 2800.0f, 2500.0f, 400.0f, true, false, 2800.0f},
        {"cloud bottom at the value falls", 1000.0f, 1000.0f, 1000.0f, false, true, 0.0f},
        {"cloud bottom of 0 at 0 falls", 0.0f, 0.0f, 1000.0f, false, true, -1000.0f},
        {"cloud bottom below the value stays", 0.0f, 10.0f, 1000.0f, false, true, 0.0f},
        {"thermometer bottom to -3", 0.0f, -3.0f, 10.0f, false, false, -10.0f},
        {"thermometer bottom at -10 for -10", -10.0f, -10.0f, 10.0f, false, false, -10.0f},
        {"a step of 0 moves nothing", 0.0f, 5.0f, 0.0f, true, false, 0.0f},
        {"a negative step moves nothing", 0.0f, 5.0f, -1.0f, true, false, 0.0f},
        {"a step that is no number moves nothing", 0.0f, 5.0f, kNaN, true, false, 0.0f},
    };
    for (const Case& c : cases) {
        const float got = c.up ? constantRaise(c.end, c.target, c.step, c.inclusive)
                               : ScaleWidening::lower(c.end, c.target, c.step, c.inclusive);
        // Exact equality is fair here, since every expected end is a whole number that a float
        // holds without rounding.
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(ScaleWideningTest, ThermometerTopStepsByOneThenByTen) {
    struct Case {
        float top, target, expected;
    };
    const std::vector<Case> cases = {
        {1.0f, 2.5f, 3.0f},                            // daily rain: 2.0, then 3.0
        {20.0f, 23.4f, 30.0f},  {1.0f, 12.0f, 20.0f},  // 1 … 10 in ones, then 20
        {9.99f, 10.5f, 10.99f}, {100.0f, 100.0f, 100.0f},
    };
    for (const Case& c : cases) {
        // Adding 1 to 9.99f rounds, so this comparison allows a few units in the last place,
        // unlike the exact one for whole steps.
        EXPECT_FLOAT_EQ(thermometerRaise(c.top, c.target), c.expected) << c.top << " " << c.target;
    }
}

TEST(ScaleWideningTest, ValuesThatAreNoFiniteNumberWidenNothing) {
    // An infinite target could never be covered by a finite scale, and every comparison with NaN
    // is false. Both signs of infinity go through both directions, so an end must stay even when
    // the target lies on the side it moves away from.
    for (const float bad : {kInf, -kInf, kNaN}) {
        EXPECT_EQ(constantRaise(400.0f, bad, 400.0f), 400.0f) << bad;
        EXPECT_EQ(thermometerRaise(20.0f, bad), 20.0f) << bad;
        EXPECT_EQ(ScaleWidening::lower(0.0f, bad, 1000.0f, true), 0.0f) << bad;
        const ScaleWidening::Range r =
            ScaleWidening::widenBothEnds({990.0f, 1010.0f}, bad, bad, 2.0f);
        EXPECT_EQ(r.low, 990.0f) << bad;
        EXPECT_EQ(r.high, 1010.0f) << bad;
    }
}

TEST(ScaleWideningTest, HugeValuesAreReachedAtOnceAndCovered) {
    struct Case {
        const char* what;
        float target;
    };
    // Beyond a thousand steps, and where a step of 10 or 400 is lost in the float's
    // precision (the plain loop would never end there).
    const std::vector<Case> cases = {
        {"1e30", 1e30f},
        {"largest float", kMax},
        {"just past the stall of a step of 10", 3.1e8f},
        {"a thousand and one steps", 400.0f * 1001.0f + 1.0f},
    };
    // The same targets go through a constant step, the thermometer's changing step and, negated,
    // the lowering loop. At 2^28, about 2.7e8, neighbouring floats are 32 apart, so adding 10
    // rounds back to the same number; 3.1e8 lies beyond that point.
    for (const Case& c : cases) {
        const float top = constantRaise(0.0f, c.target, 400.0f);
        EXPECT_TRUE(std::isfinite(top)) << c.what;
        EXPECT_GE(top, c.target) << c.what;
        const float thermo = thermometerRaise(20.0f, c.target);
        EXPECT_TRUE(std::isfinite(thermo)) << c.what;
        EXPECT_GE(thermo, c.target) << c.what;
        // (Below the lowest float nothing lies: there the bottom stops at the value.)
        const float bottom = ScaleWidening::lower(0.0f, -c.target, 1000.0f, true);
        EXPECT_TRUE(std::isfinite(bottom)) << c.what;
        EXPECT_LE(bottom, -c.target) << c.what;
    }
    // A jump keeps to the grid of whole steps where the float can hold it.
    EXPECT_EQ(constantRaise(0.0f, 400.0f * 1001.0f + 1.0f, 400.0f), 400.0f * 1002.0f);
}

// Both ends take the same number of steps, decided by the end that needs more. For 1008 to 1015
// the high end needs three steps of 2 to reach 1016, so the low end drops to 984 though it already
// covered its target. With targets of 0 the low end needs 495 steps, which carries the high end to
// 2000.
TEST(ScaleWideningTest, BothEndsMoveTogether) {
    struct Case {
        const char* what;
        float low, high, lowTarget, highTarget, step, expectedLow, expectedHigh;
    };
    const std::vector<Case> cases = {
        {"1013.2 with today 1008..1015", 990.0f, 1010.0f, 1008.0f, 1015.0f, 2.0f, 984.0f, 1016.0f},
        {"no pressure at all", 990.0f, 1010.0f, 0.0f, 0.0f, 2.0f, 0.0f, 2000.0f},
        {"inside, ends included", 990.0f, 1010.0f, 990.0f, 1010.0f, 2.0f, 990.0f, 1010.0f},
        {"below the low end by a little", 990.0f, 1010.0f, 989.5f, 1000.0f, 2.0f, 988.0f, 1012.0f},
    };
    for (const Case& c : cases) {
        const ScaleWidening::Range r =
            ScaleWidening::widenBothEnds({c.low, c.high}, c.lowTarget, c.highTarget, c.step);
        EXPECT_EQ(r.low, c.expectedLow) << c.what;
        EXPECT_EQ(r.high, c.expectedHigh) << c.what;
    }
}

TEST(ScaleWideningTest, BothEndsReachHugeValuesAtOnce) {
    for (const float huge : {1e30f, kMax}) {
        const ScaleWidening::Range down =
            ScaleWidening::widenBothEnds({990.0f, 1010.0f}, -huge, 0.0f, 2.0f);
        // For the largest float this and the finiteness check together leave one possible answer,
        // the negated value itself, as no finite float lies below it.
        EXPECT_LE(down.low, -huge);
        EXPECT_TRUE(std::isfinite(down.low));
        EXPECT_TRUE(std::isfinite(down.high));
        EXPECT_GE(down.high, 1e29f);  // the other end followed by as many steps
        const ScaleWidening::Range up =
            ScaleWidening::widenBothEnds({990.0f, 1010.0f}, 1000.0f, huge, 2.0f);
        EXPECT_GE(up.high, huge);
        EXPECT_TRUE(std::isfinite(up.high));
        EXPECT_TRUE(std::isfinite(up.low));
        EXPECT_LE(up.low, -1e29f);
    }
}

// A value that is not finite drops out of the comparison, and the other one wins. With no finite
// value left the answer is NaN, which the widening functions then treat as nothing to cover.
TEST(ScaleWideningTest, FiniteExtremesLeaveOutWhatIsNoNumber) {
    EXPECT_EQ(ScaleWidening::highestFinite(3.0f, 5.0f), 5.0f);
    EXPECT_EQ(ScaleWidening::highestFinite(kInf, 5.0f), 5.0f);
    EXPECT_EQ(ScaleWidening::highestFinite(3.0f, kNaN), 3.0f);
    EXPECT_TRUE(std::isnan(ScaleWidening::highestFinite(kNaN, -kInf)));
    EXPECT_EQ(ScaleWidening::lowestFinite(3.0f, 5.0f), 3.0f);
    EXPECT_EQ(ScaleWidening::lowestFinite(-kInf, 5.0f), 5.0f);
    EXPECT_TRUE(std::isnan(ScaleWidening::lowestFinite(kNaN, kNaN)));
}

}  // namespace
