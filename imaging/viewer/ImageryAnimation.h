#pragma once
// The imagery animation's loop: spans of 3 hours to 5 years walked back to the
// present in 15-minute steps, at one of five speeds. At and below position 0 the
// newest picture is shown, and the loop holds there for about a second's worth of
// frames (down to minus the whole frames per second) before it returns to the
// span's start:
//   at 0.4 s a frame a 3-hour span shows 180, 165, ..., 15, 0, then 180 again;
//   at 0.02 s the positions 0, -15, -30 and -45 all show the newest picture.
//
// Thread-safety: plain values; one thread at a time.

#include <array>

namespace qnd::imagery {

/// Minutes of each position of the span menu; 0 (the first and the last) is no
/// animation.
inline constexpr std::array<int, 16> kAnimationLengthTable = {
    0,     180,    360,    720,    1440,    4320,    10080,   20160,
    43200, 129600, 259200, 525600, 1051200, 1576800, 2628000, 0};

/// The minutes of span position `index`; 0 for a position outside the menu.
int animationLengthMinutes(int index);

/// Seconds between frames for the speed control's value (1 slowest .. 5 fastest):
/// below 1.25 1.0 s; below 2.25 0.4 s; below 3.25 0.1 s; below 4.25 0.05 s; else 0.02 s.
double animationInterval(double speedValue);

/// The loop's position in minutes back from now.
struct AnimationLoop {
    static constexpr int kStep_min = 15;

    int index = 0;   ///< the position the next frame shows
    int reload = 0;  ///< the span: where the loop starts again
    double interval_s = 0.4;

    /// Starts from the span's oldest position.
    void start(int spanMinutes) { index = reload = spanMinutes; }
    /// The lowest position held before the loop starts again: minus the whole
    /// number of frames a second.
    int holdLimit() const;
    /// One frame: returns the position to show now (never below 0) and moves on.
    int step();
};

}  // namespace qnd::imagery
