#pragma once
// What the upload status panels show for what the upload threads report: the words
// of a status code, the start and stop buttons' states, the bytes sent and the time
// of the last exchange. The words are fixed texts (the codes are the threads' own
// protocol), not looked up in the string tables.
//
// Thread-safety: pure functions.

#include <QString>
#include <cstdint>

namespace qnd::prefs {

enum class UploadService { WeatherService, CWOP, CustomCGI };

/// The highest code of a thread's start-up count-down: 89, 91 and 74.
int uploadStartLimit(UploadService service);

/// The words of a status code: "Starting..." for 0, "Starting in %i..." with the
/// limit less the code for any other code at or below the limit (negative codes
/// too), the service's word for a listed code above it, "Error" for the rest.
QString uploadStatusWords(UploadService service, int code);

struct UploadButtonStates {
    bool startEnabled = false;
    bool stopEnabled = false;
    friend bool operator==(const UploadButtonStates&, const UploadButtonStates&) = default;
};

/// Only a disabled thread (code 100) can be started; starting, running and failing
/// ones can be stopped.
UploadButtonStates uploadButtonStates(int code);

/// The bytes sent: "%.3f GB" above 2^30, "%.2f MB" above 2^20, "%.2f KB" above 1024,
/// otherwise "%i"; divided in single precision.
QString uploadByteText(std::int64_t bytes);

/// The time since the last request and the average exchange time, "%.2f (Av: %.3f)".
QString uploadTimeText(double sinceSent_s, double average_s);

/// A count, "%i".
QString uploadCountText(int count);

}  // namespace qnd::prefs
