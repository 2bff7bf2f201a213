#pragma once
// How many minutes one stored reading stands for, for the sums that add a value
// per minute (rain from the rain rate, wind run, bright sunshine).
//
// Readings are stored once per sampling period (ten minutes by default); the
// minutes between two readings hold fill copies, which are not readings. A sum
// that took one value per reading would come out a tenth of the truth, so each
// reading counts for itself and for the fill copies just before it: the minutes
// that passed since the reading before. A run of fill copies longer than any gap
// the store leaves unfilled is cut at kMaxMinutes, so a long outage is never
// counted as if the reading after it had lasted all along.
//
// Walk the minutes oldest first and tell the counter what each one is.
//
// Thread-safety: a plain value, one per walk.

#include <algorithm>

class ReadingMinutes {
public:
    /// The longest gap the store leaves to fill copies (gaps from 32 minutes on are
    /// interpolated into readings).
    static constexpr int kMaxMinutes = 32;

    /// A fill copy that is not counted on its own.
    void fillCopy() {
        if (pending_ < kMaxMinutes) ++pending_;
    }
    /// Any other minute that is not counted (no sample, void, a skipped reading).
    void other() { pending_ = 0; }
    /// A counted minute: the minutes it stands for (1 and up).
    int take() {
        const int minutes = std::min(1 + pending_, kMaxMinutes);
        pending_ = 0;
        return minutes;
    }

private:
    int pending_ = 0;
};
