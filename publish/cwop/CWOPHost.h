#pragma once
// What the CWOP worker needs of the program beyond every worker's needs: a copy of
// the station's reading, whether the program is ready to report, and the stored
// rain of the last 24 hours.
//
// Status reports (WorkerHost::reportStatus) carry the CWOP counts as the panel
// shows them: `packets_sent` the reports built, `packets_not_acked` the reports
// handed to a server (the panel's acknowledgements; nothing is read back from a
// server). Their times are 0.0.
//
// Thread-safety: every function is called on the CWOP worker's thread.

#include <optional>

#include "drivers/api/WeatherReading.h"
#include "publish/cwop/AprsReport.h"
#include "publish/worker/WorkerHost.h"

namespace qnd::publish {

class CWOPHost : public WorkerHost {
public:
    /// A copy of the station's latest reading, whole.
    virtual WeatherReading getImmediateHWWeather() = 0;
    /// True once the first sample of the run has been stored.
    virtual bool hasFirstSampleBeenTaken() = 0;
    /// True while the station's history is being downloaded.
    virtual bool isHistoricalDLInProgress() = 0;
    /// Location 1's rain over the last 24 hours from its stored samples, in the user's
    /// rain unit; empty when no stored sample of them measured the rain (none stored,
    /// or a station without a rain gauge), so that the report leaves its "p" out.
    virtual std::optional<cwop::StoredRain> get24HrRain() = 0;
    /// Whether the station gives a wind gust: the reading's gust has no flag of its
    /// own, and a station without one leaves it at 0.
    virtual bool stationHasGust() = 0;
};

}  // namespace qnd::publish
