#include "platform/WindowPlacement.h"

#include <algorithm>

namespace placement {
namespace {

constexpr int kColumns = 3;
constexpr int kRows = 5;

long long overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

}  // namespace

QRect clampToScreens(const QRect& frame, const QList<QRect>& screens) {
    if (screens.isEmpty()) return frame;
    QRect screen = screens.front();
    long long best = 0;
    for (const QRect& s : screens) {
        const long long area = overlap(frame, s);
        if (area > best) {
            best = area;
            screen = s;
        }
    }
    QRect placed(frame.topLeft(), QSize(std::min(frame.width(), screen.width()),
                                        std::min(frame.height(), screen.height())));
    placed.moveLeft(std::clamp(placed.left(), screen.left(), screen.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), screen.top(), screen.bottom() - placed.height() + 1));
    return placed;
}

QRect factoryGraphFrame(int row, const QRect& available, const QMargins& frame) {
    const int cellWidth = available.width() / kColumns;
    const int cellHeight = available.height() / kRows;
    const QRect cell(available.left() + (row % kColumns) * cellWidth,
                     available.top() + (row / kColumns % kRows) * cellHeight, cellWidth,
                     cellHeight);
    return cell.marginsRemoved(frame);
}

}  // namespace placement
