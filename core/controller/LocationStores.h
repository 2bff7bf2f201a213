#pragma once
// The data of the three locations as the controller holds them: each location's
// data manager, each location's hourly statistics, and the one statistics manager
// that builds the statistics text, checks records and answers queries over them.
//
// The data managers are made once at start-up and live as long as this object.
// A location's hourly statistics are replaced whole when its month file was made
// anew (reinitStats) or the preferences change the location; the old object lives
// on for as long as a caller still holds it.
//
// Thread-safety: create*() and reinitStats() run on the main thread. dataManager()
// and statsManagerThread() may be called from any thread at any time, also while
// start-up is still making the objects (they answer null until then).

#include <QMutex>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

class DataManagerHost;
class QNDDataManager;
class StationHistorySource;
class StatsHost;
class StatsManager;
class StatsManagerThread;

namespace qnd {
class Defaults;
}

class LocationStores {
public:
    static constexpr int kLocations = 3;

    /// `defaults` null: the program's shared settings.
    LocationStores(DataManagerHost& host, qnd::Defaults* defaults = nullptr);
    ~LocationStores();
    LocationStores(const LocationStores&) = delete;
    LocationStores& operator=(const LocationStores&) = delete;

    /// Makes and sets up the data manager of each location in turn (this loads its
    /// data). `beforeEach(location)` runs first for each; the station's location
    /// reaches the station's archive through `stationHistory` (may be null).
    void createDataManagers(StationHistorySource* stationHistory,
                            const std::function<void(int location)>& beforeEach);
    /// The hourly statistics of every location, and the statistics manager over
    /// them, which asks `statsHost` for what it needs.
    void createStats(StatsHost& statsHost);
    /// The location's hourly statistics made afresh (0-2 with a data manager; anything
    /// else changes nothing).
    void reinitStats(int location);

    /// The data manager of location 0-2; null for other values and before it is made.
    QNDDataManager* dataManager(int location) const;
    /// The hourly statistics of location 0-2; null for other values and before
    /// they are made.
    std::shared_ptr<StatsManagerThread> statsManagerThread(int location) const;
    /// The statistics manager; null before createStats().
    StatsManager* statsManager() const { return statsManager_.get(); }

private:
    static bool valid(int location) { return location >= 0 && location < kLocations; }

    DataManagerHost& host_;
    qnd::Defaults& defaults_;
    std::array<std::unique_ptr<QNDDataManager>, kLocations> owned_;
    std::array<std::atomic<QNDDataManager*>, kLocations> managers_{};
    std::unique_ptr<StatsManager> statsManager_;

    mutable QMutex statsMutex_;
    std::array<std::shared_ptr<StatsManagerThread>, kLocations> stats_;  // guarded by statsMutex_
};
