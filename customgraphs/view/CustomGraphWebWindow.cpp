/*
 * Keeps no size of its own: a new width or height replaces that side of the view's size and leaves
 * the other.
 */
#include "customgraphs/view/CustomGraphWebWindow.h"

CustomGraphWebWindow::CustomGraphWebWindow(CustomGraphHost* host) : view_(host) {}

void CustomGraphWebWindow::setHost(CustomGraphHost* host) {
    view_.setHost(host);
}

void CustomGraphWebWindow::setWidth(int width) {
    view_.setSize(QSize(width, view_.size().height()));
}

void CustomGraphWebWindow::setHeight(int height) {
    view_.setSize(QSize(view_.size().width(), height));
}

QRect CustomGraphWebWindow::frame() const {
    const QSize size = view_.size();
    // A 600 by 300 picture gives a frame 320 high.
    return QRect(0, 0, size.width(), size.height() + 20);
}
