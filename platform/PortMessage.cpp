#include "platform/PortMessage.h"

#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/QueuedCall.h"

namespace qnd {

// What a waiting sender watches: settled once the handler ran, or once the queued
// call was thrown away unrun (its port was destroyed), so no sender waits on a
// message that can no longer arrive. Standard primitives rather than Qt's, so that
// thread checkers see the hand-over between handler and sender.
struct MessagePort::Delivery {
    /// The thread that waits (set before the message is queued, then only read).
    QThread* sender = nullptr;
    std::mutex mutex;
    std::condition_variable settledCondition;
    bool settled = false;  // guarded by mutex
    bool handled = false;  // guarded by mutex

    void settle(bool ran) {
        const std::lock_guard lock(mutex);
        if (settled) return;
        settled = true;
        handled = ran;
        settledCondition.notify_all();
    }

    // Travels inside the queued call; its end settles the delivery as unrun unless
    // the handler settled it first.
    struct Guard {
        std::shared_ptr<Delivery> delivery;
        explicit Guard(std::shared_ptr<Delivery> d) : delivery(std::move(d)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() {
            if (delivery) delivery->settle(false);
        }
    };
};

namespace {

// The handlers running on this thread, innermost first (a handler may turn an event
// loop that runs another), each with the thread that waits for it, if any.
struct Handling {
    QThread* waitingSender;
    const Handling* outer;
};
thread_local const Handling* tl_handling = nullptr;

class HandlingScope {
public:
    explicit HandlingScope(QThread* waitingSender) : handling_{waitingSender, tl_handling} {
        tl_handling = &handling_;
    }
    ~HandlingScope() { tl_handling = handling_.outer; }
    HandlingScope(const HandlingScope&) = delete;
    HandlingScope& operator=(const HandlingScope&) = delete;

private:
    Handling handling_;
};

std::chrono::steady_clock::time_point steadyDeadline(std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    // A wait too long to add to now means no deadline at all.
    if (wait >=
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now))
        return Clock::time_point::max();
    return now + wait;
}

}  // namespace

void registerPortMessageType() {
    qRegisterMetaType<qnd::PortMessage>("qnd::PortMessage");
}

MessagePort::MessagePort(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    registerPortMessageType();
}

MessagePort::~MessagePort() = default;

void MessagePort::post(PortMessage message) {
    enqueue(std::move(message), nullptr);
}

bool MessagePort::threadWaitsForThisOne() const {
    const QThread* receiver = thread();
    for (const Handling* h = tl_handling; h; h = h->outer) {
        if (h->waitingSender == receiver) return true;
    }
    return false;
}

bool MessagePort::send(PortMessage message, std::chrono::milliseconds wait) {
    if (wait.count() <= 0 || QThread::currentThread() == thread() || threadWaitsForThisOne()) {
        enqueue(std::move(message), nullptr);
        return false;
    }
    const int msgid = message.msgid;
    auto delivery = std::make_shared<Delivery>();
    delivery->sender = QThread::currentThread();
    enqueue(std::move(message), delivery);
    const auto deadline = steadyDeadline(wait);
    bool settled = false, handled = false;
    {
        std::unique_lock lock(delivery->mutex);
        delivery->settledCondition.wait_until(lock, deadline, [&] { return delivery->settled; });
        settled = delivery->settled;
        handled = delivery->handled;
    }
    if (!settled) {
        const std::lock_guard lock(missedMutex_);
        ++missed_[msgid];
    }
    return settled && handled;
}

int MessagePort::missedDeadlines(int msgid) const {
    const std::lock_guard lock(missedMutex_);
    const auto it = missed_.find(msgid);
    return it == missed_.end() ? 0 : it->second;
}

void MessagePort::enqueue(PortMessage message, const std::shared_ptr<Delivery>& delivery) {
    // Posted events to one receiver keep their posting order, which gives each
    // sender its messages in order.
    auto guard = std::make_shared<Delivery::Guard>(delivery);
    queueCall(this, [this, message = std::move(message), guard] {
        {
            const HandlingScope handling(guard->delivery ? guard->delivery->sender : nullptr);
            if (handler_) handler_(message);
        }
        if (guard->delivery) guard->delivery->settle(true);
    });
}

}  // namespace qnd
