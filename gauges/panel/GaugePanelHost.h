#pragma once
// What a current-conditions panel needs of the program around it: the units and
// the stored values of the station's location (location 0's data manager), today's
// extremes, the program-wide redraw, the driver of the web panel and the console
// trace. The controller implements it; tests give their own.
//
// Thread-safety: the panel calls the data manager's operations (get_units, convert,
// getPressure3HoursAgoConverted, getWindRunData, getUnitsString) on the station
// thread, the animation thread and the thread that asks for a picture, the last
// three while the panel holds its drawing lock: an implementation must not call
// back into the panel from them. getMinMaxTodayConverted, force_redraw and
// customWebPagesThread are called on the main thread, with no panel lock held.

#include <QString>

#include "store/DataTypeCode.h"
#include "store/MinMaxStruct.h"
#include "store/WindRunData.h"

class GaugeDriver;

class GaugePanelHost {
public:
    virtual ~GaugePanelHost() = default;

    // Location 0's data manager.

    /// The user's unit choice for the code's class of quantity.
    virtual int get_units(DataTypeCode code) = 0;
    /// A stored (metric) value in the user's display unit.
    virtual double convert(float value, DataTypeCode code) = 0;
    /// The pressure of the stored minute three hours ago, in the user's unit.
    virtual float getPressure3HoursAgoConverted() = 0;
    /// Fills `data` with the wind run of the sample indexes oldest..newest.
    virtual void getWindRunData(WindRunData& data, int oldest, int newest) = 0;

    // The controller.

    /// The unit text of a quantity in the user's units ("km", "Miles" ... for wind run).
    virtual QString getUnitsString(DataTypeCode code) = 0;
    /// Location 0's extremes from local midnight to now, in display units.
    virtual MinMaxStruct getMinMaxTodayConverted() = 0;
    /// Redraws the graphs and both gauge panels.
    virtual void force_redraw(int flag) = 0;
    /// The driver that animates the web panel (not owned); null when there is none.
    virtual GaugeDriver* customWebPagesThread() = 0;
    /// One line of the program's console trace.
    virtual void consoleTrace(const QString& line) = 0;
};
