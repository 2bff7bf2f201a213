#pragma once
// The common half of the speakers that take time over a sentence (rendering it,
// playing it): one worker thread of their own speaks the sentences one after the
// other, so speak() only queues and returns. stop() drops the queue and asks the
// sentence in progress to end early.
//
// Thread-safety: speak(), stop() and waitUntilIdle() may be called from any
// thread; say() runs on the worker only. A derived class calls finish() first
// thing in its destructor, so that the worker is gone before its members are.

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/speech/Speaker.h"

namespace qnd::speech {

class QueuedSpeaker : public Speaker {
public:
    ~QueuedSpeaker() override;
    QueuedSpeaker(const QueuedSpeaker&) = delete;
    QueuedSpeaker& operator=(const QueuedSpeaker&) = delete;

    void speak(const QString& text) override;
    void stop() override;
    /// True once nothing is queued or being spoken; false when `limit` passed first.
    bool waitUntilIdle(std::chrono::milliseconds limit);

protected:
    QueuedSpeaker() = default;
    /// Worker thread: speaks one sentence; should return soon after `cancelled`
    /// turns true.
    virtual void say(const QString& text, const std::atomic<bool>& cancelled) = 0;
    /// Drops the queue, cuts the sentence in progress short and ends the worker.
    void finish();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QString> queue_;  // guarded by mutex_
    bool busy_ = false;          // guarded by mutex_
    bool ending_ = false;        // guarded by mutex_
    std::atomic<bool> cancelled_{false};
    std::thread worker_;  // started with the first sentence
};

}  // namespace qnd::speech
