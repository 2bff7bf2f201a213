// The web cam's JPEG encoding: quality 90, the byte limit met by dropping the
// quality 10 at a time, and a picture still too big at quality 0 halved until it
// fits, its decoration drawn anew at each size.

#include "imaging/webcam/WebCamJpeg.h"

#include <gtest/gtest.h>

#include <QImage>

#include "imaging/webcam/webcam_fixture.h"

namespace {

namespace wc = qnd::webcam;
namespace fx = qnd::test::webcam;

TEST(WebCamJpeg, WithoutALimitOneEncodingAtQuality90) {
    const QImage picture = fx::scenePicture(320, 240);
    const wc::LimitedJpeg jpeg = wc::encodeWithinLimit(picture, 0);
    EXPECT_EQ(jpeg.encodings, 1);
    EXPECT_EQ(jpeg.quality, 90);
    EXPECT_EQ(jpeg.halvings, 0);
    EXPECT_EQ(jpeg.bytes, wc::encodeJpeg(picture, 90));
    EXPECT_EQ(QImage::fromData(jpeg.bytes, "jpeg").size(), QSize(320, 240));
}

TEST(WebCamJpeg, TheLimitLowersTheQualityTenAtATime) {
    const QImage picture = fx::noisePicture(400, 300);
    // Limits between the sizes at two qualities must stop at the lower one.
    for (const int expected : {80, 50, 10, 0}) {
        SCOPED_TRACE(expected);
        const qint64 limit = wc::encodeJpeg(picture, expected).size();
        ASSERT_LT(limit, wc::encodeJpeg(picture, expected + 10).size());
        const wc::LimitedJpeg jpeg = wc::encodeWithinLimit(picture, limit);
        EXPECT_EQ(jpeg.quality, expected);
        EXPECT_EQ(jpeg.encodings, (90 - expected) / 10 + 1);
        EXPECT_EQ(jpeg.halvings, 0);
        EXPECT_LE(jpeg.bytes.size(), limit);
        EXPECT_EQ(jpeg.size, picture.size());
    }
}

TEST(WebCamJpeg, APictureTooBigAtQualityZeroIsHalvedUntilItFits) {
    const QImage picture = fx::noisePicture(640, 480);
    const qint64 limit = wc::encodeJpeg(picture, 0).size() / 2;
    QList<QSize> decorated;
    const wc::LimitedJpeg jpeg = wc::encodeWithinLimit(picture, limit, [&](QImage& image) {
        decorated << image.size();
        image.setPixel(0, 0, qRgb(255, 0, 0));
    });
    ASSERT_FALSE(jpeg.bytes.isEmpty());
    EXPECT_LE(jpeg.bytes.size(), limit);
    EXPECT_GE(jpeg.halvings, 1);
    EXPECT_LE(jpeg.size.width(), 320);
    EXPECT_EQ(jpeg.size.width() * 3, jpeg.size.height() * 4);  // the aspect is kept
    EXPECT_EQ(QImage::fromData(jpeg.bytes, "jpeg").size(), jpeg.size);
    // Each size is decorated once, before its encodings.
    ASSERT_EQ(decorated.size(), jpeg.halvings + 1);
    EXPECT_EQ(decorated.first(), QSize(640, 480));
    EXPECT_EQ(decorated.last(), jpeg.size);
    // The decoration never reaches the caller's picture.
    EXPECT_NE(picture.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(WebCamJpeg, NothingToEncodeOrNothingSmallEnough) {
    EXPECT_TRUE(wc::encodeJpeg(QImage(), 90).isEmpty());
    EXPECT_TRUE(wc::encodeWithinLimit(QImage(), 130000).bytes.isEmpty());
    // No JPEG is 10 bytes long: the halving ends at one pixel with nothing.
    const wc::LimitedJpeg jpeg = wc::encodeWithinLimit(fx::noisePicture(64, 48), 10);
    EXPECT_TRUE(jpeg.bytes.isEmpty());
    EXPECT_EQ(jpeg.halvings, 6);
}

}  // namespace
