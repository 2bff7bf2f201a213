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

}  // namespace raincounter
