// The real-time plotter: thinning, smoothing, strokes, the time axis and the
// cumulative daily rain.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "customgraphs/view/CustomGraphPlotterRealTime.h"
#include "gauges/panel/GaugeCanvas.h"
#include "support/FakeCustomGraphHost.h"
#include "support/ScopedTimeZone.h"

namespace {

using realtimeplot::cumulativeRain;
using realtimeplot::curveSamples;

TEST(RealTimeThinning, PointsDrawnByPeriodStyleAndResize) {
    struct Case {
        const char* what;
        int period;
        DataTypeCode code;
        int style;
        bool resizing;
        size_t points;
    } cases[] = {
        {"28 days, line: every 4th", 8, 1, 0, false, 10080},
        {"28 days, resizing: every 48th", 8, 1, 0, true, 840},
        {"28 days, filled: every 10th", 8, 1, 3, false, 4032},
        {"7 days: every minute", 6, 1, 0, false, 10080},
        {"7 days, resizing: every 4th", 6, 1, 0, true, 2520},
        {"14 days, rain rate: not thinned", 7, 7, 0, false, 20160},
        {"14 days, rain rate, resizing", 7, 7, 0, true, 420},
        {"3 days, resizing: every minute", 5, 1, 0, true, 4320},
    };
    FakeCustomGraphData data;
    for (const Case& c : cases) {
        const int length = realtimeplot::periodLength(c.period);
        const int step = realtimeplot::sampleStep(length, c.code, c.style, c.resizing);
        EXPECT_EQ(curveSamples(data, c.code, 0, length, step, 0.0f).size(), c.points) << c.what;
    }
    // Beyond 32 days: every 16th, every 64th while resizing.
    EXPECT_EQ(realtimeplot::sampleStep(46081, 1, 0, false), 16);
    EXPECT_EQ(realtimeplot::sampleStep(46081, 1, 0, true), 64);
}

TEST(RealTimeCurve, AnEmptyNewestMinuteIsLeftOut) {
    FakeCustomGraphData data;
    data.validation = [](int index) { return index == 5 ? 0 : 4; };
    const std::vector<realtimeplot::CurveSample> s = curveSamples(data, 1, 5, 60, 1, 0.0f);
    ASSERT_EQ(s.size(), 59u);
    EXPECT_EQ(s.front().offset, 1);
    // Only the newest one moves the curve to the edge: an empty minute further back
    // is no sample either, and the curve breaks there.
    data.validation = [](int index) { return index == 6 ? 0 : 4; };
    const std::vector<realtimeplot::CurveSample> broken = curveSamples(data, 1, 5, 60, 1, 0.0f);
    ASSERT_EQ(broken.size(), 59u);
    EXPECT_EQ(broken[0].offset, 0);
    EXPECT_EQ(broken[1].offset, 2);
    EXPECT_FALSE(broken[1].joined);
}

// What a run of minutes 20 to 29 of an hour of readings draws: only synthesized
// minutes are samples; copies are passed over and the readings on either side
// joined; every other kind of minute breaks the curve.
TEST(RealTimeCurve, MinutesWithoutAReadingBreakTheCurve) {
    struct Case {
        const char* what;
        int validation;
        bool held;
        size_t samples;
        bool joined;  // the curve runs on from minute 19 to the next sample
    };
    const Case cases[] = {
        {"empty minutes", 0, true, 50, false},
        {"placeholders of defaults", 2, true, 50, false},
        {"before the oldest minute held", 8, true, 50, false},
        {"readings without the quantity", 4, false, 50, false},
        {"copies of a reading", 16, true, 50, true},
        {"synthesized minutes", 1, true, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCustomGraphData data;
        const auto inRun = [](int i) { return i >= 20 && i < 30; };
        data.validation = [&](int i) { return inRun(i) ? c.validation : 4; };
        data.held = [&](DataTypeCode, int i) { return c.held || !inRun(i); };
        const std::vector<realtimeplot::CurveSample> s = curveSamples(data, 1, 0, 60, 1, 0.0f);
        ASSERT_EQ(s.size(), c.samples);
        size_t next = 0;
        while (next < s.size() && s[next].offset <= 19) ++next;
        ASSERT_LT(next, s.size());
        EXPECT_EQ(s[next].offset, c.samples == 60 ? 20 : 30);
        EXPECT_EQ(s[next].joined, c.joined);
        for (size_t k = 1; k < s.size(); ++k) {
            if (k != next) {
                EXPECT_TRUE(s[k].joined) << s[k].offset;
            }
        }
    }
}

// A station storing a reading every ten minutes, drawn every fourth minute: each
// sample is the first reading of its four minutes, at that reading's own minute,
// and the readings are one curve.
TEST(RealTimeCurve, AThinnedCurveTakesEachStepsReadingAtItsOwnMinute) {
    FakeCustomGraphData data;
    data.validation = [](int i) { return i % 10 == 3 ? 4 : 16; };
    data.value = [](DataTypeCode, int i) { return static_cast<float>(i); };
    bool reachesOldest = true;
    const std::vector<realtimeplot::CurveSample> s =
        curveSamples(data, 1, 0, 120, 4, 0.0f, &reachesOldest);
    ASSERT_EQ(s.size(), 12u);
    for (size_t k = 0; k < s.size(); ++k) {
        EXPECT_EQ(s[k].offset % 10, 3) << k;
        EXPECT_EQ(s[k].value, static_cast<float>(s[k].offset));
        EXPECT_EQ(s[k].joined, k > 0);
    }
    // The oldest minutes are copies: no flat run to the left edge.
    EXPECT_FALSE(reachesOldest);
}

TEST(RealTimeCurve, SmoothingLimitsEachStep) {
    FakeCustomGraphData data;
    data.value = [](DataTypeCode, int index) { return index % 2 == 0 ? 0.0f : 10.0f; };
    struct Case {
        float filter;
        float limit;
    } cases[] = {{0.5f, 1.5f}, {1.0f, 0.07f}, {0.0f, 10.0f}};
    for (const Case& c : cases) {
        const auto s = curveSamples(data, 1, 0, 20, 1, c.filter);
        float largest = 0.0f;
        for (size_t k = 1; k < s.size(); ++k)
            largest = std::max(largest, std::fabs(s[k].value - s[k - 1].value));
        EXPECT_NEAR(largest, c.limit, 1e-4) << c.filter;
    }
}

TEST(RealTimeCurve, LinesAreStrokedInPiecesOfAtMost201Segments) {
    std::vector<QPointF> points;
    for (int i = 0; i < 1000; ++i) points.emplace_back(i, i % 7);
    const std::vector<QPainterPath> pieces = realtimeplot::linePieces(points);
    int segments = 0;
    QPointF end = points.front();
    for (const QPainterPath& piece : pieces) {
        EXPECT_LE(piece.elementCount() - 1, 201);
        EXPECT_EQ(QPointF(piece.elementAt(0)), end);  // each piece starts where the last ended
        end = piece.elementAt(piece.elementCount() - 1);
        segments += piece.elementCount() - 1;
    }
    EXPECT_EQ(segments, 999);
    EXPECT_EQ(end, points.back());
}

TEST(RealTimeTimeAxis, HourLabelStepsByWidth) {
    struct Case {
        int period;
        double width;
        int step;
    } cases[] = {
        {0, 399, 2}, {0, 400, 1}, {1, 300, 1}, {2, 399, 2},  {2, 400, 1},
        {3, 399, 4}, {3, 400, 2}, {3, 799, 2}, {3, 800, 1},  {4, 399, 6},
        {4, 400, 4}, {4, 799, 4}, {4, 800, 2}, {4, 1399, 2}, {4, 1400, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(realtimeplot::hourLabelStep(c.period, c.width), c.step)
            << c.period << " at " << c.width;
}

TEST(RealTimeTimeAxis, DayLinesStandAtTheLocalMidnights) {
    // Three days ending at 14:30: 570, 2010 and 3450 minutes from the left edge.
    const std::vector<double> lines = realtimeplot::verticalLines(5, 10.0, 4320.0, 14, 30);
    EXPECT_EQ(lines, (std::vector<double>{580.0, 2020.0, 3460.0}));
    EXPECT_EQ(realtimeplot::verticalLines(0, 0.0, 600.0, 0, 0).size(), 5u);
    EXPECT_EQ(realtimeplot::verticalLines(8, 0.0, 600.0, 0, 0).size(), 28u);
}

/// Draws the grid of the real-time plotter on a picture and keeps the pass.
struct GridDrawing {
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<GaugeCanvas> canvas;
    std::unique_ptr<PlotPass> pass;

    GridDrawing(CustomGraphHost& host, const CustomGraphSettings& settings, QSize size)
        : image(size, QImage::Format_RGB32) {
        image.fill(Qt::white);
        painter = std::make_unique<QPainter>(&image);
        const QRectF bounds(QPointF(0, 0), QSizeF(size));
        canvas = std::make_unique<GaugeCanvas>(*painter, bounds);
        pass = std::make_unique<PlotPass>(*canvas, *painter, bounds, settings);
        pass->host = &host;
        pass->data = host.stationData();
        pass->units = host.units();
        QNDCustomGraphPlotterRealTime().drawGrid(*pass);
    }
};

TEST(RealTimeTimeAxis, TheGridRecordsTheDayLinesOfTheScrolledDay) {
    qnd::test::ScopedTimeZone zone("Europe/Berlin");
    FakeCustomGraphHost host;
    // 2026-06-10 14:40 local (12:40 UTC); scrolled back ten minutes: 14:30.
    host.station.lastSample = 1781095200.0;
    CustomGraphSettings s;
    s.period = 5;
    s.scrollIndex = 10;
    s.seriesCodes = {0, 1};
    s.series = {1, 0, 0};
    const GridDrawing d(host, s, QSize(436, 300));  // plot 400 wide
    ASSERT_EQ(d.pass->leftMargin, 32);
    const double pw = 436 - 32 - 4;
    ASSERT_EQ(d.pass->dayLines.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(d.pass->dayLines[static_cast<size_t>(i)], 32 + (570 + 1440 * i) * pw / 4320,
                    1e-9);
}

TEST(RealTimeRain, CumulativeDailyRain) {
    FakeCustomGraphData data;
    // Indexes count back from now; the counter at index i (older is larger i).
    struct Case {
        const char* what;
        std::function<float(int)> counter;
        std::function<int(int)> modDay;
        float expected;  // the total at the newest minute
    } cases[] = {
        {"0.2 mm a minute for ten minutes",
         [](int i) { return i >= 10 ? 0.0f : 0.2f * static_cast<float>(10 - i); },
         [](int i) { return 600 + i; }, 2.0f},
        {"a 60 mm jump adds nothing", [](int i) { return i >= 5 ? 100.0f : 160.0f; },
         [](int i) { return 600 + i; }, 0.0f},
        {"a falling counter adds nothing, then rises count",
         [](int i) { return i >= 5 ? 100.0f : 1.0f + 0.5f * static_cast<float>(5 - i); },
         [](int i) { return 600 + i; }, 2.0f},
    };
    for (const Case& c : cases) {
        data.rainCounter = c.counter;
        data.modDay = c.modDay;
        const auto points = cumulativeRain(data, 0, 60, 50.0f);
        ASSERT_EQ(points.size(), 61u) << c.what;
        EXPECT_NEAR(points.back().total, c.expected, 1e-4) << c.what;
        EXPECT_EQ(points.back().drawn, 60) << c.what;
    }
}

TEST(RealTimeRain, TheTotalRestartsAtMidnight) {
    FakeCustomGraphData data;
    // One hour shown, ending at 00:30: 30 minutes of yesterday, then today.
    data.modDay = [](int i) { return ((30 - i) % 1440 + 1440) % 1440; };
    // 0.1 mm every minute, all along.
    data.rainCounter = [](int i) { return 1000.0f - 0.1f * static_cast<float>(i); };
    const auto points = cumulativeRain(data, 0, 60, 50.0f);
    ASSERT_EQ(points.size(), 61u);
    // The walk began at 23:30's midnight: 23:30 is 1410 minutes into its day.
    EXPECT_NEAR(points[0].total, 141.0f, 0.05f);
    // The minute stamped 00:00 starts the new day with its own rise; 00:30 has 3.1 mm.
    EXPECT_NEAR(points[29].total, 143.9f, 0.05f);
    EXPECT_NEAR(points[30].total, 0.1f, 1e-3);
    EXPECT_NEAR(points.back().total, 3.1f, 0.05f);
}

TEST(RealTimeRain, OnlyStationReadingsAndCopiesCount) {
    FakeCustomGraphData data;
    data.modDay = [](int i) { return 600 + i; };
    data.rainCounter = [](int i) { return 10.0f - 0.1f * static_cast<float>(i); };
    // Every odd minute is a copy (16), every third has no sample: the rise over a
    // missing minute is counted at the next reading.
    data.validation = [](int i) { return i % 3 == 0 ? 0 : i % 2 ? 16 : 4; };
    // The walk starts at index 720 (10:00 the day before the shown hour's start).
    const auto points = cumulativeRain(data, 0, 60, 50.0f);
    // Points only at the station readings of the hour shown (2, 4, 8, 10, ... 58):
    // the empty minute between any two of them breaks the curve.
    ASSERT_EQ(points.size(), 20u);
    EXPECT_EQ(points.back().drawn, 58);
    EXPECT_NEAR(points.back().total, 0.1f * (719 - 2), 1e-2);
    for (const auto& p : points) EXPECT_FALSE(p.joined) << p.drawn;
}

}  // namespace
