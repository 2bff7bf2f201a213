#include "gauges/panel/GaugePanelWidget.h"

#include <QMetaObject>
#include <QPainter>

#include "gauges/panel/currentConditionsView.h"

GaugePanelWidget::GaugePanelWidget(currentConditionsView& panel, QWidget* parent)
    : QWidget(parent), panel_(panel) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(panel_.frameSize());
    // Called on the panel's drawing thread; the repaint is queued to this widget's
    // thread, and dropped when the widget is gone by then.
    panel_.setFrameListener([this] {
        QMetaObject::invokeMethod(
            this, [this] { frameDrawn(); }, Qt::QueuedConnection);
    });
}

GaugePanelWidget::~GaugePanelWidget() {
    panel_.setFrameListener({});
}

void GaugePanelWidget::frameDrawn() {
    const QSize size = panel_.frameSize();
    if (size != this->size()) setFixedSize(size);
    update();
}

void GaugePanelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, panel_.image());
}
