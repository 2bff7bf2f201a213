/*
 * Turns an upload worker's status code into the words a panel shows, from its arguments alone and
 * with no state kept. The count-down is tried first, then the codes that both panels word alike or
 * nearly so, and last the panel's own codes. A code that none of these steps knows ends as
 * "Error".
 */
#include "publish/worker/WorkerStatus.h"

#include <QCoreApplication>

namespace qnd::publish {

namespace {
// Without an installed translation Qt hands the key itself back, so the keys must stay readable
// English.
QString lookUp(const char* key) {
    return QCoreApplication::translate("QND2", key);
}
}  // namespace

QString statusWords(StatusPanel panel, int code) {
    const bool weather = panel == StatusPanel::WeatherService;
    const int countDown = weather ? status::kWeatherServiceCountDown : status::kCustomCGICountDown;
    if (code == 0) return lookUp("Starting...");
    // The code counts steps done, the text steps left: on the custom CGI panel code 1 shows 74 - 1
    // = 73 and code 74 shows 0. Code 75 is "Error" there, but 89 - 75 = 14 on the weather panel.
    if (code > 0 && code <= countDown) return lookUp("Starting in %1...").arg(countDown - code);
    switch (code) {
        case status::kDisabled:
            return lookUp("Disabled");
        case status::kRunning:
            return lookUp("Running");
        case status::kConnectionFailed:
            return weather ? lookUp("Server busy/unavailable") : lookUp("Server busy");
        case status::kNoResponse:
            return lookUp("No Response");
        case status::kReplyUnreadable:
            return lookUp("No Reply");
        case status::kNoConnection:
            return lookUp("No Connection");
        case status::kNoInternet:
            return lookUp("No Internet?");
        default:
            break;
    }
    // kNoIdOrURL is worded differently by each panel, so it cannot join the shared switch above.
    if (weather) {
        switch (code) {
            case status::kRunningHistorical:
                return lookUp("Running (Historical)");
            case status::kNoIdOrURL:
            case status::kRejected:
                return lookUp("Pwd/I.D. Error");
            case status::kNoPassword:
                return lookUp("No Password");
            default:
                return lookUp("Error");
        }
    }
    switch (code) {
        case status::kNoIdOrURL:
            return lookUp("Error: No URL");
        case status::kHostNotFound:
            return lookUp("Server not found. Check your URL above");
        case status::kMalformedURL:
            return lookUp("Malformed URL. Check your URL above");
        case status::kReplyTooLong:
            return lookUp("Error - Unexpected response from server");
        default:
            return lookUp("Error");
    }
}

}  // namespace qnd::publish
