/*
 * Lays out the printed page in y-up frames, which toPainter() flips for drawing.
 */
#include "gauges/graphs/GraphPrintLayout.h"

#include <cmath>

#include "gauges/keys/SimpleKey.h"

namespace graphprint {

PageFrames pageFrames(double width, double height) {
    const double w = std::trunc(width);
    const double h = std::trunc(height);
    PageFrames f;
    f.page = QRectF(0, 0, w, h);
    f.graph = QRectF(1, 50, w, std::trunc(h * 0.9) - 50);
    f.key = QRectF(1, 10, w, simplekey::kHeight);
    return f;
}

QRectF toPainter(const QRectF& yUp, double pageHeight) {
    // Page 800 high: the graph frame (y 50, height 670) starts 800 - 50 - 670 = 80 from the top.
    return {yUp.x(), pageHeight - yUp.y() - yUp.height(), yUp.width(), yUp.height()};
}

}  // namespace graphprint
