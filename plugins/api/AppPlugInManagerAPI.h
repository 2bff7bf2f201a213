#pragma once
// What an application plug-in may ask of its host. Every plug-in receives the host
// once, through QNDAppPlugInProtocol::initWithQND(), and keeps it (not owned).
//
// Channels are the program's exported channels: the station driver's channels in its
// own order, followed by the two the host calculates (cloud base, heat index). Values
// travel in the base unit of their ChannelType unless an operation says "user's units".
//
// Thread-safety: every operation may be called on the main thread. The channel reads,
// the unit conversions and texts, logString() and getCurrentConditionsString() may
// also be called from the station driver thread (a conditions plug-in's getCC() runs
// there). FTPUsingCustomWebSettings() and quitQND() hand their work to the main
// thread and return at once.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

#include "drivers/api/ChannelType.h"

class QNDAppPlugInProtocol;

/// A statistics question over the station's location.
struct AppStatsQuery {
    std::int32_t query_type = 0;  ///< 1 highest, 2 lowest, 3 average, 4 total
    std::int32_t data_type = 0;   ///< the quantity's data type code
    QDateTime from;
    QDateTime to;
};

struct AppStatsReply {
    double value = 0.0;  ///< in the user's units
    QDateTime date;      ///< the sample of a highest or lowest
    /// False when the query could not be answered, also when the range held no reading
    /// of the quantity: `value` is then no measurement.
    bool valid = false;
};

class AppPlugInManagerAPI {
public:
    virtual ~AppPlugInManagerAPI() = default;

    /// One line of the program's log.
    virtual void logString(const QString& text) = 0;
    /// Asks for update() every `rate_s` seconds, the first `rate_s` seconds from now
    /// (whole seconds, rounded up; 1 or less: every second). Asking twice gives two calls.
    virtual void requestUpdates(QNDAppPlugInProtocol* plugIn, float rate_s) = 0;

    virtual int getNumberOfChannels() = 0;
    virtual ChannelType getChannelType(int channel) = 0;
    /// Base units; kNoChannelValue (-10000) when the channel has nothing to say.
    virtual float getChannelValue(int channel) = 0;
    virtual bool getChannelStatus(int channel) = 0;
    virtual int getChannelSensorErrorCount(int channel) = 0;
    /// Empty for a channel the station does not have.
    virtual QString getChannelLocalisedName(int channel) = 0;
    /// The first channel of that type, calculated ones included; -1 when none.
    virtual int getFirstChannelOfType(ChannelType type) = 0;

    virtual float convertToUserUnits(float value, ChannelType type) = 0;
    virtual float convertFromUserUnits(float value, ChannelType type) = 0;
    /// The unit text to put right behind a value (with its own leading blank where
    /// one belongs).
    virtual QString getUnitsLocalisedString(ChannelType type) = 0;
    /// The channel's value in the user's units, formatted in the user's locale, with
    /// its unit text when asked; a compass point for directions when the user chose
    /// those; "N/A" (looked up) for a channel without a valid value, or none.
    virtual QString getChannelConvertedValueAsLocalisedString(int channel, bool withUnits) = 0;
    /// The change over the last hour, in the user's units; NaN when no reading of an
    /// hour ago is known, or the channel has no valid value now.
    virtual float getChannelDelta(int channel) = 0;
    virtual QString getBarometricTrendAsLocalisedString() = 0;
    virtual QString getCurrentDateAsLocalisedString() = 0;
    virtual QString getCurrentTimeAsLocalisedString() = 0;

    /// The conditions plug-in's text; none when that plug-in is not loaded.
    virtual std::optional<QString> getCurrentConditionsString() = 0;
    /// Hands an outside text to the conditions plug-in (nothing without one).
    virtual void setCurrentConditionsString(const std::optional<QString>& text) = 0;

    /// The custom web pages' output folder, ending in "/", created when missing; none
    /// (after a log line) when it cannot be created.
    virtual std::optional<QString> customWebOutputPath() = 0;
    /// Queues the file for upload with the custom web pages' FTP account.
    virtual bool FTPUsingCustomWebSettings(const QString& path) = 0;
    /// Asks the program to quit in order.
    virtual void quitQND() = 0;
    virtual AppStatsReply processQuery(const AppStatsQuery& query) = 0;
};
