/*
 * Builds the lists that turn a graph's stored series position into a quantity code and a display
 * name. seriesListForType() picks the list from the graph type: the statistics list comes from a
 * fixed table, while the real-time list is filtered by the station's channels and then extended
 * with its extra sensors. Both start from noneOnly(), so table rows begin at position 1. The two
 * position functions at the end adjust a position for the editor or for a new graph type.
 */
#include "customgraphs/SeriesLists.h"

#include <QCoreApplication>

#include "drivers/api/ChannelType.h"

namespace customgraphs {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("CustomGraphs", text);
}

// Equals the number of table rows, because "None" takes position 0 and the first row sits at
// position 1.
constexpr int kLastStatisticsPosition = 14;

// The key is the untranslated text; it is translated each time a list is built, which lets the
// table itself be constexpr.
struct StatisticsItem {
    const char* key;
    DataTypeCode code;
};

// Row order is part of the stored data, since graphs keep positions: "Heat Index", the fourth row,
// is position 4. Moving or inserting a row would change what existing graphs draw.
constexpr StatisticsItem kStatisticsItems[] = {
    {"Ext. Temperature", DataType::Temperature},
    {"Dew Point", DataType::Dewpoint},
    {"Wind Chill", DataType::WindChill},
    {"Heat Index", DataType::HeatIndex},
    {"Pressure", DataType::Pressure},
    {"Wind Speed", DataType::WindSpeed},
    {"Wind Gust", DataType::Gust},
    {"Wind Direction", DataType::WindDirection},
    {"Ext. Humidity", DataType::Humidity},
    {"Int. Temperature", DataType::IndoorTemperature},
    {"Int. Humidity", DataType::IndoorHumidity},
    {"Solar Radiation", DataType::SolarRadiation},
    {"U.V. Index", DataType::UVIndex},
    {"Rain/h", DataType::RainRate},
};
static_assert(std::size(kStatisticsItems) == kLastStatisticsPosition);

// A row of the real-time list: a channel type with its code, or a fixed item.
struct RealTimeRow {
    std::int32_t channelType;  // 0 for a fixed item
    DataTypeCode code;
    const char* fixedKey;  // the fixed item's text; for a channel row, the text shown
                           // in its place when the station has no channel of that type
};

constexpr std::int32_t ch(ChannelType type) {
    return channelCode(type);
}

// Order matters here too, but a row that adds nothing takes no position, so later rows move up.
constexpr RealTimeRow kRealTimeRows[] = {
    {ch(ChannelType::OutsideTemperature), DataType::Temperature, nullptr},
    {ch(ChannelType::DewPoint), DataType::Dewpoint, nullptr},
    {ch(ChannelType::WindChill), DataType::WindChill, nullptr},
    {0, DataType::HeatIndex, "Heat Index"},
    {ch(ChannelType::Pressure), DataType::Pressure, nullptr},
    {ch(ChannelType::WindSpeed), DataType::WindSpeed, nullptr},
    {ch(ChannelType::Gust10Minutes), DataType::Gust, nullptr},
    {ch(ChannelType::AverageWindDirection), DataType::WindDirection, nullptr},
    {ch(ChannelType::OutsideHumidity), DataType::Humidity, nullptr},
    {ch(ChannelType::InsideTemperature), DataType::IndoorTemperature, nullptr},
    {ch(ChannelType::InsideHumidity), DataType::IndoorHumidity, nullptr},
    {ch(ChannelType::SolarRadiation), DataType::SolarRadiation, nullptr},
    {ch(ChannelType::UVIndex), DataType::UVIndex, nullptr},
    {ch(ChannelType::RainRate), DataType::RainRate, nullptr},
    // Without a rain-today channel the day's rain still comes from the stored samples.
    {ch(ChannelType::RainToday), DataType::RainTotal, "Rain/day"},
    {0, DataType::CloudBase, "Cloud Base"},
};

// The extra sensors: consecutive channel types, each code offset from its type.
struct ChannelRange {
    ChannelType first;
    ChannelType last;
    int codeOffset;
};

// The code is the channel type plus the offset, so with -8 a type t gets code t - 8. This holds
// only while the types from first to last stay consecutive.
constexpr ChannelRange kExtraRanges[] = {
    {ChannelType::ExtraTemperature1, ChannelType::ExtraTemperature8, 55},
    {ChannelType::ExtraHumidity1, ChannelType::ExtraHumidity8, 37},
    {ChannelType::LeafWetness1, ChannelType::LeafWetness4, -8},
    {ChannelType::LeafTemperature1, ChannelType::LeafTemperature4, 45},
    {ChannelType::SoilMoisture1, ChannelType::SoilMoisture4, -5},
    {ChannelType::SoilTemperature1, ChannelType::SoilTemperature4, 37},
    {ChannelType::RainThisMonth, ChannelType::ETThisYear, 5},
};

// Adds to both lists together, keeping them equally long; namesItem() checks only the size of
// codes before names is read as well.
void append(SeriesList& list, DataTypeCode code, const QString& name) {
    list.codes.append(code);
    list.names.append(name);
}

SeriesList noneOnly() {
    SeriesList list;
    append(list, 0, QString());
    return list;
}

// Adds the station's channel of that type when it has one with a name; answers
// whether the station has a channel of the type at all.
bool appendChannel(SeriesList& list, const ChannelList* channels, std::int32_t type,
                   DataTypeCode code) {
    const int index = channels ? channels->firstChannelOfType(type) : -1;
    if (index < 0) return false;
    const QString name = channels->channelName(index);
    // An unnamed channel takes no position, yet the answer is still true, so the fixed text does
    // not stand in for it either.
    if (!name.isEmpty()) append(list, code, name);
    return true;
}

}  // namespace

QString noneTitle() {
    return QStringLiteral("None");
}

QStringList SeriesList::titles() const {
    QStringList titles = names;
    // Only the copy gets the title; names keeps its empty entry at position 0. The check is needed
    // because front() requires a non-empty list.
    if (!titles.isEmpty()) titles.front() = noneTitle();
    return titles;
}

bool usesStatisticsList(int type) {
    return (type >= 1 && type <= 3) || type >= 5;
}

bool usesRealTimeList(int type) {
    return type == 0 || type == 4;
}

// Without a station only the rows with a fixed text remain: "None" at 0, "Heat Index" at 1,
// "Rain/day" at 2 and "Cloud Base" at 3.
SeriesList realTimeSeriesList(const ChannelList* channels) {
    SeriesList list = noneOnly();
    for (const RealTimeRow& row : kRealTimeRows) {
        if (row.channelType == 0) {
            append(list, row.code, tr(row.fixedKey));
        } else if (!appendChannel(list, channels, row.channelType, row.code) && row.fixedKey) {
            append(list, row.code, tr(row.fixedKey));
        }
    }
    for (const ChannelRange& range : kExtraRanges) {
        // The last type is included. Types the station lacks are skipped without leaving a gap in
        // the positions.
        for (std::int32_t type = channelCode(range.first); type <= channelCode(range.last); ++type)
            (void)appendChannel(list, channels, type, type + range.codeOffset);
    }
    return list;
}

SeriesList statisticsSeriesList() {
    SeriesList list = noneOnly();
    for (const StatisticsItem& item : kStatisticsItems) append(list, item.code, tr(item.key));
    return list;
}

SeriesList seriesListForType(int type, const ChannelList* channels) {
    if (usesRealTimeList(type)) return realTimeSeriesList(channels);
    if (usesStatisticsList(type)) return statisticsSeriesList();
    // Reached only by negative types, as the two tests above cover 0 and up between them.
    return noneOnly();
}

int editorSeriesPosition(int stored, int channelCount) {
    // With 3 channels a stored 5 shows as 1 and a stored 3 stays 3. With no channels, 0 still
    // shows as 0, so "None" is kept.
    return stored > channelCount ? 1 : stored;
}

int seriesPositionAfterTypeChange(int position, int newType) {
    // Position 20 becomes 0 on a change to type 2 but stays 20 on a change to type 4; position 14
    // is kept in both cases.
    return usesStatisticsList(newType) && position > kLastStatisticsPosition ? 0 : position;
}

}  // namespace customgraphs
