#pragma once
// The weather service's station-upload request: an HTTP GET whose query carries
// one reading in imperial units, its pieces in the service's fixed order.
//
// A quantity the station does not measure is left out of the query rather than
// sent as 0: the service would show a calm wind or a dry day that never was. The
// station ID and password are percent-encoded, so that a password holding '&', '#'
// or '+' arrives as typed. Every number is printed in the C locale.
//
// Thread-safety: pure functions.

#include <QByteArray>
#include <QString>

struct WeatherReading;

namespace qnd::publish::weatherservice {

/// A rapid-fire upload of current readings goes to the rapid-fire host and says it
/// is real-time; a normal upload (every catch-up record among them) does not.
enum class UploadMode { Normal, RapidFire };

/// The path on the upload host, up to and with the query's "?".
inline constexpr char kUploadPath[] = "/weatherstation/updateweatherstation.php?";

struct StationLogin {
    QString id;
    QString password;
};

/// The query (without the "?"): `date_s` is the reading's time in seconds since
/// 1970, sent in UTC to the whole second.
QByteArray uploadQuery(const WeatherReading& reading, const StationLogin& login, double date_s,
                       UploadMode mode);

/// "http://" + `host` (a host name, optionally ":port") + the path + the query.
QByteArray uploadUrl(const QString& host, const QByteArray& query);

/// The replies the service gives, compared with the whole reply text.
inline constexpr char kAcceptedReply[] = "success\n";
inline constexpr char kRejectedLoginReply[] =
    "INVALIDPASSWORDID|Password and/or id are incorrect\n";

}  // namespace qnd::publish::weatherservice
