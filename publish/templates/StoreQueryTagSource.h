#pragma once
// The query tags' source in the running program: the station's location (location
// index 0) and the statistics manager from the store, the controller's current
// reading and the pages thread's log handed in as functions, the settings from the
// shared defaults and now from the clock service.
//
// Thread-safety: used on the custom web pages thread. The data manager, the
// statistics manager and the defaults answer from any thread; the two functions
// must too (the controller's reading is copied under its own lock).

#include <functional>
#include <optional>

#include "publish/templates/QueryTags.h"

class QNDDataManager;
class StatsManager;

namespace qnd {
class Defaults;
}

class StoreQueryTagSource final : public QueryTagSource {
public:
    /// `currentValue` is the controller's measured live value (none for a quantity
    /// the reading does not carry); `log` the pages thread's log (which puts its own
    /// prefix before the line). The statistics manager's host hands out the location's
    /// data manager. Today's rain without the station's own daily total is the stored
    /// rain since midnight, none when nothing measured it.
    StoreQueryTagSource(StatsManager& stats,
                        std::function<std::optional<float>(DataTypeCode)> currentValue,
                        std::function<void(const QString&)> log, qnd::Defaults& defaults);
    StoreQueryTagSource(StatsManager& stats,
                        std::function<std::optional<float>(DataTypeCode)> currentValue,
                        std::function<void(const QString&)> log);

    double now() override;
    std::optional<float> currentValue(DataTypeCode code) override;
    float hourDelta(DataTypeCode code) override;
    StatsQueryReply handleQuery(const StatsQuery& query) override;
    int indexFromDate(double date) override;
    double dateFromIndex(int index) override;
    int oldestIndex() override;
    int units(DataTypeCode code) override;
    Settings settings() override;
    QString dateLocale() override { return {}; }
    void log(const QString& line) override;

private:
    /// The station's data manager; null only before the program has made it.
    QNDDataManager* station();

    StatsManager& stats_;
    std::function<std::optional<float>(DataTypeCode)> currentValue_;
    std::function<void(const QString&)> log_;
    qnd::Defaults& defaults_;
};
