#pragma once
// The one place where a graph's stored window frame, whose origin is the bottom-left
// corner of the primary screen with y growing upward, meets Qt's window geometry,
// whose origin is the top-left corner with y growing downward.
//
// Thread-safety: plain functions (primaryScreenGeometry() on the main thread).

#include <QRect>

#include "customgraphs/CustomGraphRecord.h"

namespace customgraphs {

/// The primary screen's geometry; an empty rectangle when there is no screen.
QRect primaryScreenGeometry();
/// The Qt geometry of a stored frame on `screen`.
QRect toQtGeometry(const GraphFrame& frame, const QRect& screen);
/// The stored frame of a Qt geometry on `screen`.
GraphFrame toGraphFrame(const QRect& geometry, const QRect& screen);

}  // namespace customgraphs
