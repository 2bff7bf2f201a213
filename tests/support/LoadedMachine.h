#pragma once
// How long a test waits for what a worker's thread or a loopback peer does.

namespace qnd::test {

/// What a loaded machine meets (a sanitizer build running several suites at once).
/// Only a broken test ever waits this long.
inline constexpr int kLoadedMachineLimit_ms = 60000;

}  // namespace qnd::test
