#pragma once
// The points of a history graph's lines, worked out without drawing: which minutes
// a line reads, where each lands, where its style changes and where it is cut into
// pieces. The renderer (QNDGraph) strokes what this returns.
//
// Coordinates are view points with y up, as GaugeCanvas draws them: the plot area
// runs from x0 = left + 26 to the right edge and from y0 = bottom + 13 to 20 points
// below the top. The newest minute shown is at the right edge.
//
// Thread-safety: pure functions; every call keeps its own state (the smoothing
// value included), so drawings on several threads never share any.

#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <optional>
#include <vector>

#include "gauges/graphs/GraphHost.h"

namespace graphplot {

/// The largest Scale a drawing takes (ten years): a damaged setting cannot make a
/// drawing walk for hours or its minutes overflow.
inline constexpr int kMaxScale = 3660;

/// The Scale a drawing uses: below 1 is 1, above kMaxScale is kMaxScale.
int effectiveScale(int scale);
/// Minutes shown: Scale × 1440 − 1 (one day covers 1439 minutes).
int displayLength(int scale);
/// Minutes between plotted samples.
int drawStep(int displayLength, DataTypeCode code, bool web, bool highRes);
/// The getter a code's line reads; none for codes that fetch nothing (0, 8, 13, 14,
/// above 18), whose lines repeat the previous value.
std::optional<GraphQuantity> quantityOf(DataTypeCode code);
/// Indoor, solar and UV lines exist for the first location only.
bool plottedAt(DataTypeCode code, int location);
/// An axis a line can be drawn on: finite, its ends apart, and not the "no data"
/// pair. Wind direction runs downward (360 at the bottom, 0 at the top).
bool usableAxis(DataTypeCode code, AxisPair axis);

/// Where values land in one drawing.
struct PlotFrame {
    double x0 = 0.0;  ///< left edge of the plot area
    double y0 = 0.0;  ///< the axis minimum's height
    double sx = 0.0;  ///< points per minute
    double sy = 0.0;  ///< points per display unit (negative for wind direction)
    float minimum = 0.0f;
};

/// The frame of `bounds` for an axis; none when the axis is not usable.
std::optional<PlotFrame> frameFor(const QRectF& bounds, int displayLength, DataTypeCode code,
                                  AxisPair axis);

/// One stroke of a line: polylines drawn in one style. A polyline of one point only
/// places the pen.
struct PlotStroke {
    std::vector<std::vector<QPointF>> polylines;
    bool dotted = false;         ///< the dash pattern {1, 2}, else solid
    bool missingColour = false;  ///< the missing-data colour (alpha 1), else the line's
};

struct PlotRequest {
    DataTypeCode code = 0;
    int location = 0;
    bool web = false;
    int displayLength = 1439;
    int scrollIndex = 0;
    GraphSettings settings;
};

/// The strokes of one line (any code but 8), in drawing order.
std::vector<PlotStroke> plotLine(GraphLocationData& data, const PlotRequest& request,
                                 const PlotFrame& frame);
/// The strokes of the rain fallen since each local midnight (code 8).
std::vector<PlotStroke> plotCumulativeRain(GraphLocationData& data, const PlotRequest& request,
                                           const PlotFrame& frame);

/// Strokes cut only for length joined again: a stroke that starts where the one
/// before it ends, in the same style, continues it (the pixels cannot tell). Strokes
/// that do not continue one another (a gust's dashes) stay apart.
std::vector<PlotStroke> joinPieces(std::vector<PlotStroke> strokes);

/// The strokes of one line as they are drawn on a device of `pixelRatio` pixels per
/// point: plotLine's (plotCumulativeRain's for code 8) joined by joinPieces, each
/// polyline reduced by reduceToColumns. A solid line is worked out so while it is
/// walked, without keeping its every point.
std::vector<PlotStroke> plotDrawnLine(GraphLocationData& data, const PlotRequest& request,
                                      const PlotFrame& frame, double pixelRatio);

/// Polylines in one array: polyline k is the points from starts[k] up to the next
/// start (the last one up to the end).
struct FlatPolylines {
    std::vector<QPointF> points;
    std::vector<size_t> starts;
    size_t size(size_t k) const {
        return (k + 1 < starts.size() ? starts[k + 1] : points.size()) - starts[k];
    }
    const QPointF* begin(size_t k) const { return points.data() + starts[k]; }
    /// The polylines of two points or more.
    size_t pieces() const;
};

/// The polylines of a gust line drawn as dashes, in plotDrawnLine's order, all of one
/// solid style, without a vector for each of its thousands of dashes. None for any
/// other line, or where plotDrawnLine's would differ (a missing data style).
std::optional<FlatPolylines> plotDashes(GraphLocationData& data, const PlotRequest& request,
                                        const PlotFrame& frame);

/// A long polyline cut to what whole device columns can show: of each run of points
/// in one column, the first, the lowest, the highest and the last, in their order.
/// `pixelRatio` is device pixels per point.
std::vector<QPointF> reduceToColumns(const std::vector<QPointF>& points, double pixelRatio);

}  // namespace graphplot
