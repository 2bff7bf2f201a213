/*
 * Turns a window's content rectangle into text and back, and fits rectangles to the screens
 * present. restoredPlace() works outwards: it adds the frame margins, lets clampToScreens() move
 * the whole and takes the margins off again. firstPlace() and factoryGraphFrame() work inwards,
 * taking the margins off the area or cell they fill. No state is kept between calls.
 */
#include "platform/WindowPlacement.h"

#include <QByteArray>
#include <QDataStream>
#include <QStringList>
#include <algorithm>

namespace placement {
namespace {

constexpr int kColumns = 3;
constexpr int kRows = 5;

// The product is taken in long long because two int sides can multiply past the range of int.
long long overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

/// The content rectangle in Qt's saved geometry (QWidget::saveGeometry): its
/// geometry from version 3 on, its normal geometry before.
std::optional<QRect> fromQtSavedGeometry(const QByteArray& saved) {
    constexpr quint32 kMagic = 0x1D9D0CB;
    QDataStream stream(saved);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    stream >> magic >> major >> minor;
    // Reads past the end of the bytes give zeros, so empty or very short input is turned away here
    // too.
    if (magic != kMagic || major < 1 || major > 3) return std::nullopt;
    QRect frame;
    QRect normal;
    qint32 screen = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    stream >> frame >> normal >> screen >> maximized >> fullScreen;
    QRect content = normal;
    // Fields are read strictly in stream order: the screen width precedes the content rectangle,
    // so it is consumed although its value is not used.
    if (major > 1) {
        qint32 screenWidth = 0;
        stream >> screenWidth;
    }
    if (major > 2) stream >> content;
    // The stream keeps its first error, so this one check covers a cut-off at any earlier field.
    if (stream.status() != QDataStream::Ok || !content.isValid()) return std::nullopt;
    return content;
}

/// Where a `length` of content goes in the span from `start` of `room`.
int aligned(int start, int room, int length, bool atStart, bool atEnd) {
    // The start wins when both flags are set. Centred, 300 of content in 1000 of room from 100
    // starts at 100 + 350 = 450.
    if (atStart) return start;
    if (atEnd) return start + room - length;
    return start + (room - length) / 2;
}

}  // namespace

QString frameText(const QRect& content) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(content.x())
        .arg(content.y())
        .arg(content.width())
        .arg(content.height());
}

std::optional<QRect> contentFromFrameText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Four parts are the plain numbers; a single part is tried as base64, which contains no
    // spaces.
    if (parts.size() == 4) {
        int numbers[4] = {};
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            numbers[i] = parts[i].toInt(&ok);
            if (!ok) return std::nullopt;
        }
        const QRect content(numbers[0], numbers[1], numbers[2], numbers[3]);
        // A zero or negative width or height makes the rectangle invalid, so such a text counts as
        // none.
        if (!content.isValid()) return std::nullopt;
        return content;
    }
    if (parts.size() != 1) return std::nullopt;
    return fromQtSavedGeometry(QByteArray::fromBase64(text.toLatin1()));
}

QRect restoredPlace(const QRect& content, const QList<QRect>& screens, const QMargins& frame) {
    if (screens.isEmpty()) return content;
    for (const QRect& screen : screens)
        if (screen.contains(content)) return content;
    // Clamping with the margins on keeps the title bar on the screen, at the cost of size: with
    // the default margins, content 1000 high on a screen 1000 high comes back 956 high.
    return clampToScreens(content.marginsAdded(frame), screens).marginsRemoved(frame);
}

QRect firstPlace(const QSize& size, const QRect& available, Qt::Alignment alignment,
                 const QMargins& frame) {
    const QRect room = available.marginsRemoved(frame);
    const QSize fitted(std::min(size.width(), room.width()),
                       std::min(size.height(), room.height()));
    return {aligned(room.left(), room.width(), fitted.width(), alignment & Qt::AlignLeft,
                    alignment & Qt::AlignRight),
            aligned(room.top(), room.height(), fitted.height(), alignment & Qt::AlignTop,
                    alignment & Qt::AlignBottom),
            fitted.width(), fitted.height()};
}

QRect clampToScreens(const QRect& frame, const QList<QRect>& screens) {
    if (screens.isEmpty()) return frame;
    QRect screen = screens.front();
    long long best = 0;
    for (const QRect& s : screens) {
        const long long area = overlap(frame, s);
        // Strictly greater, so equal overlaps keep the earlier screen and no overlap keeps the
        // first.
        if (area > best) {
            best = area;
            screen = s;
        }
    }
    // The size is cut first: std::clamp below needs its lower bound not to exceed its upper one.
    QRect placed(frame.topLeft(), QSize(std::min(frame.width(), screen.width()),
                                        std::min(frame.height(), screen.height())));
    // QRect::right() is left + width - 1, hence the + 1: on a screen from 0 to 1919, a width of
    // 800 goes no further than 1120.
    placed.moveLeft(std::clamp(placed.left(), screen.left(), screen.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), screen.top(), screen.bottom() - placed.height() + 1));
    return placed;
}

QRect factoryGraphFrame(int row, const QRect& available, const QMargins& frame) {
    const int cellWidth = available.width() / kColumns;
    const int cellHeight = available.height() / kRows;
    // Cells fill left to right, then down, and row 15 would wrap to the first. In 1920 by 1080
    // from 0,0 a cell is 640 by 216, so row 7 starts at 640,432.
    const QRect cell(available.left() + (row % kColumns) * cellWidth,
                     available.top() + (row / kColumns % kRows) * cellHeight, cellWidth,
                     cellHeight);
    return cell.marginsRemoved(frame);
}

}  // namespace placement
