#include "platform/ClockChanges.h"

#include <cmath>

namespace qnd {

namespace {

bool sameWallMinute(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min;
}

// The instant `days` away (+1 later, -1 earlier) at which the wall clock reads as it
// does at `t` again, where the clock moved back in between; a day holds every move
// back of a real zone, and the other pass is as far away as the clock moved.
std::optional<double> otherPassOf(double t, double days) {
    const std::tm now = localTm(t);
    const long there = localTm(t + days * 86400.0).tm_gmtoff;
    const long back = days > 0 ? now.tm_gmtoff - there : there - now.tm_gmtoff;
    if (back <= 0) return std::nullopt;
    const double again = t + (days > 0 ? 1.0 : -1.0) * static_cast<double>(back);
    const std::tm then = localTm(again);
    if (then.tm_gmtoff != there || !sameWallMinute(then, now)) return std::nullopt;
    return again;
}

}  // namespace

std::tm localTm(double t) {
    const std::time_t whole = static_cast<std::time_t>(std::floor(t));
    std::tm tm{};
    localtime_r(&whole, &tm);
    return tm;
}

std::optional<double> laterPassOf(double t) {
    return otherPassOf(t, 1.0);
}

std::optional<double> earlierPassOf(double t) {
    return otherPassOf(t, -1.0);
}

}  // namespace qnd
