#pragma once
// Where the importer's windows first open: centred in the screen's area for windows,
// with room for the title bar and borders the window manager draws, and shrunk where
// they are larger, so that no part of a window starts off the screen (a window
// manager may put a new window anywhere, or leave it at the screen's corner).
//
// Thread-safety: pure functions; any thread.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QStyle>
#include <algorithm>

namespace qnd::importer {

/// Room kept around a window's content for the window manager's frame, which is not
/// known before the window is on screen: enough for the usual title bars and borders.
inline constexpr QMargins kFrameRoom{4, 40, 4, 4};

/// The content place of a window of `size` in `available`.
inline QRect firstPlace(const QSize& size, const QRect& available) {
    const QRect room = available.marginsRemoved(kFrameRoom);
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size.boundedTo(room.size()), room);
}

}  // namespace qnd::importer
