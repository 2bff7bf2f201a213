/*
 * Paints the panel's image into a fixed-size widget; a frame listener resizes the widget when the
 * image's size changes, then schedules a repaint.
 */
#include "client/app/ClientPanelWidget.h"

#include <QPaintEvent>
#include <QPainter>

#include "client/panel/ClientGaugePanel.h"

namespace qnd::client {

ClientPanelWidget::ClientPanelWidget(ClientGaugePanel& panel, QWidget* parent)
    : QWidget(parent), panel_(panel) {
    // Qt skips clearing the background, so paintEvent must cover every exposed pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(panel_.image().size());
    panel_.setFrameListener([this] {
        if (size() != panel_.image().size()) setFixedSize(panel_.image().size());
        update();
    });
}

ClientPanelWidget::~ClientPanelWidget() {
    // The listener captures this widget.
    panel_.setFrameListener({});
}

QSize ClientPanelWidget::sizeHint() const {
    return panel_.image().size();
}

void ClientPanelWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), panel_.image(), event->rect());
}

}  // namespace qnd::client
