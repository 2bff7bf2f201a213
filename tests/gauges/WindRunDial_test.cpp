// The wind-run dial: spokes by direction and run, the live vector, the run text,
// and where spokes land on the image.

#include "gauges/panel/WindRunDial.h"

#include <gtest/gtest.h>

#include <vector>

#include "gauges/gauges_fixture.h"
#include "gauges/panel/GaugeLook.h"

namespace {

// The square starts at (300, 260) and is 120 wide, so its centre is (360, 320). The y axis points
// up: the north spoke's tip has the larger y.
const DialGeometry g = DialGeometry::of(QPointF(300, 260), 120);

// The units are km, so both forms of the maximum are equal; tests of other units overwrite the
// second one. Buckets not set by a test stay at zero.
WindRunDialInput record(float max_km) {
    WindRunDialInput input;
    input.max_km = max_km;
    input.max_in_units = max_km;
    input.units = QStringLiteral("km");
    return input;
}

TEST(WindRunDialTest, SpokesOnlyWhenTheWindHasBlown) {
    struct Case {
        float max;
        size_t spokes;
    };
    // The limit lies just above 0.1 km: 0.1 itself still counts as no wind. Past it there is one
    // spoke for each degree, empty directions included, so a spoke's index is its bucket.
    for (const Case& c : std::vector<Case>{{0.0f, 0}, {0.1f, 0}, {0.11f, 360}, {40.0f, 360}}) {
        WindRunDialInput input = record(c.max);
        input.buckets_km[10] = c.max;
        EXPECT_EQ(WindRunDial::spokes(g, input).size(), c.spokes) << c.max;
        // The live vector follows the same limit, even when it is switched on.
        EXPECT_EQ(WindRunDial::liveVector(g, input, true).has_value(), c.spokes > 0) << c.max;
    }
}

TEST(WindRunDialTest, SpokeLengthsAndDirections) {
    WindRunDialInput input = record(40.0f);
    input.buckets_km[0] = 40.0f;
    input.buckets_km[90] = 20.0f;
    input.buckets_km[270] = 10.0f;
    const std::vector<WindRunDial::Spoke> spokes = WindRunDial::spokes(g, input);
    struct Case {
        size_t bucket;
        double length;
        QPointF tip;
    };
    const std::vector<Case> cases = {
        {0, 50.0, {360, 370}},   // the largest reaches 10 points inside the ring, north
        {90, 25.0, {385, 320}},  // half the largest: 25 points, east
        {270, 12.5, {347.5, 320}},
        {180, 0.0, {360, 320}},  // an empty bucket: no length
    };
    for (const Case& c : cases) {
        // Lengths are relative to the largest run, which gets 50 points: 20 of 40 km gives 25, and
        // 10 of 40 gives 12.5.
        EXPECT_DOUBLE_EQ(spokes[c.bucket].length, c.length) << c.bucket;
        const QPointF tip =
            DialFrame::pointerTip(g.centre(), spokes[c.bucket].length, spokes[c.bucket].angle);
        EXPECT_NEAR(tip.x(), c.tip.x(), 1e-9) << c.bucket;
        EXPECT_NEAR(tip.y(), c.tip.y(), 1e-9) << c.bucket;
    }
}

TEST(WindRunDialTest, LiveVector) {
    WindRunDialInput input = record(30.0f);  // the live speed is the largest
    input.buckets_km[45] = 12.0f;
    input.live_bucket = 200;
    input.live_windrun_kmh = 30.0f;
    // With the switch off there is no vector, although the input holds a live speed and direction.
    EXPECT_FALSE(WindRunDial::liveVector(g, input, false).has_value());
    const std::optional<WindRunDial::Spoke> live = WindRunDial::liveVector(g, input, true);
    ASSERT_TRUE(live.has_value());
    // Direction 200 is expected as the angle 360 - 200 = 160. The length comes from the live
    // speed, 30 of 30, and not from the 12 km in a bucket.
    EXPECT_DOUBLE_EQ(live->angle, 160.0);
    EXPECT_DOUBLE_EQ(live->length, 50.0);
}

TEST(WindRunDialTest, RunText) {
    WindRunDialInput input = record(12.34f);
    input.max_in_units = 7.667f;
    input.units = QStringLiteral("Miles");
    const DialText t = WindRunDial::runText(g, input);
    // The text uses the converted maximum, 7.667 rounded to one decimal, and not the 12.34 km
    // beside it.
    EXPECT_EQ(t.text, QStringLiteral("7.7 Miles"));
    EXPECT_EQ(t.at, QPointF(360 - 22 + 3, 275));
}

TEST(WindRunDialTest, DrawnSpokesAndLiveVector) {
    WindRunDialInput input = record(40.0f);
    input.buckets_km[90] = 40.0f;
    input.live_bucket = 270;
    input.live_windrun_kmh = 20.0f;
    GaugeLook look;
    // Without shadows, points next to a spoke or vector keep the plain background, which the
    // checks for white rely on.
    look.shadows = false;
    const QRectF view = g.background();
    // The lambda sets the switch in the shared look before each drawing, so the two images differ
    // in the live vector alone.
    const auto draw = [&](bool live) {
        look.liveWindVector = live;
        return gaugetest::render(view, [&](GaugeCanvas& c) {
            WindRunDial::draw(c, QPointF(300, 260), 120, input, look);
        });
    };
    const QImage withLive = draw(true);
    const QImage without = draw(false);
    // The eastern spoke: translucent blue, to the right of the centre.
    const QColor east = gaugetest::pixelAt(withLive, view, QPointF(395.2, 320.2));
    // The point is 35 to the right of the centre, well within the 50-point spoke. The margin over
    // red tells a blue tint from plain white.
    EXPECT_GT(east.blue(), east.red() + 25);
    EXPECT_LT(east.lightness(), 245);
    // The live vector: red, to the left, 25 points long.
    EXPECT_TRUE(gaugetest::isRed(gaugetest::pixelAt(withLive, view, QPointF(340.2, 320.2))));
    // A speed of 20 against a maximum of 40 gives 25 points, so the vector ends at x = 335: 340.2
    // is on it and 330.2 is beyond its tip.
    EXPECT_TRUE(gaugetest::isWhite(gaugetest::pixelAt(withLive, view, QPointF(330.2, 320.2))));
    // The same point is white with the switch off, so the red seen above came from the live vector
    // and not from a spoke.
    EXPECT_TRUE(gaugetest::isWhite(gaugetest::pixelAt(without, view, QPointF(340.2, 320.2))));
}

}  // namespace
