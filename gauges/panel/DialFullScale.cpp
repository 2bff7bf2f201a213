/*
 * Holds the process-wide full scales and raises one by at most one step per call: a jump to 30
 * takes wind from 8 to 32 over three draws.
 */
#include "gauges/panel/DialFullScale.h"

DialFullScale& DialFullScale::windSpeed() {
    static DialFullScale scale(8.0f, 8.0f);
    return scale;
}

DialFullScale& DialFullScale::solar() {
    static DialFullScale scale(200.0f, 200.0f);
    return scale;
}

float DialFullScale::raiseFor(float value) {
    float current = full_.load(std::memory_order_relaxed);
    while (current < value) {
        const float raised = current + step_;
        if (full_.compare_exchange_weak(current, raised, std::memory_order_relaxed)) return raised;
        // Another draw changed it: look again from its value.
    }
    return current;
}
