#pragma once
// The data viewer's columns: what each column identifier shows of a stored minute,
// the unit it is shown in (each quantity in the unit chosen for it), and whether
// (and how finely) it may be edited.
//
// Thread-safety: constants only.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "store/DMSample.h"
#include "store/DataTypeCode.h"

struct ViewerColumn {
    enum class Source {
        Time,                  ///< the sample's time
        Core,                  ///< a quantity of the minute (`field`)
        Extra,                 ///< an extra sensor or total (`extra`)
        RainSinceMidnight,     ///< the day's rain up to the row
        WindRunSinceMidnight,  ///< the day's wind run up to the row
    };
    int identifier = 0;
    Source source = Source::Core;
    SampleField field = SampleField::Temperature;
    ExtraField extra = ExtraField::T1;
    /// The quantity code the value is shown in and typed back through; 0: as stored.
    DataTypeCode code = 0;
    bool editable = false;
    /// An edit closer than this to the stored value (stored units) is ignored; 0:
    /// any edit is taken, even of the same value.
    float smallestChange = 0.0f;
    const char* title = "";
    /// The quantity whose unit text the header names; 0: the column has no unit.
    DataTypeCode unitCode = 0;
};

/// The column of an identifier; none for identifiers that show nothing.
std::optional<ViewerColumn> viewerColumn(int identifier);
/// The identifiers the viewer's table shows, left to right.
const std::vector<int>& viewerColumnIdentifiers();
/// The unit a column's values are shown in, as its header names it; `unitsOf` gives
/// the unit text of a quantity code in the user's units. Empty for a column without
/// a unit.
QString viewerColumnUnit(const ViewerColumn& column,
                         const std::function<QString(DataTypeCode)>& unitsOf);
