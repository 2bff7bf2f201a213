#pragma once
// What the floating conditions picture and the tray readings need of the program
// around them: each location's current-conditions text and newest readings, the
// unit texts, the program's state and its log. The controller implements it over
// its data managers; tests give their own.
//
// Locations are indexes 0 to 2; 0 is the station's own. Values are in the user's
// display units.
//
// Thread-safety: both users call it on the main thread only.

#include <QDateTime>
#include <QString>
#include <optional>

class ExtrasHost {
public:
    virtual ~ExtrasHost() = default;

    // The program.

    /// True while the program quits.
    virtual bool shuttingDown() = 0;
    /// True once start-up has finished.
    virtual bool areWeBooted() = 0;
    /// The location's in-use setting.
    virtual bool isLocationInUse(int location) = 0;
    /// One line of the program's log.
    virtual void logString(const QString& line) = 0;

    // A location's readings. A location without a data manager answers nullopt. No
    // value nobody measured is answered as one: a location never read has none.

    /// The current-conditions text as last set; nullopt when there is none or the
    /// location was never read.
    virtual std::optional<QString> currentConditions(int location) = 0;
    /// The newest value of a quantity (its DataTypeCode, 1 to 7) in the user's unit;
    /// nullopt when the newest reading did not carry it (or there is none).
    virtual std::optional<float> currentValueConverted(int location, int code) = 0;
    /// The change of a quantity over the last 60 minutes; 10000000 when there is no
    /// value an hour ago.
    virtual float hourDelta(int location, int code) = 0;
    /// The newest rain rate in millimetres per hour; 0 when the newest reading did not
    /// carry one.
    virtual float currentRainRate_mm_h(int location) = 0;
    /// The sample validation code of the location's newest minute.
    virtual int currentEntryValidation(int location) = 0;
    /// When the location's newest reading was taken; invalid when it was never read.
    virtual QDateTime dateOfLastSample(int location) = 0;
    /// The wind direction unit setting: 0 degrees, otherwise a compass text.
    virtual int directionUnits(int location) = 0;
    /// A direction in degrees as the compass text of that unit setting.
    virtual QString directionAsCompass(int location, float degrees, int units) = 0;

    /// The unit text of a quantity in the user's units (1: the temperature unit).
    virtual QString getUnitsString(int code) = 0;
};
