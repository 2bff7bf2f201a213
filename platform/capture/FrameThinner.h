#pragma once
// The rule that thins a camera's frames: a frame closer than the minimum interval
// to the last accepted one is dropped, before any decoding or conversion is spent
// on it. The time is a monotonic clock's, so a change of the wall clock neither
// stops the camera nor lets a burst through.
//
// Thread-safety: none; each source keeps one on the thread that reads frames.

#include <limits>

#include "platform/capture/CaptureSource.h"

namespace qnd::capture {

class FrameThinner {
public:
    explicit FrameThinner(double interval_s = CaptureSource::kMinimumFrameInterval)
        : interval_(interval_s) {}

    /// True when a frame read at `now_s` (monotonic seconds) is to be taken; it then
    /// becomes the last accepted frame, whether or not the sink takes it afterwards.
    bool accept(double now_s) {
        if (now_s - last_ < interval_) return false;
        last_ = now_s;
        return true;
    }
    void reset() { last_ = -std::numeric_limits<double>::infinity(); }

private:
    double interval_;
    double last_ = -std::numeric_limits<double>::infinity();
};

}  // namespace qnd::capture
