/*
 * Gives the alerts a view of each location's stored weather data without letting them hold a data
 * manager. locationData() hands out one of three fixed StoredData objects, and each read on it
 * asks dm() for the manager again. readFrom() then either runs the read or answers with a
 * fallback, so a reader can keep its pointer while managers come and go.
 */
#include "core/controller/ControllerAlertHost.h"

#include "core/log/ConsoleTrace.h"
#include "store/QNDDataManager.h"

// The three views are built from with_, so with_ must be declared before data_ in the class:
// members are initialised in declaration order.
ControllerAlertHost::ControllerAlertHost(Collaborators with)
    : with_(std::move(with)),
      data_{StoredData(with_, 0), StoredData(with_, 1), StoredData(with_, 2)} {}

AlertLocationData* ControllerAlertHost::locationData(int location) {
    // The range is tested before the manager is looked up, so a location such as 3 or -1 gives
    // null without a call.
    if (location < 0 || location > 2 || !with_.dataManager(location)) return nullptr;
    // Points into this host, which keeps ownership; the pointer is good only as long as the host
    // lives.
    return &data_[static_cast<size_t>(location)];
}

void ControllerAlertHost::consoleTrace(const QString& line) {
    QNDLog(line);
}

// A data manager that went away between the lookup in locationData() and a read
// reads as nothing stored: zero, and "no value an hour ago" for the changes.
namespace {
// T is deduced from the fallback alone, so the fallback's type also fixes the result's type. The
// pointer is fetched once per read, and the same one is tested and used.
template <typename Read, typename T>
T readFrom(QNDDataManager* d, Read read, T fallback) {
    return d ? read(*d) : fallback;
}
}  // namespace

// A 0.0 here can also mean that there is no manager. currentHoldsValue() and hasMeasuredData()
// answer false in that case, which lets a caller tell it from a true zero.
float ControllerAlertHost::StoredData::get_current_temperature() {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.get_current_temperature(); }, 0.0f);
}
float ControllerAlertHost::StoredData::get_current_temperature_in_units(bool userUnits) {
    return readFrom(
        dm(),
        [&](QNDDataManager& d) { return d.get_current_temperature_in_units(userUnits ? 1 : 0); },
        0.0f);
}
float ControllerAlertHost::StoredData::get_current_temperature_converted() {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.get_current_temperature_converted(); }, 0.0f);
}
float ControllerAlertHost::StoredData::get_current_dewpoint_converted() {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.get_current_dewpoint_converted(); }, 0.0f);
}
float ControllerAlertHost::StoredData::get_current_pressure_converted() {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.get_current_pressure_converted(); }, 0.0f);
}
float ControllerAlertHost::StoredData::get_current_gust_converted() {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.get_current_gust_converted(); }, 0.0f);
}
float ControllerAlertHost::StoredData::get_current_internal_temperature_converted() {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.get_current_internal_temperature_converted(); },
        0.0f);
}
float ControllerAlertHost::StoredData::get_current_heat_index_converted() {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.get_current_heat_index_converted(); }, 0.0f);
}
float ControllerAlertHost::StoredData::get_current_rain_rate_converted() {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.get_current_rain_rate_converted(); }, 0.0f);
}
float ControllerAlertHost::StoredData::get_current_rh() {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.get_current_rh(); }, 0.0f);
}
float ControllerAlertHost::StoredData::get_current_winddirection() {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.get_current_winddirection(); }, 0.0f);
}
// An empty optional, unlike 0.0, keeps "no measurement" apart from a day measured as dry.
std::optional<float> ControllerAlertHost::StoredData::measuredDailyRain() {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.measuredDailyRain(); }, std::optional<float>());
}
bool ControllerAlertHost::StoredData::currentHoldsValue(DataTypeCode code) {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.currentHoldsValue(code); }, false);
}
bool ControllerAlertHost::StoredData::hasMeasuredData() {
    return readFrom(
        dm(),
        [&](QNDDataManager& d) {
            // Any state other than these two counts as measured, so a new state code would be
            // taken as real data unless it is added here.
            const int state = d.isCurrentEntryValid();
            return state != kNoSample && state != kPlaceholderSample;
        },
        false);
}
float ControllerAlertHost::StoredData::getHourDelta(DataTypeCode code) {
    // The fallback is a huge number rather than 0, because 0 would read as a value that had not
    // changed in the hour.
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.getHourDelta(code); }, 10000000.0f);
}
// Without a manager the value comes back unconverted: 20.0f gives 20.0, whatever the code.
double ControllerAlertHost::StoredData::convert(float value, DataTypeCode code) {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.convert(value, code); },
        static_cast<double>(value));
}
int ControllerAlertHost::StoredData::get_units(DataTypeCode code) {
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.get_units(code); }, 0);
}
std::optional<float> ControllerAlertHost::StoredData::get_data_converted_at_index(DataTypeCode code,
                                                                                  int index) {
    // With no manager the result is empty, which stays distinct from a stored 0.0. The index goes
    // to the manager as given, with no range test here.
    return readFrom(
        dm(), [&](QNDDataManager& d) { return d.valueAtIndex(code, index); },
        std::optional<float>());
}
