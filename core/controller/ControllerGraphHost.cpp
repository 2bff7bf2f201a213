/*
 * Gives the graph drawing code its data: stored minutes per location, the settings, and axis
 * ranges. Each of the three StoredMinutes objects looks up its data manager again at every call
 * and answers with zeros or empty values when there is none, so a drawing needs no null checks of
 * its own. A drawing first has its extremes built through buildGraphExtremes and hands such
 * records back to axisRange, which combines them with the user's settings and units. Apart from
 * the collaborators nothing is kept between calls.
 */
#include "core/controller/ControllerGraphHost.h"

#include "core/controller/GraphAxis.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/QNDDataManager.h"

// The StoredMinutes keep a reference to the member with_, not to the parameter, which has been
// moved from and ends with the constructor. with_ must therefore stay declared before minutes_,
// and a copied host would have minutes that still refer to the source's with_.
ControllerGraphHost::ControllerGraphHost(Collaborators with)
    : with_(std::move(with)),
      minutes_{StoredMinutes(with_, 0), StoredMinutes(with_, 1), StoredMinutes(with_, 2)} {}

GraphLocationData* ControllerGraphHost::location(int index) {
    // The range is tested first, so the collaborator is never asked for a location outside 0 to 2.
    // The pointer returned belongs to this host and stays valid as long as the host does.
    if (index < 0 || index > 2 || !with_.dataManager(index)) return nullptr;
    return &minutes_[size_t(index)];
}

GraphSettings ControllerGraphHost::settings() {
    return GraphSettings::fromDefaults(qnd::Defaults::standard());
}

AxisPair ControllerGraphHost::axisRange(DataTypeCode code, AxisScope scope, bool forWeb,
                                        int location, const GraphExtremes& extremes) {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    std::array<AxisRange::Location, 3> locations;
    // Locations count from 0 here but from 1 in the setting names, so l = 2 reads the settings of
    // location 3. The extremes function captures its own copy of the record and does not depend on
    // the caller's GraphExtremes afterwards. A location without a record keeps its default, unset
    // extremes.
    for (int l = 0; l < 3; ++l) {
        AxisRange::Location& where = locations[size_t(l)];
        where.inUse = settings.get(qnd::setting::LocationInUse(l + 1));
        where.shown = settings.get(qnd::setting::showGraph(l + 1));
        // Only the drawing's own records: another build may have moved the managers'.
        if (const std::optional<MinMaxStruct>& record = extremes.records[size_t(l)]) {
            where.extremes = [record, code] { return GraphAxis::recordExtremes(*record, code); };
        }
    }
    const AxisRange::Extremes range = scope == AxisScope::Aggregate
                                          ? AxisRange::aggregate(locations, location, forWeb)
                                          : AxisRange::forLocation(locations, location, forWeb);
    // Read anew for each axis, so a changed unit choice takes effect at the next drawing.
    const GraphAxis::Units units{with_.units(DataType::Pressure), with_.units(DataType::RainRate)};
    const GraphAxis::Axis axis = GraphAxis::sensibleMinMax(range, code, units);
    return {axis.min, axis.max};
}

// ---- One location's minutes ----

namespace {
float valueOf(QNDDataManager& m, GraphQuantity quantity, int i) {
    switch (quantity) {
        case GraphQuantity::Temperature:
            return m.getTemperatureAtIndexConverted(i);
        case GraphQuantity::Dewpoint:
            return m.getDewpointAtIndexConverted(i);
        case GraphQuantity::Windchill:
            return m.getWindchillAtIndexConverted(i);
        case GraphQuantity::Pressure:
            return m.getPressureAtIndexConverted(i);
        case GraphQuantity::Windspeed:
            return m.getWindspeedAtIndexConverted(i);
        case GraphQuantity::Gust:
            return m.getGustAtIndexConverted(i);
        case GraphQuantity::RainRate:
            return m.getPrecipitationAtIndexConverted(i);
        // The one quantity read through a getter without conversion.
        case GraphQuantity::WindDirection:
            return m.getWinddirectionAtIndex(i);
        case GraphQuantity::Humidity:
            return m.getRHAtIndexConverted(i);
        case GraphQuantity::IndoorHumidity:
            return m.getIntRHAtIndexConverted(i);
        case GraphQuantity::IndoorTemperature:
            return m.getIntTemperatureAtIndexConverted(i);
        case GraphQuantity::HeatIndex:
            return m.getHeatIndexAtIndexConverted(i);
        case GraphQuantity::CloudBase:
            return m.getCloudBaseAtIndexConverted(i);
        case GraphQuantity::SolarRadiation:
            return m.getSolarRadiationAtIndexConverted(i);
        case GraphQuantity::UVIndex:
            return m.getUVAtIndexConverted(i);
        case GraphQuantity::TotalRain:
            return m.getTotalRainInMMAtIndexConverted(i);
    }
    // Reached only if quantity holds none of the values listed above.
    return 0.0f;
}
}  // namespace

// A 0.0 may be a real reading or mean that there is no data manager; isEntryValid also returns 0
// in the second case and so tells a caller not to use the value.
float ControllerGraphHost::StoredMinutes::valueAt(GraphQuantity quantity, int index) {
    QNDDataManager* m = with_.dataManager(location_);
    return m ? valueOf(*m, quantity, index) : 0.0f;
}

int ControllerGraphHost::StoredMinutes::isEntryValid(int index) {
    QNDDataManager* m = with_.dataManager(location_);
    return m ? m->isEntryValid(index) : 0;
}

void ControllerGraphHost::StoredMinutes::readMinutes(GraphQuantity quantity, int first, int count,
                                                     int step, float* values, int* validations) {
    QNDDataManager* m = with_.dataManager(location_);
    if (!m) {
        // Both arrays are filled for all count entries, so the caller never reads uninitialised
        // memory. Either pointer may be null when only the other array is wanted.
        for (int k = 0; k < count; ++k) {
            if (values) values[k] = 0.0f;
            if (validations) validations[k] = 0;
        }
        return;
    }
    m->readIndexRange(codeOf(quantity), first, count, step, values, validations,
                      QNDDataManager::Absent::AsNoSample);
}

int ControllerGraphHost::StoredMinutes::indexModDay(int index) {
    QNDDataManager* m = with_.dataManager(location_);
    return m ? m->getIndexModDay(index) : 0;
}

std::vector<raincounter::RepeatedRun> ControllerGraphHost::StoredMinutes::repeatedRuns(int oldest,
                                                                                       int newest) {
    QNDDataManager* m = with_.dataManager(location_);
    return m ? m->repeatedRunsBetween(oldest, newest) : std::vector<raincounter::RepeatedRun>();
}

std::optional<double> ControllerGraphHost::StoredMinutes::dateOfLastSample() {
    QNDDataManager* m = with_.dataManager(location_);
    const double t = m ? m->get_date_of_last_sample() : 0.0;
    // A time of zero or less stands for no sample, which also covers a missing data manager.
    return t > 0.0 ? std::optional<double>(t) : std::nullopt;
}

std::optional<double> ControllerGraphHost::StoredMinutes::dateOfIndex(int index) {
    QNDDataManager* m = with_.dataManager(location_);
    const double t = m ? m->get_date_of_last_sample() : 0.0;
    // Without a last sample there are no seconds to carry over. Otherwise, if index 0 names 6000
    // and the last sample was at 6042, the offset is 42, and an index that names 5700 gives 5742.
    // Index 0 gives the last sample's time itself.
    if (t <= 0.0) return std::nullopt;
    // The minute the index names, at the seconds of the last sample within its minute.
    return m->getDateFromIndex(index) + (t - m->getDateFromIndex(0));
}

int ControllerGraphHost::StoredMinutes::units(DataTypeCode code) {
    QNDDataManager* m = with_.dataManager(location_);
    return m ? m->get_units(code) : 0;
}

MinMaxStruct ControllerGraphHost::StoredMinutes::buildGraphExtremes(float hours, int startIndex,
                                                                    bool adjustForGraphs) {
    QNDDataManager* m = with_.dataManager(location_);
    // An empty record, not an error, so the drawing can go on without a data manager.
    if (!m) return {};
    // The record the item getters would read after this build, kept by the drawing.
    return m->initMinMaxRecords(hours, startIndex, false, true, adjustForGraphs).current;
}
