#pragma once
// The program's one reader of dates typed by a user or written by the program
// itself, and the printed forms of the statistics query dialog.
//
// The reader takes:
//  - the query dialog's printed form "%H:%M %x" ("14:05 03/17/09", also the data
//    export's date fields) and the plain description "2009-03-17 14:05:00 +0100";
//  - ISO 8601 ("2024-03-05", "2024-03-05T14:30", "2024-03-05 14:30:00+01:00");
//  - the graph panels' texts ("5 Mar 2024 14:30", "5 Mar 2024 2:30 PM");
//  - the journal's stamps: 24-hour "05-Mar-2024 14:30:00" (its hour 24 is the first
//    hour of the day written: "24:30" is 00:30), 12-hour "05-Mar-2024 2:30 PM" and
//    back-dated "05-Mar-2024, 14:30";
//  - the user's locale's short and long dates, with or without a time;
//  - with a "now" to anchor them: "now", "midnight" (the start of today), "today"
//    and "yesterday" (the last two with an optional time, "yesterday 14:30"), in
//    English and as the string table words them.
// Month names are read in English and in the user's language. A date without a time
// is its local midnight; a text without a zone is local time in the zone now in
// force. Blanks around and between the words are ignored. The printed form's two-digit
// years 69-99 are 1969-1999, 00-68 are 2000-2068.
//
// Thread-safety: stateless; every function may be called from any thread.

#include <QLocale>
#include <QString>
#include <optional>

namespace querydates {

/// "%H:%M %x" in the C locale: "14:05 03/17/09".
QString printDate(double secondsSince1970);

/// Year-month-day, hours:minutes:seconds and the zone's numeric offset:
/// "2009-03-17 14:05:00 +0100".
QString describeDate(double secondsSince1970);

/// A date read from text without the words that need a "now", or none.
std::optional<double> readDate(const QString& text);

/// A date read from text, the words anchored at `now`, or none.
std::optional<double> readDate(const QString& text, double now,
                               const QLocale& userLocale = QLocale());

/// The same; text it cannot read means `now`.
double readDateOrNow(const QString& text, double now, const QLocale& userLocale = QLocale());

}  // namespace querydates
