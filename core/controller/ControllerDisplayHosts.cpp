/*
 * Supplies the graph keys, the floating picture and the tray with readings from each location's
 * data manager. Location numbers outside 0 to 2 are turned away before they reach the reader
 * arrays or a manager lookup. The key host keeps one reader per location and rebuilds it when the
 * manager changes, while the extras host looks the manager up at each call. Where nothing is held,
 * callers get nullopt or a fixed fallback.
 */
#include "core/controller/ControllerDisplayHosts.h"

#include "gauges/keys/KeyReadings.h"
#include "store/QNDDataManager.h"

namespace {

bool isLocation(int location) {
    // The 3 must match the size of the key host's two arrays, which are indexed after this test.
    return location >= 0 && location < 3;
}

}  // namespace

// ---- the keys ----

ControllerKeyHost::ControllerKeyHost(DisplayCollaborators with,
                                     std::function<unsigned()> scrollIndex)
    : with_(std::move(with)), scrollIndex_(std::move(scrollIndex)) {}

// Defined here because the header only forward-declares DataManagerKeyReadings, and unique_ptr
// needs the complete type to delete it.
ControllerKeyHost::~ControllerKeyHost() = default;

int ControllerKeyHost::getGraphScollIndex() {
    return static_cast<int>(scrollIndex_());
}

QString ControllerKeyHost::getUnitsString(DataTypeCode code) {
    return with_.unitsText(code);
}

QString ControllerKeyHost::get_current_str(int location) {
    return with_.conditions(location).value_or(QString());
}

// The reader stays owned by this host. Callers should ask again for each use, since a later call
// that finds another manager destroys the old reader.
KeyReadings* ControllerKeyHost::keyReadings(int location) {
    if (!isLocation(location)) return nullptr;
    QNDDataManager* manager = with_.dataManager(location);
    const auto slot = static_cast<std::size_t>(location);
    // Slots start as null, so a location without a manager matches at once and answers a null
    // reader.
    if (manager != readManager_[slot]) {
        readManager_[slot] = manager;
        readings_[slot] = manager ? std::make_unique<DataManagerKeyReadings>(*manager) : nullptr;
    }
    return readings_[slot].get();
}

// ---- the floater and the tray ----

QNDDataManager* ControllerExtrasHost::manager(int location) const {
    return isLocation(location) ? with_.dataManager(location) : nullptr;
}

std::optional<QString> ControllerExtrasHost::currentConditions(int location) {
    // Until a first reading the text is start-up's "N/A", which no picture stands for.
    QNDDataManager* m = manager(location);
    if (!m || m->timeOfNewestReading() <= 0.0) return std::nullopt;
    return with_.conditions(location);
}

std::optional<float> ControllerExtrasHost::currentValueConverted(int location, int code) {
    QNDDataManager* m = manager(location);
    // The check comes first because a plain float could not show that the quantity is missing.
    if (!m || !m->currentHoldsValue(code)) return std::nullopt;
    return m->getCurrentValueConverted(code);
}

float ControllerExtrasHost::hourDelta(int location, int code) {
    QNDDataManager* m = manager(location);
    // Without a manager the answer is 10000000, not 0, which would read as an unchanged hour.
    return m ? m->getHourDelta(code) : 10000000.0f;
}

float ControllerExtrasHost::currentRainRate_mm_h(int location) {
    QNDDataManager* m = manager(location);
    // A missing rain rate and a dry minute both answer 0. The value is taken from the current
    // sample without conversion to the user's units.
    return m && m->currentHoldsValue(DataType::RainRate) ? m->currentValues().precipitation : 0.0f;
}

int ControllerExtrasHost::currentEntryValidation(int location) {
    QNDDataManager* m = manager(location);
    return m ? m->isCurrentEntryValid() : 0;
}

QDateTime ControllerExtrasHost::dateOfLastSample(int location) {
    QNDDataManager* m = manager(location);
    const double seconds = m ? m->timeOfNewestReading() : 0.0;
    if (seconds <= 0.0) return {};
    // Multiplying before the cast keeps fractions of a second: 1.5 becomes 1500 milliseconds. The
    // date is in local time.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0));
}

int ControllerExtrasHost::directionUnits(int location) {
    QNDDataManager* m = manager(location);
    return m ? m->get_units(DataType::WindDirection) : 0;
}

QString ControllerExtrasHost::directionAsCompass(int, float degrees, int units) {
    return QNDDataManager::getDirectionAsCompass(degrees, units);
}
