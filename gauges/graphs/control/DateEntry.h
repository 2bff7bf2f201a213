#pragma once
// Reading the date a user types into a graph control panel's date field, or that
// the journal hands over with an entry: the texts the panel itself shows ("5 Mar
// 2024 14:30", "5 Mar 2024 2:30 PM"), the journal's stamps ("05-Mar-2024 14:30:00",
// "05-Mar-2024 2:30 PM", "05-Mar-2024, 14:30"), ISO 8601 ("2024-03-05",
// "2024-03-05T14:30", "2024-03-05 14:30:00+01:00"), the user's locale's short and
// long dates with or without a time, and "now", "today" and "yesterday", the last
// two with an optional time ("yesterday 14:30", "today 9:15 pm"). The reading is the
// program's one date reader (store/QueryDates.h); this adds the panel's message.
//
// Month names are read in English and in the user's language. A date without a time
// is its local midnight; a text without a zone is local time. The journal's 24-hour
// stamps write the first hour after midnight as 24 ("24:30"): that is 00:30 of the
// day written.
//
// Thread-safety: pure functions, callable from any thread.

#include <QLocale>
#include <QString>

#include "platform/Status.h"

namespace dateentry {

/// The instant (seconds since 1970) a typed text names. `now_s` anchors "now",
/// "today" and "yesterday". A text that names no date fails with a message that
/// says what was typed and which forms are read.
qnd::Result<double> parse(const QString& text, double now_s, const QLocale& userLocale = QLocale());

}  // namespace dateentry
