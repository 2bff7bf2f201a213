#include "platform/AllocatorPools.h"

#include <malloc.h>

namespace qnd {

void limitAllocatorPools(int pools) {
    // A refusal leaves the allocator as it was: more memory, nothing wrong.
    (void)::mallopt(M_ARENA_MAX, pools);
}

}  // namespace qnd
