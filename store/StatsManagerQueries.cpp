// Statistics queries: the highest, lowest, average or total of a quantity over a
// range of sample indexes, and the answer worded for the query dialog.

#include <cmath>
#include <ctime>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocaleFormat.h"
#include "store/QNDDataManager.h"
#include "store/StatsHost.h"
#include "store/StatsManager.h"
#include "store/StatsManagerThread.h"

namespace {

constexpr const char* kContext = "StatsManager";

// The English sentence passed here is also the key into the string table, so rewording a key in
// this file cuts it off from its entry there. The arguments fill the placeholders in the order
// given.
QString tr(const char* key, std::initializer_list<textformat::Arg> args = {}) {
    return textformat::tr(kContext, key, args);
}

// Words a date in local time. The fraction is floored, not truncated, so a date before the epoch
// also falls into the second that contains it: -0.5 becomes -1, not 0. A result that does not fit
// the buffer makes strftime return 0, which gives an empty text.
QString strftimeText(const char* pattern, double date) {
    const auto t = static_cast<std::time_t>(std::floor(date));
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(n));
}

}  // namespace

// Picks the finder by query type (1 highest, 2 lowest, 3 average, 4 total), then turns its
// optional figure into the plain float of the reply. The query is copied into the reply because
// convertReplyToString needs its type, quantity and location to word the answer.
StatsQueryReply StatsManager::handleQuery(const StatsQuery& query) {
    StatsQueryReply reply;
    reply.query = query;
    // A query the figures do not serve leaves its 0.
    std::optional<float> value = 0.0f;
    int index = 0;
    // Sample indexes grow with age, 0 being the newest end. The query's "to" is therefore the
    // smaller index and goes in as the start, and its "from", the older end, goes in as the end.
    const int start = query.to_index;
    const int end = query.from_index;
    switch (query.query_type) {
        case 1: {
            // The highest wind speed is the highest gust.
            const DataTypeCode code =
                query.data_type == DataType::WindSpeed ? DataType::Gust : query.data_type;
            // Only the local code changes to gust. The query kept in the reply still says wind
            // speed, so the sentence built from it finds its word and unit.
            findHighestOrLowestInDateRange(&value, &index, query.location, code, true, start, end);
            break;
        }
        case 2:
            findHighestOrLowestInDateRange(&value, &index, query.location, query.data_type, false,
                                           start, end);
            break;
        case 3:
            findAverageInDateRange(&value, query.location, query.data_type, start, end);
            break;
        case 4:
            findTotalInDateRange(&value, query.location, query.data_type, start, end);
            break;
        default:
            host_.consoleTrace(QStringLiteral("Error in StatsManager:handleQuery - hit default"));
            break;
    }
    // Pulls the index inside the ends of the range. With from_index 100 and to_index 40, an index
    // of 100 becomes 99 and one of 40 becomes 41. Averages and totals never set the index, so
    // their 0 also becomes 41. The newer end is tested last and wins when the range is too narrow
    // for both.
    if (index >= query.from_index) index = query.from_index - 1;
    if (index <= query.to_index) index = query.to_index + 1;
    reply.value = value.value_or(kNoData);
    reply.index = index;
    // Tells only that the query type is a known one. Whether a figure was found shows in the
    // value, which is kNoData when there was none.
    reply.valid = query.query_type >= 1 && query.query_type <= 4 ? 1 : 0;
    return reply;
}

// Clears the value before anything can return, so a location without statistics or data manager
// reads as "no reading". The index is written only when the extreme has a date; otherwise the
// caller's number stays, which is why handleQuery starts it at 0.
void StatsManager::findHighestOrLowestInDateRange(std::optional<float>* value, int* index,
                                                  int location, DataTypeCode code, bool highest,
                                                  int start_index, int end_index) {
    *value = std::nullopt;
    const std::shared_ptr<StatsManagerThread> stats = host_.statsManagerThread(location);
    QNDDataManager* dm = host_.dataManager(location);
    if (!stats || !dm) return;
    const ExtremeResult r =
        stats->findHighestOrLowestOverRange(start_index, end_index, code, highest);
    *value = r.value;
    // The statistics answer with a date, while the reply carries a sample index, so the data
    // manager converts it, from the whole second.
    if (r.date) *index = dm->getIndexFromDate(std::floor(*r.date));
}

// Maps the quantity to one field of PeriodAverages first, then makes a single range call and reads
// that field. A new quantity needs only a new case here, provided PeriodAverages has a field for
// it.
void StatsManager::findAverageInDateRange(std::optional<float>* value, int location,
                                          DataTypeCode code, int start_index, int end_index) {
    const std::shared_ptr<StatsManagerThread> stats = host_.statsManagerThread(location);
    // Stays null only on the default path, which returns, so the dereference at the end always has
    // a field to read.
    std::optional<float> PeriodAverages::*member = nullptr;
    switch (code) {
        case DataType::Temperature:
            member = &PeriodAverages::avg_temp;
            break;
        case DataType::Dewpoint:
            member = &PeriodAverages::avg_dew;
            break;
        case DataType::WindChill:
            member = &PeriodAverages::avg_windchill;
            break;
        case DataType::Pressure:
            member = &PeriodAverages::avg_pressure;
            break;
        case DataType::WindSpeed:
            member = &PeriodAverages::avg_windspeed;
            break;
        case DataType::WindDirection:
            member = &PeriodAverages::avg_winddirection;
            break;
        case DataType::RainRate:
            member = &PeriodAverages::avg_precipitation;
            break;
        case DataType::Humidity:
            member = &PeriodAverages::avg_rh;
            break;
        case DataType::IndoorHumidity:
            member = &PeriodAverages::avg_int_hum;
            break;
        case DataType::IndoorTemperature:
            member = &PeriodAverages::avg_int_temp;
            break;
        case DataType::Gust:
            member = &PeriodAverages::avg_windgust;
            break;
        case DataType::HeatIndex:
            member = &PeriodAverages::avg_heatindex;
            break;
        case DataType::CloudBase:
            member = &PeriodAverages::avg_cloudbase;
            break;
        case DataType::SolarRadiation:
            member = &PeriodAverages::avg_solar_radiation;
            break;
        case DataType::UVIndex:
            member = &PeriodAverages::avg_uv;
            break;
        default:
            host_.consoleTrace(QStringLiteral("Error in StatsManager:findAverage - hit default"));
            return;
    }
    // Missing statistics count as "no reading" and clear the value, unlike an unserved quantity,
    // which has already returned above with the value untouched.
    if (!stats) {
        *value = std::nullopt;
        return;
    }
    // Every hour the range touches, to its minute: whole hours counted from its newer
    // end would stop short of the older end's hour whenever that end lies earlier in
    // its hour than the newer end does in its own.
    *value = stats->getAverageOverRange(start_index, end_index).*member;
}

void StatsManager::findTotalInDateRange(std::optional<float>* value, int location, int quantity,
                                        int start_index, int end_index) {
    // The quantity is checked before the value is written, so an unserved one leaves the caller's
    // number alone: the 0 that handleQuery put there.
    switch (quantity) {
        case DataType::WindRun:
        case DataType::BrightSunshine:
        case DataType::RainRate:
            break;
        default:
            host_.consoleTrace(
                QStringLiteral("Error in StatsManager:findTotalInDateRange - hit default"));
            return;
    }
    const std::shared_ptr<StatsManagerThread> stats = host_.statsManagerThread(location);
    *value = stats ? stats->getTotalOverRange(quantity, start_index, end_index) : std::nullopt;
}

// Collects date, location name, quantity word and unit first, then lets the query type choose the
// sentence. Anything that cannot be found is left as an empty text; only an unknown query type
// empties the whole answer.
QString StatsManager::convertReplyToString(const StatsQueryReply& reply) {
    const StatsQuery& q = reply.query;
    QString date;
    if (QNDDataManager* dm = host_.dataManager(q.location)) {
        // Setting 1 gives the 24-hour clock and any other value the 12-hour one: 14:05 reads
        // "14:05" or "02:05 PM". Only the highest and lowest sentences use the date.
        date =
            strftimeText(defaults_.get(qnd::setting::timeUnitsMenu) == 1 ? "%d-%b-%Y at %H:%M"
                                                                         : "%d-%b-%Y at %I:%M %p",
                         dm->getDateFromIndex(reply.index));
    }
    QString name;
    if (q.location >= 0 && q.location <= 2) {
        name = locationName(q.location);
    } else {
        host_.consoleTrace(
            QStringLiteral("Error in StatsManager:convertReplyToString location - hit default"));
    }
    // A copy taken under the units lock, so a text build running beside this cannot change the
    // units halfway through the sentence.
    const UnitTexts units = unitTexts();
    QString word;
    QString unit;
    switch (q.data_type) {
        case DataType::Temperature:
            word = tr("temperature");
            unit = units.temp;
            break;
        case DataType::Dewpoint:
            word = tr("dew point");
            unit = units.dew;
            break;
        case DataType::WindSpeed:
            word = tr("wind speed");
            unit = units.wind;
            break;
        case DataType::Pressure:
            word = tr("pressure");
            unit = units.pressure;
            break;
        case DataType::RainRate:
            word = tr("precipitation");
            unit = units.precipitation;
            break;
        default:
            host_.consoleTrace(QStringLiteral(
                "Error in StatsManager:convertReplyToString data_sel - hit default"));
            break;
    }
    // A range without a reading of the quantity has no figure, and so no unit or time.
    const std::optional<float> value = reply.measured();
    switch (q.query_type) {
        case 1:
            if (!value)
                return tr("The highest %@ recorded for %@ over the above date range is N/A.",
                          {word, name});
            // The arguments must keep the order of the placeholders: quantity, location, figure,
            // unit, date. The lowest sentence takes the same five, the average stops after the
            // unit.
            return tr("The highest %@ recorded for %@ over the above date range is %.1f %@ on %@.",
                      {word, name, *value, unit, date});
        case 2:
            if (!value)
                return tr("The lowest %@ recorded for %@ over the above date range is N/A.",
                          {word, name});
            return tr("The lowest %@ recorded for %@ over the above date range is %.1f %@ on %@.",
                      {word, name, *value, unit, date});
        case 3:
            if (!value)
                return tr("The average %@ for %@ over the above date range is N/A.", {word, name});
            return tr("The average %@ for %@ over the above date range is %.1f %@.",
                      {word, name, *value, unit});
        case 4:
            if (!value)
                return tr("The total %@ recorded for %@ over the above date range is N/A.",
                          {word, name});
            // The unit of a total comes from the host at this moment, not from the copied unit
            // texts, and the figure has two decimals where the other sentences have one.
            return tr("The total %@ recorded for %@ over the above date range is %.2f %@.",
                      {word, name, *value, host_.getUnitsStringAbs(DataType::RainRate)});
        default:
            host_.consoleTrace(QStringLiteral(
                "Error in StatsManager:convertReplyToString query_type - hit default"));
            return {};
    }
}
