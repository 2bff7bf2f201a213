#pragma once
// The texts of a history graph: the scale key's title and value format per
// quantity and unit, the time labels under the grid, and the string-table lookups
// they go through.
//
// Thread-safety: the free functions may be called from any thread. A
// GraphDateFormats (and the texts it remembers) belongs to one drawing thread at a
// time.

#include <QString>
#include <array>

#include "platform/DateFormat.h"
#include "store/DataTypeCode.h"

namespace graphtext {

/// The string-table text of a key; the English text where the table has none.
QString lookUp(const char* key);
/// The locale the graph's dates are formatted in: the string table's
/// "ISO_639-1Language_code".
QString localeId();

/// The scale key's title key (none: nullptr) and value format of a code.
struct KeyText {
    const char* titleKey = nullptr;
    const char* format = nullptr;  ///< nullptr: no numbers (wind direction uses letters)
};
/// `units` is the unit choice the title depends on; `maximum` the key's upper value
/// (rain rates of 100 and more drop their decimal); `firstLocation` whether the
/// first location's line (with its gusts) is drawn.
KeyText keyText(DataTypeCode code, int units, bool firstLocation, float maximum);

/// A time in the C library's strftime pattern, local time.
QString strftimeLocal(double secondsSince1970, const char* pattern);

/// The four patterns of the time labels, in one locale.
class GraphDateFormats {
public:
    explicit GraphDateFormats(const QString& localeId);
    const QString& locale() const { return locale_; }
    qnd::DateFormatter twelveHour;       ///< "h:mm a"
    qnd::DateFormatter weekday;          ///< "EEE"
    qnd::DateFormatter dayMonth;         ///< "d LLL"
    qnd::DateFormatter weekdayDayMonth;  ///< "EEE d LLL"

    /// `pattern` (one of the four above) applied to an instant. A set of pictures
    /// labels the same instants over and over, and a formatter keeps the zone and
    /// locale it was made with, so the texts of the last few are remembered.
    QString text(const qnd::DateFormatter& pattern, double secondsSince1970) const;

private:
    QString locale_;
    struct Remembered {
        int pattern = -1;  ///< which of the four
        double seconds = 0.0;
        QString text;
    };
    mutable std::array<Remembered, 64> remembered_;
    mutable size_t nextRemembered_ = 0;
};

/// An hour label: "%H:%M" with 24-hour time, else the locale's "h:mm a".
QString hourLabel(double secondsSince1970, bool twentyFour, const GraphDateFormats& formats);
/// How far left of its hour line a 12-hour label starts: one digit more for 10 to 12.
double twelveHourShift(double secondsSince1970);
/// A day label for `room` points per label: the day of the month, the weekday (a
/// week graph) or day and month, or weekday, day and month.
QString dayLabel(double secondsSince1970, double room, int scale, const GraphDateFormats& formats);

}  // namespace graphtext

#include <QRectF>
#include <optional>
#include <vector>

namespace graphgrid {

/// The x of each vertical line of a grid of `n` (see QNDGraph): a line per local
/// midnight for more than 4 days (`date` the scrolled minute; none counts as
/// midnight), 11 or 23 hour lines for 4, and n − 1 even lines below that. Index i
/// is line i; NaN where no line i is drawn.
std::vector<double> verticalLines(const QRectF& bounds, int n, std::optional<double> date);

/// One time label: its text with the left end of its baseline box at x.
struct Label {
    double x = 0.0;
    QString text;
};

/// The labels under the grid for `scale` days ending at `date`, the day labels
/// placed on `lines` (only on lines this drawing has).
std::vector<Label> timeLabels(const QRectF& bounds, int scale, double date,
                              const std::vector<double>& lines, bool twentyFour,
                              const graphtext::GraphDateFormats& formats);

}  // namespace graphgrid
