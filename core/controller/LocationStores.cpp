#include "core/controller/LocationStores.h"

#include <QMutexLocker>

#include "platform/Defaults.h"
#include "store/QNDDataManager.h"
#include "store/StatsManager.h"
#include "store/StatsManagerThread.h"

LocationStores::LocationStores(DataManagerHost& host, qnd::Defaults* defaults)
    : host_(host), defaults_(defaults ? *defaults : qnd::Defaults::standard()) {}

LocationStores::~LocationStores() {
    // Readers on other threads must be gone by now; nothing is handed out again.
    for (auto& manager : managers_) manager.store(nullptr);
    QMutexLocker lock(&statsMutex_);
    for (auto& stats : stats_) stats.reset();
}

void LocationStores::createDataManagers(StationHistorySource* stationHistory,
                                        const std::function<void(int)>& beforeEach) {
    for (int location = 0; location < kLocations; ++location) {
        const auto slot = static_cast<size_t>(location);
        if (owned_[slot]) continue;
        if (beforeEach) beforeEach(location);
        auto manager = std::make_unique<QNDDataManager>(location, host_, defaults_);
        if (location == 0) manager->setHistorySource(stationHistory);
        manager->init();
        // Published once it is set up: until then readers see no data manager
        // rather than one whose month cache is still being laid out.
        managers_[slot].store(manager.get());
        owned_[slot] = std::move(manager);
    }
}

void LocationStores::createStats(StatsHost& statsHost) {
    for (int location = 0; location < kLocations; ++location) reinitStats(location);
    if (!statsManager_) statsManager_ = std::make_unique<StatsManager>(statsHost, defaults_);
}

void LocationStores::reinitStats(int location) {
    if (!valid(location)) return;
    // A data manager setting itself up writes its first month before it is handed
    // out; createStats() makes its statistics once all of them are set up.
    QNDDataManager* manager = dataManager(location);
    if (!manager) return;
    // Loaded outside the lock: reading a location's statistics files takes a while,
    // and readers keep the old object meanwhile.
    auto fresh = std::make_shared<StatsManagerThread>(location, manager, host_, defaults_);
    QMutexLocker lock(&statsMutex_);
    stats_[static_cast<size_t>(location)] = std::move(fresh);
}

QNDDataManager* LocationStores::dataManager(int location) const {
    return valid(location) ? managers_[static_cast<size_t>(location)].load() : nullptr;
}

std::shared_ptr<StatsManagerThread> LocationStores::statsManagerThread(int location) const {
    if (!valid(location)) return nullptr;
    QMutexLocker lock(&statsMutex_);
    return stats_[static_cast<size_t>(location)];
}
