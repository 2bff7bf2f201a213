#include "core/controller/ControllerSpeechHost.h"

#include "store/QNDDataManager.h"

std::optional<SpeechReadings> ControllerSpeechHost::currentReadings(int location) {
    QNDDataManager* data = with_.dataManager(location);
    if (!data) return std::nullopt;
    return SpeechReadings{
        data->get_current_temperature_converted(), data->get_current_dewpoint_converted(),
        data->get_current_windspeed_converted(), data->get_current_pressure_converted()};
}

std::optional<SpeechReadings> ControllerSpeechHost::readingsAtIndex(int location, int index) {
    QNDDataManager* data = with_.dataManager(location);
    if (!data) return std::nullopt;
    return SpeechReadings{
        data->getTemperatureAtIndexConverted(index), data->getDewpointAtIndexConverted(index),
        data->getWindspeedAtIndexConverted(index), data->getPressureAtIndexConverted(index)};
}

std::optional<SpeechReadings> ControllerSpeechHost::readingsHourAgo(int location) {
    QNDDataManager* data = with_.dataManager(location);
    if (!data) return std::nullopt;
    // Without a value of each an hour ago (no reading then, or a file imported without
    // the quantity) there is no trend to tell.
    for (const DataTypeCode quantity :
         {DataType::Temperature, DataType::Dewpoint, DataType::WindSpeed, DataType::Pressure}) {
        if (!data->holdsValueInPastMinutes(quantity, 60)) return std::nullopt;
    }
    return SpeechReadings{
        data->getTemperature1HourAgoConverted(), data->getDewpoint1HourAgoConverted(),
        data->getWindspeed1HourAgoConverted(), data->getPressure1HourAgoConverted()};
}
