#pragma once
// Pins what the alert texts read from the process: the local time zone (UTC), the C
// library's month names (C) and the user's number locale (the given QLocale), and
// puts them back afterwards.

#include <QByteArray>
#include <QLocale>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

namespace qnd::test {

class PinnedTimeAndLocale {
public:
    explicit PinnedTimeAndLocale(const QLocale& numbers = QLocale::c())
        : hadTz_(std::getenv("TZ") != nullptr),
          tz_(hadTz_ ? std::getenv("TZ") : ""),
          lcTime_(std::setlocale(LC_TIME, nullptr)) {
        setenv("TZ", "UTC", 1);
        tzset();
        std::setlocale(LC_TIME, "C");
        QLocale::setDefault(numbers);
    }
    ~PinnedTimeAndLocale() {
        QLocale::setDefault(saved_);
        std::setlocale(LC_TIME, lcTime_.c_str());
        if (hadTz_) {
            setenv("TZ", tz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    PinnedTimeAndLocale(const PinnedTimeAndLocale&) = delete;
    PinnedTimeAndLocale& operator=(const PinnedTimeAndLocale&) = delete;

    /// Switches the user's number locale for the rest of the object's life.
    void setNumbers(const QLocale& numbers) { QLocale::setDefault(numbers); }

private:
    QLocale saved_;
    bool hadTz_;
    std::string tz_;
    std::string lcTime_;
};

/// 14:07:09 on 5 March 2024, UTC.
inline constexpr double kPinnedNow_s = 1709647629.0;

}  // namespace qnd::test
