#pragma once
// The graph key of the control panels: for each location in use a bar in the
// location's line colour, its name and eight lines of readings at the minute the
// graphs are scrolled to, or the newest good minute when they are not. A minute
// that is not the station's own reading is drawn in red; the one-hour changes are
// blank for any minute but the newest, and "(Cal)" while there is no usable reading
// an hour back.
//
// The lines are built without widgets (buildLocation) and drawn on any painter
// (paintKey) in the key's own coordinates: origin at the lower left, y up, as the
// gauges draw. A key narrower than 300 points (the vertical panel) stacks the three
// locations; a wider one puts them side by side.
//
// Thread-safety: main thread (the host's readings are read while drawing).

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>

#include "gauges/keys/KeyHost.h"

class QPainter;

namespace qnd {
class Defaults;
}

namespace graphkey {

/// What the key shows of one location.
struct LocationKey {
    bool inUse = false;
    /// The location's name; for a location not in use its default label.
    QString name;
    QColor colour;
    /// All reading lines in red: the minute shown is not a station reading.
    bool red = false;
    /// The eight reading lines, top to bottom; empty for a location not in use.
    QStringList lines;
};

/// A one-hour change as the key writes it: one blank when scrolled, "(Cal)" above
/// 1,000,000, else "(%.1f)".
QString fill_delta_str(float change, bool scrolled);

/// The unit texts of the reading lines, read from the host at each drawing.
struct UnitTexts {
    QString temperature, dewpoint, wind, pressure, precipitation;
    static UnitTexts from(KeyHost& host);
};

/// The key of a location (0..2).
LocationKey buildLocation(KeyHost& host, const qnd::Defaults& defaults, int location,
                          const UnitTexts& units);

/// The anchors of the three locations in a key of these bounds (y up).
std::array<QPointF, 3> anchors(const QRectF& bounds);

/// The 9-point text font of the keys.
QFont keyFont();

/// Draws the whole key into `bounds` (device pixels of the painter, which the key
/// turns y-up).
void paintKey(QPainter& painter, const QRectF& bounds, KeyHost& host, const qnd::Defaults& defaults,
              const QFont& font = keyFont());

}  // namespace graphkey
