#pragma once
// What the station's location (index 0) needs from its owner while it stores a
// reading: the pause of the station driver thread, the sampling period, and the
// station's own archive, which the controller forwards to the station driver host.
// A gap in the stored minutes is filled from the archive where the station has the
// minutes, by interpolation elsewhere when the outage was short.
//
// The archive is read aside: a station's download takes from seconds to minutes, so
// the gap fill hands its questions to readArchiveAside(), which asks them where the
// wait holds up no one and hands the answers back to the main thread. The owner of a
// station driver thread reads the archive there; without one (and by default) the
// questions are asked at once, on the caller's thread.
//
// Thread-safety: the main thread, inside the store of a reading (the data manager's
// monitor held), but for the three archive calls, which the work handed to
// readArchiveAside() makes on the thread it runs on.

#include <functional>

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

    /// Runs `work` where reading the station's archive holds up no one, then `then`
    /// on the main thread. By default both run at once, on the caller's thread; an
    /// exception from `work` then reaches the caller and `then` does not run.
    virtual void readArchiveAside(std::function<void()> work, std::function<void()> then) {
        work();
        then();
    }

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
