#pragma once
// Where windows go on the screens present: a saved frame brought back onto a
// screen (the screens may have changed since it was saved), and the graph windows'
// factory frames, laid side by side so that every one of them can be read.
//
// Thread-safety: pure functions.

#include <QList>
#include <QMargins>
#include <QRect>

namespace placement {

/// `frame` moved (and shrunk where it is larger) to lie on the screen it overlaps
/// most, or on the first of `screens` when it overlaps none. Unchanged without
/// screens.
QRect clampToScreens(const QRect& frame, const QList<QRect>& screens);

/// Room kept around a window's content for the window manager's title bar and
/// borders while the frame the window manager draws is not known yet: enough for
/// the usual ones, so that the frames of neighbouring windows do not overlap.
inline constexpr int kTitleBarAllowance = 40;
inline constexpr int kBorderAllowance = 4;
inline constexpr QMargins kFrameAllowance{kBorderAllowance, kTitleBarAllowance, kBorderAllowance,
                                          kBorderAllowance};

/// The content frame of graph window `row` (0-14, the window sets' order) in the
/// factory layout: three columns by five rows filling `available`, each cell holding
/// the content with the window manager's `frame` (title bar and borders) around it.
QRect factoryGraphFrame(int row, const QRect& available, const QMargins& frame = kFrameAllowance);

}  // namespace placement
