// The points of the graph lines against a fake location: how often a line reads,
// where each minute lands, smoothing, the gusts' dashes, style changes where the
// data stop being station readings, pieces, and the cumulative rain's counter rules.

#include "gauges/graphs/GraphPlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "gauges/graphs/graphs_fixture.h"

namespace {

using graphplot::PlotStroke;
using graphtest::FakeLocation;

// One minute per point and, for an axis 0..100, one point per unit, from x0 = 26
// and y0 = 13.
const QRectF kBounds(0, 0, 1465, 133);

graphplot::PlotFrame frame(AxisPair axis = {0.0f, 100.0f}, DataTypeCode code = 1) {
    return *graphplot::frameFor(kBounds, 1439, code, axis);
}

graphplot::PlotRequest request(DataTypeCode code, GraphSettings s = {}) {
    graphplot::PlotRequest r;
    r.code = code;
    r.displayLength = 1439;
    r.settings = s;
    return r;
}

/// Every point of the strokes, in order, the joints between pieces once.
std::vector<QPointF> linePoints(const std::vector<PlotStroke>& strokes) {
    std::vector<QPointF> out;
    for (const PlotStroke& s : strokes) {
        for (const auto& polyline : s.polylines) {
            for (const QPointF& p : polyline) {
                if (out.empty() || out.back() != p) out.push_back(p);
            }
        }
    }
    return out;
}

TEST(GraphPlotTest, MinutesShownAndStepByScale) {
    struct Case {
        int scale;
        DataTypeCode code;
        bool web;
        bool highRes;
        int length;
        int step;
    };
    const Case cases[] = {
        {1, 1, false, false, 1439, 1},     {7, 1, false, false, 10079, 40},
        {14, 1, false, false, 20159, 70},  {28, 1, false, false, 40319, 140},
        {50, 1, false, false, 71999, 240}, {2, 1, false, false, 2879, 10},
        {7, 1, true, false, 10079, 1},     {50, 1, false, true, 71999, 1},
        {50, 7, false, false, 71999, 1},   {0, 1, false, false, 1439, 1},
        {-5, 1, false, false, 1439, 1},    {1000000, 1, true, false, 3660 * 1440 - 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const int length = graphplot::displayLength(c.scale);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(graphplot::drawStep(length, c.code, c.web, c.highRes), c.step);
    }
}

TEST(GraphPlotTest, UsableAxes) {
    struct Case {
        DataTypeCode code;
        float min;
        float max;
        bool usable;
    };
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const Case cases[] = {
        {1, 10, 20, true},   {1, 12, 12, false}, {1, 20, 10, false},    {1, 100000, -10000, false},
        {1, nan, 20, false}, {1, 0, inf, false}, {1, -inf, 0, false},   {6, 360, 0, true},
        {6, 0, 360, true},   {7, 0, 0, false},   {4, 1000, 1030, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << ": " << c.min << ".." << c.max);
        EXPECT_EQ(graphplot::usableAxis(c.code, {c.min, c.max}), c.usable);
        EXPECT_EQ(graphplot::frameFor(kBounds, 1439, c.code, {c.min, c.max}).has_value(), c.usable);
    }
}

TEST(GraphPlotTest, OneDayLinePlacesEveryMinuteFromTheRightEdge) {
    FakeLocation loc;
    loc.values[GraphQuantity::Temperature] = [](int i) { return 0.05f * static_cast<float>(i); };
    const std::vector<QPointF> p = linePoints(graphplot::plotLine(loc, request(1), frame()));
    ASSERT_EQ(p.size(), 1440u);  // 1439 minutes and the tail to the left edge
    EXPECT_EQ(p[0], QPointF(1465, 13));
    EXPECT_NEAR(p[100].x(), 1365, 1e-9);
    EXPECT_NEAR(p[100].y(), 18, 1e-4);
    EXPECT_NEAR(p[1438].x(), 27, 1e-9);
    // The tail: horizontally to the left edge at the oldest point's height.
    EXPECT_NEAR(p[1439].x(), 26, 1e-9);
    EXPECT_NEAR(p[1439].y(), p[1438].y(), 1e-9);
}

TEST(GraphPlotTest, AnEmptyNewestMinuteStartsTheLineAtTheRightEdge) {
    FakeLocation loc;
    loc.values[GraphQuantity::Temperature] = [](int i) { return static_cast<float>(i % 50); };
    loc.validation = [](int i) { return i == 0 ? 0 : 4; };
    const std::vector<QPointF> p = linePoints(graphplot::plotLine(loc, request(1), frame()));
    ASSERT_EQ(p.size(), 1439u);
    EXPECT_EQ(p[0], QPointF(1465, 14));  // minute 1, value 1, at the edge
    EXPECT_EQ(p[1], QPointF(1464, 15));
}

TEST(GraphPlotTest, ValuesBelowTheViewAreDrawnAtTheAxisMinimum) {
    FakeLocation loc;
    loc.values[GraphQuantity::Temperature] = [](int i) { return i == 5 ? -50.0f : 1.0f; };
    const std::vector<QPointF> p = linePoints(graphplot::plotLine(loc, request(1), frame()));
    EXPECT_EQ(p[5].y(), 13);
    EXPECT_EQ(p[4].y(), 14);
}

TEST(GraphPlotTest, SmoothingLimitsEachStep) {
    struct Case {
        float filter;
        double y10;
        double y11;
    };
    // Ten minutes at 10, then 0: the limit per point is 3 − 3 × filter (at least 0.07),
    // and the filter is off for a limit of 2.95 and more.
    const Case cases[] = {{0.0f, 13, 13}, {0.01f, 13, 13}, {0.5f, 21.5, 20}, {1.0f, 22.93, 22.86}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        FakeLocation loc;
        loc.values[GraphQuantity::Temperature] = [](int i) { return i < 10 ? 10.0f : 0.0f; };
        GraphSettings s;
        s.filter = c.filter;
        const std::vector<QPointF> p = linePoints(graphplot::plotLine(loc, request(1, s), frame()));
        EXPECT_NEAR(p[9].y(), 23, 1e-4);
        EXPECT_NEAR(p[10].y(), c.y10, 1e-4);
        EXPECT_NEAR(p[11].y(), c.y11, 1e-4);
    }
}

TEST(GraphPlotTest, GustDashesOnlyMoreThanOneUnitAboveTheMinimum) {
    FakeLocation loc;
    const float gusts[] = {0.5f, 1.5f, 3.0f};
    loc.values[GraphQuantity::Gust] = [&](int i) { return gusts[i % 3]; };
    const graphplot::PlotFrame f = frame({0.0f, 10.0f});  // 10 points per unit
    int dashes = 0;
    for (const PlotStroke& s : graphplot::plotLine(loc, request(12), f)) {
        for (const auto& polyline : s.polylines) {
            if (polyline.size() < 2) continue;  // the pen placed at the newest minute
            ++dashes;                           // the last one carries the tail to the left edge
            EXPECT_GT(polyline[0].y(), f.y0 + f.sy);
            EXPECT_EQ(polyline[1] - polyline[0], QPointF(2, 0));
        }
    }
    // Minutes 1 .. 1438 hold two dashing gusts in every three (minute 0 only places the pen).
    EXPECT_EQ(dashes, 959);

    GraphSettings line;
    line.gustDots = false;
    EXPECT_EQ(linePoints(graphplot::plotLine(loc, request(12, line), f)).size(), 1440u);
}

TEST(GraphPlotTest, StyleFollowsTheValidationWhenAsked) {
    struct Case {
        int missingDataStyle;
        bool useColour;
        int scroll;
        std::vector<std::pair<bool, bool>> firstStyles;  // dotted, missing colour
    };
    // Minutes 0-99 and from 200 station readings, 100-199 synthesized.
    const Case cases[] = {
        {0, true, 0, {{false, false}, {false, false}, {false, false}}},
        {1, false, 0, {{false, false}, {true, false}, {false, false}}},
        {1, true, 0, {{false, false}, {true, true}, {false, false}}},
        // Scrolled into the synthesized minutes: dotted from the first point on.
        {1, true, 150, {{false, false}, {true, true}, {false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.missingDataStyle << c.useColour << c.scroll);
        FakeLocation loc;
        loc.values[GraphQuantity::Temperature] = [](int) { return 5.0f; };
        loc.validation = [](int i) { return i >= 100 && i < 200 ? 1 : (i % 2 ? 16 : 4); };
        GraphSettings s;
        s.missingDataStyle = c.missingDataStyle;
        s.useMissingColour = c.useColour;
        graphplot::PlotRequest r = request(1, s);
        r.scrollIndex = c.scroll;
        const std::vector<PlotStroke> strokes = graphplot::plotLine(loc, r, frame());
        ASSERT_GE(strokes.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(strokes[i].dotted, c.firstStyles[i].first) << i;
            EXPECT_EQ(strokes[i].missingColour, c.firstStyles[i].second) << i;
        }
        if (c.missingDataStyle && c.scroll == 0) {
            // The dotted stretch begins at minute 100 and ends at minute 200.
            EXPECT_EQ(strokes[1].polylines.front().front().x(), 1465 - 100);
            EXPECT_EQ(strokes[2].polylines.front().front().x(), 1465 - 200);
        }
        if (c.scroll == 150) {
            EXPECT_EQ(strokes[0].polylines.front().size(), 1u);
        }
    }
}

// Defaults stored in place of a failed fetch (validation 2) are no data: the line has
// no point at those minutes and does not join across them.
TEST(GraphPlotTest, PlaceholderMinutesAreNoPointsOfTheLine) {
    for (const int style : {0, 1}) {
        SCOPED_TRACE(style);
        FakeLocation loc;
        loc.values[GraphQuantity::Temperature] = [](int i) {
            return i >= 100 && i < 200 ? 10.0f : 50.0f;
        };
        loc.validation = [](int i) { return i >= 100 && i < 200 ? 2 : 4; };
        GraphSettings s;
        s.missingDataStyle = style;
        const std::vector<PlotStroke> strokes = graphplot::plotLine(loc, request(1, s), frame());
        int polylines = 0;
        for (const PlotStroke& stroke : strokes) {
            for (const auto& polyline : stroke.polylines) {
                ++polylines;
                for (const QPointF& p : polyline) {
                    EXPECT_NEAR(p.y(), 13 + 50, 1e-4) << p.x();
                    EXPECT_FALSE(p.x() < 1465 - 99 && p.x() > 1465 - 200) << p.x();
                }
            }
        }
        EXPECT_GE(polylines, 2);
    }
}

/// The segments of the strokes: each pair of points a polyline joins.
std::vector<std::pair<QPointF, QPointF>> segments(const std::vector<PlotStroke>& strokes) {
    std::vector<std::pair<QPointF, QPointF>> out;
    for (const PlotStroke& s : strokes) {
        for (const auto& polyline : s.polylines) {
            for (size_t k = 1; k < polyline.size(); ++k)
                out.emplace_back(polyline[k - 1], polyline[k]);
        }
    }
    return out;
}

// What a run of minutes 100 to 199 draws on a day of readings at 50, the run's
// minutes holding 10 (what an empty, void or placeholder minute answers): only
// synthesized minutes are drawn; every other kind of minute breaks the line, with
// no point in the run and no segment across it.
TEST(GraphPlotTest, MinutesWithoutAReadingBreakTheLine) {
    struct Case {
        const char* name;
        int validation;     // of minutes 100 to 199
        bool quantityHeld;  // do they hold the temperature
        bool drawn;         // the run is part of the line
    };
    const Case cases[] = {
        {"empty minutes", 0, true, false},
        {"placeholders of defaults", 2, true, false},
        {"before the oldest minute held", 8, true, false},
        {"readings without a temperature", 4, false, false},
        {"a hundred copies of one reading", 16, true, false},
        {"synthesized minutes", 1, true, true},
    };
    const auto inRun = [](int i) { return i >= 100 && i < 200; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLocation loc;
        loc.values[GraphQuantity::Temperature] = [&](int i) { return inRun(i) ? 10.0f : 50.0f; };
        loc.validation = [&](int i) { return inRun(i) ? c.validation : 4; };
        loc.held[GraphQuantity::Temperature] = [&](int i) { return !inRun(i) || c.quantityHeld; };
        GraphSettings s;
        s.missingDataStyle = 1;
        const std::vector<PlotStroke> strokes = graphplot::plotLine(loc, request(1, s), frame());
        const auto there = [](QPointF p) { return p.x() <= 1465 - 100 && p.x() >= 1465 - 199; };
        int inside = 0;
        for (const QPointF& p : linePoints(strokes)) {
            inside += there(p);
            // A point in the run is the run's value; every other one a reading's.
            EXPECT_NEAR(p.y(), 13 + (there(p) ? 10 : 50), 1e-4) << p.x();
        }
        EXPECT_EQ(inside, c.drawn ? 100 : 0);
        // Synthesized minutes keep their style: dotted after station readings.
        bool dotted = false;
        for (const PlotStroke& stroke : strokes) {
            for (const auto& polyline : stroke.polylines)
                dotted |= stroke.dotted && std::any_of(polyline.begin(), polyline.end(), there);
        }
        EXPECT_EQ(dotted, c.drawn);
        for (const auto& [a, b] : segments(strokes)) {
            // Joined neighbours only: one minute apart (the tail too, from minute 1438).
            EXPECT_LE(std::abs(a.x() - b.x()), 1.0 + 1e-9) << a.x() << " to " << b.x();
        }
    }
}

// A station that stores a reading every ten minutes: the copies between are no
// points, the readings are joined into one line, and copies at the oldest end of a
// line that reads every minute add no flat tail.
TEST(GraphPlotTest, CopiesBetweenReadingsAreJoinedNotDrawn) {
    struct Case {
        const char* name;
        int scale;
        int readingMinute;  // readings at the minutes i with i % 10 == readingMinute
        size_t points;      // one for each reading, or each step's first reading
        bool tail;          // the line goes on to the left edge
    };
    const Case cases[] = {
        {"one day, every minute walked", 1, 0, 144, false},
        {"a week, every 40th minute walked onto readings", 7, 0, 252, true},
        {"a week, every 40th minute walked onto copies", 7, 3, 252, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int readingMinute = c.readingMinute;
        FakeLocation loc;
        const auto reading = [readingMinute](int i) { return i % 10 == readingMinute; };
        // A copy holds the reading before it in time (the larger index).
        const auto source = [readingMinute](int i) {
            return i + (readingMinute - i % 10 + 10) % 10;
        };
        loc.values[GraphQuantity::Temperature] = [source](int i) {
            return 20.0f + static_cast<float>(source(i) % 70);
        };
        loc.validation = [reading](int i) { return reading(i) ? 4 : 16; };
        graphplot::PlotRequest r = request(1);
        r.displayLength = graphplot::displayLength(c.scale);
        const graphplot::PlotFrame f =
            *graphplot::frameFor(kBounds, r.displayLength, 1, {0.0f, 100.0f});
        const std::vector<PlotStroke> strokes =
            graphplot::joinPieces(graphplot::plotLine(loc, r, f));
        ASSERT_EQ(strokes.size(), 1u);
        ASSERT_EQ(strokes[0].polylines.size(), 1u);
        std::vector<QPointF> line = strokes[0].polylines[0];
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back().x() == f.x0, c.tail);
        if (c.tail) line.pop_back();
        EXPECT_EQ(line.size(), c.points);
        for (const QPointF& p : line) {
            // Each point at its reading's own minute, with that reading's value.
            const double minute = (f.x0 + r.displayLength * f.sx - p.x()) / f.sx;
            const int i = static_cast<int>(std::lround(minute));
            EXPECT_NEAR(minute, i, 1e-6);
            EXPECT_TRUE(reading(i)) << i;
            EXPECT_NEAR(p.y(), 13 + 20 + i % 70, 1e-4) << i;
        }
    }
}

// A thinned line breaks where its steps hold no reading, and only there.
TEST(GraphPlotTest, AThinnedLineBreaksWhereItsStepsHoldNoReading) {
    FakeLocation loc;
    // Readings every ten minutes (3, 13, ...), copies between, and a day of empty
    // minutes from minute 3000.
    const auto empty = [](int i) { return i >= 3000 && i < 4440; };
    loc.values[GraphQuantity::Temperature] = [](int i) { return 30.0f + (i % 10); };
    loc.validation = [&](int i) { return empty(i) ? 0 : i % 10 == 3 ? 4 : 16; };
    graphplot::PlotRequest r = request(1);
    r.displayLength = graphplot::displayLength(7);
    const graphplot::PlotFrame f =
        *graphplot::frameFor(kBounds, r.displayLength, 1, {0.0f, 100.0f});
    const std::vector<PlotStroke> strokes = graphplot::joinPieces(graphplot::plotLine(loc, r, f));
    std::vector<std::vector<QPointF>> polylines;
    for (const PlotStroke& s : strokes)
        for (const auto& p : s.polylines)
            if (p.size() > 1) polylines.push_back(p);
    ASSERT_EQ(polylines.size(), 2u);
    const auto minuteOf = [&](QPointF p) { return (f.x0 + r.displayLength * f.sx - p.x()) / f.sx; };
    // The newer piece ends at the first reading of the last step before the empty day,
    // the older starts at the first one after it.
    EXPECT_NEAR(minuteOf(polylines[0].back()), 2963, 1e-6);
    EXPECT_NEAR(minuteOf(polylines[1].front()), 4443, 1e-6);
}

TEST(GraphPlotTest, LongLinesComeInJoinedPiecesOfAboutAHundredPoints) {
    FakeLocation loc;
    loc.values[GraphQuantity::Temperature] = [](int i) { return static_cast<float>(i % 7); };
    const std::vector<PlotStroke> strokes = graphplot::plotLine(loc, request(1), frame());
    ASSERT_EQ(strokes.size(), 15u);
    for (size_t i = 0; i < strokes.size(); ++i) {
        ASSERT_EQ(strokes[i].polylines.size(), 1u);
        EXPECT_LE(strokes[i].polylines[0].size(), 102u);
        if (i > 0) {
            EXPECT_EQ(strokes[i].polylines[0].front(), strokes[i - 1].polylines[0].back());
        }
    }
}

TEST(GraphPlotTest, CumulativeRainOfTheStationCounter) {
    struct Case {
        const char* name;
        int rainUnits;
        std::function<float(int)> counter;
        std::function<int(int)> validation;
        double total;
    };
    const auto valid = [](int) { return 4; };
    const Case cases[] = {
        {"rise", 0, [](int i) { return i >= 1000 ? 10.0f : 15.0f; }, valid, 5},
        {"counter reset", 0, [](int i) { return i >= 1000  ? 10.0f
                                                : i >= 500 ? 0.0f
                                                           : 3.0f; },
         valid, 3},
        {"jump of 50 mm", 0, [](int i) { return i >= 1000 ? 10.0f : 60.0f; }, valid, 0},
        {"jump below 50 mm", 0, [](int i) { return i >= 1000 ? 10.0f : 59.5f; }, valid, 49.5},
        {"jump of 2 in", 1, [](int i) { return i >= 1000 ? 1.0f : 3.0f; }, valid, 0},
        {"jump below 2 in", 1, [](int i) { return i >= 1000 ? 1.0f : 2.5f; }, valid, 1.5},
        {"not station readings", 0,
         [](int i) { return i >= 1000  ? 10.0f
                            : i >= 500 ? 30.0f
                                       : 12.0f; },
         [](int i) { return i >= 500 && i < 1000 ? 2 : 4; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLocation loc;
        loc.minuteOfDayAtNewest = 1439;  // the window is one whole day
        loc.values[GraphQuantity::TotalRain] = c.counter;
        loc.values[GraphQuantity::RainRate] = [](int) { return 60.0f; };
        loc.validation = c.validation;
        GraphSettings s;
        s.rainUnits = c.rainUnits;
        const std::vector<QPointF> p =
            linePoints(graphplot::plotCumulativeRain(loc, request(8, s), frame({0, 100}, 8)));
        ASSERT_FALSE(p.empty());
        EXPECT_NEAR(p.back().y() - 13, c.total, 1e-3);
        EXPECT_NEAR(p.back().x(), 1465, 1e-9);
    }
}

TEST(GraphPlotTest, CumulativeRainRestartsAtMidnight) {
    FakeLocation loc;
    loc.minuteOfDayAtNewest = 720;  // noon: the walk starts at yesterday's midnight
    loc.values[GraphQuantity::TotalRain] = [](int i) {
        return (i > 1000 ? 0.0f : 1.0f) + (i > 300 ? 0.0f : 2.0f);
    };
    const std::vector<QPointF> p =
        linePoints(graphplot::plotCumulativeRain(loc, request(8), frame({0, 100}, 8)));
    ASSERT_EQ(p.size(), 1440u);
    // Column n is index 1439 − n; index 721 is the last minute of yesterday.
    EXPECT_NEAR(p[1439 - 721].y() - 13, 1.0, 1e-4);
    EXPECT_NEAR(p[1439 - 720].y() - 13, 0.0, 1e-4);
    EXPECT_NEAR(p.back().y() - 13, 2.0, 1e-4);
}

TEST(GraphPlotTest, CumulativeRainOfOtherLocationsIsAQuarterOfTheRate) {
    for (int location : {0, 1, 2}) {
        SCOPED_TRACE(location);
        FakeLocation loc;
        loc.minuteOfDayAtNewest = 1439;
        loc.values[GraphQuantity::RainRate] = [](int) { return 6.0f; };
        loc.values[GraphQuantity::TotalRain] = [](int) { return 4.0f; };
        graphplot::PlotRequest r = request(8);
        r.location = location;
        const std::vector<QPointF> p =
            linePoints(graphplot::plotCumulativeRain(loc, r, frame({0, 100}, 8)));
        // 1440 minutes of 6 mm/h × 0.25 / 60 for locations 2 and 3; the station's
        // unchanged counter for the first.
        EXPECT_NEAR(p.back().y() - 13, location == 0 ? 0.0 : 36.0, 1e-2);
    }
}

// The day's rain is no reading where the station gave none: the curve breaks over
// empty minutes and goes on with the day's total after them; copies are passed over.
TEST(GraphPlotTest, CumulativeRainBreaksWhereThereIsNoReading) {
    FakeLocation loc;
    loc.minuteOfDayAtNewest = 1439;
    loc.values[GraphQuantity::TotalRain] = [](int i) { return i >= 800 ? 10.0f : 12.0f; };
    loc.validation = [](int i) { return i >= 500 && i < 700 ? 0 : (i >= 100 && i < 110) ? 16 : 4; };
    const std::vector<PlotStroke> strokes =
        graphplot::joinPieces(graphplot::plotCumulativeRain(loc, request(8), frame({0, 100}, 8)));
    std::vector<std::vector<QPointF>> polylines;
    for (const PlotStroke& s : strokes)
        for (const auto& p : s.polylines)
            if (p.size() > 1) polylines.push_back(p);
    ASSERT_EQ(polylines.size(), 2u);
    // Column n is index 1439 − n: the older piece ends at minute 700, the newer starts
    // at minute 499 with the 2 mm that fell at minute 799.
    EXPECT_NEAR(polylines[0].back().x(), 26 + 1439 - 700, 1e-9);
    EXPECT_NEAR(polylines[1].front().x(), 26 + 1439 - 499, 1e-9);
    EXPECT_NEAR(polylines[1].front().y() - 13, 2.0, 1e-4);
    // Minutes 100 to 109 are copies: the curve joins 110 to 99.
    bool across = false;
    for (const auto& [a, b] : segments(strokes)) {
        EXPECT_FALSE(a.x() > 26 + 1439 - 110 && a.x() < 26 + 1439 - 99) << a.x();
        across |= a.x() == 26 + 1439 - 110 && b.x() == 26 + 1439 - 99;
    }
    EXPECT_TRUE(across);
}

TEST(GraphPlotTest, ScaleBelowOneWalksOneDay) {
    for (int scale : {0, -1, -100}) {
        SCOPED_TRACE(scale);
        FakeLocation loc;
        graphplot::PlotRequest r = request(8);
        r.displayLength = graphplot::displayLength(scale);
        r.web = true;
        (void)graphplot::plotCumulativeRain(loc, r, frame({0, 100}, 8));
        (void)graphplot::plotLine(loc, r, frame());
        // One validation for the style, at most two days of minutes for the rain walk
        // and one day for the line.
        EXPECT_LE(loc.reads.load(), 2 + 2 * 1440 + 1440);
    }
}

TEST(GraphPlotTest, ColumnReductionKeepsTheExtremesOfEachColumn) {
    std::vector<QPointF> points;
    for (int i = 0; i < 40; ++i) points.push_back(QPointF(10.0 - i * 0.1, (i * 37) % 11));
    const std::vector<QPointF> reduced = graphplot::reduceToColumns(points, 1.0);
    // Columns 10 (one point), 9 .. 7 (ten points each), 6 (nine points).
    EXPECT_LE(reduced.size(), 1u + 4u * 4u);
    for (int column = 6; column <= 10; ++column) {
        double lo = 1e9, hi = -1e9, rlo = 1e9, rhi = -1e9;
        for (const QPointF& p : points) {
            if (std::floor(p.x()) != column) continue;
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
        for (const QPointF& p : reduced) {
            if (std::floor(p.x()) != column) continue;
            rlo = std::min(rlo, p.y());
            rhi = std::max(rhi, p.y());
        }
        EXPECT_EQ(lo, rlo) << column;
        EXPECT_EQ(hi, rhi) << column;
    }
    EXPECT_EQ(reduced.front(), points.front());
    EXPECT_EQ(reduced.back(), points.back());
}

/// A wavy line with a ripple, by sample index.
float waveOfMinutes(int i) {
    return 50.0f + 40.0f * std::sin(i / 37.0f) + (i % 7) * 0.5f;
}

/// Readings, then copies, estimates (which break a line) and empty minutes in runs
/// of uneven length, by sample index.
int patchyMinutes(int i) {
    const int run = (i / 173) % 5;
    return run == 1 ? 16 : run == 2 ? 2 : run == 3 && i % 3 == 0 ? 0 : 4;
}

/// What a drawing made of plotLine's strokes before: pieces joined, each polyline
/// reduced to the device columns.
std::vector<PlotStroke> joinedAndReduced(std::vector<PlotStroke> strokes, double pixelRatio) {
    std::vector<PlotStroke> out = graphplot::joinPieces(std::move(strokes));
    for (PlotStroke& s : out) {
        for (auto& polyline : s.polylines)
            polyline = graphplot::reduceToColumns(polyline, pixelRatio);
    }
    return out;
}

TEST(GraphPlotTest, TheDrawnLineIsTheJoinedPiecesReducedToColumns) {
    struct Case {
        const char* name;
        DataTypeCode code;
        int scale;
        double pixelRatio;
        std::function<float(int)> value;
        std::function<int(int)> validation;
        int missingDataStyle;
        float filter;
        bool gustDots;
    };
    const auto valid = [](int) { return 4; };
    const auto wave = waveOfMinutes;
    const auto patchy = patchyMinutes;
    const Case cases[] = {
        {"one day, three minutes a column", 1, 1, 1.0, wave, valid, 0, 0.0f, true},
        {"one day on a sharper device", 1, 1, 2.0, wave, valid, 0, 0.0f, true},
        {"fifty days", 1, 50, 1.0, wave, valid, 0, 0.0f, true},
        {"a flat line", 1, 7, 1.0, [](int) { return 20.0f; }, valid, 0, 0.0f, true},
        {"styles switching", 1, 7, 1.0, wave, patchy, 1, 0.0f, true},
        {"styles switching, smoothed", 1, 14, 1.5, wave, patchy, 2, 0.6f, true},
        {"values that are no number", 1, 3, 1.0,
         [](int i) { return i % 50 < 5 ? NAN : 30.0f + (i % 11); }, valid, 0, 0.0f, true},
        {"the gusts' dashes", 11, 7, 1.0, wave, patchy, 1, 0.0f, true},
        {"gusts as a line", 11, 7, 1.0, wave, valid, 0, 0.0f, false},
        {"cumulative rain", 8, 14, 1.0, [](int i) { return 500.0f - i * 0.02f; }, patchy, 1, 0.0f,
         true},
    };
    const QRectF bounds(0, 0, 500, 180);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLocation loc;
        loc.minuteOfDayAtNewest = 600;
        for (GraphQuantity q :
             {GraphQuantity::Temperature, GraphQuantity::Gust, GraphQuantity::TotalRain})
            loc.values[q] = c.value;
        loc.validation = c.validation;
        GraphSettings s;
        s.missingDataStyle = c.missingDataStyle;
        s.useMissingColour = true;
        s.filter = c.filter;
        s.gustDots = c.gustDots;
        s.scale = c.scale;
        graphplot::PlotRequest r = request(c.code, s);
        r.web = true;
        r.displayLength = graphplot::displayLength(c.scale);
        const graphplot::PlotFrame f =
            *graphplot::frameFor(bounds, r.displayLength, c.code, {0.0f, 100.0f});
        const std::vector<PlotStroke> pieces =
            c.code == 8 ? graphplot::plotCumulativeRain(loc, r, f) : graphplot::plotLine(loc, r, f);
        const std::vector<PlotStroke> expected = joinedAndReduced(pieces, c.pixelRatio);
        const std::vector<PlotStroke> drawn = graphplot::plotDrawnLine(loc, r, f, c.pixelRatio);
        ASSERT_EQ(drawn.size(), expected.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(drawn[i].dotted, expected[i].dotted);
            EXPECT_EQ(drawn[i].missingColour, expected[i].missingColour);
            ASSERT_EQ(drawn[i].polylines.size(), expected[i].polylines.size());
            for (size_t k = 0; k < drawn[i].polylines.size(); ++k) {
                const auto& a = drawn[i].polylines[k];
                const auto& b = expected[i].polylines[k];
                ASSERT_EQ(a.size(), b.size()) << k;
                for (size_t j = 0; j < a.size(); ++j) {
                    // Bit for bit, a point that is no number included.
                    EXPECT_EQ(std::memcmp(&a[j], &b[j], sizeof(QPointF)), 0) << k << " " << j;
                }
            }
        }
        // Joining keeps every point of the pieces, the joints once.
        if (!(c.code == 11 && c.gustDots)) {
            EXPECT_EQ(linePoints(graphplot::joinPieces(pieces)).size(), linePoints(pieces).size());
        }
    }
}

TEST(GraphPlotTest, DashesInOneArrayAreTheDrawnLinesPolylines) {
    struct Case {
        const char* name;
        int scale;
        std::function<float(int)> value;
        std::function<int(int)> validation;
    };
    const auto wave = waveOfMinutes;
    const auto valid = [](int) { return 4; };
    const auto patchy = patchyMinutes;
    const Case cases[] = {
        {"a day", 1, wave, valid},
        {"a month", 28, wave, valid},
        {"gaps and estimates", 7, wave, patchy},
        {"no sample in the newest minute", 1, wave, [](int i) { return i == 0 ? 0 : 4; }},
        {"values that are no number", 3, [](int i) { return i % 50 < 5 ? NAN : 30.0f + (i % 11); },
         valid},
        {"below the first grid line: no dashes", 1, [](int) { return 0.5f; }, valid},
    };
    const QRectF bounds(0, 0, 500, 180);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLocation loc;
        loc.values[GraphQuantity::Gust] = c.value;
        loc.validation = c.validation;
        GraphSettings s;
        s.scale = c.scale;
        graphplot::PlotRequest r = request(DataType::Gust, s);
        r.web = true;
        r.displayLength = graphplot::displayLength(c.scale);
        const graphplot::PlotFrame f =
            *graphplot::frameFor(bounds, r.displayLength, DataType::Gust, {0.0f, 100.0f});
        const std::optional<graphplot::FlatPolylines> flat = graphplot::plotDashes(loc, r, f);
        ASSERT_TRUE(flat);
        std::vector<std::vector<QPointF>> expected;
        for (const PlotStroke& stroke : graphplot::plotDrawnLine(loc, r, f, 1.0)) {
            EXPECT_FALSE(stroke.dotted);
            EXPECT_FALSE(stroke.missingColour);
            expected.insert(expected.end(), stroke.polylines.begin(), stroke.polylines.end());
        }
        ASSERT_EQ(flat->starts.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(flat->size(k), expected[k].size()) << k;
            // Bit for bit, a point that is no number included.
            EXPECT_EQ(std::memcmp(flat->begin(k), expected[k].data(),
                                  expected[k].size() * sizeof(QPointF)),
                      0)
                << k;
        }
    }

    // Lines the one array does not stand for.
    FakeLocation loc;
    loc.values[GraphQuantity::Gust] = wave;
    loc.values[GraphQuantity::Windspeed] = wave;
    const graphplot::PlotFrame f = frame();
    GraphSettings styled;
    styled.missingDataStyle = 1;
    GraphSettings noDots;
    noDots.gustDots = false;
    EXPECT_FALSE(graphplot::plotDashes(loc, request(DataType::Gust, styled), f));
    EXPECT_FALSE(graphplot::plotDashes(loc, request(DataType::Gust, noDots), f));
    EXPECT_FALSE(graphplot::plotDashes(loc, request(DataType::WindSpeed), f));
}
}  // namespace
