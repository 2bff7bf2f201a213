/*
 * Answers the query tags' questions by passing each one on to the store, the settings, the clock
 * or a function given at construction. Station questions look up the data manager on the spot and
 * fall back to a fixed or computed answer while there is none. Nothing is cached here, so two
 * calls within one pass may see different data.
 */
#include "publish/templates/StoreQueryTagSource.h"

#include <utility>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/QNDDataManager.h"
#include "store/StatsHost.h"
#include "store/StatsManager.h"

namespace {

constexpr int kStation = 0;
/// The hour change's answer when the minute an hour ago cannot be read.
constexpr float kNoDelta = 10000000.0f;

}  // namespace

StoreQueryTagSource::StoreQueryTagSource(
    StatsManager& stats, std::function<std::optional<float>(DataTypeCode)> currentValue,
    std::function<void(const QString&)> log, qnd::Defaults& defaults)
    : stats_(stats),
      currentValue_(std::move(currentValue)),
      log_(std::move(log)),
      defaults_(defaults) {}

// Delegates to the constructor above with the shared defaults; that constructor lets a caller
// supply other settings.
StoreQueryTagSource::StoreQueryTagSource(
    StatsManager& stats, std::function<std::optional<float>(DataTypeCode)> currentValue,
    std::function<void(const QString&)> log)
    : StoreQueryTagSource(stats, std::move(currentValue), std::move(log),
                          qnd::Defaults::standard()) {}

// Looked up at every call instead of being kept, so a data manager made after this object is still
// found. Callers must test for null.
QNDDataManager* StoreQueryTagSource::station() {
    return stats_.host().dataManager(kStation);
}

double StoreQueryTagSource::now() {
    return qnd::Clock::shared().now();
}

std::optional<float> StoreQueryTagSource::currentValue(DataTypeCode code) {
    std::optional<float> value = currentValue_ ? currentValue_(code) : std::nullopt;
    // Only an empty optional leads to the stored rain: a live reading of 0.0 is a value and is
    // returned as it is.
    if (!value && code == DataType::Rain24Hours) {
        if (QNDDataManager* dm = station()) value = dm->measuredDailyRain();
    }
    return value;
}

float StoreQueryTagSource::hourDelta(DataTypeCode code) {
    QNDDataManager* dm = station();
    return dm ? dm->getHourDelta(code) : kNoDelta;
}

StatsQueryReply StoreQueryTagSource::handleQuery(const StatsQuery& query) {
    return stats_.handleQuery(query);
}

int StoreQueryTagSource::indexFromDate(double date) {
    QNDDataManager* dm = station();
    return dm ? dm->getIndexFromDate(date) : 0;
}

double StoreQueryTagSource::dateFromIndex(int index) {
    QNDDataManager* dm = station();
    // Without a data manager an index is taken as minutes before now: index 90 gives now minus
    // 5400 seconds.
    return dm ? dm->getDateFromIndex(index) : now() - 60.0 * index;
}

int StoreQueryTagSource::oldestIndex() {
    QNDDataManager* dm = station();
    return dm ? dm->getOldestIndex() : 0;
}

int StoreQueryTagSource::units(DataTypeCode code) {
    QNDDataManager* dm = station();
    return dm ? dm->get_units(code) : 0;
}

QueryTagSource::Settings StoreQueryTagSource::settings() {
    namespace key = qnd::setting;
    Settings s;
    s.timeUnitsMenu = defaults_.get(key::timeUnitsMenu);
    s.rainSeasonStartMonth = defaults_.get(key::rainSeasonStartMonth);
    s.rainSeasonOffset = defaults_.get(key::rainSeasonOffset);
    s.rainAnnualOffset = defaults_.get(key::rainAnnualOffset);
    return s;
}

void StoreQueryTagSource::log(const QString& line) {
    if (log_) log_(line);
}
