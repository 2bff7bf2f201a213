#include "customgraphs/windows/ScreenFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace customgraphs {

QRect primaryScreenGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRect toQtGeometry(const GraphFrame& frame, const QRect& screen) {
    const int width = qRound(frame.width);
    const int height = qRound(frame.height);
    const int left = screen.x() + qRound(frame.x);
    const int bottom = screen.y() + screen.height() - qRound(frame.y);  // one past the last row
    return QRect(left, bottom - height, width, height);
}

GraphFrame toGraphFrame(const QRect& geometry, const QRect& screen) {
    const int bottom = geometry.y() + geometry.height();
    return GraphFrame{static_cast<float>(geometry.x() - screen.x()),
                      static_cast<float>(screen.y() + screen.height() - bottom),
                      static_cast<float>(geometry.width()), static_cast<float>(geometry.height())};
}

}  // namespace customgraphs
