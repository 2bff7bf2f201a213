#pragma once
// DialFullScale: the full scale of the wind-speed or the solar dial. It serves both
// panels for the life of the process, only ever grows, and grows in whole steps:
// one step in a draw whose value lies above it.
//
// Thread-safety: both panels draw on their own threads and raise the same scale;
// the value is atomic and raised by compare-and-swap, so no step is lost and the
// scale never shrinks.

#include <atomic>

class DialFullScale {
public:
    DialFullScale(float initial, float step) : full_(initial), step_(step) {}
    DialFullScale(const DialFullScale&) = delete;
    DialFullScale& operator=(const DialFullScale&) = delete;

    /// The wind-speed dial's scale of the process: 8, growing by 8.
    static DialFullScale& windSpeed();
    /// The solar dial's scale of the process: 200, growing by 200.
    static DialFullScale& solar();

    float value() const { return full_.load(std::memory_order_relaxed); }
    float step() const { return step_; }

    /// One draw's growth: one step when `value` lies above the scale. Returns the full
    /// scale the draw uses.
    float raiseFor(float value);

private:
    std::atomic<float> full_;
    const float step_;
};
