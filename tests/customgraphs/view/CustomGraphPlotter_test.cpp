// The plotter base's shared rules: colours, margins, scale steps, the key's layout
// and the dash patterns, and the plotters each type makes.

#include <gtest/gtest.h>

#include "customgraphs/view/CustomGraphPlotterRealTime.h"
#include "customgraphs/view/CustomGraphPlotters.h"
#include "support/FakeCustomGraphHost.h"

namespace {

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

// The cases put the bound at a strict 0.8: 0.8 in all three components still gives white text,
// while 0.81 in blue alone gives black. One component decides, so this is not a test of overall
// brightness.
TEST(CustomGraphColours, TextColourIsBlackOnlyWhenAComponentIsAboveEightTenths) {
    struct Case {
        QColor background;
        QColor text;
    } cases[] = {
        {rgb(1, 1, 1), Qt::black},        {rgb(1, 0, 0), Qt::black},
        {rgb(0.3, 0.3, 0.3), Qt::white},  {rgb(0.8, 0.8, 0.8), Qt::white},
        {rgb(0.0, 0.0, 0.81), Qt::black},
    };
    // Both sides are compared as packed 8-bit RGB values, because QColor's own equality also
    // compares how a colour is specified.
    for (const Case& c : cases)
        EXPECT_EQ(customplot::textColourFor(c.background).rgb(), QColor(c.text).rgb())
            << c.background.name().toStdString();
}

// A shift needs all three components to be near. The shifted cases differ by at most 0.1 in each
// component, and 0.25 in one of them is already enough to keep the colour. Light and dark are not
// judged as in textColourFor: a background of (0, 0, 0.9) gets black text there but counts as dark
// here, so blue goes from 0.85 to 1.15 and is capped at 1.
TEST(CustomGraphColours, KeyColourMovesAwayOnlyWhenAllComponentsAreClose) {
    struct Case {
        const char* what;
        QColor colour;
        QColor background;
        QColor expected;
    } cases[] = {
        {"light background: 0.3 darker", rgb(0.9, 0.95, 1.0), rgb(1, 1, 1), rgb(0.6, 0.65, 0.7)},
        {"dark background: 0.3 lighter", rgb(0.2, 0.25, 0.3), rgb(0.3, 0.3, 0.3),
         rgb(0.5, 0.55, 0.6)},
        {"light background: floored at 0", rgb(0.1, 0.9, 0.9), rgb(0.2, 0.95, 0.95),
         rgb(0.0, 0.6, 0.6)},
        {"blue far apart: unchanged", rgb(0.9, 0.9, 0.9), rgb(0.95, 0.95, 0.1), rgb(0.9, 0.9, 0.9)},
        {"one component 0.25 apart: unchanged", rgb(0.75, 1.0, 1.0), rgb(1, 1, 1), rgb(0.75, 1, 1)},
        {"dark and close: lighter, capped at 1", rgb(0.1, 0.1, 0.85), rgb(0.0, 0.0, 0.9),
         rgb(0.4, 0.4, 1.0)},
    };
    for (const Case& c : cases) {
        const QColor got = customplot::keyTextColour(c.colour, c.background);
        // QColor stores components as 16-bit integers, so a value read back is not exactly the one
        // put in.
        EXPECT_NEAR(got.redF(), c.expected.redF(), 0.01) << c.what;
        EXPECT_NEAR(got.greenF(), c.expected.greenF(), 0.01) << c.what;
        EXPECT_NEAR(got.blueF(), c.expected.blueF(), 0.01) << c.what;
    }
}

// Each shown series takes 32 on the left, so three take 96. Up to and including a width of 500 the
// right margin is a fixed 4; above it the scales repeat and the right margin equals the left. With
// no series both margins are 0, though the width still reports dual.
TEST(CustomGraphGeometry, MarginsAndDualScaleByWidth) {
    struct Case {
        double width;
        int series;
        int left;
        int right;
        bool dual;
    } cases[] = {
        {500, 2, 64, 4, false},
        {501, 2, 64, 64, true},
        {501, 0, 0, 0, true},
        {300, 3, 96, 4, false},
    };
    for (const Case& c : cases) {
        const customplot::Margins m = customplot::margins(c.width, c.series);
        EXPECT_EQ(m.left, c.left) << c.width;
        EXPECT_EQ(m.right, c.right) << c.width;
        EXPECT_EQ(m.dual, c.dual) << c.width;
    }
}

// A step of 2 labels every other division, and the bound of 200 itself already labels each one.
TEST(CustomGraphGeometry, ScaleLabelsEveryDivisionFrom200High) {
    EXPECT_EQ(customplot::scaleLabelStep(199.0), 2);
    EXPECT_EQ(customplot::scaleLabelStep(200.0), 1);
}

TEST(CustomGraphGeometry, KeyIsCentredFromMeasuredWidths) {
    // Each entry takes 36 before its text and 20 after it, but the last gap is not counted: 3 × 36
    // + 180 + 2 × 20 = 328.
    const customplot::KeyLayout k = customplot::keyLayout({50, 60, 70}, 0.0, 400.0);
    EXPECT_EQ(k.total, 328);
    // This has to stop the test on failure, since the lines below index the vector.
    ASSERT_EQ(k.starts.size(), 3u);
    EXPECT_DOUBLE_EQ(k.starts[0], 36.0);  // (400 − 328) / 2
    EXPECT_DOUBLE_EQ(k.starts[1], 36.0 + 36 + 50 + 20);
    EXPECT_DOUBLE_EQ(k.starts[2], 36.0 + (36 + 50 + 20) + (36 + 60 + 20));
    // An odd remainder truncates toward zero, also when the key is wider than the view.
    EXPECT_DOUBLE_EQ(customplot::keyLayout({50}, 10.0, 101.0).starts[0], 10.0 + 7);
    // The key is 136 wide, so half of the remainder is -2.5. Truncation gives -2 where rounding
    // down would give -3.
    EXPECT_DOUBLE_EQ(customplot::keyLayout({100}, 0.0, 131.0).starts[0], -2.0);
    // An empty key totals 0 and not -20, which is what taking off a last gap would leave.
    EXPECT_EQ(customplot::keyLayout({}, 0.0, 400.0).total, 0);
}

// Qt multiplies dash lengths by the pen width, so the pattern is divided by it first: 2.5 at width
// 2 draws 5, and 4 at width 0.5 draws 2.
TEST(CustomGraphGeometry, DashesAreCountedInPenWidths) {
    EXPECT_EQ(customplot::dashPattern(1, 2.0), (QList<qreal>{2.5, 2.5}));
    EXPECT_EQ(customplot::dashPattern(2, 0.5), (QList<qreal>{4.0, 4.0}));
    // Styles 0 and 3 have no dashes and give an empty list, whatever the pen width.
    EXPECT_TRUE(customplot::dashPattern(0, 2.0).isEmpty());
    EXPECT_TRUE(customplot::dashPattern(3, 2.0).isEmpty());
}

// The codes sit on both sides of the group edges: 79 and 98 are just outside 80 and 97, and 61 and
// 67 just outside 62 and 66.
TEST(CustomGraphGroups, TemperatureAndRainTypes) {
    for (DataTypeCode c : {1, 2, 3, 11, 15, 80, 97})
        EXPECT_TRUE(customplot::isTemperatureType(c)) << c;
    for (DataTypeCode c : {4, 7, 10, 79, 98}) EXPECT_FALSE(customplot::isTemperatureType(c)) << c;
    for (DataTypeCode c : {8, 14, 62, 66}) EXPECT_TRUE(customplot::isRainType(c)) << c;
    for (DataTypeCode c : {7, 61, 67}) EXPECT_FALSE(customplot::isRainType(c)) << c;
}

TEST(CustomGraphPlotters, EachTypeMakesItsPlotterWithItsPeriodsAndList) {
    FakeCustomGraphHost host;
    struct Case {
        int type;
        int periods;
        const char* last;
        SeriesListKind list;
        bool bar;
    } cases[] = {
        {0, 9, "28 Days", SeriesListKind::RealTime, false},
        {1, 9, "28 Days", SeriesListKind::Statistics, false},
        {3, 9, "28 Days", SeriesListKind::Statistics, false},
        {4, 4, "Year", SeriesListKind::RealTime, false},
        {5, 4, "Current Year", SeriesListKind::Statistics, false},
        {7, 4, "Current Year", SeriesListKind::Statistics, false},
        {8, 4, "Current Year", SeriesListKind::Statistics, true},
        {10, 4, "Current Year", SeriesListKind::Statistics, true},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CustomGraphPlotter> p = makeCustomGraphPlotter(c.type);
        ASSERT_TRUE(p) << c.type;
        const QStringList titles = p->periodTitles(host);
        EXPECT_EQ(titles.size(), c.periods) << c.type;
        EXPECT_EQ(titles.last(), QString::fromLatin1(c.last)) << c.type;
        EXPECT_EQ(p->seriesList(), c.list) << c.type;
        EXPECT_EQ(p->isBar(), c.bar) << c.type;
    }
    EXPECT_TRUE(dynamic_cast<QNDCustomGraphPlotterRealTime*>(makeCustomGraphPlotter(0).get()));
    // The valid types run from 0 to 10. The nearest number on either side gives a null pointer, so
    // callers must check before using the result.
    EXPECT_FALSE(makeCustomGraphPlotter(-1));
    EXPECT_FALSE(makeCustomGraphPlotter(11));
}

TEST(CustomGraphPlotters, APositionPastTheEndOfTheListIsNone) {
    CustomGraphSettings s;
    s.seriesCodes = {0, 1, 4};
    s.seriesNames = {"", "Temperature", "Pressure"};
    // These are positions in seriesCodes, not codes. Position 2 finds code 4; 3 is one past the
    // end and -1 is before the start, and both must give code 0 instead of reading outside the
    // list.
    s.series = {2, 3, -1};
    for (int type : {0, 1, 4, 9}) {
        const std::unique_ptr<CustomGraphPlotter> p = makeCustomGraphPlotter(type);
        EXPECT_EQ(p->seriesCodes(s), (std::array<DataTypeCode, 3>{4, 0, 0})) << type;
    }
}

}  // namespace
