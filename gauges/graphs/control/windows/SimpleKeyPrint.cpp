#include "gauges/graphs/control/windows/SimpleKeyPrint.h"

#include <QPainter>
#include <QPrinter>

#include "gauges/keys/KeyView.h"

namespace simplekey {

void printOn(QPainter& painter, QPrinter& printer, const Layout& key) {
    // Points are 1/72 inch on paper, whatever the printer's resolution.
    const double scale = printer.resolution() / 72.0;
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // The 9-point font in those points: a point size would be taken at the
    // printer's resolution and then scaled a second time.
    QFont font = graphkey::keyFont();
    font.setPixelSize(9);
    painter.save();
    painter.scale(scale, scale);
    paint(painter, QRectF(0, 0, page.width() / scale, page.height() / scale), key, font);
    painter.restore();
}

qnd::Status print(QPrinter& printer, const Layout& key) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return qnd::Status::ioError(
            QStringLiteral("Couldn't print the graph key to \"%1\": the printer refused to start.")
                .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                        : printer.outputFileName()));
    }
    printOn(painter, printer, key);
    if (!painter.end()) {
        return qnd::Status::ioError(QStringLiteral("Couldn't finish printing the graph key."));
    }
    return qnd::Status::success();
}

}  // namespace simplekey
