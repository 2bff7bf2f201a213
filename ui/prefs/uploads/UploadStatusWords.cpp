/*
 * Turns the figures an upload thread reports into the texts and button states of its status panel.
 * A status code is compared with the service's count-down limit first, and a code above it goes to
 * that service's own switch, because one code can have different words per service. Numbers pass
 * through one locale helper, so they share the same formatting. No state is kept between calls.
 */
#include "ui/prefs/uploads/UploadStatusWords.h"

#include <QLocale>

namespace qnd::prefs {
namespace {

/// Numbers shown to the user in the user's locale, without grouping, as "%i" and
/// "%.2f" would print them.
QLocale shownLocale() {
    // A default-constructed QLocale copies the application's default locale, so setting the option
    // on it leaves number formatting elsewhere unchanged.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString fixed(double value, int decimals) {
    return shownLocale().toString(value, 'f', decimals);
}

// Returns string literals, which live as long as the program, so the caller can convert them
// without copying first. A code missing from the list ends as "Error".
const char* weatherServiceWords(int code) {
    switch (code) {
        case 100:
            return "Disabled";
        case 200:
            return "Running";
        case 201:
            return "Running (Historical)";
        case 210:
            return "Transmitting";
        case 211:
            return "Receiving";
        case 212:
            return "Waiting for response";
        case 400:
            return "Data not ready - Retrying.";
        case 500:
            return "Pwd/I.D. Error";
        case 510:
            return "No Password";
        case 700:
            return "Server busy/unavailable";
        case 710:
            return "No Response";
        case 711:
            return "No Reply";
        case 712:
            return "No Connection";
        case 720:
            return "Pwd/I.D. Error";
        case 800:
            return "No Internet?";
        default:
            return "Error";
    }
}

// Codes do not carry over between services: 720 here means that the position is not set, while the
// weather service uses it for a password or identifier error. Codes 250 to 254 name servers 1 to
// 5.
const char* cwopWords(int code) {
    switch (code) {
        case 100:
            return "Disabled";
        case 200:
            return "Running";
        case 210:
            return "Transmitting...";
        case 250:
            return "Running (Server 1)";
        case 251:
            return "Running (Server 2)";
        case 252:
            return "Running (Server 3)";
        case 253:
            return "Running (Server 4)";
        case 254:
            return "Running (Server 5)";
        case 255:
            return "Running (CWOP OK)";
        case 400:
            return "Sensor error - will retry.";
        case 500:
            return "Station I.D. Error";
        case 700:
            return "Server busy";
        case 710:
            return "No Response";
        case 711:
            return "No Reply";
        case 712:
            return "No Connection";
        case 720:
            return "Lat/Long not set";
        case 800:
            return "No Internet?";
        case 801:
            return "Server Busy. Retrying...";
        default:
            return "Error";
    }
}

// Here 500 stands for a missing URL, and 730, 731 and 810 have words of their own that the other
// two services lack.
const char* customCGIWords(int code) {
    switch (code) {
        case 100:
            return "Disabled";
        case 200:
            return "Running";
        case 210:
            return "Transmitting";
        case 211:
            return "Receiving";
        case 212:
            return "Waiting for response";
        case 500:
            return "Error: No URL";
        case 510:
            return "No Password";
        case 700:
            return "Server busy";
        case 710:
            return "No Response";
        case 711:
            return "No Reply";
        case 712:
            return "No Connection";
        case 730:
            return "Server not found. Check your URL above";
        case 731:
            return "Malformed URL. Check your URL above";
        case 800:
            return "No Internet?";
        case 810:
            return "Error - Unexpected response from server";
        default:
            return "Error";
    }
}

}  // namespace

int uploadStartLimit(UploadService service) {
    switch (service) {
        case UploadService::WeatherService:
            return 89;
        case UploadService::CWOP:
            return 91;
        case UploadService::CustomCGI:
            return 74;
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // when a new service is not handled above.
    return 0;
}

QString uploadStatusWords(UploadService service, int code) {
    const int limit = uploadStartLimit(service);
    // The weather service's limit is 89, so code 30 gives "Starting in 59..." and code 89 gives
    // "Starting in 0...". The limit matters per service: code 90 is still a count-down for CWOP,
    // with 1 left, but an unlisted code, and so "Error", for the weather service.
    if (code <= limit) {
        if (code == 0) return QStringLiteral("Starting...");
        return QStringLiteral("Starting in %1...").arg(shownLocale().toString(limit - code));
    }
    switch (service) {
        case UploadService::WeatherService:
            return QString::fromLatin1(weatherServiceWords(code));
        case UploadService::CWOP:
            return QString::fromLatin1(cwopWords(code));
        case UploadService::CustomCGI:
            return QString::fromLatin1(customCGIWords(code));
    }
    return QStringLiteral("Error");
}

UploadButtonStates uploadButtonStates(int code) {
    // The braces fill startEnabled first and stopEnabled second.
    if (code == 100) return {true, false};
    return {false, true};
}

QString uploadByteText(std::int64_t bytes) {
    // A float holds 24 significant bits, so a count above 16777216 may be rounded before it is
    // divided.
    const float count = static_cast<float>(bytes);
    // The comparisons are strict, so an exact boundary stays in the smaller unit: 1024 bytes read
    // "1024" and 1048576 bytes read as 1024.00 KB, while 1536 bytes read as 1.50 KB (with the
    // locale's decimal sign).
    if (bytes > 1073741824) return fixed(count / 1073741824.0f, 3) + QStringLiteral(" GB");
    if (bytes > 1048576) return fixed(count / 1048576.0f, 2) + QStringLiteral(" MB");
    if (bytes > 1024) return fixed(count / 1024.0f, 2) + QStringLiteral(" KB");
    return shownLocale().toString(static_cast<qlonglong>(bytes));
}

QString uploadTimeText(double sinceSent_s, double average_s) {
    // The two-argument arg() fills both places in one pass, so the first text is not searched for
    // place markers.
    return QStringLiteral("%1 (Av: %2)").arg(fixed(sinceSent_s, 2), fixed(average_s, 3));
}

QString uploadCountText(int count) {
    return shownLocale().toString(count);
}

}  // namespace qnd::prefs
