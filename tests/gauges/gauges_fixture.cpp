/*
 * Paints gauges into images and reads the pixels back in gauge coordinates, where y grows upwards.
 * An image from render has to be read with the same view rectangle, because pixelAt and
 * countPixels use it to find the pixel. A translation can also be put in place for a scope, and
 * images compared with stored references.
 */
#include "gauges/gauges_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "support/ReferenceImage.h"
#include "support/TestSupport.h"

namespace gaugetest {

QImage render(const QRectF& view, const std::function<void(GaugeCanvas&)>& paint) {
    QImage image(view.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        // The inner block destroys the canvas while its painter is still active.
        GaugeCanvas canvas(painter, view);
        paint(canvas);
    }
    painter.end();
    return image;
}

QColor pixelAt(const QImage& image, const QRectF& view, QPointF point) {
    const int x = static_cast<int>(std::floor(point.x() - view.x()));
    // In a view from 0 to 50, y 0.5 gives row 49 and y 50 gives row 0, while y 0 gives row 50,
    // outside the image.
    const int y = static_cast<int>(std::floor(view.y() + view.height() - point.y()));
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return {};
    return image.pixelColor(x, y);
}

bool isBlue(const QColor& c) {
    return c.blue() > 180 && c.blue() - c.red() > 60 && c.blue() - c.green() > 60;
}
bool isRed(const QColor& c) {
    return c.red() > 180 && c.red() - c.green() > 60 && c.red() - c.blue() > 60;
}
bool isWhite(const QColor& c) {
    return c.red() > 250 && c.green() > 250 && c.blue() > 250;
}
// An invalid colour, as pixelAt returns outside the image, has lightness 0 and counts as ink.
bool isInk(const QColor& c) {
    return c.lightness() < 200;
}

int countPixels(const QImage& image, const QRectF& view, const QRectF& area,
                const std::function<bool(const QColor&)>& test) {
    int n = 0;
    for (int y = static_cast<int>(area.top()); y < static_cast<int>(area.bottom()); ++y) {
        for (int x = static_cast<int>(area.left()); x < static_cast<int>(area.right()); ++x) {
            if (test(pixelAt(image, view, QPointF(x + 0.5, y + 0.5)))) ++n;
        }
    }
    return n;
}

QString OneEntryTable::translate(const char* context, const char* source, const char*, int) const {
    if (QByteArray(context) == "QND" && QByteArray(source) == key_) return text_;
    // A null string lets Qt ask the next translator.
    return {};
}

// Qt does not take ownership, so the table must outlive this object.
InstalledTable::InstalledTable(QTranslator& table) : table_(table) {
    QCoreApplication::installTranslator(&table_);
}

InstalledTable::~InstalledTable() {
    QCoreApplication::removeTranslator(&table_);
}

::testing::AssertionResult matchesReference(const QImage& image, const QString& name) {
    return qnd::test::matchesReferenceImage(image, QStringLiteral("tests/gauges/reference"), name,
                                            QStringLiteral("gauges-actual-"));
}

}  // namespace gaugetest
