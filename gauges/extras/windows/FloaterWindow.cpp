#include "gauges/extras/windows/FloaterWindow.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "gauges/extras/FloaterPicture.h"
#include "gauges/extras/FloaterView.h"

namespace {

/// Every pixel the picture draws on, its faintest edges included.
QRegion drawnRegion(const QImage& image) {
    QImage mask(image.size(), QImage::Format_MonoLSB);
    mask.setColor(0, QColor(Qt::color0).rgb());
    mask.setColor(1, QColor(Qt::color1).rgb());
    mask.fill(0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) mask.setPixel(x, y, 1);
    return QRegion(QBitmap::fromImage(mask));
}

}  // namespace

FloaterWindow::FloaterWindow(FloaterView& view, bool translucent, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      view_(view),
      translucent_(translucent) {
    if (translucent_) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    setFixedSize(FloaterView::kSize);
}

void FloaterWindow::forceRedraw() {
    image_ = view_.draw();
    // The window is the picture's shape, so the rest of its square neither hides
    // nor takes the clicks meant for what lies below it.
    const QRegion shape = drawnRegion(image_);
    hasPicture_ = !shape.isEmpty();
    if (hasPicture_) setMask(shape);
    showIfPicture();
    update();
}

void FloaterWindow::open() {
    open_ = true;
    forceRedraw();
    if (isVisible()) raise();
}

void FloaterWindow::showIfPicture() {
    if (open_ && hasPicture_)
        show();
    else
        hide();
}

void FloaterWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (translucent_) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    } else {
        painter.fillRect(rect(), palette().window());
    }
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

void FloaterWindow::closeEvent(QCloseEvent* event) {
    // Only the user closes it (the window manager's close, or the menu below): the
    // program hides it.
    if (open_) {
        open_ = false;
        if (closedByUser_) closedByUser_();
    }
    QWidget::closeEvent(event);
}

void FloaterWindow::contextMenuEvent(QContextMenuEvent* event) {
    // Without a title bar, this is the way to close it.
    QMenu menu(this);
    const QAction* close = menu.addAction(tr("Close Floating Picture"));
    if (menu.exec(event->globalPos()) == close) this->close();
}
