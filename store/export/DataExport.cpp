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

namespace dataexport {

namespace {

constexpr const char* kContext = "DataExport";

QString lookUp(const char* key) {
    return textformat::lookUp(kContext, key);
}

enum class Column { Time, Conditions, Number };

struct Item {
    const char* header;
    const char* title;
    Column column;
    DataTypeCode code;
};

constexpr std::array<Item, kItemCount> kItems = {{
    {"Time, ", "Time", Column::Time, DataType::Temperature},
    {"Conditions, ", "Conditions", Column::Conditions, DataType::Temperature},
    {"Temperature, ", "Temperature", Column::Number, DataType::Temperature},
    {"Dewpoint, ", "Dewpoint", Column::Number, DataType::Dewpoint},
    {"Wind speed, ", "Wind speed", Column::Number, DataType::WindSpeed},
    {"Direction, ", "Wind direction", Column::Number, DataType::WindDirection},
    {"Pressure, ", "Pressure", Column::Number, DataType::Pressure},
    {"Precipitation, ", "Precipitation", Column::Number, DataType::RainTotal},
}};

QString capitalised(const QString& text) {
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

}  // namespace

QStringList itemTitles() {
    QStringList titles;
    for (const Item& item : kItems) titles << lookUp(item.title);
    return titles;
}

QString itemSentence(const Ticks& ticks, const QStringList& titles) {
    QStringList chosen;
    for (int i = 0; i < kItemCount; ++i) {
        if (ticks[i])
            chosen << (chosen.isEmpty() ? capitalised(titles.value(i)) : titles.value(i).toLower());
    }
    if (chosen.isEmpty()) return lookUp("\nNone. Please select data to export.\n");
    QString sentence = QStringLiteral("\n\n");
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        if (i > 0) sentence += i == chosen.size() - 1 ? lookUp(" and ") : QStringLiteral(", ");
        sentence += chosen.at(i);
    }
    return sentence + QStringLiteral(".\n");
}

Summary summary(double from, double to, const QString& fromText, const QString& toText,
                const Ticks& ticks, const QStringList& titles) {
    const double minutes = std::floor((to - from) / 60.0);
    if (minutes <= 0) return {lookUp("Can't export yet, date range is not sensible."), false};
    const bool any = std::find(ticks.begin(), ticks.end(), true) != ticks.end();
    return {textformat::format(lookUp("Export from %@ to %@ (%i samples) the following data:"),
                               {fromText, toText, static_cast<long long>(minutes)}) +
                itemSentence(ticks, titles),
            any};
}

QString suggestedFileName(const QString& fromText, const QString& toText) {
    QString name = textformat::format(lookUp("QND Export %@ to %@.txt"), {fromText, toText});
    name.remove(QLatin1Char(':'));
    name.remove(QLatin1Char('/'));
    return name;
}

DataExporter::DataExporter(qnd::Defaults& defaults, DataManagerHost& host,
                           std::function<QNDDataManager*(int)> dataManager)
    : defaults_(defaults), host_(host), dataManager_(std::move(dataManager)) {}

QString DataExporter::build(const Request& request) {
    host_.logEntry(lookUp("Processing data export"));
    QString out = lookUp("QND Data Export created at ") +
                  qnd::formatDate(request.createdAt, QStringLiteral("HH:mm:ss dd-MMM-yy"),
                                  QStringLiteral("en_US_POSIX")) +
                  QStringLiteral("\n\n");
    const int locations = request.locationMenu + 1;
    for (int location = 0; location < 3; ++location) {
        if ((locations & (1 << location)) == 0) continue;
        if (!defaults_.get(qnd::setting::LocationInUse(location + 1))) continue;
        appendLocation(out, location, request);
    }
    host_.logEntry(lookUp("Finished processing data export"));
    return out;
}

void DataExporter::appendLocation(QString& out, int location, const Request& request) {
    QNDDataManager* dm = dataManager_ ? dataManager_(location) : nullptr;
    if (!dm) return;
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
        if (header.endsWith(QLatin1String(", "))) header.replace(header.size() - 2, 2, ". ");
        out += lookUp("Oldest sample is first. Order of data (left to right) is:\n") + header +
               QLatin1Char('\n');
    }
    const QString conditionsEnd = request.preview ? QStringLiteral(",\t") : QStringLiteral("\t");
    // The index the data manager gives a date is that of the minute after it: asked
    // for the minute before, it gives the date's own minute, so the lines run from
    // the "from" minute up to the "to" minute, which is left out.
    const int to = dm->getIndexFromDate(request.to - 60.0);
    const int start = std::min(dm->getOldestIndex(), dm->getIndexFromDate(request.from - 60.0));
    for (int index = start; index > to; --index) {
        const int validation = dm->isEntryValid(index);
        // Placeholders hold defaults no instrument gave: they are no data to export.
        if (validation == kNoSample || validation == kVoidSample ||
            validation == kPlaceholderSample)
            continue;
        for (int i = 0; i < kItemCount; ++i) {
            if (!request.ticks[i]) continue;
            switch (kItems[i].column) {
                case Column::Time:
                    out += dm->getDateAtIndexAsString(index) + QLatin1Char('\t');
                    break;
                case Column::Conditions:
                    out += dm->get_conditions_at_index(index) + conditionsEnd;
                    break;
                case Column::Number:
                    out += textformat::format(QStringLiteral("%.3f"),
                                              {static_cast<double>(dm->get_data_converted_at_index(
                                                  kItems[i].code, index))}) +
                           QLatin1Char('\t');
                    break;
            }
        }
        out += QLatin1Char('\n');
    }
    if (request.showHeader) out += QString(120, QLatin1Char('-'));
}

qnd::Status DataExporter::write(const QString& path, const QString& text) {
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (written) return qnd::Status::success();
    const QString reason = file.errorString();
    file.cancelWriting();
    host_.logEntry(lookUp("***ERROR*** Couldn't export data to disk. Path was:"));
    host_.logEntry(path);
    return qnd::Status::ioError(QStringLiteral("%1: %2").arg(path, reason));
}

}  // namespace dataexport
