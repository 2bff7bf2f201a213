// Axis ranges of round figures per quantity.

#include "core/controller/GraphAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace GraphAxis {

namespace {

/// Within single precision's whole numbers, so every rounded end is exact.
constexpr float kLimit = 1.0e7f;

// The range test depends on the order of the codes: whatever is numbered between RainMonth and
// ETYear is treated as rain or evapotranspiration.
bool isRainOrEt(DataTypeCode code) {
    return code == DataType::RainRate || code == DataType::RainTotal ||
           (code >= DataType::RainMonth && code <= DataType::ETYear);
}

bool isLeafWetness(DataTypeCode code) {
    return code >= DataType::LeafWetness1 && code <= DataType::LeafWetness4;
}

// For wind direction each value only has to lie within 0 to 360, and their order is not checked.
// For other codes a smallest value above the largest means there is no data.
bool hasData(float largest, float smallest, DataTypeCode code) {
    if (!std::isfinite(largest) || !std::isfinite(smallest)) return false;
    if (code == DataType::WindDirection) {
        const auto onDial = [](float v) { return v >= 0.0f && v <= 360.0f; };
        return onDial(largest) && onDial(smallest);
    }
    return smallest <= largest;
}

// Floors and ceilings in single precision, then whole numbers; the inputs are
// clamped, so the conversion is always defined.
std::int64_t floorOf(float v) {
    return static_cast<std::int64_t>(std::floor(v));
}
std::int64_t ceilOf(float v) {
    return static_cast<std::int64_t>(std::ceil(v));
}

/// The largest multiple of `step` at most n: the minimum only ever moves down.
std::int64_t downTo(std::int64_t n, std::int64_t step) {
    // Integer division cuts toward zero, so only negative numbers with a remainder need the extra
    // step: -13 by 10 gives -1, then -2, hence -20, while 13 gives 10 directly.
    std::int64_t q = n / step;
    if (n % step != 0 && n < 0) --q;
    return q * step;
}
/// The smallest multiple of `step` at least n: the maximum only ever moves up.
std::int64_t upTo(std::int64_t n, std::int64_t step) {
    // The mirror case: 13 by 10 gives 1, then 2, hence 20, while -13 is already right at -10.
    std::int64_t q = n / step;
    if (n % step != 0 && n > 0) ++q;
    return q * step;
}

// For 12.3 to 27.1 in steps of 10 the ends become 12 and 28, then 10 and 30. The false is a
// placeholder that sensibleMinMax replaces.
Axis rounded(float min, float max, std::int64_t step) {
    return {static_cast<float>(downTo(floorOf(min), step)),
            static_cast<float>(upTo(ceilOf(max), step)), false};
}

Axis whole(float min, float max) {
    return {static_cast<float>(floorOf(min)), static_cast<float>(ceilOf(max)), false};
}

/// Rain and evapotranspiration: fixed ranges for small amounts from zero.
Axis rainAxis(float min, float max, DataTypeCode code, int rainUnits, Axis stepOfTen) {
    // A negative minimum counts as zero, so it can still select the fixed ranges below.
    const float base = min > 0.0f ? min : 0.0f;
    const bool total = code >= DataType::RainMonth && code <= DataType::ETYear;
    if (rainUnits == 1) {
        // Only the codes from RainMonth to ETYear are raised. A monthly maximum of 0.05 becomes
        // 0.1f and so gets the axis 0 to 0.2, while a RainRate of 0.05 gets 0 to 0.1.
        if (total && max < 0.1f) max = 0.1f;
        if (base == 0.0f) {
            // Against the double constants: a maximum of exactly 0.1f is above 0.1.
            if (static_cast<double>(max) <= 0.1) return {0.0f, 0.1f, false};
            if (static_cast<double>(max) <= 0.2) return {0.0f, 0.2f, false};
            for (const float top : {0.5f, 1.0f, 2.0f}) {
                if (max <= top) return {0.0f, top, false};
            }
        }
        const Axis a = whole(base, max);
        return {std::max(a.min, 0.0f), a.max, false};
    }
    if (total && max < 1.0f) max = 1.0f;
    if (rainUnits == 0) {
        if (base == 0.0f) {
            // The first top that holds the maximum wins, so the list must stay ascending: 12 gives
            // 0 to 20. Above 30 the tens take over, and 34 gives 0 to 40.
            for (const float top : {1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 30.0f}) {
                if (max <= top) return {0.0f, top, false};
            }
        }
        Axis a = rounded(base, max, 10);
        a.min = std::max(a.min, 0.0f);
        return a;
    }
    // Other units keep the axis the caller already made, so the raised maximum above has no effect
    // on it.
    return stepOfTen;
}

Axis shaped(float max, float min, DataTypeCode code, Units units) {
    // A flat series is widened so that its axis has some height: a pressure of 1013 becomes 1012
    // to 1014, then 1010 to 1020 in tens. RainRate and RainTotal are exempt because a flat 0 would
    // become a maximum of 1 and miss the smaller rain ranges.
    if (min == max && code != DataType::RainRate && code != DataType::RainTotal) {
        max += 1.0f;
        min -= 1.0f;
    }
    switch (code) {
        case DataType::WindDirection:
            return {min, max, false};
        case DataType::Pressure:
            return units.pressure == 1 ? whole(min, max) : rounded(min, max, 10);
        case DataType::CloudBase: {
            Axis a = rounded(min, max, 1000);
            // A flat 0 was widened to -1 above and rounds down to -1000; this brings the lower end
            // back to 0.
            a.min = std::max(a.min, 0.0f);
            return a;
        }
        case DataType::SolarRadiation: {
            Axis a = rounded(min, max, 100);
            if (a.min <= 0.0f) {
                a.min = 0.0f;
                // Applies only to axes starting at zero, and tests the rounded end: 430 stays at
                // 500, while 620 rounds to 700 and is shown up to 1000.
                if (a.max > 500.0f) a.max = a.max < 1000.0f ? 1000.0f : 2000.0f;
            }
            return a;
        }
        default:
            break;
    }
    Axis a = rounded(min, max, 10);
    if (isLeafWetness(code)) a.min = std::max(a.min, 0.0f);
    // Rain needs the unrounded min and max, since rounding to tens would hide the small amounts
    // its fixed ranges are for. The rounded axis goes along as the fallback.
    if (isRainOrEt(code)) a = rainAxis(min, max, code, units.rain, a);
    return a;
}

}  // namespace

bool drawsLine(float axisMin, float axisMax) {
    if (!std::isfinite(axisMin) || !std::isfinite(axisMax) || axisMin == axisMax) return false;
    // The pair kNoMin and kNoMax together stands for no range; one of them alone does not rule the
    // line out.
    return !(axisMin == AxisRange::kNoMin && axisMax == AxisRange::kNoMax);
}

Axis sensibleMinMax(float largest, float smallest, DataTypeCode code, Units units) {
    // Must come before the clamping, which would turn an infinite value into an ordinary one and
    // let NaN through to the integer conversions.
    if (!hasData(largest, smallest, code)) return {};
    Axis a = shaped(std::clamp(largest, -kLimit, kLimit), std::clamp(smallest, -kLimit, kLimit),
                    code, units);
    // Decided on the finished ends, since rounding and the cut at zero can change whether they
    // differ.
    a.drawsLine = drawsLine(a.min, a.max);
    return a;
}

AxisRange::Extremes recordExtremes(const MinMaxStruct& record, DataTypeCode code) {
    if (code == DataType::WindDirection) return {0.0f, 360.0f};
    if (const std::optional<MinMaxEntry> e = record.entry(code)) return {e->max, e->min};
    return {};
}

}  // namespace GraphAxis
