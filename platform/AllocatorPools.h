#pragma once
// How many memory pools the allocator keeps for the program's threads. Left to
// itself it gives each busy thread a pool of its own, and a pool keeps its
// high-water mark: with the panel ticking on whichever pool thread is free, and a
// score of workers that wake once a minute, that cost megabytes for nothing.
//
// Thread-safety: call at the start of main(), before any other thread starts.

namespace qnd {

/// Lets all threads share at most `pools` pools (the main thread's among them).
void limitAllocatorPools(int pools);

}  // namespace qnd
