/*
 * Speaks queued sentences on one worker thread, with mutex_ guarding the queue and changed_ waking
 * both the worker and waitUntilIdle(). run() drops the lock around say(), so callers can queue or
 * stop during a sentence.
 */
#include "platform/speech/QueuedSpeaker.h"

namespace qnd::speech {

QueuedSpeaker::~QueuedSpeaker() {
    finish();
}

void QueuedSpeaker::speak(const QString& text) {
    std::lock_guard lock(mutex_);
    if (ending_) return;
    queue_.push_back(text);
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    changed_.notify_all();
}

void QueuedSpeaker::stop() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    if (busy_) cancelled_.store(true);
    changed_.notify_all();
}

bool QueuedSpeaker::waitUntilIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return queue_.empty() && !busy_; });
}

void QueuedSpeaker::finish() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        queue_.clear();
        cancelled_.store(true);
        changed_.notify_all();
    }
    // Joined outside the lock, because the worker needs mutex_ to come back from say() and see
    // ending_.
    if (worker_.joinable()) worker_.join();
}

void QueuedSpeaker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        if (ending_) return;
        const QString text = queue_.front();
        queue_.pop_front();
        busy_ = true;
        // Cleared under the lock that also sets busy_, so a stop() from here on cancels this very
        // sentence.
        cancelled_.store(false);
        lock.unlock();
        say(text, cancelled_);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace qnd::speech
