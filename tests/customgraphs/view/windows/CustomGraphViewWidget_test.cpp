// The screen widget shows exactly what the renderer draws at its size.

#include "customgraphs/view/windows/CustomGraphViewWidget.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "support/FakeCustomGraphHost.h"

namespace {

TEST(CustomGraphViewWidget, ShowsTheRenderedPictureAndRepaintsOnScroll) {
    FakeCustomGraphHost host;
    CustomGraphView view(&host);
    CustomGraphSettings s;
    s.name = QStringLiteral("Garden");
    s.seriesCodes = {0, 1};
    s.seriesNames = {QString(), QStringLiteral("Temperature")};
    s.series = {1, 0, 0};
    s.lineWidths = {2.0f, 0.0f, 0.0f};
    view.setSettings(s);
    host.station.value = [](DataTypeCode, int index) { return static_cast<float>(index % 30); };
    host.defaultAxis = {0.0f, 30.0f};

    CustomGraphViewWidget widget(view);
    widget.resize(420, 260);
    // Comparing two QImages also compares their formats, so the grabbed pixmap is brought to a
    // fixed one first. The size check that follows shows that the widget's size reached the view.
    const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(view.size(), QSize(420, 260));
    const QImage drawn = view.render(QSize(420, 260));
    ASSERT_EQ(shown.size(), drawn.size());
    EXPECT_EQ(shown, drawn);

    // The samples repeat every 30, so a scroll of 5 turns the first value from 0 into 5. A
    // multiple of 30 would bring back the same values and weaken the last check.
    view.setScrollIndex(5);
    const QImage scrolled = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(host.station.lastStart, 5);
    EXPECT_NE(scrolled, shown);
}

}  // namespace
