#pragma once
// Ends the test process when a scope runs past its limit. Threads that wait for
// each other for ever cannot be stopped, joined or torn down, so without it the
// test could never report and the run would hang. The limit is a safety net for a
// broken build, never a measure.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace qnd::test {

class HangLimit {
public:
    /// `what` says what did not end, for the failure line.
    HangLimit(std::chrono::milliseconds limit, std::string what)
        : what_(std::move(what)), thread_([this, limit] { watch(limit); }) {}
    ~HangLimit() {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }
    HangLimit(const HangLimit&) = delete;
    HangLimit& operator=(const HangLimit&) = delete;

private:
    void watch(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        if (ended_.wait_for(lock, limit, [this] { return over_; })) return;
        ADD_FAILURE() << what_ << ": still waiting after " << limit.count() << " ms";
        std::fprintf(stderr, "FAILED: %s (still waiting after %lld ms); ending the test run\n",
                     what_.c_str(), static_cast<long long>(limit.count()));
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }

    const std::string what_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool over_ = false;  // guarded by mutex_
    std::thread thread_;
};

}  // namespace qnd::test
