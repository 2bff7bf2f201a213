#pragma once
// Where a printed graph page puts its graph and its key: frames in points, y up
// from the bottom of the printable area, and the one conversion of such a frame
// to a painter's y-down coordinates.
//
// Thread-safety: pure functions.

#include <QRectF>

namespace graphprint {

struct PageFrames {
    QRectF page;   ///< the printable area: (0, 0, width, height)
    QRectF graph;  ///< the graph: x 1, y 50, the whole width, 90 % of the height less 50
    QRectF key;    ///< the key below it: x 1, y 10, the whole width, 30 high
};

/// The frames on a printable area of `width` x `height` points (cut to whole points).
PageFrames pageFrames(double width, double height);

/// A y-up frame of a page `pageHeight` high as a painter with its origin at the top
/// left of that page draws it.
QRectF toPainter(const QRectF& yUp, double pageHeight);

}  // namespace graphprint
