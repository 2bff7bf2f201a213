/*
 * Keeps the graph's last rendered picture and paints from it, so changed data shows only after
 * forceRedraw() or a resize.
 */
#include "gauges/graphs/GraphWidget.h"

#include <QPainter>

#include "gauges/graphs/QNDGraph.h"

GraphWidget::GraphWidget(QNDGraph& graph, QWidget* parent) : QWidget(parent), graph_(graph) {
    // Qt no longer clears the background first, so paintEvent() has to fill the widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphWidget::forceRedraw() {
    if (width() <= 0 || height() <= 0) return;
    image_ = graph_.render(size(), devicePixelRatioF());
    update();
}

void GraphWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.isNull()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    painter.drawImage(QPointF(0.0, 0.0), image_);
}

void GraphWidget::resizeEvent(QResizeEvent*) {
    // A live resize draws once per new size, not per paint.
    forceRedraw();
}
