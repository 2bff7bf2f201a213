// The camera adjustments on known pixels: neutral values change nothing in any
// format, each control moves a pixel by its formula, and noise reduction calms
// a noisy flat patch without softening an edge.

#include "imaging/webcam/ImageAdjustments.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QRandomGenerator>

namespace {

namespace wc = qnd::webcam;

/// A picture whose every pixel differs, with a varying alpha.
QImage pattern(QImage::Format format) {
    QImage picture(37, 23, QImage::Format_ARGB32);
    QRandomGenerator random(27);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, random.generate());
    return picture.convertToFormat(format);
}

QImage flat(QColor colour, int width = 8, int height = 8) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

TEST(ImageAdjustments, NeutralValuesLeaveThePictureUnchanged) {
    const wc::AdjustmentValues neutral{1.0, 0.0, 1.0, 0.0, 0.0, 0.0};
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888}) {
        SCOPED_TRACE(format);
        const QImage picture = pattern(format);
        const QImage adjusted = wc::applyAdjustments(picture, neutral);
        EXPECT_EQ(adjusted.format(), format);
        EXPECT_EQ(adjusted, picture);
    }
    EXPECT_TRUE(wc::applyAdjustments(QImage(), wc::AdjustmentValues{}).isNull());
}

struct PixelCase {
    const char* name;
    wc::AdjustmentValues values;
    QColor in;
    QColor out;
};

TEST(ImageAdjustments, EachControlMovesAPixelByItsFormula) {
    // Noise reduction off, so only the control under test acts.
    const auto with = [](double s, double b, double k, double ev) {
        return wc::AdjustmentValues{s, b, k, ev, 0.0, 0.0};
    };
    const PixelCase cases[] = {
        // Rec. 709 luma of (200, 100, 50) is 117.65.
        {"saturation 0", with(0.0, 0.0, 1.0, 0.0), {200, 100, 50}, {118, 118, 118}},
        {"saturation 2", with(2.0, 0.0, 1.0, 0.0), {120, 100, 90}, {136, 96, 76}},
        {"brightness +0.2", with(1.0, 0.2, 1.0, 0.0), {30, 128, 230}, {81, 179, 255}},
        {"brightness -0.2", with(1.0, -0.2, 1.0, 0.0), {30, 128, 230}, {0, 77, 179}},
        {"contrast 1.5", with(1.0, 0.0, 1.5, 0.0), {100, 128, 200}, {86, 128, 236}},
        {"contrast 0.5", with(1.0, 0.0, 0.5, 0.0), {100, 128, 200}, {114, 128, 164}},
        {"EV +1", with(1.0, 0.0, 1.0, 1.0), {40, 100, 200}, {80, 200, 255}},
        {"EV -1", with(1.0, 0.0, 1.0, -1.0), {40, 100, 200}, {20, 50, 100}},
        // Colour comes before exposure: grey 118 first, then doubled.
        {"saturation 0 then EV +1", with(0.0, 0.0, 1.0, 1.0), {200, 100, 50}, {236, 236, 236}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage adjusted = wc::applyAdjustments(flat(c.in), c.values);
        EXPECT_EQ(adjusted.pixelColor(3, 3), c.out) << qPrintable(adjusted.pixelColor(3, 3).name());
    }
}

TEST(ImageAdjustments, AlphaIsKept) {
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(QColor(200, 100, 50, 77));
    const QImage adjusted =
        wc::applyAdjustments(picture, wc::AdjustmentValues{0.0, 0.1, 1.2, 0.5, 0.02, 0.4});
    EXPECT_EQ(qAlpha(adjusted.pixel(1, 1)), 77);
}

/// The variance of the green channel over the picture.
double variance(const QImage& picture) {
    double sum = 0.0, squares = 0.0;
    const double n = picture.width() * picture.height();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const double g = qGreen(picture.pixel(x, y));
            sum += g;
            squares += g * g;
        }
    return squares / n - (sum / n) * (sum / n);
}

TEST(ImageAdjustments, NoiseReductionCalmsANoisyFlatPatch) {
    QImage picture = flat(QColor(128, 128, 128), 64, 64);
    QRandomGenerator random(7);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int g = 128 + random.bounded(-4, 5);
            picture.setPixel(x, y, qRgb(g, g, g));
        }
    const wc::AdjustmentValues defaults;  // noise level 0.02, sharpness 0.4
    const QImage reduced = wc::reduceNoise(picture, defaults.noiseLevel, defaults.sharpness);
    const double before = variance(picture);
    const double after = variance(reduced);
    EXPECT_GT(before, 5.0);
    EXPECT_LT(after, before / 2.0) << before << " -> " << after;
}

TEST(ImageAdjustments, NoiseReductionKeepsAStepEdge) {
    QImage picture = flat(QColor(60, 60, 60), 16, 8);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 8; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(190, 190, 190));
    const wc::AdjustmentValues defaults;
    const QImage reduced = wc::reduceNoise(picture, defaults.noiseLevel, defaults.sharpness);
    for (int y = 0; y < picture.height(); ++y) {
        SCOPED_TRACE(y);
        // The two sides of the edge end no closer than they were.
        EXPECT_LE(qGreen(reduced.pixel(7, y)), 60);
        EXPECT_GE(qGreen(reduced.pixel(8, y)), 190);
        // Away from it the flat parts are untouched.
        EXPECT_EQ(qGreen(reduced.pixel(2, y)), 60);
        EXPECT_EQ(qGreen(reduced.pixel(13, y)), 190);
    }
}

}  // namespace
