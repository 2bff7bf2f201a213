#pragma once
// The data export: the stored minutes of a date range, for one or more locations,
// as tab-separated text in the user's display units, and the texts of its window
// (the summary, the item sentence, the suggested file name).
//
// The text: a title line with the time it was made, and below it the line naming the
// unit of each number column ("Units: Temperature °F, Dewpoint °C, Wind speed km/h,
// Direction °, Pressure mb, Precipitation mm.", the ticked ones alone) so that a
// reader never has to guess them; then for each chosen location
// in use, in the order 1, 2, 3, optionally "Data for <name> follows." and a header
// naming the items, one line per stored minute from the older end of the range
// (the minute at the "to" date itself left out), each value followed by a tab, and
// optionally a line of dashes. Numbers are "%.3f" with the user's decimal sign; a
// quantity the minute does not hold is an empty field; lines end in LF.
//
// A line is a measured minute (a reading, or a synthesized one) as stored: empty
// minutes, the copies that stand in them for display, placeholders and void minutes
// give none. Its time text is the minute's own wall-clock time, so it names the
// minute whose values it carries in any month and on the days the clock moves. The
// range runs from the minute the "from" date falls in to the one the "to" date falls
// in, month by month through each location's own data manager, whatever months are
// missing between it and now.
//
// Thread-safety: the texts are stateless. A DataExporter is used by one thread at a
// time; it reads the data managers through their own locks.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "platform/Status.h"

class DataManagerHost;
class QNDDataManager;

namespace qnd {
class Defaults;
}

namespace dataexport {

inline constexpr int kItemCount = 8;
/// Which items are ticked, in table order: time, conditions, temperature, dew point,
/// wind speed, wind direction, pressure, precipitation.
using Ticks = std::array<bool, kItemCount>;

/// The checkbox titles of the items, as the window shows them (string table).
QStringList itemTitles();

/// The two LFs and the ticked items' titles as a sentence: "\n\nTemperature and
/// pressure.\n"; "\nNone. Please select data to export.\n" when none is ticked.
QString itemSentence(const Ticks& ticks, const QStringList& titles);

struct Summary {
    QString text;
    bool canExport = false;  ///< Export and Preview enabled
};
/// The window's summary of a range (dates as seconds, and as their field texts) and
/// the number of lines an export of it writes.
Summary summary(double from, double to, const QString& fromText, const QString& toText, int samples,
                const Ticks& ticks, const QStringList& titles);

/// "QND Export <from> to <to>.txt" without the ':' and '/' of the date texts, so it
/// names one file in the chosen folder.
QString suggestedFileName(const QString& fromText, const QString& toText);

struct Request {
    double from = 0.0;
    double to = 0.0;
    Ticks ticks{};
    int locationMenu = 6;  ///< index + 1 is the set of location bits (1, 2, 4)
    bool showLocation = true;
    bool showHeader = true;
    bool preview = false;  ///< conditions followed by "," and a tab
    double createdAt = 0.0;
};

class DataExporter {
public:
    /// `dataManager` answers a location's data manager, or null when it has none.
    DataExporter(qnd::Defaults& defaults, DataManagerHost& host,
                 std::function<QNDDataManager*(int location)> dataManager);

    /// The whole export text; logs "Processing data export" before and "Finished
    /// processing data export" after. `lines` (when not null) gets the number of data
    /// lines written.
    QString build(const Request& request, int* lines = nullptr);

    /// The number of data lines build() writes for a range and a location menu entry.
    int lineCount(double from, double to, int locationMenu);

    /// Writes the text atomically as UTF-8. A failure is logged with the path and
    /// returned; the window tells the user.
    qnd::Status write(const QString& path, const QString& text);

private:
    /// The data managers of the chosen locations in use, in export order.
    std::vector<std::pair<int, QNDDataManager*>> locations(int locationMenu) const;
    /// `units` converts the numbers: the data manager whose units the file names.
    int appendLocation(QString& out, int location, QNDDataManager& dm, QNDDataManager& units,
                       const Request& request);

    qnd::Defaults& defaults_;
    DataManagerHost& host_;
    std::function<QNDDataManager*(int)> dataManager_;
};

}  // namespace dataexport
