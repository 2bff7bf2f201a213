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
#include <limits>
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

/// Calls fn(k) for the positions 0 .. count - 1 of a run of minutes the clock repeats,
/// given in wall-clock order, in the order their minutes passed; laterPass(k) tells
/// whether position k holds the second pass. With `sinceFirst`, the minutes that passed
/// before the one at position 0 are left out: the first pass's, where that one is of
/// the second.
template <typename LaterPass, typename Fn>
void forEachPositionInPassingOrder(int count, bool sinceFirst, LaterPass&& laterPass, Fn&& fn) {
    const bool fromSecondPass = sinceFirst && count > 0 && laterPass(0);
    for (const bool later : {false, true}) {
        if (!later && fromSecondPass) continue;
        for (int k = 0; k < count; ++k) {
            if (laterPass(k) == later) fn(k);
        }
    }
}

/// Calls fn(slot, minute) for the slots of `run` (a run of slots the clock repeats, or
/// the part of one a walk reaches) in the order their minutes passed. With
/// `sinceFirst`, the minutes that passed before the one in the run's first slot are
/// left out: the first pass's, where that one is of the second.
template <typename Fn>
void forEachInPassingOrder(const MonthSamples& samples, const storecal::SlotRun& run,
                           bool sinceFirst, Fn&& fn) {
    forEachPositionInPassingOrder(
        run.end - run.first, sinceFirst,
        [&](int k) {
            return storecal::holdsLaterPass(samples.at(run.first + k).time_of_sample,
                                            run.first + k);
        },
        [&](int k) { fn(run.first + k, samples.at(run.first + k)); });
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

/// The sample indexes of minutes the clock repeats that a walk of indexes crosses, as
/// a location reports them: a run for each stretch the clock repeats, from index
/// `oldest` (the earliest wall-clock minute of it the walk reaches) on to each later
/// one, with the pass each holds.
struct RepeatedRun {
    int oldest = 0;
    /// Whether the minute of index oldest - k holds the second pass.
    std::vector<bool> laterPass;
    int newest() const { return oldest - static_cast<int>(laterPass.size()) + 1; }
};

/// PassingOrderWalk for a walk that reads its minutes by sample index (the graphs):
/// the walk goes from index `oldest` down to `newest`, and `runs` are the repeated
/// runs its location reported for those indexes. Each index is handed to
/// follow(index), which gives back what it makes of that minute; at the first index
/// of a run the walk comes to, the indexes of the run it reaches are handed over at
/// once, in the order their minutes passed, and what follow made of each is given back
/// as the walk comes to it. A walk that begins inside such a run leaves out what passed
/// before its first minute.
///
/// Thread-safety: a plain value, used by the one walk that made it.
class IndexPassingOrder {
public:
    IndexPassingOrder(std::vector<RepeatedRun> runs, int oldest, int newest);

    /// What follow made of the minute of `index`, the walk's next index.
    template <typename Follow>
    std::optional<float> take(int index, Follow&& follow) {
        // Most minutes lie before the next run.
        if (index > nextOldest_) return follow(index);
        if (!within(index)) {
            if (!enter(index)) return follow(index);
            const RepeatedRun& run = runs_[next_];
            forEachPositionInPassingOrder(
                static_cast<int>(made_.size()), index == oldest_,
                [&](int k) {
                    return run.laterPass[static_cast<std::size_t>(run.oldest - index + k)];
                },
                [&](int k) { made_[static_cast<std::size_t>(k)] = follow(index - k); });
        }
        return std::exchange(made_[static_cast<std::size_t>(reachedOldest_ - index)], std::nullopt);
    }

private:
    bool within(int index) const {
        return index <= reachedOldest_ && index > reachedOldest_ - static_cast<int>(made_.size());
    }
    /// Whether `index` lies in a reported run; if so, the part of it the walk reaches
    /// from there becomes the run under way.
    bool enter(int index);

    /// Newest-ward: the run with the largest oldest index first.
    std::vector<RepeatedRun> runs_;
    std::size_t next_ = 0;
    /// The oldest index of runs_[next_]; below every index once none is left.
    int nextOldest_ = std::numeric_limits<int>::min();
    int oldest_;
    int newest_;
    /// The part of the run under way that the walk reaches, from this index on, and what
    /// follow made of each of its minutes.
    int reachedOldest_ = 0;
    std::vector<std::optional<float>> made_;
};

}  // namespace raincounter
