#pragma once
// The station's archive and driver thread as the station location's data manager
// reaches them while it stores a reading: the pause of the driver thread, the
// sampling period, the archive records, and the relays that follow a merge of
// archive minutes (adaptive sampling re-armed, minima and maxima refreshed).
//
// The archive is read on the station driver thread (the host's history job, which
// the host runs through its own forwarders and waits for before it goes), so that
// its download holds up neither the main thread nor the store. Without a station
// driver host the archive has nothing and there is nothing to pause.
//
// Thread-safety: main thread, inside the store of a reading (QNDDataManager holds
// its monitor meanwhile), but for the archive calls, made on the thread of the
// history job.

#include <functional>
#include <memory>

#include "store/StationHistorySource.h"

class AdaptiveSampling;
class StationPlugInManager;

class ControllerStationHistory final : public StationHistorySource {
public:
    /// What it answers from; the references outlive it.
    struct Collaborators {
        AdaptiveSampling& adaptive;
        /// The station driver host once start-up has made it; null before.
        std::function<StationPlugInManager*()> stationHost;
        /// After a merge of archive minutes: the gauges' minima and maxima refreshed.
        std::function<void()> updateMinMaxAfterHistorical;
        /// Closes the archive download's progress window.
        std::function<void()> closeHistoricalProgress;
    };

    explicit ControllerStationHistory(Collaborators collaborators)
        : with_(std::move(collaborators)) {}

    void stopWeatherUpdateThread(bool wait) override;
    void startWeatherUpdateThread() override;
    int getSampleTimeInMinutes() override;
    void reset_AS_lockout() override;
    void setUpdateMinMaxAfterHistorical() override;
    void readArchiveAside(const std::shared_ptr<ArchiveCatchUp>& catchUp,
                          std::function<void()> then) override;
    void downloadHistoricalFromHW(double fromDate) override;
    bool getHistoricalFromHW(double date, HistoricalReading& where) override;
    void closeHistoricalProgress() override;

private:
    StationPlugInManager* station() const;

    Collaborators with_;
};
