#pragma once
// What the custom CGI upload sends and how it reads the answer: the upload URL, the
// user's address followed by the station's current readings as query parameters in
// imperial units, and the rule that a reply is accepted only when its first word is
// "OK".
//
// The address is used exactly as stored: it carries the "?" and any parameters of
// its own, and every parameter added here begins with "&". Numbers are written in
// the C locale; "%i" values are truncated toward zero. A quantity the station does
// not measure is left out rather than sent as 0; the gusts go with the wind's speed
// and direction.
//
// Thread-safety: pure functions; any thread.

#include <QByteArray>
#include <QString>

#include "drivers/api/WeatherReading.h"
#include "publish/http/HttpUpload.h"

namespace qnd::publish {

/// The upload URL: `address` followed by the readings of `reading` and the time
/// `now_s` (seconds since 1970, to the whole second) as local time ("&date=") when
/// `localTime`, else as UTC ("&dateutc=").
QString customCGIUrl(const QString& address, const WeatherReading& reading, double now_s,
                     bool localTime);

/// Accepted (status 200) when the reply's first word, after any blanks, is exactly
/// "OK"; any other text ("NOT OK", "TOKEN EXPIRED", "OKAY", "ok") is refused (990).
ReplyVerdict customCGIReply(const QByteArray& text);

}  // namespace qnd::publish
