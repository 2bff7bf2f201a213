#pragma once
// The unit texts the program shows beside values, in the user's units: the plain
// label, the per-hour label of a change, the spoken words and the rain word; and
// how the locations' extremes combine into a graph axis range.
//
// Every text depends on a quantity's unit choice, asked of `units` (location 0's
// data manager's get_units). A quantity or unit choice without a text gives the
// "Bad Selector" text of its operation, which callers show as it comes.
//
// Thread-safety: pure functions; `units` is called on the caller's thread.

#include <QString>
#include <array>
#include <functional>

#include "store/DataTypeCode.h"

namespace UnitTexts {

/// The unit choice of a quantity.
using UnitLookup = std::function<int(DataTypeCode code)>;

QString getUnitsString(DataTypeCode code, const UnitLookup& units);
QString getUnitsDeltaString(DataTypeCode code, const UnitLookup& units);
/// Through the string table, but for the "Bad Selector" text.
QString getUnitsStringSpeech(DataTypeCode code, const UnitLookup& units);
QString getUnitsStringAbs(DataTypeCode code, const UnitLookup& units);

}  // namespace UnitTexts

namespace AxisRange {

/// What stands for "no maximum" and "no minimum" when a location is not drawn.
inline constexpr float kNoMax = -10000.0f;
inline constexpr float kNoMin = 100000.0f;

struct Extremes {
    float max = kNoMax;
    float min = kNoMin;
};

/// One location as the axis sees it: whether it is in use and shown on the graphs,
/// and its extremes in the user's units (asked only when it is drawn).
struct Location {
    bool inUse = false;
    bool shown = false;
    std::function<Extremes()> extremes;
};

/// The station's location alone, when it is in use.
Extremes forStation(const Location& station);
/// One location (0 to 2), when it is in use and shown (or drawn for the web).
/// Locations 1 and 2 never go beyond the "no value" bounds.
Extremes forLocation(const std::array<Location, 3>& locations, int location, bool forWeb);
/// For the web: the given location alone, in use or not. Otherwise every location
/// in use and shown: the largest maximum and the smallest minimum.
Extremes aggregate(const std::array<Location, 3>& locations, int webLocation, bool forWeb);

}  // namespace AxisRange
