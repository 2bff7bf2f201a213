// The shadow silhouette and the opaque part of a layer, against the plain way of
// working them out (every pixel blurred and tinted, every pixel scanned): the fast
// ones skip what is clear and must give the same pixels to the bit.

#include "gauges/panel/ShadowSilhouette.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "gauges/panel/GaugeCanvas.h"

namespace {

/// Every pixel of `area` blurred horizontally, then vertically, each sum adding its
/// taps from the first to the last, then tinted.
QImage plainSilhouette(const QImage& layer, const QRect& area, double sigma, const QColor& colour) {
    // Pixels are kept row by row in one array, so (x, y) of the area sits at y * w + x. The area
    // must lie inside the layer, because the rows are read without a bounds check.
    const int w = area.width();
    const int h = area.height();
    std::vector<float> a(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f);
    for (int y = 0; y < h; ++y) {
        const QRgb* line =
            reinterpret_cast<const QRgb*>(layer.constScanLine(area.y() + y)) + area.x();
        // Just the alpha counts, scaled to 0..1; the layer's own colours have no part in the
        // silhouette.
        for (int x = 0; x < w; ++x) a[static_cast<size_t>(y * w + x)] = qAlpha(line[x]) / 255.0f;
    }
    // A sigma of 0 means no blur: the alphas go straight to the tinting.
    if (sigma > 0.0) {
        // The weights come from the tested module, so this comparison covers how they are applied,
        // not their values. The loops read taps 0 to 2 * r, which fits a kernel of odd length with
        // its centre at index r.
        const std::vector<float> k = gaugecanvas::gaussian(sigma);
        const int r = static_cast<int>(k.size() / 2);
        // Anything outside the area counts as clear, even where the layer has ink there. For a cut
        // that starts inside the drawing, the ink beyond its edge therefore adds nothing to the
        // blur.
        const auto value = [&](const std::vector<float>& v, int x, int y) {
            return x < 0 || x >= w || y < 0 || y >= h ? 0.0f : v[static_cast<size_t>(y * w + x)];
        };
        // The horizontal pass writes to a second buffer. Writing back into the first would feed
        // pixels already blurred into the sums of their right-hand neighbours.
        std::vector<float> across(a.size(), 0.0f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0.0f;
                // The order of the taps matters: float addition rounds at each step, so another
                // order could change the last bits and, after rounding to bytes, a pixel.
                for (int i = 0; i <= 2 * r; ++i) {
                    const float term = k[static_cast<size_t>(i)] * value(a, x + i - r, y);
                    sum += term;
                }
                across[static_cast<size_t>(y * w + x)] = sum;
            }
        // The vertical pass reads the finished horizontal result, so it can reuse the first buffer
        // for its output.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0.0f;
                for (int i = 0; i <= 2 * r; ++i) {
                    const float term = k[static_cast<size_t>(i)] * value(across, x, y + i - r);
                    sum += term;
                }
                a[static_cast<size_t>(y * w + x)] = sum;
            }
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const float ca = colour.alphaF();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The clamp keeps a sum that rounding has pushed past 1 from overflowing a byte. Since
            // the format is premultiplied, each colour channel is multiplied by alpha: full
            // coverage with blue 0.9 and alpha 0.7 gives 0.63 * 255, stored as 161.
            const float alpha = std::clamp(a[static_cast<size_t>(y * w + x)] * ca, 0.0f, 1.0f);
            out.setPixel(x, y,
                         qRgba(qRound(colour.redF() * alpha * 255.0f),
                               qRound(colour.greenF() * alpha * 255.0f),
                               qRound(colour.blueF() * alpha * 255.0f), qRound(alpha * 255.0f)));
        }
    return out;
}

// A pixel counts as soon as its alpha is not 0, however faint. The result is the smallest
// rectangle around such pixels, and it stays a null rectangle when there are none.
QRect plainOpaquePart(const QImage& image) {
    QRect part;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) part |= QRect(x, y, 1, 1);
    return part;
}

// A new QImage has undefined contents, so it is cleared before painting. Antialiasing gives the
// edges partial alphas, which the blur and the opaque part must both respect.
QImage layerOf(QSize size, const std::function<void(QPainter&)>& draw) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    draw(p);
    return image;
}

TEST(ShadowSilhouetteTest, SameAsBlurringEveryPixel) {
    const QColor shade = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.3f);
    const QColor tinted = QColor::fromRgbF(0.2f, 0.5f, 0.9f, 0.7f);
    struct Case {
        const char* name;
        QSize size;
        std::function<void(QPainter&)> draw;
    };
    // The shapes aim at what skipping clear pixels could get wrong: gaps between islands, ink at
    // the very border, an alpha of just 1, and a layer with no ink at all.
    const std::vector<Case> cases = {
        {"dial with a needle",
         {61, 47},
         [](QPainter& p) {
             p.setBrush(QColor(255, 255, 255, 255));
             p.setPen(QPen(Qt::black, 2.0));
             p.drawEllipse(QRectF(8.5, 6.5, 40.0, 33.0));
             p.drawLine(QPointF(28, 23), QPointF(50, 10));
         }},
        {"two islands with clear rows and columns between",
         {53, 40},
         [](QPainter& p) {
             p.fillRect(QRectF(3.3, 2.6, 5.0, 4.0), QColor(0, 0, 0, 128));
             p.setPen(QPen(QColor(200, 10, 10, 200), 1.3));
             p.drawLine(QPointF(40, 30), QPointF(49, 37));
         }},
        {"text",
         {70, 24},
         [](QPainter& p) { p.drawText(QPointF(6, 17), QStringLiteral("1013.2 hPa")); }},
        {"one faint pixel at a corner",
         {9, 9},
         [](QPainter& p) { p.fillRect(QRect(0, 8, 1, 1), QColor(0, 0, 0, 1)); }},
        {"touching every edge",
         {17, 13},
         [](QPainter& p) {
             QPainterPath path;
             path.moveTo(0, 0);
             path.lineTo(17, 6);
             path.lineTo(0, 13);
             path.lineTo(8, 6);
             p.fillPath(path, QColor(30, 60, 90, 255));
         }},
        {"nothing drawn", {12, 5}, [](QPainter&) {}},
    };
    for (const Case& c : cases) {
        const QImage layer = layerOf(c.size, c.draw);
        EXPECT_EQ(gaugecanvas::opaquePart(layer), plainOpaquePart(layer)) << c.name;
        // The whole layer and a cut of it that starts inside the drawing.
        const QRect whole(QPoint(0, 0), c.size);
        // For the 61 x 47 dial this moves the left edge in by 20, the top by 1 and the bottom up
        // by 11, leaving a 41 x 35 area at (20, 1).
        const QRect cut = whole.adjusted(c.size.width() / 3, 1, 0, -c.size.height() / 4);
        for (const QRect& area : {whole, cut})
            for (const double sigma : {0.0, 0.4, 1.0, 2.0, 3.5})
                for (const QColor& colour : {shade, tinted}) {
                    const QImage fast = gaugecanvas::silhouette(layer, area, sigma, colour);
                    const QImage plain = plainSilhouette(layer, area, sigma, colour);
                    // A wrong size ends the test here, before the pixels are compared.
                    ASSERT_EQ(fast.size(), plain.size()) << c.name;
                    EXPECT_TRUE(fast == plain)
                        << c.name << ", area " << area.x() << "," << area.y() << " " << area.width()
                        << "x" << area.height() << ", sigma " << sigma << ", colour "
                        << qPrintable(colour.name());
                }
    }
}

TEST(ShadowSilhouetteTest, ALayerSeenBeforeGetsItsOwnSilhouetteBack) {
    const QColor shade = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.3f);
    // Rings with the same x have the same alphas whatever their opaque ink; another x shifts the
    // shape and so changes the alphas.
    const auto ring = [](QColor ink, double x) {
        return layerOf({40, 30}, [ink, x](QPainter& p) {
            p.setPen(QPen(ink, 2.0));
            p.drawEllipse(QRectF(x, 5.5, 20.0, 18.0));
        });
    };
    const QImage first = ring(Qt::black, 8.5);
    const QRect whole(0, 0, 40, 30);
    struct Case {
        const char* name;
        QImage layer;
        double sigma;
        QColor colour;
    };
    // The added pixel lies in a corner the ring does not touch and has the lowest alpha above 0,
    // so the two layers differ by the least possible amount.
    QImage onePixelMore = first.copy();
    onePixelMore.setPixel(0, 0, qRgba(0, 0, 0, 1));
    // Between a layer's two uses: more layers than are kept.
    std::vector<QImage> others;
    // The rings start at x = 1.0 and go up to 16.6 in steps of 0.4. None falls on 8.5, so each
    // differs from the first layer.
    for (int i = 0; i < 40; ++i) others.push_back(ring(Qt::black, 1.0 + i * 0.4));
    const std::vector<Case> cases = {
        {"the same layer again", first, 2.0, shade},
        {"one faint pixel more", onePixelMore, 2.0, shade},
        {"another blur", first, 1.0, shade},
        {"another tint", first, 2.0, QColor::fromRgbF(0.2f, 0.5f, 0.9f, 0.7f)},
        {"other colours, the same alpha", ring(QColor(200, 30, 30), 8.5), 2.0, shade},
    };
    // The first layer's silhouette is asked for again before each case, so a result kept for it is
    // at hand when the nearly equal request comes. A lookup that overlooked the blur, the tint or
    // a single pixel would hand back the wrong picture.
    for (const Case& c : cases) {
        (void)gaugecanvas::silhouette(first, whole, 2.0, shade);
        EXPECT_TRUE(gaugecanvas::silhouette(c.layer, whole, c.sigma, c.colour) ==
                    plainSilhouette(c.layer, whole, c.sigma, c.colour))
            << c.name;
    }
    const QImage before = gaugecanvas::silhouette(first, whole, 2.0, shade);
    for (const QImage& other : others) (void)gaugecanvas::silhouette(other, whole, 2.0, shade);
    // This must hold whether the first silhouette was still kept or had to be worked out anew
    // after the forty others.
    EXPECT_TRUE(gaugecanvas::silhouette(first, whole, 2.0, shade) == before);
    for (const QImage& other : others) {
        EXPECT_TRUE(gaugecanvas::silhouette(other, whole, 2.0, shade) ==
                    plainSilhouette(other, whole, 2.0, shade));
    }
}

TEST(ShadowSilhouetteTest, ThreadsDrawingAtOnceShareTheKeptSilhouettesAndEachGetsItsOwn) {
    // The panel's ticks and the pages' pictures draw on different threads at once,
    // some with the same layers: each must get its own layer's silhouette, whichever
    // thread worked out the one it is handed.
    const QColor shade = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.3f);
    std::vector<QImage> layers;
    for (int i = 0; i < 12; ++i) {
        layers.push_back(layerOf({36, 28}, [i](QPainter& p) {
            p.setPen(QPen(Qt::black, 1.5));
            p.drawEllipse(QRectF(3.5 + i, 4.5, 18.0, 16.0));
        }));
    }
    const QRect whole(0, 0, 36, 28);
    // The expected pictures are finished before the threads start and are then just read, so the
    // threads can share them without a lock.
    std::vector<QImage> expected;
    for (const QImage& layer : layers)
        expected.push_back(plainSilhouette(layer, whole, 2.0, shade));
    constexpr int kThreads = 4;
    // Each thread counts in its own element, so the counters need no lock, and the expectations
    // can run on the main thread once the others are done.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Thread t steps through the layers by t + 1, shifted by the round. With 12
                // layers, strides of 2, 3 and 4 visit 6, 4 and 3 different layers in one round,
                // for example 1, 4, 7, 10 for stride 3 in round 1; the shift brings in the rest
                // over later rounds.
                for (size_t k = 0; k < layers.size(); ++k) {
                    // Each thread in an order of its own, so that they meet on the same
                    // layers at different times.
                    const size_t i = (k * static_cast<size_t>(t + 1) + static_cast<size_t>(round)) %
                                     layers.size();
                    if (!(gaugecanvas::silhouette(layers[i], whole, 2.0, shade) == expected[i]))
                        ++wrong[static_cast<size_t>(t)];
                }
            }
        });
    }
    // All threads must have ended before their counters are read, and a joinable std::thread that
    // is destroyed ends the program.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace
