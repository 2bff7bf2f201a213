// The view's renderer: what it draws from its settings, its plotter by type, the
// web picture's size and encoding, and the failures it logs.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <cmath>

#include "customgraphs/view/CustomGraphPlotterRealTime.h"
#include "customgraphs/view/CustomGraphWebWindow.h"
#include "support/FakeCustomGraphHost.h"

namespace {

/// A view of one real-time series (temperature, pure red, 2 wide) over an hour.
CustomGraphSettings oneSeries() {
    CustomGraphSettings s;
    s.name = QStringLiteral("Garden");
    s.seriesCodes = {0, 1, 4};
    s.seriesNames = {QString(), QStringLiteral("Temperature"), QStringLiteral("Pressure")};
    // The entries are positions in seriesCodes: 1 finds code 1, and 0 finds the leading code 0,
    // which stands for no series.
    s.series = {1, 0, 0};
    s.lineWidths = {2.0f, 1.0f, 1.0f};
    s.colours[0] = QColor::fromRgbF(1.0f, 0.0f, 0.0f);
    return s;
}

/// Pixels inside the plot area (the frame left out) that are mostly red.
int redPixelsInPlot(const QImage& image, int left, int right) {
    int count = 0;
    // The rows left out hold the red key text as well as the frame; the test without station data
    // expects a count of 0 although the key is drawn.
    for (int y = 26; y < image.height() - 38; ++y)
        for (int x = left + 2; x < image.width() - right - 2; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++count;
        }
    return count;
}

TEST(CustomGraphViewDrawing, ARangeWithEqualEndsDrawsNoCurve) {
    FakeCustomGraphHost host;
    // The readings run from 5 to 14, well inside the 0 to 20 axis used first, so a missing curve
    // can only come from the axis.
    host.station.value = [](DataTypeCode, int index) { return 5.0f + (index % 10); };
    CustomGraphView view(&host, QSize(400, 300));
    view.setSettings(oneSeries());

    // The axis is changed on the host alone, without new settings, so the view has to ask for it
    // again at every drawing.
    host.defaultAxis = {0.0f, 20.0f};
    EXPECT_GT(redPixelsInPlot(view.render(), 32, 4), 100);  // the curve is there

    // Equal ends would divide by zero when values are scaled. The second case has its minimum
    // above its maximum. NaN makes every ordered comparison false, so a check such as "minimum >=
    // maximum" would let it through.
    struct Case {
        const char* what;
        CustomAxis axis;
    } cases[] = {
        {"equal ends", {5.0f, 5.0f}},
        {"no data", {100000.0f, -10000.0f}},
        {"not a number", {NAN, 10.0f}},
    };
    for (const Case& c : cases) {
        host.defaultAxis = c.axis;
        const QImage image = view.render();
        ASSERT_FALSE(image.isNull()) << c.what;
        EXPECT_EQ(redPixelsInPlot(image, 32, 4), 0) << c.what;
    }
}

// Each render must build the station record exactly once and use that same record for every axis.
// The fake's tags equal the build number, so an axis worked out from an earlier record would show
// tag 1 in the second drawing.
TEST(CustomGraphViewDrawing, EachDrawingUsesTheRecordOfItsOwnBuild) {
    FakeCustomGraphHost host;
    CustomGraphSettings s = oneSeries();
    s.seriesCodes = {0, 1, 4, 8};
    s.seriesNames = {QString(), "T", "P", "R"};
    s.series = {1, 2, 3};
    s.period = 2;
    s.scrollIndex = 7;
    CustomGraphView view(&host, QSize(400, 300));
    view.setSettings(s);
    for (int drawing = 1; drawing <= 2; ++drawing) {
        // Tags left from the first drawing would fail the comparison in the second.
        host.axisRecordTags.clear();
        ASSERT_FALSE(view.render().isNull());
        EXPECT_EQ(host.station.builds, drawing);
        // Period 2 stands for six hours, and the scroll index is passed on unchanged as the start.
        EXPECT_FLOAT_EQ(host.station.lastHours, 6.0f);
        EXPECT_EQ(host.station.lastStart, 7);
        EXPECT_TRUE(host.station.lastAdjust);  // daily rain is shown
        // Without this the loop below would pass on an empty list.
        ASSERT_FALSE(host.axisRecordTags.empty());
        for (float tag : host.axisRecordTags) EXPECT_EQ(tag, static_cast<float>(drawing));
    }
}

TEST(CustomGraphViewDrawing, WithoutStationDataOnlyTheGridAndKeyAreDrawn) {
    FakeCustomGraphHost host;
    host.hasStation = false;
    CustomGraphView view(&host, QSize(400, 300));
    view.setSettings(oneSeries());
    const QImage image = view.render();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(redPixelsInPlot(image, 32, 4), 0);
    // Missing station data is a normal state, not a failure, so nothing is logged.
    EXPECT_TRUE(host.logLines.isEmpty());
}

TEST(CustomGraphViewTypes, SetTypeReplacesThePlotterAndKeepsThePeriod) {
    // The view has to work with a null host, also when it renders at the end of this test.
    CustomGraphView view(nullptr, QSize(200, 200));
    view.setType(0);
    view.setPeriod(5);
    EXPECT_TRUE(dynamic_cast<const QNDCustomGraphPlotterRealTime*>(view.getGraphPlotter().get()));
    EXPECT_FALSE(view.getGraphPlotter()->isBar());
    view.setType(8);
    ASSERT_TRUE(view.getGraphPlotter());
    EXPECT_TRUE(view.getGraphPlotter()->isBar());
    EXPECT_FALSE(dynamic_cast<const QNDCustomGraphPlotterRealTime*>(view.getGraphPlotter().get()));
    // Type 8 offers only four periods, yet the stored 5 is neither clamped nor reset when the type
    // changes.
    EXPECT_EQ(view.settings().period, 5);
    // Another type leaves no plotter; the view still draws its background and title.
    view.setType(11);
    EXPECT_FALSE(view.getGraphPlotter());
    EXPECT_FALSE(view.render().isNull());
}

TEST(CustomGraphViewTypes, ADrawingKeepsThePlotterItStartedWith) {
    CustomGraphView view(nullptr, QSize(200, 200));
    view.setType(0);
    // This shared pointer stands for a drawing in progress: setType must put a new plotter in the
    // view and leave the held one untouched.
    const std::shared_ptr<const CustomGraphPlotter> held = view.getGraphPlotter();
    view.setType(3);
    // The old plotter is still alive here, so the new one cannot have reused its address and the
    // comparison is reliable.
    EXPECT_NE(view.getGraphPlotter(), held);
    // A count of 1 shows that the view has let go of the old plotter completely.
    EXPECT_EQ(held.use_count(), 1);  // still alive for whoever holds it
}

TEST(CustomGraphViewScroll, NoDisplayStoresOnlyAndTheNextDrawingUsesIt) {
    FakeCustomGraphHost host;
    CustomGraphView view(&host, QSize(300, 200));
    view.setSettings(oneSeries());
    int redisplays = 0;
    // The callback is installed after the settings, so only the scroll calls below are counted.
    view.setRedisplay([&] { ++redisplays; });
    view.setScrollIndexNoDisplay(42);
    EXPECT_EQ(redisplays, 0);
    EXPECT_EQ(view.scrollIndex(), 42);
    ASSERT_FALSE(view.render().isNull());
    EXPECT_EQ(host.station.lastStart, 42);
    // The displaying setter asks for exactly one redisplay.
    view.setScrollIndex(3);
    EXPECT_EQ(redisplays, 1);
}

TEST(CustomGraphWebPicture, IsAJpegOfExactlyTheWebSizeAtQuality90) {
    FakeCustomGraphHost host;
    CustomGraphWebWindow window(&host);
    window.view().setSettings(oneSeries());
    window.setWidth(314);
    window.setHeight(232);
    // The frame is 20 higher than the height that was set, 232 + 20 = 252, while the picture
    // itself keeps the 232.
    EXPECT_EQ(window.frame(), QRect(0, 0, 314, 252));
    const QByteArray jpeg = window.view().getAsJpeg();
    ASSERT_FALSE(jpeg.isEmpty());
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer, "jpeg");
    EXPECT_EQ(reader.size(), QSize(314, 232));

    // The same bytes as the picture encoded once at quality 90.
    QByteArray expected;
    // Comparing whole files also proves the quality setting, which the size check cannot see. It
    // relies on two renders of unchanged settings giving identical pixels.
    QBuffer out(&expected);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(90);
    ASSERT_TRUE(writer.write(window.view().render()));
    EXPECT_EQ(jpeg, expected);

    // Changing only the width keeps the height.
    window.setWidth(500);
    EXPECT_EQ(window.frame(), QRect(0, 0, 500, 252));
}

TEST(CustomGraphWebPicture, AnUnusableSizeGivesNoPictureAndALogLine) {
    // The last size has an area of about 4.6 × 10^18, which overflows 32 bits but fits in a signed
    // 64-bit integer, so the area has to be computed in the wider type to be refused.
    struct Case {
        const char* what;
        QSize size;
    } cases[] = {
        {"zero width", QSize(0, 232)},
        {"zero height", QSize(314, 0)},
        {"negative", QSize(-5, 232)},
        {"too wide", QSize(CustomGraphView::kMaxSide + 1, 10)},
        {"too many pixels", QSize(30000, 30000)},
        {"beyond an int's area", QSize(2147483647, 2147483647)},
    };
    for (const Case& c : cases) {
        // A fresh host for each case keeps the expected log count at one.
        FakeCustomGraphHost host;
        CustomGraphWebWindow window(&host);
        window.view().setSettings(oneSeries());
        window.setWidth(c.size.width());
        window.setHeight(c.size.height());
        EXPECT_TRUE(window.view().getAsJpeg().isEmpty()) << c.what;
        // This stops the test when nothing was logged, because the next lines read the first
        // entry.
        ASSERT_EQ(host.logLines.size(), 1) << c.what;
        EXPECT_TRUE(host.logLines[0].contains(QStringLiteral("Garden"))) << c.what;
        EXPECT_TRUE(host.logLines[0].contains(QString::number(c.size.width()))) << c.what;
    }
}

}  // namespace

namespace {

/// Mostly red pixels in the columns from x0 to x1 (left edge inclusive), bottom 36 rows
/// and title rows left out.
int redPixelsInColumns(const QImage& image, int x0, int x1) {
    int count = 0;
    for (int y = 20; y < image.height() - 20; ++y)
        for (int x = x0; x < x1; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits are looser than in redPixelsInPlot because scale labels are thin text,
            // whose smoothed edges blend with the background.
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ++count;
        }
    return count;
}

TEST(CustomGraphViewScales, ColumnsFollowTheShownSeriesAndRepeatAbove500Wide) {
    FakeCustomGraphHost host;
    host.station.validation = [](int) { return 0; };  // no curve: only the scales are red
    CustomGraphSettings s = oneSeries();
    s.series = {0, 1, 2};  // series 1 none: temperature takes the first column
    // Colours belong to the series slot, not to the column: the second slot is red and is drawn in
    // the first column, the third is blue and lands in the second. Red between 36 and 64 would
    // mean that the empty slot had kept a column.
    s.colours[1] = QColor::fromRgbF(1.0f, 0.0f, 0.0f);
    s.colours[2] = QColor::fromRgbF(0.0f, 0.0f, 1.0f);
    CustomGraphView view(&host, QSize(500, 300));
    view.setSettings(s);
    QImage image = view.render();
    EXPECT_GT(redPixelsInColumns(image, 4, 32), 20);
    EXPECT_EQ(redPixelsInColumns(image, 36, 64), 0);
    // At 500 the scales are not repeated, so the strip a right-hand copy would fill has no red.
    EXPECT_EQ(redPixelsInColumns(image, 500 - 64, 500), 0);

    // One more unit of width is enough to switch the second set of scales on.
    view.setSize(QSize(501, 300));
    image = view.render();
    EXPECT_GT(redPixelsInColumns(image, 4, 32), 20);
    // Mirrored: the first column ends 4 from the right edge.
    EXPECT_GT(redPixelsInColumns(image, 501 - 4 - 20, 501 - 4), 20);
}

}  // namespace
