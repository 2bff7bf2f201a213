/*
 * Describes the viewer's columns in one table that is built on first use and stays unchanged
 * afterwards. Small builder functions fill in a column's description, buildTable() collects and
 * sorts them by identifier, and the public lookups all read that one table. The order of the
 * identifier list is therefore the order on screen, and a position in it is the table model's
 * column number. Two codes travel with a column: one converts its values, the other picks the unit
 * text in its header, and they may differ.
 */
#include "store/viewer/DataViewerColumns.h"

#include <algorithm>
#include <array>

namespace {

using S = ViewerColumn::Source;

// `code` and `unit` are separate on purpose: a gust is converted through the WindSpeed code, while
// its header asks for the unit of Gust. The title is kept as a bare pointer, so it must be a
// string literal or otherwise outlive the table.
ViewerColumn core(int id, SampleField field, DataTypeCode code, bool editable, float smallest,
                  const char* title, DataTypeCode unit) {
    ViewerColumn c;
    c.identifier = id;
    c.source = S::Core;
    c.field = field;
    c.code = code;
    c.editable = editable;
    c.smallestChange = smallest;
    c.title = title;
    c.unitCode = unit;
    return c;
}

// Leaves smallestChange at 0, so an edit of an extra sensor is taken even when it repeats the
// stored value.
ViewerColumn extra(int id, ExtraField field, DataTypeCode code, bool editable, const char* title,
                   DataTypeCode unit) {
    ViewerColumn c;
    c.identifier = id;
    c.source = S::Extra;
    c.extra = field;
    c.code = code;
    c.editable = editable;
    c.title = title;
    c.unitCode = unit;
    return c;
}

// Leaves `editable` false and `code` 0, so these columns are read-only and get no conversion code.
// `field` keeps its default of Temperature, which means nothing here: test `source` before using
// it.
ViewerColumn computed(int id, S source, const char* title, DataTypeCode unit) {
    ViewerColumn c;
    c.identifier = id;
    c.source = source;
    c.title = title;
    c.unitCode = unit;
    return c;
}

// Relies on the sensors of one family being consecutive enumerators, so T1 with offset 3 is the
// fourth temperature. The offset is not checked against the end of the family.
ExtraField extraAt(ExtraField first, int offset) {
    return static_cast<ExtraField>(static_cast<int>(first) + offset);
}

// Leaf wetness has no unit of its own: it is shown as stored.
constexpr DataTypeCode kLeafWetnessCode = 19;

// Identifiers must be unique: viewerColumn() answers the first match, and the sort does not keep
// equal identifiers in order. Gaps such as 15, 19 or 28 are allowed and simply have no column.
std::vector<ViewerColumn> buildTable() {
    using F = SampleField;
    namespace T = DataType;
    // A code of 0 shows the value as stored even when a unit is named, as for Humidity. UV Index
    // is the reverse: it is converted, but its header names no unit.
    std::vector<ViewerColumn> t{
        computed(1, S::Time, "Time", 0),
        core(2, F::Temperature, T::Temperature, true, 0.1f, "Temperature", T::Temperature),
        core(3, F::WindChill, T::WindChill, false, 0.0f, "Wind Chill", T::WindChill),
        // The dew point has a unit choice of its own.
        core(4, F::DewPoint, T::Dewpoint, false, 0.0f, "Dew Point", T::Dewpoint),
        core(5, F::Pressure, T::Pressure, true, 0.01f, "Pressure", T::Pressure),
        core(6, F::Humidity, 0, true, 1.0f, "Humidity", T::Humidity),
        core(7, F::RainRate, T::RainRate, true, 0.01f, "Rain Rate", T::RainRate),
        computed(8, S::RainSinceMidnight, "Rain Today", T::RainTotal),
        core(9, F::WindDirection, 0, true, 0.1f, "Wind Direction", T::WindDirection),
        core(10, F::Gust, T::WindSpeed, true, 1.0f, "Gust", T::Gust),
        core(11, F::WindSpeed, T::WindSpeed, true, 1.0f, "Wind Speed", T::WindSpeed),
        computed(12, S::WindRunSinceMidnight, "Wind Run Today", T::WindRun),
        core(13, F::IndoorTemperature, T::Temperature, true, 0.1f, "Indoor Temperature",
             T::IndoorTemperature),
        core(14, F::IndoorHumidity, 0, true, 1.0f, "Indoor Humidity", T::IndoorHumidity),
        core(16, F::RainTotal, T::RainRate, true, 0.01f, "Station Rain Total", T::RainTotal),
        core(17, F::Solar, T::SolarRadiation, true, 0.01f, "Solar Radiation", T::SolarRadiation),
        core(18, F::UV, T::UVIndex, true, 0.01f, "UV Index", 0),
    };
    static constexpr std::array kExtraTemperature{"Temp 1", "Temp 2", "Temp 3", "Temp 4",
                                                  "Temp 5", "Temp 6", "Temp 7", "Temp 8"};
    static constexpr std::array kExtraHumidity{"Hum 1", "Hum 2", "Hum 3", "Hum 4",
                                               "Hum 5", "Hum 6", "Hum 7", "Hum 8"};
    // With i = 2 this adds identifier 22, the sensor two after T1, the title "Temp 3" and the unit
    // code two after ExtraTemperature1, so all four must advance together.
    for (int i = 0; i < 8; ++i)
        t.push_back(extra(20 + i, extraAt(ExtraField::T1, i), T::Temperature, true,
                          kExtraTemperature.at(static_cast<std::size_t>(i)),
                          T::ExtraTemperature1 + i));
    // These convert through the Humidity code, whereas columns 6 and 14 show humidity as stored.
    for (int i = 0; i < 8; ++i)
        t.push_back(extra(30 + i, extraAt(ExtraField::H1, i), T::Humidity, true,
                          kExtraHumidity.at(static_cast<std::size_t>(i)), T::ExtraHumidity1 + i));
    static constexpr std::array kSoilTemperature{"Soil Temp 1", "Soil Temp 2", "Soil Temp 3",
                                                 "Soil Temp 4"};
    static constexpr std::array kSoilMoisture{"Soil Moisture 1", "Soil Moisture 2",
                                              "Soil Moisture 3", "Soil Moisture 4"};
    static constexpr std::array kLeafTemperature{"Leaf Temp 1", "Leaf Temp 2", "Leaf Temp 3",
                                                 "Leaf Temp 4"};
    static constexpr std::array kLeafWetness{"Leaf Wetness 1", "Leaf Wetness 2", "Leaf Wetness 3",
                                             "Leaf Wetness 4"};
    // Each pass adds one sensor of each of the four families: i = 1 gives identifiers 41, 51, 61
    // and 71.
    for (int i = 0; i < 4; ++i) {
        const auto n = static_cast<std::size_t>(i);
        t.push_back(extra(40 + i, extraAt(ExtraField::St1, i), T::Temperature, true,
                          kSoilTemperature.at(n), T::SoilTemperature1 + i));
        // All four moisture sensors convert through the code of the first one; only the unit code
        // moves on with i.
        t.push_back(extra(50 + i, extraAt(ExtraField::Sm1, i), T::SoilMoisture1, true,
                          kSoilMoisture.at(n), T::SoilMoisture1 + i));
        t.push_back(extra(60 + i, extraAt(ExtraField::Lt1, i), T::Temperature, true,
                          kLeafTemperature.at(n), T::LeafTemperature1 + i));
        t.push_back(extra(70 + i, extraAt(ExtraField::Lw1, i), kLeafWetnessCode, true,
                          kLeafWetness.at(n), 0));
    }
    // The totals convert through the RainRate code but name their own unit codes, so
    // viewerColumnUnit() does not add "/h" to their headers.
    t.push_back(extra(80, ExtraField::MonthlyRain, T::RainRate, false, "Month Rain", T::RainMonth));
    t.push_back(extra(81, ExtraField::YearlyRain, T::RainRate, false, "Year Rain", T::RainYear));
    t.push_back(extra(90, ExtraField::DailyEt, T::RainRate, false, "ET Today", T::ETToday));
    t.push_back(extra(91, ExtraField::MonthlyEt, T::RainRate, false, "ET Month", T::ETMonth));
    t.push_back(extra(92, ExtraField::YearlyEt, T::RainRate, false, "ET Year", T::ETYear));
    // The loop above appended 40, 50, 60, 70, 41 and so on; sorting puts the sensors of a family
    // side by side on screen.
    std::sort(t.begin(), t.end(), [](const ViewerColumn& a, const ViewerColumn& b) {
        return a.identifier < b.identifier;
    });
    return t;
}

const std::vector<ViewerColumn>& table() {
    static const std::vector<ViewerColumn> kTable = buildTable();
    return kTable;
}

}  // namespace

// Answers a copy, so the caller cannot alter the shared table. Identifier 0 is not in the table,
// which lets callers use it for "no such column".
std::optional<ViewerColumn> viewerColumn(int identifier) {
    for (const ViewerColumn& c : table())
        if (c.identifier == identifier) return c;
    return std::nullopt;
}

const std::vector<int>& viewerColumnIdentifiers() {
    static const std::vector<int> kIds = [] {
        std::vector<int> ids;
        for (const ViewerColumn& c : table()) ids.push_back(c.identifier);
        return ids;
    }();
    return kIds;
}

// The order of the tests matters. Without `unitsOf` even the degree sign is left out, and RainRate
// must be caught before the last line, which would name the plain rain unit without "/h".
QString viewerColumnUnit(const ViewerColumn& column,
                         const std::function<QString(DataTypeCode)>& unitsOf) {
    if (column.unitCode == 0 || !unitsOf) return {};
    // Shown as stored, in degrees, whatever the direction choice.
    if (column.unitCode == DataType::WindDirection) return QStringLiteral("°");
    // A rate: the rain unit per hour.
    if (column.unitCode == DataType::RainRate)
        return unitsOf(DataType::RainRate) + QStringLiteral("/h");
    return unitsOf(column.unitCode);
}
