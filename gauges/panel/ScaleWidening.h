#pragma once
// Moving the ends of an instrument's scale outward in whole steps until they hold
// a value: the step loops of the thermometer, barometer and cloud-base scales.
//
// A plain "while outside, add a step" loop never ends for an infinite value, and
// stalls for a huge one once the step is lost in the float's precision. So the
// steps are taken one by one as usual (which keeps the exact float results of small
// moves), but at most kWideningLoopLimit of them; a value still outside after that
// is reached in one jump of the whole number of steps it needs. Values that are not
// finite widen nothing. A step that is not positive and finite moves nothing.
//
// Thread-safety: pure functions.

#include <cmath>
#include <limits>

namespace ScaleWidening {

inline constexpr int kWideningLoopLimit = 1000;

/// The larger of two values, leaving out any that is not finite (NaN when neither is).
float highestFinite(float a, float b);
/// The smaller of two values, leaving out any that is not finite (NaN when neither is).
float lowestFinite(float a, float b);

/// The whole number of `step`s that cover `gap` (both positive): at least 1.
double stepsToCover(double gap, double step);

/// Raises `top` while `target` lies above it (or at it, when `inclusive`), by
/// `stepAt(top)` each time.
template <typename StepAt>
float raise(float top, float target, StepAt stepAt, bool inclusive = false) {
    if (!std::isfinite(target) || !std::isfinite(top)) return top;
    const auto outside = [&](float t) { return inclusive ? target >= t : target > t; };
    for (int n = 0; n < kWideningLoopLimit && outside(top); ++n) {
        const float step = stepAt(top);
        if (!(step > 0.0f) || !std::isfinite(step)) return top;
        top += step;
    }
    if (!outside(top)) return top;
    const float step = stepAt(top);
    if (!(step > 0.0f) || !std::isfinite(step)) return top;
    const double jumped =
        static_cast<double>(top) + stepsToCover(static_cast<double>(target) - top, step) * step;
    float next = static_cast<float>(jumped);
    // The float nearest to the jump may fall short of the target, or beyond the range.
    if (!std::isfinite(next) || outside(next)) {
        next = outside(target) ? std::nextafter(target, std::numeric_limits<float>::infinity())
                               : target;
        if (!std::isfinite(next)) next = target;
    }
    return next;
}

/// Lowers `bottom` by `step` while `target` lies below it (or at it, when `inclusive`).
float lower(float bottom, float target, float step, bool inclusive = false);

/// A scale's two ends.
struct Range {
    float low;
    float high;
};

/// The barometer's widening: while `lowTarget` lies below `low`, both ends move out
/// by `step` at once; then likewise while `highTarget` lies above `high`.
Range widenBothEnds(Range range, float lowTarget, float highTarget, float step);

}  // namespace ScaleWidening
