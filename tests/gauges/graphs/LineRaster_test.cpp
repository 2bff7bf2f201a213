// The graph lines' own coverage against what a painter strokes with the same pen:
// straight and steep segments, gentle and sharp bends (the miter and its cut-off),
// the tiny segments a column reduction leaves at a peak, a reversal, parts outside
// the mask, and a mask used again after a drawing.

#include "gauges/graphs/LineRaster.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int kSize = 40;

/// A painter's coverage (0-255) of one stroke of `points` with flat caps and miter
/// joins.
QImage painterStroke(const std::vector<QPointF>& points, double width) {
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QColor(0, 0, 255), width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    QPainterPath path;
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    p.strokePath(path, pen);
    return image;
}

std::vector<int> ownStroke(graphraster::LineCoverage& mask, const std::vector<QPointF>& points,
                           double width) {
    std::vector<int> levels(kSize * kSize, 0);
    mask.reset(kSize, kSize);
    mask.strokePolyline(points.data(), points.size(), width);
    (void)mask.take([&](int x, int y, float c) {
        EXPECT_GT(c, 0.0f);
        EXPECT_LE(c, 1.0f);
        levels[static_cast<size_t>(y * kSize + x)] = static_cast<int>(c * 255.0f + 0.5f);
    });
    return levels;
}

TEST(LineRasterTest, CoverageMatchesAPainterStroke) {
    struct Case {
        const char* name;
        std::vector<QPointF> points;
        double width;
    };
    const Case cases[] = {
        {"gentle line", {{2, 20}, {30, 10}}, 1.7},
        {"steep line between pixels", {{10.3, 35}, {10.4, 3}}, 1.7},
        {"wide pen, gentle bend (miter)", {{3, 30}, {15, 20}, {35, 18}}, 3.0},
        {"right angle (miter)", {{5, 30}, {20, 30}, {20, 5}}, 1.7},
        {"sharp peak (miter cut off)", {{5, 30}, {10, 5}, {15, 30}}, 1.7},
        {"peak with a tiny top segment", {{5, 30}, {10, 5}, {10.0066, 5.001}, {15, 30}}, 1.7},
        {"reversals within a pixel",
         {{5, 30}, {10, 5}, {10.0066, 5.5}, {10.01, 5.2}, {15, 30}},
         1.7},
        {"column zigzag", {{8, 30}, {8.01, 6}, {8.02, 28}, {9.1, 12}, {9.12, 33}, {10.3, 20}}, 1.7},
        {"beyond every border", {{-10, 45}, {20, -5}, {50, 25}}, 1.7},
    };
    graphraster::LineCoverage mask;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage expected = painterStroke(c.points, c.width);
        const std::vector<int> actual = ownStroke(mask, c.points, c.width);
        int worst = 0;
        QPoint at;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const int d = std::abs(qAlpha(expected.pixel(x, y)) -
                                       actual[static_cast<size_t>(y * kSize + x)]);
                if (d > worst) {
                    worst = d;
                    at = QPoint(x, y);
                }
            }
        }
        EXPECT_LE(worst, 8) << "at " << at.x() << "," << at.y();
    }
}

TEST(LineRasterTest, TakeEmptiesTheMaskAndReportsWhatWasTouched) {
    graphraster::LineCoverage mask;
    mask.reset(kSize, kSize);
    const std::vector<QPointF> line{{4.0, 10.5}, {20.0, 10.5}};
    mask.strokePolyline(line.data(), line.size(), 2.0);
    const QRect touched = mask.take([](int, int, float) {});
    EXPECT_EQ(touched, QRect(QPoint(4, 9), QPoint(20, 11)));

    // A second stroke after take() is drawn on its own: nothing of the first stays.
    const std::vector<QPointF> other{{30.0, 30.0}, {35.0, 30.0}};
    mask.strokePolyline(other.data(), other.size(), 2.0);
    int pixels = 0;
    (void)mask.take([&](int x, int y, float c) {
        EXPECT_GE(x, 30);
        EXPECT_LE(x, 35);
        EXPECT_GE(y, 29);
        EXPECT_LE(y, 30);
        if (c > 0.99f) ++pixels;
    });
    EXPECT_EQ(pixels, 5 * 2);

    // Nothing drawn, or nothing but points that are no numbers: nothing touched.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<QPointF> broken{{nan, 3.0}, {5.0, nan}};
    mask.strokePolyline(broken.data(), broken.size(), 2.0);
    EXPECT_TRUE(mask.take([](int, int, float) { ADD_FAILURE(); }).isEmpty());
}

}  // namespace
