// A walk of sample indexes following the rain counter through a run of minutes the
// clock repeats, in the order they passed, wherever the walk begins and ends.

#include "store/RainCounterOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Indexes 10 (oldest) to 0. Indexes 7 to 4 hold the four minutes of a wall-clock
// stretch the clock repeats: 7 and 6 of its second pass, 5 and 4 of its first. The
// counter reads the minutes passed since index 10's: 0, 1, 2, then the first pass
// (3 to 6, of which 5 and 6 are held), the second (7 to 10, of which 7 and 8 are held),
// then 11 to 14.
float counterAt(int index) {
    switch (index) {
        case 7:
            return 7.0f;
        case 6:
            return 8.0f;
        case 5:
            return 5.0f;
        case 4:
            return 6.0f;
        default:
            return index > 7 ? static_cast<float>(10 - index) : static_cast<float>(14 - index);
    }
}

TEST(IndexPassingOrderTest, AWalkAddsTheCountersRiseOverTheMinutesItTakes) {
    struct Case {
        const char* name;
        int oldest;
        int newest;
        float rain;  // the counter's rise over the walk
    };
    const std::vector<Case> cases = {
        // In wall-clock order the first pass read as a fall: 2 + 5 + 1 + 0 + 1 + 5 + 3 = 17.
        {"the whole run", 10, 0, 14.0f},
        // What passed before its first minute, the first pass, is no part of it.
        {"beginning in the second pass", 6, 0, 6.0f},
        {"beginning in the first pass", 5, 0, 9.0f},
        // Up to the latest minute it reaches to pass, index 6's.
        {"ending in the first pass", 10, 5, 8.0f},
        {"beginning and ending inside the run", 6, 5, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const raincounter::RepeatedRun run{std::min(7, c.oldest),
                                           std::vector<bool>{true, true, false, false}};
        raincounter::RepeatedRun reached = run;
        reached.laterPass.erase(reached.laterPass.begin(),
                                reached.laterPass.begin() + (7 - reached.oldest));
        reached.laterPass.resize(static_cast<size_t>(reached.oldest - std::max(4, c.newest) + 1));
        // An unrelated run further back, which the walk never reaches.
        raincounter::IndexPassingOrder passed({reached, {30, {true, false}}}, c.oldest, c.newest);
        raincounter::Rises counter(50.0f);
        float total = 0.0f;
        for (int i = c.oldest; i >= c.newest; --i) {
            const std::optional<float> rise =
                passed.take(i, [&](int index) { return counter.take(counterAt(index)); });
            EXPECT_GE(rise.value_or(0.0f), 0.0f) << i;
            total += rise.value_or(0.0f);
        }
        EXPECT_FLOAT_EQ(total, c.rain);
    }
}

}  // namespace
