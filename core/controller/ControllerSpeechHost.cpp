/*
 * Collects the four quantities speech can tell, as they are now, at a given index, or an hour ago.
 * Absence has two levels: no data manager for the location empties the whole result, while a
 * single missing quantity empties just its own field. All three methods fill SpeechReadings by
 * position, as temperature, dewpoint, wind speed and pressure, so a change to that order must be
 * made in each of them.
 */
#include "core/controller/ControllerSpeechHost.h"

#include "store/QNDDataManager.h"

namespace {

// Widens a float without losing absence: an empty value stays empty, and a held 0.0 stays a real
// reading of 0.0.
std::optional<double> wide(std::optional<float> value) {
    if (!value) return std::nullopt;
    return static_cast<double>(*value);
}

}  // namespace

std::optional<SpeechReadings> ControllerSpeechHost::currentReadings(int location) {
    QNDDataManager* data = with_.dataManager(location);
    if (!data) return std::nullopt;
    // What the newest reading did not carry is not spoken as its default.
    const auto held = [data](DataTypeCode code, float value) -> std::optional<double> {
        // The value was already fetched as an argument, so this check decides whether it is passed
        // on, not whether it is read.
        if (!data->currentHoldsValue(code)) return std::nullopt;
        return static_cast<double>(value);
    };
    return SpeechReadings{held(DataType::Temperature, data->get_current_temperature_converted()),
                          held(DataType::Dewpoint, data->get_current_dewpoint_converted()),
                          held(DataType::WindSpeed, data->get_current_windspeed_converted()),
                          held(DataType::Pressure, data->get_current_pressure_converted())};
}

std::optional<SpeechReadings> ControllerSpeechHost::readingsAtIndex(int location, int index) {
    QNDDataManager* data = with_.dataManager(location);
    if (!data) return std::nullopt;
    // No separate check is needed here, since valueAtIndex itself reports a missing value as
    // empty.
    return SpeechReadings{wide(data->valueAtIndex(DataType::Temperature, index)),
                          wide(data->valueAtIndex(DataType::Dewpoint, index)),
                          wide(data->valueAtIndex(DataType::WindSpeed, index)),
                          wide(data->valueAtIndex(DataType::Pressure, index))};
}

std::optional<SpeechReadings> ControllerSpeechHost::readingsHourAgo(int location) {
    QNDDataManager* data = with_.dataManager(location);
    if (!data) return std::nullopt;
    // Without a value of a quantity an hour ago (no reading then, or a file imported
    // without the quantity) there is no trend of it to tell.
    const auto then = [data](DataTypeCode code,
                             float (QNDDataManager::*past)()) -> std::optional<double> {
        // The 60 minutes must match the one-hour getters passed in below; with another span the
        // check would vouch for a different reading than the one returned.
        if (!data->holdsValueInPastMinutes(code, 60)) return std::nullopt;
        // The getter arrives as a member pointer so that it runs only after the check has passed.
        return static_cast<double>((data->*past)());
    };
    return SpeechReadings{
        then(DataType::Temperature, &QNDDataManager::getTemperature1HourAgoConverted),
        then(DataType::Dewpoint, &QNDDataManager::getDewpoint1HourAgoConverted),
        then(DataType::WindSpeed, &QNDDataManager::getWindspeed1HourAgoConverted),
        then(DataType::Pressure, &QNDDataManager::getPressure1HourAgoConverted)};
}
