#pragma once
// What the station's location (index 0) needs from its owner while it stores a
// reading: the pause of the station driver thread, the sampling period, and the
// station's own archive, which the controller forwards to the station driver host.
// A gap in the stored minutes is filled from the archive where the station has the
// minutes, by interpolation elsewhere.
//
// Thread-safety: called on the main thread, inside the store of a reading (the
// data manager's monitor held), while the station driver thread is paused.

#include "drivers/api/HistoricalReading.h"

class StationHistorySource {
public:
    virtual ~StationHistorySource() = default;

    /// Pauses the station driver thread (`wait` as the controller defines it).
    virtual void stopWeatherUpdateThread(bool wait) = 0;
    virtual void startWeatherUpdateThread() = 0;

    /// The sampling period in whole minutes.
    virtual int getSampleTimeInMinutes() = 0;
    /// Re-arms the adaptive sampling after archive minutes arrived.
    virtual void reset_AS_lockout() = 0;
    /// Asks for the minima and maxima to be refreshed once the archive is merged.
    virtual void setUpdateMinMaxAfterHistorical() = 0;

    /// Starts reading the station's archive from `fromDate` (seconds since 1970) on.
    virtual void downloadHistoricalFromHW(double fromDate) = 0;
    /// The archive record of the minute `date`, when the station has one. The record
    /// is cleared before the call.
    virtual bool getHistoricalFromHW(double date, HistoricalReading& where) = 0;
    /// The oldest archive record read.
    virtual void getOldestHistoricalFromHW(HistoricalReading& where) = 0;
    /// The archive's progress display is closed.
    virtual void closeHistoricalProgress() = 0;
};
