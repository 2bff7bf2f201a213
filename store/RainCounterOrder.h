#pragma once
// Following the station's rain counter through stored minutes in the order they passed.
//
// Where the clock moves back, the slots of the hour it repeats (storecal::repeatedSlots)
// each hold a minute of one of the two passes (storecal::holdsLaterPass), in whatever
// mix the store lived through: the second pass where a reading was stored in it, the
// first where the store stopped before it came round again. The counter rose through
// both passes in turn, so taken in wall-clock order a first pass held after a second
// reads as a fall (a reset) and its rain is counted again. Whatever adds up the
// counter's rises takes the minutes of such a run in the order they passed: the first
// pass's, then the second's, each in wall-clock order.
//
// Thread-safety: plain values over the caller's minutes, which must not change while
// they are read (the data manager's walks hold its monitor for each month's run).

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "store/DMSample.h"
#include "store/LocalCalendar.h"

namespace raincounter {

/// The rise of the counter at each minute that holds it, from the one before it in the
/// order the minutes passed. A counter that fell (a reset), or rose by `jump_mm` or
/// more at once, adds nothing; the first adds nothing either, unless the counter
/// before it is given.
class Rises {
public:
    explicit Rises(float jump_mm) : jump_(jump_mm) {}
    /// The same, the first minute rising from `before` (the counter of the minute that
    /// passed before it, where one is known).
    Rises(float jump_mm, std::optional<float> before) : jump_(jump_mm) {
        if (before) {
            previous_ = *before;
            seen_ = true;
        }
    }
    float take(float total) {
        const float rise = total - previous_;
        const bool counted = seen_ && rise >= 0.0f && rise < jump_;
        previous_ = total;
        seen_ = true;
        return counted ? rise : 0.0f;
    }

private:
    float jump_;
    float previous_ = 0.0f;
    bool seen_ = false;
};

/// Calls fn(slot, minute) for the slots of `run` (a run of slots the clock repeats, or
/// the part of one a walk reaches) in the order their minutes passed. With
/// `sinceFirst`, the minutes that passed before the one in the run's first slot are
/// left out: the first pass's, where that one is of the second.
template <typename Fn>
void forEachInPassingOrder(const MonthSamples& samples, const storecal::SlotRun& run,
                           bool sinceFirst, Fn&& fn) {
    const bool fromSecondPass =
        sinceFirst && run.first < run.end &&
        storecal::holdsLaterPass(samples.at(run.first).time_of_sample, run.first);
    for (const bool laterPass : {false, true}) {
        if (!laterPass && fromSecondPass) continue;
        for (int slot = run.first; slot < run.end; ++slot) {
            const DMSample minute = samples.at(slot);
            if (storecal::holdsLaterPass(minute.time_of_sample, slot) == laterPass)
                fn(slot, minute);
        }
    }
}

/// Follows a walk of stored minutes from index `oldest` down to `newest` (oldest
/// first, as the data manager walks them) in the order the minutes passed. Each minute
/// is handed to follow(minute), which gives back what it makes of it (a rise of the
/// counter, or none). At the first minute of a run of repeated slots the walk comes
/// to, the minutes of the run that the walk reaches are handed over at once, in the
/// order they passed, and what follow made of each is given back as the walk comes to
/// it. A walk that begins inside such a run leaves out what passed before its first
/// minute.
class PassingOrderWalk {
public:
    PassingOrderWalk(int oldest, int newest) : oldest_(oldest), newest_(newest) {}

    /// What follow made of the minute of `step`, a step of the data manager's walk (its
    /// index, sample, month — the month's minutes, or null outside the cached months —
    /// year, calendar month and slot).
    template <typename Step, typename Follow>
    std::optional<float> take(const Step& step, Follow&& follow) {
        if (step.month == nullptr) return follow(*step.sample);
        if (step.year != year_ || step.calendarMonth != month_)
            holdRunsOf(step.year, step.calendarMonth);
        bool entered = false;
        if (runs_.empty() || !locate(step.index, step.slot, entered)) return follow(*step.sample);
        if (entered) {
            forEachInPassingOrder(
                *step.month, run_, step.index == oldest_, [&](int slot, const DMSample& minute) {
                    made_[static_cast<std::size_t>(slot - run_.first)] = follow(minute);
                });
        }
        // Given once: the slot the oldest index of an older month shares with the one
        // after it is walked twice.
        return std::exchange(made_[static_cast<std::size_t>(step.slot - run_.first)], std::nullopt);
    }

private:
    void holdRunsOf(int year, int month);
    /// Whether the minute of the held month lies in a run of repeated slots; `entered`
    /// when it is the first of that run the walk comes to, the run under way then being
    /// the part of it the walk reaches.
    bool locate(int index, int slot, bool& entered);

    int oldest_;
    int newest_;
    int year_ = 0;
    int month_ = 0;
    /// The repeated runs of year_ and month_.
    std::vector<storecal::SlotRun> runs_;
    /// The part of the run under way that the walk reaches, and what follow made of
    /// each of its minutes.
    storecal::SlotRun run_{};
    std::vector<std::optional<float>> made_;
};

}  // namespace raincounter
