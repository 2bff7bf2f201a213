// The web pictures' own JPEG writer against the image writer: the same bytes for
// pictures of every kind the graphs and the gauge panel hand it, and nothing for
// nothing.

#include "gauges/jpeg/JpegWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

namespace {

QByteArray imageWriterBytes(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image.convertToFormat(QImage::Format_RGB32)));
    return bytes;
}

/// Lines, text and gradients: every block and both chroma planes busy.
QImage picture(QSize size, QImage::Format format) {
    QImage image(size, format);
    image.fill(QColor(250, 245, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient fade(0.0, 0.0, size.width(), size.height());
    fade.setColorAt(0.0, QColor(20, 60, 200, 180));
    fade.setColorAt(1.0, QColor(220, 40, 20, 90));
    p.fillRect(QRect(QPoint(0, 0), size / 2), fade);
    p.setPen(QPen(QColor(0, 0, 255), 1.7));
    for (int x = 0; x + 7 < size.width(); x += 7)
        p.drawLine(x, (x * 13) % std::max(size.height(), 1), x + 7,
                   (x * 29) % std::max(size.height(), 1));
    p.setPen(Qt::black);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QStringLiteral("12:00 Mar 14"));
    return image;
}

TEST(JpegWriterTest, BytesEqualTheImageWriters) {
    struct Case {
        const char* name;
        QSize size;
        QImage::Format format;
        int quality;
    };
    const Case cases[] = {
        {"web picture", {500, 180}, QImage::Format_RGB32, 90},
        {"window picture", {700, 250}, QImage::Format_RGB32, 90},
        {"a dial's picture", {130, 148}, QImage::Format_ARGB32_Premultiplied, 95},
        {"a thermometer's picture", {73, 208}, QImage::Format_ARGB32_Premultiplied, 95},
        {"the whole gauge panel", {860, 400}, QImage::Format_ARGB32_Premultiplied, 95},
        {"odd size: partial blocks", {301, 117}, QImage::Format_RGB32, 90},
        {"one pixel", {1, 1}, QImage::Format_RGB32, 90},
        {"translucent pixels", {120, 40}, QImage::Format_ARGB32_Premultiplied, 90},
        {"packed RGB", {64, 48}, QImage::Format_RGB888, 90},
        {"other qualities", {200, 100}, QImage::Format_RGB32, 35},
        {"best quality", {200, 100}, QImage::Format_RGB32, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = picture(c.size, c.format);
        const QByteArray expected = imageWriterBytes(image, c.quality);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(picturejpeg::encode(image, c.quality), expected);
    }

    // A high-resolution picture keeps its density.
    QImage dense = picture({100, 50}, QImage::Format_RGB32);
    dense.setDotsPerMeterX(7874);
    dense.setDotsPerMeterY(3937);
    EXPECT_EQ(picturejpeg::encode(dense, 90), imageWriterBytes(dense, 90));
}

TEST(JpegWriterTest, NoDataWhereTheEncoderCannotWrite) {
    EXPECT_TRUE(picturejpeg::encode(QImage(), 90).isEmpty());
    // Wider than a JPEG can be: the library's error comes back as no data, and the
    // program goes on (its own handler would end the process).
    QImage tooWide(70000, 1, QImage::Format_RGB32);
    tooWide.fill(Qt::white);
    EXPECT_TRUE(picturejpeg::encode(tooWide, 90).isEmpty());
    // The encoder is fine afterwards.
    EXPECT_TRUE(
        picturejpeg::encode(picture({16, 16}, QImage::Format_RGB32), 90).startsWith("\xff\xd8"));
}

}  // namespace
