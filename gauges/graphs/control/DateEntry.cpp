/*
 * Hands the typed text to the shared date reader and turns one it cannot read into a failure whose
 * message quotes it.
 */
#include "gauges/graphs/control/DateEntry.h"

#include <cmath>

#include "store/QueryDates.h"

namespace dateentry {

qnd::Result<double> parse(const QString& text, double now_s, const QLocale& userLocale) {
    // "today" needs a finite time to count from; without one no text is read at all.
    if (std::isfinite(now_s)) {
        if (const std::optional<double> read = querydates::readDate(text, now_s, userLocale)) {
            return {qnd::Status::success(), *read};
        }
    }
    return {qnd::Status::invalidData(
                QStringLiteral("\"%1\" is not a date the graphs can go to: type it like \"5 Mar "
                               "2024 14:30\", \"2024-03-05 14:30\", \"today 9:00\" or "
                               "\"yesterday\".")
                    .arg(text)),
            0.0};
}

}  // namespace dateentry
