#pragma once
// The vertical axis of a graph: the smallest and largest value in view, in the
// user's units, made into a range of round figures chosen per quantity, with
// floors at zero where a quantity cannot be negative and fixed ranges for small
// rain amounts. The built-in graphs, the custom graphs and the controller's axis
// queries all take their ranges from here.
//
// Not every pair of extremes makes an axis a line can be drawn against:
// - no data: an extreme that is not finite, or a minimum above the maximum, as
//   the "not drawn" pair of AxisRange (maximum -10000, minimum 100000) and a
//   record entry that no minute touched (10000 / -10000) are. The axis is then
//   the "not drawn" pair, so that callers taking the widest of several axes
//   are not widened by it. Wind direction is the exception: its extremes are
//   read as 360 and 0 and drawn downward, so its data is missing only when an
//   end is not finite or lies outside 0 to 360.
// - equal ends: flat rain data is not widened, and may round to an axis of no
//   height.
// Either way `drawsLine` is false: draw no line and scale nothing by the axis's
// height. Otherwise the height is never zero (it is negative for wind
// direction, whose axis runs downward).
//
// Values beyond ±10,000,000 are clamped to it before rounding: no reading comes
// near it, and the integer rounding stays defined.
//
// Thread-safety: pure functions; callable from any thread.

#include "core/controller/UnitTexts.h"
#include "store/DataTypeCode.h"
#include "store/MinMaxStruct.h"

namespace GraphAxis {

/// The two unit choices the axis depends on, as the station's data manager's
/// get_units() gives them.
struct Units {
    int pressure = 0;  ///< get_units(Pressure): 1 is inches of mercury (whole units)
    int rain = 0;      ///< get_units(RainRate): 0 millimetres, 1 inches
};

struct Axis {
    float min = AxisRange::kNoMin;
    float max = AxisRange::kNoMax;
    bool drawsLine = false;
};

/// Whether a line can be drawn against an axis from min to max: both finite, not
/// equal, and not the "not drawn" pair. For callers that hold only the two ends.
bool drawsLine(float axisMin, float axisMax);

/// The axis for data from `smallest` to `largest` of the quantity `code`.
Axis sensibleMinMax(float largest, float smallest, DataTypeCode code, Units units);
inline Axis sensibleMinMax(AxisRange::Extremes extremes, DataTypeCode code, Units units) {
    return sensibleMinMax(extremes.max, extremes.min, code, units);
}

/// A location's extremes of a quantity as its data manager's item getters would
/// read them from `record`: wind direction 360 and 0, a code without an entry
/// the "not drawn" pair.
AxisRange::Extremes recordExtremes(const MinMaxStruct& record, DataTypeCode code);

}  // namespace GraphAxis
