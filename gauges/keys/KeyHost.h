#pragma once
// What the graph keys read of the program: the graphs' scroll position, the unit
// texts, the current conditions, and per location the stored minutes of its data
// manager. The controller implements KeyHost; DataManagerKeyReadings
// (KeyReadings.h) gives a data manager's minutes. Tests give their own.
//
// Thread-safety: called on the main thread while a key is drawn.

#include <QString>

#include "store/DataTypeCode.h"

/// The stored minutes of one location, as the key reads them.
class KeyReadings {
public:
    virtual ~KeyReadings() = default;
    virtual int getLastKnownGoodSampleIndex() = 0;
    /// The validation of a stored minute (4 and 16 are the station's own readings).
    virtual int isEntryValid(int index) = 0;
    virtual double getDateFromIndex(int index) = 0;
    /// The time of the newest stored sample; 0 when there is none.
    virtual double get_date_of_last_sample() = 0;
    virtual float getTemperatureAtIndexConverted(int index) = 0;
    virtual float getDewpointAtIndexConverted(int index) = 0;
    virtual float getWindchillAtIndexConverted(int index) = 0;
    virtual float getWindspeedAtIndexConverted(int index) = 0;
    virtual float getWinddirectionAtIndex(int index) = 0;
    virtual float getPressureAtIndexConverted(int index) = 0;
    virtual float getPrecipitationAtIndexConverted(int index) = 0;
    /// The change over the last hour in display units; above 1,000,000 when the
    /// minute an hour ago is not usable.
    virtual float getHourDelta(DataTypeCode code) = 0;
    virtual int get_units(DataTypeCode code) = 0;
    /// The conditions text of a stored minute; empty or "N/A" when it has none.
    virtual QString get_conditions_at_index(int index) = 0;
    /// Whether a stored minute holds a quantity; one that does not answers a default
    /// for it, which is no reading.
    virtual bool holdsQuantityAtIndex(DataTypeCode code, int index) = 0;
};

class KeyHost {
public:
    virtual ~KeyHost() = default;
    /// The graphs' scroll index: minutes before the newest, 0 for the present.
    virtual int getGraphScollIndex() = 0;
    virtual QString getUnitsString(DataTypeCode code) = 0;
    /// The current conditions text of a location (0..2).
    virtual QString get_current_str(int location) = 0;
    /// A location's stored minutes (0..2); null when it has none.
    virtual KeyReadings* keyReadings(int location) = 0;
};
