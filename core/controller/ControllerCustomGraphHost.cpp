/*
 * Gives the custom graphs their stored minutes, axis ranges, statistics and unit texts, and gives
 * the editors the station's channels. A drawing first asks for the station data, which is null
 * until a data manager exists, then reads it minute by minute by index. The minimum and maximum
 * record it builds there is returned by value, and the drawing passes it back to get its axes, so
 * simultaneous drawings do not share a record. Managers are looked up through callbacks at each
 * call, and a null one leads to a neutral answer.
 */
#include "core/controller/ControllerCustomGraphHost.h"

#include <QCoreApplication>

#include "core/controller/GraphAxis.h"
#include "core/controller/UnitTexts.h"
#include "core/stationhost/StationPlugInManager.h"
#include "platform/Defaults.h"
#include "store/QNDDataManager.h"
#include "store/StatsManager.h"

// minutes_ is bound to the member with_, not to the parameter, which has just been moved from.
// This relies on with_ being declared before minutes_. The reference also means that a copied or
// moved host would have minutes still reading the first host's callbacks.
ControllerCustomGraphHost::ControllerCustomGraphHost(Collaborators with)
    : with_(std::move(with)), minutes_(with_) {}

// The callback is tested before it is called, and then its result. The StationMinutes methods call
// it without the first test, relying on this method not handing them out when it is empty. The
// pointer belongs to this host.
CustomGraphData* ControllerCustomGraphHost::stationData() {
    return with_.station && with_.station() ? &minutes_ : nullptr;
}

CustomAxis ControllerCustomGraphHost::axisOf(DataTypeCode code, const MinMaxStruct& record,
                                             bool stationOnly) {
    // Only the drawing's own record: another build may have moved the manager's since.
    AxisRange::Location station;
    // The record stands in for a location that is in use and shown, so the range code takes its
    // extremes into account.
    station.inUse = true;
    station.shown = true;
    // The lambda holds the caller's record by reference, so neither it nor a copy of station may
    // be kept beyond this call.
    station.extremes = [&record, code] { return GraphAxis::recordExtremes(record, code); };
    // The location form takes a set of three: the station fills the first place and two
    // default-constructed entries the others, so no other location's extremes enter the range.
    const AxisRange::Extremes range = stationOnly
                                          ? AxisRange::forStation(station)
                                          : AxisRange::forLocation({station, {}, {}}, 0, false);
    // The units callback is called untested here and in units(), so it must be set, unlike the
    // stats, log and trace callbacks, which may be empty.
    const GraphAxis::Units units{with_.units(DataType::Pressure), with_.units(DataType::RainRate)};
    const GraphAxis::Axis axis = GraphAxis::sensibleMinMax(range, code, units);
    return {axis.min, axis.max};
}

CustomAxis ControllerCustomGraphHost::axisForStation(DataTypeCode code,
                                                     const MinMaxStruct& record) {
    return axisOf(code, record, true);
}

CustomAxis ControllerCustomGraphHost::axisForLocation(DataTypeCode code,
                                                      const MinMaxStruct& record) {
    return axisOf(code, record, false);
}

// An optional tells "nothing found" apart from an average of 0. It stays empty when there is no
// manager or the search sets nothing, and both cases answer kNoStatistics.
float ControllerCustomGraphHost::statsAverage(DataTypeCode code, int startIndex, int endIndex) {
    StatsManager* stats = with_.stats ? with_.stats() : nullptr;
    std::optional<float> value;
    if (stats) stats->findAverageInDateRange(&value, 0, code, startIndex, endIndex);
    return value.value_or(kNoStatistics);
}

float ControllerCustomGraphHost::statsExtreme(DataTypeCode code, bool highest, int startIndex,
                                              int endIndex) {
    StatsManager* stats = with_.stats ? with_.stats() : nullptr;
    std::optional<float> value;
    // The search also reports where the extreme lies; the caller asks only for the value, so the
    // index is dropped.
    int index = 0;
    if (stats) {
        stats->findHighestOrLowestInDateRange(&value, &index, 0, code, highest, startIndex,
                                              endIndex);
    }
    return value.value_or(kNoStatistics);
}

QString ControllerCustomGraphHost::unitsString(DataTypeCode code) {
    return with_.unitsString ? with_.unitsString(code) : QString();
}

// Built anew at each call, so a changed unit choice takes effect with the next drawing.
CustomGraphUnits ControllerCustomGraphHost::units() {
    CustomGraphUnits u;
    u.pressure = with_.units(DataType::Pressure);
    u.rain = with_.units(DataType::RainRate);
    u.direction = with_.units(DataType::WindDirection);
    u.readSettings(qnd::Defaults::standard());
    return u;
}

// Qt returns the key itself when no translation is loaded for it, so the result is still readable
// text.
QString ControllerCustomGraphHost::localised(const QString& key) {
    return QCoreApplication::translate("QND", key.toUtf8().constData());
}

void ControllerCustomGraphHost::log(const QString& line) {
    if (with_.log) with_.log(line);
}

// The clock is borrowed, not owned, and a caller may hold the reference, so it must outlive this
// host and its users. Without one the base class's clock is used.
qnd::Clock& ControllerCustomGraphHost::clock() {
    return with_.clock ? *with_.clock : CustomGraphHost::clock();
}

void ControllerCustomGraphHost::consoleTrace(const QString& line) {
    if (with_.trace) {
        with_.trace(line);
    } else {
        CustomGraphHost::consoleTrace(line);
    }
}

// ---- The station's minutes ----

namespace {

// Sends each listed quantity to its own getter and the rest to the general one. The index is
// passed on unchecked and the result carries no validity, so callers ask validationAt or
// validationOf for that.
float storedValue(QNDDataManager& m, DataTypeCode code, int i) {
    switch (code) {
        case DataType::Temperature:
            return m.getTemperatureAtIndexConverted(i);
        case DataType::Dewpoint:
            return m.getDewpointAtIndexConverted(i);
        case DataType::WindChill:
            return m.getWindchillAtIndexConverted(i);
        case DataType::Pressure:
            return m.getPressureAtIndexConverted(i);
        case DataType::WindSpeed:
            return m.getWindspeedAtIndexConverted(i);
        case DataType::WindDirection:
            return m.getWinddirectionAtIndex(i);
        case DataType::RainRate:
            return m.getPrecipitationAtIndexConverted(i);
        case DataType::Humidity:
            return m.getRHAtIndexConverted(i);
        case DataType::IndoorHumidity:
            return m.getIntRHAtIndexConverted(i);
        case DataType::IndoorTemperature:
            return m.getIntTemperatureAtIndexConverted(i);
        case DataType::Gust:
            return m.getGustAtIndexConverted(i);
        case DataType::HeatIndex:
            return m.getHeatIndexAtIndexConverted(i);
        case DataType::CloudBase:
            return m.getCloudBaseAtIndexConverted(i);
        case DataType::SolarRadiation:
            return m.getSolarRadiationAtIndexConverted(i);
        case DataType::UVIndex:
            return m.getUVAtIndexConverted(i);
        default:
            return m.getDataAtIndexConverted(code, i);
    }
}

}  // namespace

float ControllerCustomGraphHost::StationMinutes::valueAt(DataTypeCode code, int index) {
    QNDDataManager* m = with_.station();
    // The 0 given without a manager looks like a reading; validationAt and validationOf also
    // answer 0 then.
    return m ? storedValue(*m, code, index) : 0.0f;
}

int ControllerCustomGraphHost::StationMinutes::validationAt(int index) {
    QNDDataManager* m = with_.station();
    return m ? m->isEntryValid(index) : 0;
}

// Narrows the minute's validity to one quantity. A stored minute that lacks, say, UV answers
// kNoSample for UV but keeps its own mark for temperature. Marks that are neither a stored sample
// nor a fill copy pass through unchanged.
int ControllerCustomGraphHost::StationMinutes::validationOf(DataTypeCode code, int index) {
    QNDDataManager* m = with_.station();
    if (!m) return 0;
    const int v = m->isEntryValid(index);
    // A fill copy is not covered by isStoredSample, so it is named separately; otherwise a
    // quantity missing from it would keep the mark of a usable minute.
    const bool stored = isStoredSample(v) || v == kFillCopy;
    return stored && !m->holdsQuantityAtIndex(code, index) ? kNoSample : v;
}

std::optional<double> ControllerCustomGraphHost::StationMinutes::dateOfLastSample() {
    QNDDataManager* m = with_.station();
    const double t = m ? m->get_date_of_last_sample() : 0.0;
    // A time of 0 or less means no sample yet, and must not reach a drawing as a date in 1970.
    return t > 0.0 ? std::optional<double>(t) : std::nullopt;
}

std::optional<double> ControllerCustomGraphHost::StationMinutes::dateOfIndex(int index) {
    QNDDataManager* m = with_.station();
    const double t = m ? m->get_date_of_last_sample() : 0.0;
    if (t <= 0.0) return std::nullopt;
    // The minute the index names, at the seconds of the last sample within its minute.
    return m->getDateFromIndex(index) + (t - m->getDateFromIndex(0));
}

int ControllerCustomGraphHost::StationMinutes::indexModDay(int index) {
    QNDDataManager* m = with_.station();
    return m ? m->getIndexModDay(index) : 0;
}

float ControllerCustomGraphHost::StationMinutes::totalRainAt(int index) {
    QNDDataManager* m = with_.station();
    return m ? m->getTotalRainInMMAtIndexConverted(index) : 0.0f;
}

std::vector<raincounter::RepeatedRun> ControllerCustomGraphHost::StationMinutes::repeatedRuns(
    int oldest, int newest) {
    QNDDataManager* m = with_.station();
    return m ? m->repeatedRunsBetween(oldest, newest) : std::vector<raincounter::RepeatedRun>();
}

// Without a manager the record is value-initialised. Otherwise only the current part of the result
// is copied out, so a later build cannot change what this drawing holds.
MinMaxStruct ControllerCustomGraphHost::StationMinutes::initMinMaxRecords(float hours,
                                                                          int startIndex,
                                                                          bool useInvalid,
                                                                          bool adjustForGraphs) {
    QNDDataManager* m = with_.station();
    if (!m) return {};
    // The record the item getters would read after this build, kept by the drawing.
    return m->initMinMaxRecords(hours, startIndex, useInvalid, true, adjustForGraphs).current;
}

// ---- The station's channels ----

int StationChannelList::channelCount() const {
    // Both the callback and its result may be empty, so both are tested, here and in the two
    // methods below.
    const StationPlugInManager* s = station_ ? station_() : nullptr;
    return s ? s->getNumberOfChannels() : 0;
}

int StationChannelList::firstChannelOfType(std::int32_t type) const {
    const StationPlugInManager* s = station_ ? station_() : nullptr;
    // -1 means no such channel; 0 would look like an index.
    return s ? s->findChannelOfType(type) : -1;
}

QString StationChannelList::channelName(int index) const {
    const StationPlugInManager* s = station_ ? station_() : nullptr;
    return s ? s->getChannelName(index) : QString();
}
