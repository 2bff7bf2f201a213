// The reading's icon, as the desktop asks it for at its sizes: the same pixels a
// plain icon of the picture gives, although it keeps none of them in Qt's cache.

#include "gauges/extras/windows/DockIconDisplay.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>

namespace {

QImage reading() {
    QImage image(64, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 160, 220));
    p.drawEllipse(QRectF(4.5, 3.5, 50.0, 30.0));
    p.drawText(QPointF(14, 26), QStringLiteral("12.3"));
    return image;
}

TEST(DockIconDisplayTest, TheWindowIconGivesThePixelsOfAPlainIconAtEverySize) {
    // Offscreen there is no tray: the reading becomes the program's window icon.
    DockIconDisplay display({});
    const QImage image = reading();
    display.showReading(image);
    ASSERT_EQ(display.mode(), DockIconDisplay::Mode::WindowIcon);
    const QIcon shown = QGuiApplication::windowIcon();
    const QIcon plain(QPixmap::fromImage(image));
    EXPECT_EQ(shown.availableSizes(), plain.availableSizes());
    // Its own size, smaller ones of other shapes (scaled down, keeping the aspect),
    // and a larger one (never scaled up).
    for (const QSize size :
         {QSize(64, 40), QSize(16, 16), QSize(32, 32), QSize(48, 20), QSize(128, 128)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QImage got = shown.pixmap(size).toImage();
        const QImage want = plain.pixmap(size).toImage();
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        EXPECT_EQ(shown.actualSize(size), plain.actualSize(size));
    }
}

}  // namespace
