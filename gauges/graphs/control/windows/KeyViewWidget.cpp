/*
 * Paints the graph key afresh at each paint event by passing the widget's current rectangle, the
 * host, the settings and the font to graphkey::paintKey; a new font takes effect through update().
 */
#include "gauges/graphs/control/windows/KeyViewWidget.h"

#include <QPainter>

#include "gauges/keys/KeyView.h"

KeyViewWidget::KeyViewWidget(KeyHost& host, const qnd::Defaults& defaults, QWidget* parent)
    : QWidget(parent), host_(host), defaults_(defaults), font_(graphkey::keyFont()) {}

void KeyViewWidget::set_font(const QFont& font) {
    font_ = font;
    update();
}

void KeyViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    graphkey::paintKey(painter, QRectF(rect()), host_, defaults_, font_);
}
