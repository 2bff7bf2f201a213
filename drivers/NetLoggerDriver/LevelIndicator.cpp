/*
 * Maps a level onto a progress bar's whole-number scale.
 */
#include "drivers/NetLoggerDriver/LevelIndicator.h"

#include <algorithm>
#include <cmath>

namespace nlgr {

namespace {
constexpr int kSteps = 1000;
}

LevelIndicator::LevelIndicator(double minimum, double maximum, QWidget* parent)
    : QProgressBar(parent), minimum_(minimum), maximum_(maximum), level_(minimum) {
    setRange(0, kSteps);
    setTextVisible(false);
    setValue(0);
}

void LevelIndicator::setLevel(double level) {
    level_ = level;
    // The bounds must differ, as their distance is the divisor. On 997 to 1000, level 998 gives
    // 333 steps; levels outside are clamped, but level_ keeps them.
    const double share = (level - minimum_) / (maximum_ - minimum_);
    setValue(static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * kSteps)));
}

}  // namespace nlgr
