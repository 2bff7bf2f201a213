#pragma once
// A time zone for the life of a test: sets TZ and makes the C library and ICU pick
// it up, and puts the old one back afterwards.
//
// Thread-safety: the process's environment; use it on the test's thread while no
// other thread reads the local time.

#include <cstdlib>
#include <string>

#include "platform/DateFormat.h"

namespace qnd::test {

/// Sets TZ for the life of the object and makes the C library and ICU pick it up.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            hadOld_ = true;
            old_ = old;
        }
        setenv("TZ", zone, 1);
        qnd::reloadLocalTimeZone();
    }
    ~ScopedTimeZone() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        qnd::reloadLocalTimeZone();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool hadOld_ = false;
    std::string old_;
};

}  // namespace qnd::test
