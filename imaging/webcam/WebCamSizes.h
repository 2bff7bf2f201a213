#pragma once
// The picture sizes the web cam offers, and how a picture is brought to one of
// them: scaled to fit inside the size with its aspect ratio kept, so a 4:3
// picture asked for at 1280 × 1024 comes out 1280 × 960.
//
// Thread-safety: pure functions; safe from any thread.

#include <QImage>
#include <QSize>

namespace qnd::webcam {

/// The number of entries in the size menus (webCamSizeMenu, WebCamMovieSizeMenu).
inline constexpr int kSizeCount = 7;

/// The size at `index` of the size menus: 320 × 240, 640 × 480, 768 × 576,
/// 800 × 600, 1280 × 960, 1280 × 1024, 1600 × 1200. A stored index outside the
/// menu (a hand-edited setting) gives the nearest end of the table rather than
/// reading past it.
QSize sizeForIndex(int index);

/// The factor a picture of `picture` size is scaled by to fit inside `box`:
/// the smaller of the two axis ratios. 0 when either size is empty.
double fitScale(QSize picture, QSize box);

/// The size a picture of `picture` size comes out at inside `box`; empty when
/// either size is empty.
QSize fittedSize(QSize picture, QSize box);

/// The picture scaled (up or down, smoothly) to fit inside `box`; a copy of it
/// when it fits exactly already, a null image when it or `box` is empty.
QImage scaledToFit(const QImage& picture, QSize box);

}  // namespace qnd::webcam
