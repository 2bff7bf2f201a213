#pragma once
// What the station's location (index 0) needs from its owner while it stores a
// reading: the pause of the station driver thread, the sampling period, and the
// station's own archive, which the controller forwards to the station driver host.
// A gap in the stored minutes is filled from the archive where the station has the
// minutes, by interpolation elsewhere when the outage was short.
//
// The archive is read aside: a station's download takes from seconds to minutes, so
// the gap fill hands its catch-up (ArchiveCatchUp: the questions, and the place for
// the answers) to readArchiveAside(), which runs it where the wait holds up no one
// and hands back to the main thread. The owner of a station driver thread runs it
// there, with the station's archive as that thread reaches it; without one (and by
// default) it runs at once, on the caller's thread, through the calls below.
//
// Thread-safety: the main thread, inside the store of a reading (the data manager's
// monitor held), but for the three archive calls, which the catch-up makes on the
// thread it runs on.

#include <functional>
#include <memory>

#include "drivers/api/HistoricalReading.h"
#include "store/ArchiveAnswers.h"
#include "store/ArchiveCatchUp.h"

class StationHistorySource : public StationArchive {
public:
    /// Pauses the station driver thread (`wait` as the controller defines it).
    virtual void stopWeatherUpdateThread(bool wait) = 0;
    virtual void startWeatherUpdateThread() = 0;

    /// The sampling period in whole minutes.
    virtual int getSampleTimeInMinutes() = 0;
    /// Re-arms the adaptive sampling after archive minutes arrived.
    virtual void reset_AS_lockout() = 0;
    /// Asks for the minima and maxima to be refreshed once the archive is merged.
    virtual void setUpdateMinMaxAfterHistorical() = 0;

    /// Runs `catchUp` where reading the station's archive holds up no one, then
    /// `then` on the main thread. Whoever runs it keeps what it reads the archive
    /// through alive until run() has ended, and hands a driver's report of an archive
    /// it could not read to it. By default both run at once, on the caller's thread,
    /// through this object's archive calls; an exception from the archive then reaches
    /// the caller and `then` does not run.
    virtual void readArchiveAside(const std::shared_ptr<ArchiveCatchUp>& catchUp,
                                  std::function<void()> then) {
        catchUp->run(*this);
        then();
    }

    /// The archive's progress display is closed.
    virtual void closeHistoricalProgress() = 0;
};
