#pragma once
// The data export: the stored minutes of a date range, for one or more locations,
// as tab-separated text in the user's display units, and the texts of its window
// (the summary, the item sentence, the suggested file name).
//
// The text: a title line with the time it was made; then for each chosen location
// in use, in the order 1, 2, 3, optionally "Data for <name> follows." and a header
// naming the items, one line per stored minute from the older end of the range
// (the minute at the "to" date itself left out; minutes without a sample or voided
// left out), each value followed by a tab, and optionally a line of dashes. Numbers
// are "%.3f" with the user's decimal sign; lines end in LF.
//
// Each location's range is looked up in that location's own data manager, whose
// sample indexes count from its own newest minute. Minutes without a sample of
// their own inside the stored history hold a copy of the minute before (as the
// month files load) and are exported as such.
//
// Thread-safety: the texts are stateless. A DataExporter is used by one thread at a
// time; it reads the data managers through their own locks.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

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
/// The window's summary of a range (dates as seconds, and as their field texts).
Summary summary(double from, double to, const QString& fromText, const QString& toText,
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
    /// processing data export" after.
    QString build(const Request& request);

    /// Writes the text atomically as UTF-8. A failure is logged with the path and
    /// returned; the window tells the user.
    qnd::Status write(const QString& path, const QString& text);

private:
    void appendLocation(QString& out, int location, const Request& request);

    qnd::Defaults& defaults_;
    DataManagerHost& host_;
    std::function<QNDDataManager*(int)> dataManager_;
};

}  // namespace dataexport
