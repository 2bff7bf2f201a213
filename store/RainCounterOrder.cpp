#include "store/RainCounterOrder.h"

#include <algorithm>

namespace raincounter {

void PassingOrderWalk::holdRunsOf(int year, int month) {
    year_ = year;
    month_ = month;
    runs_ = storecal::repeatedSlots(year, month);
    run_ = {};
}

bool PassingOrderWalk::locate(int index, int slot, bool& entered) {
    if (slot >= run_.first && slot < run_.end) return true;
    for (const storecal::SlotRun& run : runs_) {
        if (slot < run.first || slot >= run.end) continue;
        // Within a month the walk takes one slot per index: it reaches the run's slots up
        // to the one of its newest index.
        run_ = {slot, std::min(run.end, slot + (index - newest_) + 1)};
        made_.assign(static_cast<std::size_t>(run_.end - run_.first), std::nullopt);
        entered = true;
        return true;
    }
    return false;
}

IndexPassingOrder::IndexPassingOrder(std::vector<RepeatedRun> runs, int oldest, int newest)
    : runs_(std::move(runs)), oldest_(oldest), newest_(newest) {
    std::erase_if(runs_, [](const RepeatedRun& run) { return run.laterPass.empty(); });
    std::sort(runs_.begin(), runs_.end(),
              [](const RepeatedRun& a, const RepeatedRun& b) { return a.oldest > b.oldest; });
    if (!runs_.empty()) nextOldest_ = runs_.front().oldest;
}

bool IndexPassingOrder::enter(int index) {
    // Runs the walk has gone past, newest-ward, are behind it for good.
    while (next_ < runs_.size() && runs_[next_].newest() > index) ++next_;
    nextOldest_ = next_ < runs_.size() ? runs_[next_].oldest : std::numeric_limits<int>::min();
    if (next_ == runs_.size() || runs_[next_].oldest < index) return false;
    reachedOldest_ = index;
    const int reachedNewest = std::max(runs_[next_].newest(), newest_);
    made_.assign(static_cast<std::size_t>(std::max(index - reachedNewest + 1, 1)), std::nullopt);
    return true;
}

}  // namespace raincounter
