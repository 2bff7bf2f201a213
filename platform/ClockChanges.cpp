#include "platform/ClockChanges.h"

#include <cmath>
#include <ctime>

namespace qnd {

namespace {

std::tm localTm(double t) {
    const std::time_t whole = static_cast<std::time_t>(std::floor(t));
    std::tm tm{};
    localtime_r(&whole, &tm);
    return tm;
}

bool sameWallMinute(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min;
}

}  // namespace

std::optional<double> laterPassOf(double t) {
    // A day ahead holds every move back of a real zone; the later pass is as far on as
    // the clock moves back.
    const std::tm now = localTm(t);
    const long later = localTm(t + 86400.0).tm_gmtoff;
    if (later >= now.tm_gmtoff) return std::nullopt;
    const double again = t + static_cast<double>(now.tm_gmtoff - later);
    const std::tm then = localTm(again);
    if (then.tm_gmtoff != later || !sameWallMinute(then, now)) return std::nullopt;
    return again;
}

}  // namespace qnd
