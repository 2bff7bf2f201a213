// Layers laid over by hand against the painter's drawImage(): the hand-laid pixels
// must be the painter's to the byte, on both kinds of picture image, wherever the
// layer lands and however it is clipped.

#include "gauges/panel/SourceOver.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <random>

namespace {

/// A premultiplied layer with every kind of pixel: clear runs (longer than the
/// eight-at-a-time skip), opaque ones and partial ones.
QImage mixedLayer(QSize size, unsigned seed) {
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(0u);
    // The fixed seed makes the layer repeatable within a build, and the painter and the hand-laid
    // way receive the same layer, so the comparison does not rest on particular colours.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The kind changes every 11 pixels and shifts by one from row to row. Row 0 is clear
            // at x = 0 to 10 and 44 to 54, row 1 at 33 to 43, so clear runs start at differing
            // offsets.
            const int kind = (x / 11 + y) % 4;  // clear, opaque, partial, faint
            if (kind == 0) continue;
            // Faint alphas run from 1 to 8, where rounding in the blend shows most; partial ones
            // may take any value from 0 to 255.
            const int a = kind == 1 ? 255 : kind == 2 ? byte(random) : 1 + byte(random) % 8;
            line[x] = qPremultiply(qRgba(byte(random), byte(random), byte(random), a));
        }
    }
    return layer;
}

QImage background(QImage::Format format, QSize size) {
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // An RGB32 picture has no transparency, so its alpha byte is kept at 255. The
            // premultiplied picture gets varying alphas, which also tests blending onto partly
            // clear pixels.
            const int a = format == QImage::Format_RGB32 ? 255 : (x * 7 + y * 3) % 256;
            line[x] = qPremultiply(qRgba((x * 5) % 256, (y * 9) % 256, (x + y) % 256, a));
        }
    }
    return image;
}

// The part is in the layer's own coordinates; the point and the clip are in the picture's, and
// both may reach outside it.
struct Placement {
    const char* name;
    QRect part;  // of the 60 x 120 layer
    QPoint at;
    QRect clip;
};

}  // namespace

TEST(SourceOver, LaysALayerOverAsThePainterDoes) {
    // At (170, 100) a 30 x 60 corner of the layer stays on the 200 x 160 picture, and at (-25,
    // -40) a 35 x 80 one does. In the last case the layer ends at x = 79 and the clip starts at
    // 100, so nothing may change.
    const Placement placements[] = {
        {"whole layer inside", QRect(0, 0, 60, 120), QPoint(20, 15), QRect(0, 0, 200, 160)},
        {"part of the layer", QRect(7, 13, 30, 90), QPoint(40, 30), QRect(0, 0, 200, 160)},
        {"clipped to a band", QRect(0, 0, 60, 120), QPoint(20, 15), QRect(30, 40, 25, 50)},
        {"past the right and bottom", QRect(0, 0, 60, 120), QPoint(170, 100),
         QRect(0, 0, 200, 160)},
        {"past the left and top", QRect(0, 0, 60, 120), QPoint(-25, -40),
         QRect(-50, -50, 300, 300)},
        {"clip beside it", QRect(0, 0, 60, 120), QPoint(20, 15), QRect(100, 0, 50, 160)},
    };
    const QImage layer = mixedLayer(QSize(60, 120), 7);
    for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        for (const Placement& p : placements) {
            SCOPED_TRACE(::testing::Message() << p.name << ", format " << format);
            QImage byPainter = background(format, QSize(200, 160));
            // A deep copy gives the second picture pixels of its own; a plain assignment would
            // share them, and canLayOver() would refuse the picture.
            QImage byHand = byPainter.copy();
            {
                // The inner block ends the painter before the pictures are compared. The target
                // has the size of the part, so the painter blends without scaling.
                QPainter painter(&byPainter);
                painter.setClipRect(p.clip);
                painter.drawImage(QRectF(p.at, p.part.size()), layer, p.part);
            }
            ASSERT_TRUE(gaugecanvas::canLayOver(byHand));
            gaugecanvas::layOver(byHand, layer, p.part, p.at, p.clip);
            EXPECT_EQ(byHand, byPainter);
        }
    }
}

TEST(SourceOver, LeavesToThePainterWhatItCannotLayByHand) {
    // The pixels are never set, because the answer depends on format, device pixel ratio and
    // sharing, not on contents.
    QImage premultiplied(20, 20, QImage::Format_ARGB32_Premultiplied);
    QImage opaque(20, 20, QImage::Format_RGB32);
    QImage straight(20, 20, QImage::Format_ARGB32);
    QImage sixteenBit(20, 20, QImage::Format_RGB16);
    QImage doubled(40, 40, QImage::Format_ARGB32_Premultiplied);
    doubled.setDevicePixelRatio(2.0);
    QImage shared = premultiplied;  // a painter on either copy would draw elsewhere
    EXPECT_FALSE(gaugecanvas::canLayOver(premultiplied));
    EXPECT_FALSE(gaugecanvas::canLayOver(shared));
    // Dropping the second handle leaves the first image as the sole owner of its pixels, so the
    // same image that was refused is now accepted.
    shared = QImage();
    EXPECT_TRUE(gaugecanvas::canLayOver(premultiplied));
    EXPECT_TRUE(gaugecanvas::canLayOver(opaque));
    EXPECT_FALSE(gaugecanvas::canLayOver(straight));
    EXPECT_FALSE(gaugecanvas::canLayOver(sixteenBit));
    EXPECT_FALSE(gaugecanvas::canLayOver(doubled));
}
