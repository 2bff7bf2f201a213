/*
 * Turns stored weather minutes into a tab-separated text and writes it to disk. One table of eight
 * items drives the tick boxes, the header, the units line and the columns, so all of them share
 * its order. DataExporter picks the data managers of the chosen locations, and build() appends one
 * block for each of them by walking its stored months minute by minute. lineCount() uses the same
 * walk without output, so the count shown beside a range agrees with the lines written for it. The
 * free functions make the window's texts from values handed to them and keep no state.
 */
#include "store/export/DataExport.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/DataManagerHost.h"
#include "store/DataTypeCode.h"
#include "store/LocaleFormat.h"
#include "store/QNDDataManager.h"
#include "store/SampleIndex.h"

namespace dataexport {

namespace {

constexpr const char* kContext = "DataExport";

QString lookUp(const char* key) {
    return textformat::lookUp(kContext, key);
}

// How appendLocation() fills a column. Only Number columns are converted, and only they appear in
// the units line.
enum class Column { Time, Conditions, Number };

// One exportable item. The code and field are read for Number columns alone; the Time and
// Conditions rows carry a code that is not used.
struct Item {
    const char* header;
    const char* title;
    Column column;
    DataTypeCode code;
    SampleField field;  ///< what the minute holds the number in
};

// The order must match Ticks, because ticks[i] and kItems[i] are read together. Each header must
// end in ", ": unitsLine() chops two characters, and the header line turns the last pair into ".
// ".
constexpr std::array<Item, kItemCount> kItems = {{
    {"Time, ", "Time", Column::Time, DataType::Temperature, SampleField::Temperature},
    {"Conditions, ", "Conditions", Column::Conditions, DataType::Temperature,
     SampleField::Conditions},
    {"Temperature, ", "Temperature", Column::Number, DataType::Temperature,
     SampleField::Temperature},
    {"Dewpoint, ", "Dewpoint", Column::Number, DataType::Dewpoint, SampleField::DewPoint},
    {"Wind speed, ", "Wind speed", Column::Number, DataType::WindSpeed, SampleField::WindSpeed},
    {"Direction, ", "Wind direction", Column::Number, DataType::WindDirection,
     SampleField::WindDirection},
    {"Pressure, ", "Pressure", Column::Number, DataType::Pressure, SampleField::Pressure},
    {"Precipitation, ", "Precipitation", Column::Number, DataType::RainTotal,
     SampleField::RainTotal},
}};

/// The unit a number column is written in, as the app labels it, by the unit choice
/// that converted it. Direction is written in degrees whatever its display choice.
QString unitText(QNDDataManager& dm, DataTypeCode code) {
    const int choice = dm.get_units(code);
    switch (code) {
        case DataType::Temperature:
        case DataType::Dewpoint:
            return choice == 1 ? QStringLiteral("\u00b0F") : QStringLiteral("\u00b0C");
        case DataType::WindSpeed:
            switch (choice) {
                case 1:
                    return QStringLiteral("MPH");
                case 2:
                    return QStringLiteral("Knots");
                case 3:
                    return QStringLiteral("m/s");
                default:
                    return QStringLiteral("km/h");
            }
        case DataType::Pressure:
            // Choice 4 differs from the default only in its label here; the number itself comes
            // from convert().
            return choice == 1   ? QStringLiteral("inHg")
                   : choice == 4 ? QStringLiteral("hPa")
                                 : QStringLiteral("mb");
        case DataType::RainTotal:
            return choice == 1 ? QStringLiteral("in") : QStringLiteral("mm");
        // Of the Number items in the table, only wind direction has no case of its own and ends
        // here.
        default:
            return QStringLiteral("\u00b0");
    }
}

/// The line naming the unit of each number column ticked: "Units: Temperature °F,
/// Dewpoint °C, Pressure mb.", kept apart from the header so a spreadsheet reads the
/// header as before. None when no number is ticked.
QString unitsLine(QNDDataManager& units, const Ticks& ticks) {
    QStringList named;
    for (int i = 0; i < kItemCount; ++i) {
        if (!ticks[i] || kItems[i].column != Column::Number) continue;
        QString name = QString::fromLatin1(kItems[i].header);
        name.chop(2);  // its ", "
        named << name + QLatin1Char(' ') + unitText(units, kItems[i].code);
    }
    if (named.isEmpty()) return {};
    return QStringLiteral("Units: ") + named.join(QStringLiteral(", ")) + QStringLiteral(".\n");
}

// Only the first character changes, so capitals further on in a title stay as they are.
QString capitalised(const QString& text) {
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

/// Calls fn(minute, month) for every measured stored minute of a data manager from the
/// minute `from` falls in up to, not including, the one `to` falls in, oldest first,
/// reading each month of the range as stored; returns their number.
template <class Fn>
int forEachExportedMinute(QNDDataManager& dm, double from, double to, Fn&& fn) {
    // An infinite or NaN date has no month to be placed in, so the range counts as empty.
    if (!std::isfinite(from) || !std::isfinite(to)) return 0;
    const sampleindex::MonthSlot first = sampleindex::placeOfInstant(from);
    const sampleindex::MonthSlot end = sampleindex::placeOfInstant(to);
    int count = 0;
    // The month cursor keeps slot 0, so the end month is entered only when end.slot is above 0. A
    // range that ends exactly at the start of a month therefore does not load that month.
    for (sampleindex::MonthSlot month{first.year, first.month, 0};
         month < sampleindex::MonthSlot{end.year, end.month, end.slot};) {
        // A month that is not stored gives no lines, and the walk goes on to the next one.
        if (const std::optional<MonthSamples> samples = dm.storedMonth(month.year, month.month)) {
            const bool firstMonth = month.year == first.year && month.month == first.month;
            const bool lastMonth = month.year == end.year && month.month == end.month;
            const int stop =
                std::min(lastMonth ? end.slot : samples->slotCount(), samples->slotCount());
            // Only the first and last months are cut. From slot 100 of March to slot 50 of May,
            // this reads March from 100 to its end, all of April, and May 0 to 49. When the end
            // lies before the start in one month, the loop body does not run.
            for (int slot = firstMonth ? first.slot : 0; slot < stop; ++slot) {
                if (!isMeasuredSample(samples->validation(slot))) continue;
                fn(sampleindex::MonthSlot{month.year, month.month, slot}, *samples);
                ++count;
            }
        }
        if (++month.month > 12) {
            month.month = 1;
            ++month.year;
        }
    }
    return count;
}

}  // namespace

// Same order as kItems, so the window can use an item's index for both its title and its tick.
QStringList itemTitles() {
    QStringList titles;
    for (const Item& item : kItems) titles << lookUp(item.title);
    return titles;
}

// Titles are matched to ticks by index, and a missing title reads as empty. With English titles,
// ticking temperature, dew point and pressure gives "Temperature, dewpoint and pressure." after
// two line feeds.
QString itemSentence(const Ticks& ticks, const QStringList& titles) {
    QStringList chosen;
    for (int i = 0; i < kItemCount; ++i) {
        if (ticks[i])
            chosen << (chosen.isEmpty() ? capitalised(titles.value(i)) : titles.value(i).toLower());
    }
    if (chosen.isEmpty()) return lookUp("\nNone. Please select data to export.\n");
    QString sentence = QStringLiteral("\n\n");
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        // The last item is joined by " and ", the ones between by a comma; a single item gets
        // neither.
        if (i > 0) sentence += i == chosen.size() - 1 ? lookUp(" and ") : QStringLiteral(", ");
        sentence += chosen.at(i);
    }
    return sentence + QStringLiteral(".\n");
}

// The text describes the range even when nothing is ticked; only canExport is then false. The
// sample count is passed in, normally from lineCount(), and is not checked here.
Summary summary(double from, double to, const QString& fromText, const QString& toText, int samples,
                const Ticks& ticks, const QStringList& titles) {
    // Whole minutes only: a range of 59 seconds floors to 0 and is refused, 60 seconds gives 1 and
    // is accepted. A reversed range is negative and refused too.
    const double minutes = std::floor((to - from) / 60.0);
    if (minutes <= 0) return {lookUp("Can't export yet, date range is not sensible."), false};
    const bool any = std::find(ticks.begin(), ticks.end(), true) != ticks.end();
    return {textformat::format(lookUp("Export from %@ to %@ (%i samples) the following data:"),
                               {fromText, toText, static_cast<long long>(samples)}) +
                itemSentence(ticks, titles),
            any};
}

// The characters are removed after formatting, so they also go when a translated pattern contains
// them. A time such as 10:30 becomes 1030.
QString suggestedFileName(const QString& fromText, const QString& toText) {
    QString name = textformat::format(lookUp("QND Export %@ to %@.txt"), {fromText, toText});
    name.remove(QLatin1Char(':'));
    name.remove(QLatin1Char('/'));
    return name;
}

// Keeps references to the settings and the host, so both must outlive the exporter. An empty
// dataManager function is allowed and yields no locations.
DataExporter::DataExporter(qnd::Defaults& defaults, DataManagerHost& host,
                           std::function<QNDDataManager*(int)> dataManager)
    : defaults_(defaults), host_(host), dataManager_(std::move(dataManager)) {}

std::vector<std::pair<int, QNDDataManager*>> DataExporter::locations(int locationMenu) const {
    std::vector<std::pair<int, QNDDataManager*>> chosen;
    // The menu index plus 1 is a bit set: index 2 gives 3, the first two locations, and index 6
    // gives 7, all three. Locations count from 0 here but from 1 in the settings.
    const int bits = locationMenu + 1;
    for (int location = 0; location < 3; ++location) {
        if ((bits & (1 << location)) == 0) continue;
        if (!defaults_.get(qnd::setting::LocationInUse(location + 1))) continue;
        QNDDataManager* dm = dataManager_ ? dataManager_(location) : nullptr;
        if (dm) chosen.emplace_back(location, dm);
    }
    return chosen;
}

// Loads the stored months just as an export does, so a long range costs the same reading.
int DataExporter::lineCount(double from, double to, int locationMenu) {
    int lines = 0;
    for (const auto& [location, dm] : locations(locationMenu))
        lines += forEachExportedMinute(*dm, from, to, [](const auto&, const auto&) {});
    return lines;
}

// Runs in three steps: choose the locations, write the title and units, then append each
// location's block. With no location in use the result is the title alone and lines is 0.
QString DataExporter::build(const Request& request, int* lines) {
    host_.logEntry(lookUp("Processing data export"));
    const std::vector<std::pair<int, QNDDataManager*>> chosen = locations(request.locationMenu);
    // Every location's numbers are written in the units of the first, so that the one
    // line naming them, right below the title, holds for the whole file.
    QNDDataManager* units = chosen.empty() ? nullptr : chosen.front().second;
    // The fixed English locale keeps the month name of the title independent of the user's
    // language.
    QString out = lookUp("QND Data Export created at ") +
                  qnd::formatDate(request.createdAt, QStringLiteral("HH:mm:ss dd-MMM-yy"),
                                  QStringLiteral("en_US_POSIX")) +
                  QLatin1Char('\n') + (units ? unitsLine(*units, request.ticks) : QString()) +
                  QLatin1Char('\n');
    int written = 0;
    // units is null only when chosen is empty, and then this loop does not dereference it.
    for (const auto& [location, dm] : chosen)
        written += appendLocation(out, location, *dm, *units, request);
    if (lines) *lines = written;
    host_.logEntry(lookUp("Finished processing data export"));
    return out;
}

// Minutes and values come from dm, but conversion goes through units, which may belong to another
// location. Returns the number of minute lines, without headings.
int DataExporter::appendLocation(QString& out, int location, QNDDataManager& dm,
                                 QNDDataManager& units, const Request& request) {
    if (request.showLocation) {
        out += lookUp("\n\nData for ") +
               textformat::format(lookUp("%@ follows.\n\n"),
                                  {defaults_.get(qnd::setting::Location(location + 1))});
    }
    if (request.showHeader) {
        QString header;
        for (int i = 0; i < kItemCount; ++i) {
            if (request.ticks[i]) header += lookUp(kItems[i].header);
        }
        // The test also covers the case of no ticks, where the header is empty and has no pair to
        // replace.
        if (header.endsWith(QLatin1String(", "))) header.replace(header.size() - 2, 2, ". ");
        out += lookUp("Oldest sample is first. Order of data (left to right) is:\n") + header +
               QLatin1Char('\n');
    }
    const QString conditionsEnd = request.preview ? QStringLiteral(",\t") : QStringLiteral("\t");
    const int lines = forEachExportedMinute(
        dm, request.from, request.to,
        [&](const sampleindex::MonthSlot& minute, const MonthSamples& month) {
            const DMSample s = month.at(minute.slot);
            for (int i = 0; i < kItemCount; ++i) {
                if (!request.ticks[i]) continue;
                switch (kItems[i].column) {
                    case Column::Time:
                        out += QNDDataManager::minuteText(minute) + QLatin1Char('\t');
                        break;
                    // The conditions are text held by the month, not a number in the sample, so
                    // they are read from the month by slot. The view's own length is passed on
                    // rather than relying on a terminating zero.
                    case Column::Conditions: {
                        const std::string_view text = month.conditions(minute.slot);
                        out +=
                            (text.empty() ? QStringLiteral("N/A")
                                          : QString::fromUtf8(
                                                text.data(), static_cast<qsizetype>(text.size()))) +
                            conditionsEnd;
                        break;
                    }
                    case Column::Number:
                        // A quantity the minute does not hold has no value to write.
                        if (s.has(kItems[i].field)) {
                            // The converted value is rounded to single precision before it is
                            // printed with three decimals.
                            const float value = static_cast<float>(
                                units.convert(s.get(kItems[i].field), kItems[i].code));
                            out += textformat::format(QStringLiteral("%.3f"),
                                                      {static_cast<double>(value)});
                        }
                        // Written whether or not there was a value, so an absent quantity leaves
                        // an empty field and later columns do not shift.
                        out += QLatin1Char('\t');
                        break;
                }
            }
            out += QLatin1Char('\n');
        });
    if (request.showHeader) out += QString(120, QLatin1Char('-'));
    return lines;
}

// QSaveFile writes to a temporary file and replaces the target only at commit(), so a failed
// export leaves an existing file as it was. A short write counts as a failure, since the byte
// count is compared.
qnd::Status DataExporter::write(const QString& path, const QString& text) {
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (written) return qnd::Status::success();
    // Must be read before cancelWriting(), which sets an error text of its own.
    const QString reason = file.errorString();
    file.cancelWriting();
    host_.logEntry(lookUp("***ERROR*** Couldn't export data to disk. Path was:"));
    host_.logEntry(path);
    return qnd::Status::ioError(QStringLiteral("%1: %2").arg(path, reason));
}

}  // namespace dataexport
