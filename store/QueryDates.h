#pragma once
// The dates of the statistics query dialog as text: the dialog's own printed form,
// the plain description of a date, and the reader that takes either back (and the
// ISO forms a user is likely to type).
//
// Times are local wall-clock times in the zone now in force, except where the text
// names its offset.
//
// Thread-safety: stateless; every function may be called from any thread.

#include <QString>
#include <optional>

namespace querydates {

/// "%H:%M %x" in the C locale: "14:05 03/17/09".
QString printDate(double secondsSince1970);

/// Year-month-day, hours:minutes:seconds and the zone's numeric offset:
/// "2009-03-17 14:05:00 +0100".
QString describeDate(double secondsSince1970);

/// A date read from text, or none. Accepted: the two forms above, and
/// "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd" (local time). Blanks
/// around the text are ignored; two-digit years 69-99 are 1969-1999, 00-68 are
/// 2000-2068.
std::optional<double> readDate(const QString& text);

}  // namespace querydates
