#pragma once
// What the application plug-in host needs of the rest of the program: the log, the
// Tools menu, the upload queue, the orderly quit, the station's exported channels and
// location 0's unit conversions and texts. The controller implements it; tests give a
// stand-in.
//
// Thread-safety, per group below. "Any thread" calls may come from the main thread
// and the station driver thread at once (a conditions plug-in runs there).

#include <QString>
#include <cstdint>
#include <optional>

#include "plugins/api/AppPlugInManagerAPI.h"
#include "store/DataTypeCode.h"

class AppPlugInHostServices {
public:
    virtual ~AppPlugInHostServices() = default;

    // ---- Any thread ----
    /// One entry of the program's log (written on the main thread, no wait).
    virtual void do_log_entry(const QString& text) = 0;

    // ---- Main thread ----
    /// A Tools menu item titled `name`; choosing it runs the plug-in of that name.
    virtual void addToolToMenu(const QString& name) = 0;
    /// Queues a file for upload with the FTP account `kind` (1: the custom web pages').
    virtual void ftpThis(const QString& path, int kind) = 0;
    /// Stops the live web cam and asks the program to quit in order.
    virtual void quitQND() = 0;
    virtual AppStatsReply processQuery(const AppStatsQuery& query) = 0;

    // ---- Any thread: the station's exported channels ----
    virtual int getNumberOfChannels() = 0;
    /// 0 outside the exported range.
    virtual std::int32_t getChannelType(int channel) = 0;
    virtual QString getChannelName(int channel) = 0;
    virtual float getCurrentChannelData(int channel) = 0;
    virtual bool getCurrentChannelStatus(int channel) = 0;
    virtual int getCurrentChannelSensorErrorCount(int channel) = 0;

    // ---- Any thread: location 0's units and texts ----
    virtual float convertToUserUnits(float value, DataTypeCode code) = 0;
    virtual float convertFromUserUnits(float value, DataTypeCode code) = 0;
    /// The unit label of a quantity in the user's units.
    virtual QString getUnitsString(DataTypeCode code) = 0;
    /// The user's unit choice for a quantity.
    virtual int get_units(DataTypeCode code) = 0;
    virtual QString getDirectionAsCompass(float degrees, int units) = 0;
    virtual QString getBarometricTrendString() = 0;
    /// Location 0's value of one hour ago, in the user's units, for the channel types
    /// AppPlugInUnits::hasHourAgoValue() names; none when no reading of an hour ago is
    /// known (the first hour, or only placeholders then).
    virtual std::optional<float> valueOneHourAgo(ChannelType type) = 0;
    virtual QString getCurrentDateAsString() = 0;
    virtual QString getCurrentTimeAsString() = 0;
};
