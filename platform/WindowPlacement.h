#pragma once
// Where windows go on the screens present: the text a window's place is kept as, a
// kept place brought back (exactly, unless the screens changed since), the first
// place of a window that has none kept, and the graph windows' factory frames, laid
// side by side so that every one of them can be read.
//
// Places are the window's content (what Qt calls its geometry, without the title bar
// and borders the window manager draws): a window manager puts the content back
// exactly where it is asked to, while the frame around it differs between window
// managers and is known only once a window is on screen.
//
// Thread-safety: pure functions.

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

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

/// The text a window's place is kept as: its content's left, top, width and height.
QString frameText(const QRect& content);
/// The content rectangle a frame text keeps. Also reads the base64 text of Qt's
/// saved geometry, which earlier versions kept. None for any other text.
std::optional<QRect> contentFromFrameText(const QString& text);

/// Where a window kept at `content` goes back: exactly there while it lies within one
/// of `screens` (each a screen's area for windows); otherwise, the screens having
/// changed, onto the screen it overlaps most, with room for `frame` around it.
QRect restoredPlace(const QRect& content, const QList<QRect>& screens,
                    const QMargins& frame = kFrameAllowance);

/// Where a window whose content is `size` first goes when none is kept: placed in
/// `available` by `alignment` (horizontal and vertical parts; centred where a part is
/// missing) with room for `frame` around it, and shrunk where it is larger.
QRect firstPlace(const QSize& size, const QRect& available, Qt::Alignment alignment,
                 const QMargins& frame = kFrameAllowance);

/// The content frame of graph window `row` (0-14, the window sets' order) in the
/// factory layout: three columns by five rows filling `available`, each cell holding
/// the content with the window manager's `frame` (title bar and borders) around it.
QRect factoryGraphFrame(int row, const QRect& available, const QMargins& frame = kFrameAllowance);

}  // namespace placement
