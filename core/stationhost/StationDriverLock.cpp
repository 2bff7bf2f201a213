/*
 * A recursive lock built from a mutex and a condition variable: mutex_ is held just long enough to
 * read or change the owner, the depth and the waiting count.
 */
#include "core/stationhost/StationDriverLock.h"

void StationDriverLock::lock() {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock guard(mutex_);
    if (depth_ > 0 && owner_ == me) {
        ++depth_;
        return;
    }
    ++waiting_;
    // The wait gives up mutex_ and tests the depth again on waking.
    released_.wait(guard, [this] { return depth_ == 0; });
    --waiting_;
    owner_ = me;
    depth_ = 1;
}

void StationDriverLock::unlock() {
    std::unique_lock guard(mutex_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return;  // not ours to release
    if (--depth_ > 0) return;
    owner_ = std::thread::id();
    guard.unlock();
    released_.notify_one();
}

bool StationDriverLock::heldByCurrentThread() const {
    std::lock_guard guard(mutex_);
    return depth_ > 0 && owner_ == std::this_thread::get_id();
}

int StationDriverLock::waiting() const {
    std::lock_guard guard(mutex_);
    return waiting_;
}
