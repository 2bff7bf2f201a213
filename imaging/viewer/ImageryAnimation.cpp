/*
 * Turns the positions of the span menu and the speed control into minutes and seconds, and walks
 * the loop from the span down past zero and back.
 */
#include "imaging/viewer/ImageryAnimation.h"

#include <algorithm>
#include <cmath>

namespace qnd::imagery {

int animationLengthMinutes(int index) {
    if (index < 0 || index >= static_cast<int>(kAnimationLengthTable.size())) return 0;
    return kAnimationLengthTable[static_cast<std::size_t>(index)];
}

double animationInterval(double speedValue) {
    if (speedValue < 1.25) return 1.0;
    if (speedValue < 2.25) return 0.4;
    if (speedValue < 3.25) return 0.1;
    if (speedValue < 4.25) return 0.05;
    return 0.02;
}

int AnimationLoop::holdLimit() const {
    // The small allowance keeps 1 / 0.02 at 50 frames whatever the last bit of the
    // division says.
    return -static_cast<int>(std::floor(1.0 / interval_s + 1e-9));
}

// Returns the position held before the move. At 0.4 s a frame the limit is -2, so -15 already
// reloads the span.
int AnimationLoop::step() {
    const int shown = std::max(index, 0);
    index -= kStep_min;
    if (index < holdLimit()) index = reload;
    return shown;
}

}  // namespace qnd::imagery
