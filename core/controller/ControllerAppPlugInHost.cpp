/*
 * Answers an application plug-in's requests by passing them to the controller, or to one of two
 * objects it hands out: the station plug-in manager for live channels and location 0's data
 * manager for stored minutes. Both are looked up again at each call and may be null, in which case
 * the caller gets a neutral answer instead of a crash. Two methods do more than forward: the
 * statistics query turns dates into minute indexes and the result back into a date, and the
 * hour-ago lookup checks that a quantity is held before reading it. Nothing is cached here, but
 * the controller is kept by reference and must outlive this object.
 */
#include "core/controller/ControllerAppPlugInHost.h"

#include "core/controller/QNDController.h"
#include "core/controller/WorkerChain.h"
#include "core/stationhost/StationPlugInManager.h"
#include "store/QNDDataManager.h"
#include "store/StatsManager.h"

ControllerAppPlugInHost::ControllerAppPlugInHost(QNDController& controller,
                                                 std::function<void(const QString&)> addToolToMenu)
    : controller_(controller), addToolToMenu_(std::move(addToolToMenu)) {}

// Null is a normal answer, so each channel method tests the pointer before using it.
StationPlugInManager* ControllerAppPlugInHost::station() const {
    return controller_.stationHost();
}

QNDDataManager* ControllerAppPlugInHost::location0() const {
    return controller_.get_QNDdatamanager(0);
}

void ControllerAppPlugInHost::do_log_entry(const QString& text) {
    controller_.do_log_entry(text);
}

// Calling an empty std::function throws std::bad_function_call, so without a menu the name is
// dropped here.
void ControllerAppPlugInHost::addToolToMenu(const QString& name) {
    if (addToolToMenu_) addToolToMenu_(name);
}

void ControllerAppPlugInHost::ftpThis(const QString& path, int kind) {
    controller_.workerChain().ftpThis(path, kind);
}

void ControllerAppPlugInHost::quitQND() {
    controller_.QNDQuit();
}

// Both managers are needed: the data manager translates between times and indexes, the statistics
// manager does the search. If either is null the caller gets a default-constructed reply.
AppStatsReply ControllerAppPlugInHost::processQuery(const AppStatsQuery& query) {
    QNDDataManager* dm = location0();
    StatsManager* stats = controller_.getStatsManager();
    if (!dm || !stats) return {};
    StatsQuery q;
    q.query_type = query.query_type;
    q.data_type = query.data_type;
    // The range goes in as whole seconds, so milliseconds in the query are dropped. Indexes count
    // back in minutes from the newest (60 is an hour ago), so the earlier "from" normally yields
    // the larger index.
    q.from_index = dm->getIndexFromDate(static_cast<double>(query.from.toSecsSinceEpoch()));
    q.to_index = dm->getIndexFromDate(static_cast<double>(query.to.toSecsSinceEpoch()));
    // The indexes above come from location 0's data manager and mean nothing for another location,
    // so the query has to name the same one.
    q.location = 0;
    const StatsQueryReply reply = stats->handleQuery(q);
    AppStatsReply out;
    // Value and date are filled in even when the search found nothing, so a caller must look at
    // valid before using either.
    out.value = static_cast<double>(reply.value);
    // The same data manager that made the indexes turns the found one back into a time. The cast
    // drops any fraction of a second, and the date is expressed in UTC.
    out.date = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(dm->getDateFromIndex(reply.index)),
                                             Qt::UTC);
    // A range without a reading of the quantity answers its no-data mark, no value.
    out.valid = reply.valid != 0 && reply.measured().has_value();
    return out;
}

// Zero without a station, so a caller looping over the channels makes no channel calls at all.
int ControllerAppPlugInHost::getNumberOfChannels() {
    const StationPlugInManager* s = station();
    return s ? s->getNumberOfChannels() : 0;
}

std::int32_t ControllerAppPlugInHost::getChannelType(int channel) {
    const StationPlugInManager* s = station();
    return s ? s->getChannelType(channel) : 0;
}

QString ControllerAppPlugInHost::getChannelName(int channel) {
    const StationPlugInManager* s = station();
    return s ? s->getChannelName(channel) : QString();
}

// The fallback is kNoChannelValue and not 0, because 0 can be a real reading.
float ControllerAppPlugInHost::getCurrentChannelData(int channel) {
    const StationPlugInManager* s = station();
    return s ? s->getCurrentChannelData(channel) : kNoChannelValue;
}

// The && stops at a null station, which therefore reports a false status.
bool ControllerAppPlugInHost::getCurrentChannelStatus(int channel) {
    const StationPlugInManager* s = station();
    return s && s->getCurrentChannelStatus(channel);
}

int ControllerAppPlugInHost::getCurrentChannelSensorErrorCount(int channel) {
    const StationPlugInManager* s = station();
    return s ? s->getCurrentChannelSensorErrorCount(channel) : 0;
}

float ControllerAppPlugInHost::convertToUserUnits(float value, DataTypeCode code) {
    return controller_.convertToUserUnits(value, code);
}

float ControllerAppPlugInHost::convertFromUserUnits(float value, DataTypeCode code) {
    return controller_.convertFromUserUnits(value, code);
}

QString ControllerAppPlugInHost::getUnitsString(DataTypeCode code) {
    return controller_.getUnitsString(code);
}

int ControllerAppPlugInHost::get_units(DataTypeCode code) {
    return controller_.get_units(code);
}

// A static function does the work, so this answers even before location 0 has a data manager.
QString ControllerAppPlugInHost::getDirectionAsCompass(float degrees, int units) {
    return QNDDataManager::getDirectionAsCompass(degrees, units);
}

QString ControllerAppPlugInHost::getBarometricTrendString() {
    QNDDataManager* dm = location0();
    return dm ? dm->getBarometericTrendString() : QString();
}

// Works in two stages: the minute an hour ago must be valid as a whole, then the single quantity
// must be held in it. Only then is the converted getter called. For Pressure, a valid minute
// imported without pressure gives nullopt, while one with it gives the value in the user's units.
std::optional<float> ControllerAppPlugInHost::valueOneHourAgo(ChannelType type) {
    QNDDataManager* dm = location0();
    if (!dm || !dm->isDataValid1HourAgo()) return std::nullopt;
    // A quantity the minute an hour ago does not hold (a file imported without it)
    // has no value then, rather than its default.
    const auto held = [dm](DataTypeCode quantity,
                           float (QNDDataManager::*past)()) -> std::optional<float> {
        // The test must come before the getter, whose plain float cannot say that the quantity is
        // missing. The 60 is the same minute the 1HourAgo getters read.
        if (!dm->holdsValueInPastMinutes(quantity, 60)) return std::nullopt;
        return (dm->*past)();
    };
    switch (type) {
        case ChannelType::OutsideTemperature:
            return held(DataType::Temperature, &QNDDataManager::getTemperature1HourAgoConverted);
        case ChannelType::DewPoint:
            return held(DataType::Dewpoint, &QNDDataManager::getDewpoint1HourAgoConverted);
        case ChannelType::WindChill:
            return held(DataType::WindChill, &QNDDataManager::getWindchill1HourAgoConverted);
        case ChannelType::Pressure:
            return held(DataType::Pressure, &QNDDataManager::getPressure1HourAgoConverted);
        case ChannelType::AverageWindSpeed:
            return held(DataType::WindSpeed, &QNDDataManager::getWindspeed1HourAgoConverted);
        // One stored direction serves both channel types, so they give the same hour-ago answer.
        case ChannelType::WindDirection:
        case ChannelType::AverageWindDirection:
            return held(DataType::WindDirection,
                        &QNDDataManager::getWindDirection1HourAgoConverted);
        case ChannelType::RainRate:
            return held(DataType::RainRate, &QNDDataManager::getPrecipitation1HourAgoConverted);
        case ChannelType::OutsideHumidity:
            return held(DataType::Humidity, &QNDDataManager::getRH1HourAgoConverted);
        case ChannelType::InsideHumidity:
            return held(DataType::IndoorHumidity, &QNDDataManager::getInternalRH1HourAgoConverted);
        case ChannelType::InsideTemperature:
            return held(DataType::IndoorTemperature,
                        &QNDDataManager::getInternalTemperature1HourAgoConverted);
        // The stored gust of that single minute is the answer; no 15-minute maximum is worked out
        // here.
        case ChannelType::Gust15Minutes:
            return held(DataType::Gust, &QNDDataManager::getWindGust1HourAgoConverted);
        case ChannelType::SolarRadiation:
            return held(DataType::SolarRadiation,
                        &QNDDataManager::getSolarRadiation1HourAgoConverted);
        case ChannelType::UVIndex:
            return held(DataType::UVIndex, &QNDDataManager::getUV1HourAgoConverted);
        case ChannelType::CalculatedCloudBase:
            // Read by index, as its getter does.
            if (!QNDDataManager::holdsValue(dm->getSampleByIndex(60), DataType::CloudBase))
                return std::nullopt;
            return dm->getCloudBase1HourAgoConverted();
        // Reached only when the minute an hour ago is valid. A channel type not listed above then
        // answers 0, which is a value to the caller, whereas an invalid minute has already
        // answered nullopt.
        default:
            return 0.0f;
    }
}

QString ControllerAppPlugInHost::getCurrentDateAsString() {
    return controller_.getCurrentDateAsString();
}

QString ControllerAppPlugInHost::getCurrentTimeAsString() {
    return controller_.getCurrentTimeAsString();
}
