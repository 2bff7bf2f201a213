// The web cam's size table and how a picture is fitted into a size: aspect
// ratio kept, enlarged or reduced, and never a read past the table.

#include "imaging/webcam/WebCamSizes.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

namespace wc = qnd::webcam;

struct FitCase {
    QSize picture;
    QSize box;
    QSize expected;
    double scale;
};

TEST(WebCamSizes, PicturesFitInsideTheAskedSizeWithTheirAspectKept) {
    const FitCase cases[] = {
        // A 640 × 480 camera into every menu size.
        {{640, 480}, wc::sizeForIndex(0), {320, 240}, 0.5},
        {{640, 480}, wc::sizeForIndex(1), {640, 480}, 1.0},
        {{640, 480}, wc::sizeForIndex(2), {768, 576}, 1.2},
        {{640, 480}, wc::sizeForIndex(3), {800, 600}, 1.25},
        {{640, 480}, wc::sizeForIndex(4), {1280, 960}, 2.0},
        {{640, 480}, wc::sizeForIndex(5), {1280, 960}, 2.0},
        {{640, 480}, wc::sizeForIndex(6), {1600, 1200}, 2.5},
        {{1600, 1200}, {320, 240}, {320, 240}, 0.2},
        {{320, 240}, {1280, 1024}, {1280, 960}, 4.0},
        // A wide picture is limited by its width, a tall one by its height.
        {{1920, 1080}, {640, 480}, {640, 360}, 1.0 / 3.0},
        {{480, 640}, {640, 480}, {360, 480}, 0.75},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height()
                                        << " into " << c.box.width() << "x" << c.box.height());
        EXPECT_DOUBLE_EQ(wc::fitScale(c.picture, c.box), c.scale);
        EXPECT_EQ(wc::fittedSize(c.picture, c.box), c.expected);
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(QColor(10, 120, 200));
        const QImage scaled = wc::scaledToFit(picture, c.box);
        EXPECT_EQ(scaled.size(), c.expected);
        // Smooth scaling of a flat colour keeps the colour.
        EXPECT_EQ(scaled.pixel(c.expected.width() / 2, c.expected.height() / 2),
                  picture.pixel(0, 0));
    }
}

TEST(WebCamSizes, TheMenuTableAndIndicesOutsideIt) {
    const QSize table[wc::kSizeCount] = {{320, 240},  {640, 480},   {768, 576},  {800, 600},
                                         {1280, 960}, {1280, 1024}, {1600, 1200}};
    for (int i = 0; i < wc::kSizeCount; ++i) EXPECT_EQ(wc::sizeForIndex(i), table[i]) << i;
    // A hand-edited setting must not read past the table.
    EXPECT_EQ(wc::sizeForIndex(-1), table[0]);
    EXPECT_EQ(wc::sizeForIndex(7), table[6]);
    EXPECT_EQ(wc::sizeForIndex(1000), table[6]);
}

TEST(WebCamSizes, EmptyPicturesAndSizesGiveNothing) {
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    EXPECT_TRUE(wc::scaledToFit(QImage(), {320, 240}).isNull());
    EXPECT_TRUE(wc::scaledToFit(picture, {0, 240}).isNull());
    EXPECT_TRUE(wc::fittedSize({0, 0}, {320, 240}).isEmpty());
    EXPECT_EQ(wc::fitScale({640, 480}, {}), 0.0);
    // A sliver still gets a row of pixels.
    EXPECT_EQ(wc::fittedSize({4000, 2}, {320, 240}), QSize(320, 1));
}

}  // namespace
