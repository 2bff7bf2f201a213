#pragma once
// Where windows go on the screens present: a saved frame brought back onto a
// screen (the screens may have changed since it was saved), and the graph windows'
// factory frames, laid side by side so that every one of them can be read.
//
// Thread-safety: pure functions.

#include <QList>
#include <QRect>

namespace placement {

/// `frame` moved (and shrunk where it is larger) to lie on the screen it overlaps
/// most, or on the first of `screens` when it overlaps none. Unchanged without
/// screens.
QRect clampToScreens(const QRect& frame, const QList<QRect>& screens);

/// Room kept around a window's content for the window manager's title bar and
/// borders, so that the frames of neighbouring windows do not overlap.
inline constexpr int kTitleBarAllowance = 28;
inline constexpr int kBorderAllowance = 2;

/// The content frame of graph window `row` (0-14, the window sets' order) in the
/// factory layout: three columns by five rows filling `available`.
QRect factoryGraphFrame(int row, const QRect& available);

}  // namespace placement
