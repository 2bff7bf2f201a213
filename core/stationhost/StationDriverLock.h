#pragma once
// The lock that keeps a station driver to one thread at a time. The driver
// thread holds it around each driver update; every call of the driver from
// another thread that could touch the station (history, sleep and wake, probe
// and connect, the optional extras) holds it too, so such a call waits for the
// update in progress and the next update waits for it.
//
// It may be taken again by the thread that holds it (a driver that calls back
// into the host during a history request, for instance), and it knows which
// thread holds it, so the host can tell that a pause asked from inside a driver
// call has nothing to wait for.
//
// Thread-safety: every operation may be called from any thread.

#include <condition_variable>
#include <mutex>
#include <thread>

class StationDriverLock {
public:
    void lock();
    void unlock();

    /// True when the calling thread holds the lock.
    bool heldByCurrentThread() const;
    /// Threads waiting to take the lock now.
    int waiting() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;  // guarded by mutex_; default id when free
    int depth_ = 0;          // guarded by mutex_
    int waiting_ = 0;        // guarded by mutex_
};

/// Holds a StationDriverLock for a scope.
class StationDriverLocker {
public:
    explicit StationDriverLocker(StationDriverLock& lock) : lock_(lock) { lock_.lock(); }
    ~StationDriverLocker() { lock_.unlock(); }
    StationDriverLocker(const StationDriverLocker&) = delete;
    StationDriverLocker& operator=(const StationDriverLocker&) = delete;

private:
    StationDriverLock& lock_;
};
