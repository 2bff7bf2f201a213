#pragma once
// Small figures over a benchmark's repeated runs.
//
// Thread-safety: pure functions.

#include <algorithm>
#include <vector>

namespace bench {

/// The middle value of the runs (the upper one of an even count); `values` not empty.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace bench
