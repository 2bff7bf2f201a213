// The graph lines' own coverage against what a painter strokes with the same pen:
// straight and steep segments, gentle and sharp bends (the miter and its cut-off),
// the tiny segments a column reduction leaves at a peak, a reversal, parts outside
// the mask, and a mask used again after a drawing; the short straight dashes of a
// gust line, alone and laid by the hundred over one another.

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

/// The levels (0-255) `visit`-style coverage leaves, from a straight stroke.
std::vector<int> straightStroke(const graphraster::LineCoverage& mask, QPointF a, QPointF b,
                                double width, QRect& touched) {
    std::vector<int> levels(kSize * kSize, 0);
    std::vector<QPoint> visited;
    EXPECT_TRUE(mask.strokeStraight(a, b, width, touched, [&](int x, int y, float c) {
        EXPECT_GT(c, 0.0f);
        EXPECT_LE(c, 1.0f);
        visited.emplace_back(x, y);
        levels[static_cast<size_t>(y * kSize + x)] = static_cast<int>(c * 255.0f + 0.5f);
    }));
    for (QPoint p : visited) EXPECT_TRUE(touched.contains(p)) << p.x() << "," << p.y();
    return levels;
}

TEST(LineRasterTest, AStraightStrokeEqualsTheSameStrokeThroughTheMask) {
    struct Case {
        const char* name;
        QPointF a, b;
        double width;
    };
    const Case cases[] = {
        {"a dash between pixels", {10.3, 20.4}, {12.3, 20.4}, 1.0},
        {"a dash drawn right to left", {12.7, 7.5}, {10.7, 7.5}, 1.7},
        {"a dash on pixel edges", {4.0, 9.5}, {6.0, 9.5}, 1.0},
        {"a column", {20.25, 30.6}, {20.25, 3.1}, 2.0},
        {"a narrow pen", {5.1, 5.2}, {9.9, 5.2}, 0.3},
        {"past the left and top borders", {-3.0, 0.2}, {2.5, 0.2}, 1.7},
        {"past the right and bottom borders", {38.2, 39.6}, {44.0, 39.6}, 1.7},
        {"a column past the bottom", {39.5, 30.0}, {39.5, 60.0}, 1.5},
    };
    graphraster::LineCoverage mask;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> throughMask = ownStroke(mask, {c.a, c.b}, c.width);
        QRect touched;
        const std::vector<int> straight = straightStroke(mask, c.a, c.b, c.width, touched);
        for (size_t i = 0; i < straight.size(); ++i)
            EXPECT_LE(std::abs(straight[i] - throughMask[i]), 1) << i % kSize << "," << i / kSize;
        EXPECT_FALSE(touched.isEmpty());
    }

    // Not along a row or a column, or not a number: left to the mask.
    QRect touched;
    const auto never = [](int, int, float) { ADD_FAILURE(); };
    EXPECT_FALSE(mask.strokeStraight({1.0, 1.0}, {5.0, 5.5}, 1.0, touched, never));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(mask.strokeStraight({nan, 1.0}, {5.0, 1.0}, 1.0, touched, never));
    // Of no length, or wholly outside: nothing.
    EXPECT_TRUE(mask.strokeStraight({5.0, 5.0}, {5.0, 5.0}, 1.0, touched, never));
    EXPECT_TRUE(touched.isEmpty());
    EXPECT_TRUE(mask.strokeStraight({50.0, 5.0}, {60.0, 5.0}, 1.0, touched, never));
    EXPECT_TRUE(touched.isEmpty());
}

TEST(LineRasterTest, DashesLaidOverOneAnotherMatchAPainterPathOfThem) {
    // A painter strokes the pieces of one path as strokes laid one over another (each
    // adds its coverage over what the ones before left), not as their union: a
    // gust line's dashes, many to a pixel on a long graph, are drawn that way.
    struct Case {
        const char* name;
        double step;  ///< between one dash and the next
        double width;
    };
    const Case cases[] = {
        {"fifty days: a hundred and more to a column", 0.007, 1.0},
        {"a week", 0.047, 1.5},
        {"a day", 0.33, 1.0},
        {"apart", 1.0, 2.0},
    };
    graphraster::LineCoverage mask;
    mask.reset(kSize, kSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage expected(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        std::vector<float> alpha(kSize * kSize, 0.0f);
        QPainterPath path;
        unsigned seed = 1;
        for (double x = 2.0; x < 30.0; x += c.step) {
            seed = seed * 1103515245u + 12345u;
            const double y = 10.0 + (seed >> 16) % 1000 / 1000.0 * 5.0 + x * 0.3;
            path.moveTo(x, y);
            path.lineTo(x + 2.0, y);
            QRect touched;
            ASSERT_TRUE(mask.strokeStraight(
                {x, y}, {x + 2.0, y}, c.width, touched, [&](int px, int py, float cover) {
                    float& a = alpha[static_cast<size_t>(py * kSize + px)];
                    a += cover * (1.0f - a);
                }));
        }
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing, true);
            QPen pen(QColor(0, 0, 255), c.width);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            p.strokePath(path, pen);
        }
        int worst = 0;
        QPoint at;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const int own =
                    static_cast<int>(alpha[static_cast<size_t>(y * kSize + x)] * 255.0f + 0.5f);
                const int d = std::abs(qAlpha(expected.pixel(x, y)) - own);
                if (d > worst) {
                    worst = d;
                    at = QPoint(x, y);
                }
            }
        }
        EXPECT_LE(worst, 8) << "at " << at.x() << "," << at.y();
    }
}

}  // namespace
