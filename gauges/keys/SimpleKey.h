#pragma once
// The key printed under a graph: a colour swatch and the name of each location in
// use (locations 1, 2 and 3 at 0, 180 and 360 points from the left; a location not
// in use leaves its place empty), and a footer with the time of printing in the
// locale's time and date ("%X %x").
//
// The key is laid out without a device (layout), then drawn y-up on any painter
// (paint): a printer, a PDF or an image.
//
// Thread-safety: pure functions over the settings; any thread.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

namespace qnd {
class Defaults;
}

namespace simplekey {

/// One location's place in the key.
struct Place {
    QRectF swatch;
    QColor colour;
    QPointF nameAt;  ///< lower-left corner of the name
    QString name;
};

struct Layout {
    std::vector<Place> places;  ///< the locations in use, in order
    QPointF footerAt;
    QString footer;
};

/// The height the key needs, in points.
inline constexpr double kHeight = 30.0;

/// The time of printing as the locale writes its time and date ("%X %x").
QString timeText(double now_s);

Layout layout(const qnd::Defaults& defaults, double now_s);

/// Draws the key with its lower-left corner at the lower left of `bounds`, in the
/// painter's coordinates as they stand (a printer's scale to points applies).
void paint(QPainter& painter, const QRectF& bounds, const Layout& key, const QFont& font);

}  // namespace simplekey
