/*
 * Joins a view to the screen: the view learns the widget's size on each resize, its redisplay
 * requests become update(), and painting renders the view afresh, or fills with white when no
 * picture comes back.
 */
#include "customgraphs/view/windows/CustomGraphViewWidget.h"

#include <QPainter>
#include <QResizeEvent>

CustomGraphViewWidget::CustomGraphViewWidget(CustomGraphView& view, QWidget* parent)
    : QWidget(parent), view_(view) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    view_.setSize(size());
    view_.setRedisplay([this] { update(); });
}

CustomGraphViewWidget::~CustomGraphViewWidget() {
    // The view lives on, and its callback holds a pointer to this widget.
    view_.setRedisplay({});
}

void CustomGraphViewWidget::resizeEvent(QResizeEvent* event) {
    view_.setSize(event->size());
    QWidget::resizeEvent(event);
}

void CustomGraphViewWidget::paintEvent(QPaintEvent*) {
    // The same picture the renderer draws for the web, at this widget's size.
    const QImage image = view_.render(size());
    QPainter painter(this);
    if (image.isNull()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    painter.drawImage(QPointF(0.0, 0.0), image);
}
