#pragma once
// What the statistics manager needs of the program around it (the application
// controller): the data manager and the hourly statistics of each location, the
// unit texts, which locations and station channels are in use, the station's own
// 24-hour rain, the log, the console trace and the mail service. The controller
// implements it; tests give their own.
//
// Thread-safety: the statistics text is built on the statistics thread and on the
// web page threads, the record check runs on the main thread; implementations
// answer from any thread. logEntry() hands the line to the main thread without
// waiting. sendEmail() is synchronous on the caller's thread.

#include <QString>
#include <memory>
#include <optional>

#include "store/DataTypeCode.h"

class QNDDataManager;
class StatsManagerThread;

class StatsHost {
public:
    virtual ~StatsHost() = default;

    /// get_QNDdatamanager: the data manager of a location (0-2); null when none.
    virtual QNDDataManager* dataManager(int location) = 0;
    /// getStatsManagerThread: the hourly statistics of a location; null when none.
    /// Held by the caller for as long as it queries, so a replacement cannot free it.
    virtual std::shared_ptr<StatsManagerThread> statsManagerThread(int location) = 0;

    /// The unit text of a quantity in the user's units ("°C", "mb", "km" ...).
    virtual QString getUnitsString(DataTypeCode code) = 0;
    /// The same for a total ("mm" or "in" for rain, without a rate).
    virtual QString getUnitsStringAbs(DataTypeCode code) = 0;
    /// isLocationInUse: the location's in-use setting as the controller has it.
    virtual bool isLocationInUse(int location) = 0;
    /// channelExists: whether the station's first channel of a channel type reports
    /// a valid status.
    virtual bool channelExists(int channelType) = 0;
    /// The station's own 24-hour rain in mm, from its present reading; none when the
    /// reading carries none (a station without a rain gauge).
    virtual std::optional<float> stationRain24Hour_mm() = 0;

    /// do_log_entry: one entry in the log, on the main thread.
    virtual void logEntry(const QString& text) = 0;
    /// One line of the console trace.
    virtual void consoleTrace(const QString& text) = 0;
    /// The mail service: one mail; an empty address answers false without sending.
    virtual bool sendEmail(const QString& subject, const QString& content,
                           const QString& address) = 0;
};
