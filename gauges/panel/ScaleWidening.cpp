/*
 * Widens instrument scales downward or at both ends in whole steps: lower() mirrors raise() by
 * negation, and widenBothEnds() applies widenEnd() to the low end first, then to the high one.
 */
#include "gauges/panel/ScaleWidening.h"

namespace ScaleWidening {

namespace {

bool usable(float step) {
    return step > 0.0f && std::isfinite(step);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

/// One end moves out, the other follows by the same steps. `sign` is −1 for the low
/// end (moving down), +1 for the high end.
void widenEnd(float& end, float& other, float target, float step, float sign) {
    if (!std::isfinite(target) || !std::isfinite(end)) return;
    const auto outside = [&](float e) { return sign < 0 ? e > target : e < target; };
    // With a low end of 990, a high end of 1030, a target of 975 and a step of 10, two rounds give
    // 970 and 1050.
    for (int n = 0; n < kWideningLoopLimit && outside(end); ++n) {
        end += sign * step;
        other -= sign * step;
    }
    if (!outside(end)) return;
    const double steps = stepsToCover(std::fabs(static_cast<double>(target) - end), step);
    float moved = static_cast<float>(end + sign * steps * step);
    float follower = static_cast<float>(other - sign * steps * step);
    // Rounding to float may leave the jump short of the target or beyond the float range; the
    // target itself then becomes the end.
    if (!std::isfinite(moved) || outside(moved)) moved = target;
    // An overflowing follower stops at the last finite float on its side.
    if (!std::isfinite(follower)) follower = std::nextafter(-sign * kInf, 0.0f);
    end = moved;
    other = follower;
}

}  // namespace

float highestFinite(float a, float b) {
    if (!std::isfinite(a)) return std::isfinite(b) ? b : std::numeric_limits<float>::quiet_NaN();
    if (!std::isfinite(b)) return a;
    return a > b ? a : b;
}

float lowestFinite(float a, float b) {
    if (!std::isfinite(a)) return std::isfinite(b) ? b : std::numeric_limits<float>::quiet_NaN();
    if (!std::isfinite(b)) return a;
    return a < b ? a : b;
}

double stepsToCover(double gap, double step) {
    const double n = std::ceil(gap / step);
    return n < 1.0 ? 1.0 : n;
}

float lower(float bottom, float target, float step, bool inclusive) {
    return -raise(
        -bottom, -target, [step](float) { return step; }, inclusive);
}

Range widenBothEnds(Range range, float lowTarget, float highTarget, float step) {
    if (!usable(step)) return range;
    widenEnd(range.low, range.high, lowTarget, step, -1.0f);
    // Starts from the high end as the first call left it, so there may be nothing left to move.
    widenEnd(range.high, range.low, highTarget, step, +1.0f);
    return range;
}

}  // namespace ScaleWidening
