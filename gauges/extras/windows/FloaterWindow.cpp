#include "gauges/extras/windows/FloaterWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "gauges/extras/FloaterPicture.h"
#include "gauges/extras/FloaterView.h"

FloaterWindow::FloaterWindow(FloaterView& view, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), view_(view) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(FloaterView::kSize);
    forceRedraw();
}

void FloaterWindow::forceRedraw() {
    image_ = view_.draw();
    update();
}

void FloaterWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image_);
}

void FloaterWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        initialLocation_ = event->position().toPoint();
    }
    event->accept();
}

void FloaterWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int top = screen ? screen->availableGeometry().top() : 0;
    move(Floater::dragTopLeft(initialLocation_, event->globalPosition().toPoint(), top));
    event->accept();
}
