#include "gauges/panel/GaugePanelWidget.h"

#include <QPaintEvent>
#include <QPainter>

#include "gauges/panel/currentConditionsView.h"
#include "platform/QueuedCall.h"

GaugePanelWidget::GaugePanelWidget(currentConditionsView& panel, QWidget* parent)
    : QWidget(parent), panel_(panel) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(panel_.frameSize());
    // Called on the panel's drawing thread; the repaint is queued to this widget's
    // thread, and dropped when the widget is gone by then.
    panel_.setFrameListener([this] { qnd::queueCall(this, [this] { frameDrawn(); }); });
}

GaugePanelWidget::~GaugePanelWidget() {
    panel_.setFrameListener({});
    if (isVisible()) panel_.setOnScreen(false);
}

void GaugePanelWidget::frameDrawn() {
    const QSize size = panel_.frameSize();
    if (size != this->size()) {
        setFixedSize(size);
        panel_.takeChangedArea();
        update();
        return;
    }
    // Several frames may have come since the last repaint: their areas together.
    const QRect changed = panel_.takeChangedArea();
    if (!changed.isEmpty()) update(changed);
}

void GaugePanelWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    panel_.paint(painter, event->rect());
}

void GaugePanelWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    panel_.setOnScreen(true);
}

void GaugePanelWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    panel_.setOnScreen(false);
}
