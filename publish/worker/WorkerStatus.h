#pragma once
// The thread status code of the upload workers: one integer that a worker keeps
// and reports to the preferences window after every change, and the words the
// weather-service and custom CGI panels show for it.
//
// Codes 0 to N are the start-up count-down, one step a second (N is the worker's
// kCountDown... below); the others name what the last cycle, upload or reply found.
// A code a panel has no words for is shown as "Error".
//
// Thread-safety: constants and pure functions.

#include <QString>

namespace qnd::publish {

namespace status {
/// The last step of each worker's start-up count-down.
inline constexpr int kWeatherServiceCountDown = 89;
inline constexpr int kCustomCGICountDown = 74;
inline constexpr int kCWOPCountDown = 91;

inline constexpr int kDisabled = 100;
inline constexpr int kRunning = 200;
/// Weather service: a historical upload was started.
inline constexpr int kRunningHistorical = 201;
/// Weather service: no station ID; custom CGI: no URL.
inline constexpr int kNoIdOrURL = 500;
/// Weather service: no password.
inline constexpr int kNoPassword = 510;
/// The connection failed with an error not named below.
inline constexpr int kConnectionFailed = 700;
/// No reply before the reply deadline.
inline constexpr int kNoResponse = 710;
/// The reply could not be read as a text.
inline constexpr int kReplyUnreadable = 711;
/// The connection could not be made at all.
inline constexpr int kNoConnection = 712;
/// Weather service: the server refused the station ID or password.
inline constexpr int kRejected = 720;
/// Custom CGI: the host was not found.
inline constexpr int kHostNotFound = 730;
/// Custom CGI: the URL is malformed or the host refused the connection.
inline constexpr int kMalformedURL = 731;
/// The computer is not connected to the internet.
inline constexpr int kNoInternet = 800;
/// Custom CGI: the reply was 100 bytes or longer.
inline constexpr int kReplyTooLong = 810;
/// Any other reply (weather service: also one of 100 bytes or longer).
inline constexpr int kOtherReply = 990;
}  // namespace status

/// The two panels that word a status code.
enum class StatusPanel { WeatherService, CustomCGI };

/// What `panel` shows for `code` (looked up in the program's string table).
QString statusWords(StatusPanel panel, int code);

}  // namespace qnd::publish
