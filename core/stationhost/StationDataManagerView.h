#pragma once
// The station location's data manager as the station drivers see it: today's rain
// from the stored minutes and the user's unit choices, nothing more. Both are
// looked up at each call, so the view can be handed out before start-up has made
// the data manager (there is no stored rain then).
//
// Thread-safety: any thread, as the functions it is given.

#include <functional>

#include "drivers/api/StationPlugInManagerAPI.h"
#include "store/QNDDataManager.h"

class StationDataManagerView final : public QNDDataManagerAPI {
public:
    /// `find` gives the station location's data manager (or null); `units` the
    /// user's unit choice of a quantity.
    StationDataManagerView(std::function<QNDDataManager*()> find,
                           std::function<int(DataTypeCode)> units)
        : find_(std::move(find)), units_(std::move(units)) {}

    float getDailyRain() override {
        QNDDataManager* manager = find_();
        return manager ? manager->getDailyRain() : 0.0f;
    }
    std::int32_t get_units(std::int32_t code) override { return units_(code); }

private:
    std::function<QNDDataManager*()> find_;
    std::function<int(DataTypeCode)> units_;
};
