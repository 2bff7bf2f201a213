/*
 * Answers the graph keys' questions about one location by passing them straight to its data
 * manager, with the index or type code as given and the result unchanged. Nothing is cached,
 * range-checked or locked here, so valid indexes, display units and thread rules are those of the
 * manager. A change in the manager shows at the next call.
 */
#include "gauges/keys/KeyReadings.h"

#include "store/QNDDataManager.h"

int DataManagerKeyReadings::getLastKnownGoodSampleIndex() {
    return m_.getLastKnownGoodSampleIndex();
}
int DataManagerKeyReadings::isEntryValid(int index) {
    return m_.isEntryValid(index);
}
double DataManagerKeyReadings::getDateFromIndex(int index) {
    return m_.getDateFromIndex(index);
}
double DataManagerKeyReadings::get_date_of_last_sample() {
    return m_.get_date_of_last_sample();
}
float DataManagerKeyReadings::getTemperatureAtIndexConverted(int index) {
    return m_.getTemperatureAtIndexConverted(index);
}
float DataManagerKeyReadings::getDewpointAtIndexConverted(int index) {
    return m_.getDewpointAtIndexConverted(index);
}
float DataManagerKeyReadings::getWindchillAtIndexConverted(int index) {
    return m_.getWindchillAtIndexConverted(index);
}
float DataManagerKeyReadings::getWindspeedAtIndexConverted(int index) {
    return m_.getWindspeedAtIndexConverted(index);
}
float DataManagerKeyReadings::getWinddirectionAtIndex(int index) {
    return m_.getWinddirectionAtIndex(index);
}
float DataManagerKeyReadings::getPressureAtIndexConverted(int index) {
    return m_.getPressureAtIndexConverted(index);
}
float DataManagerKeyReadings::getPrecipitationAtIndexConverted(int index) {
    return m_.getPrecipitationAtIndexConverted(index);
}
float DataManagerKeyReadings::getHourDelta(DataTypeCode code) {
    return m_.getHourDelta(code);
}
int DataManagerKeyReadings::get_units(DataTypeCode code) {
    return m_.get_units(code);
}
QString DataManagerKeyReadings::get_conditions_at_index(int index) {
    return m_.get_conditions_at_index(index);
}
// buildLocation asks this before it writes a quantity's value, because the float getters have no
// way to say that a minute lacks it.
bool DataManagerKeyReadings::holdsQuantityAtIndex(DataTypeCode code, int index) {
    return m_.holdsQuantityAtIndex(code, index);
}
