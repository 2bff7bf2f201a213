#pragma once
// The report lines the speed benchmarks share: the machine and its load, so that
// figures from different runs can be told apart, and a figure set against the
// Python weather program's figure for the same work, measured on this kind of
// machine.
//
// Thread-safety: call from the benchmark's thread.

#include <string>

namespace bench {

/// "machine: N processors online, this process may use M (CPU list); <CPU model>;
/// load averages <1 5 15 min> and <running/threads>" from the system.
std::string machineLine();

/// Prints one comparison line: our best and median against the Python program's
/// figure, the ratios, and the goal (`goalFactor` times faster, or `goal_ms`) with
/// whether the best and the median reach it. All times in milliseconds.
void printAgainst(const char* work, double best_ms, double median_ms, double python_ms,
                  double goalFactor, double goal_ms);

}  // namespace bench
