#include "platform/PortMessage.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>
#include <memory>
#include <utility>

namespace qnd {

// What a waiting sender watches: settled once the handler ran, or once the queued
// call was thrown away unrun (its port was destroyed), so no sender waits on a
// message that can no longer arrive.
struct MessagePort::Delivery {
    QMutex mutex;
    QWaitCondition settledCondition;
    bool settled = false;
    bool handled = false;

    void settle(bool ran) {
        QMutexLocker lock(&mutex);
        if (settled) return;
        settled = true;
        handled = ran;
        settledCondition.wakeAll();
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

bool MessagePort::send(PortMessage message, std::chrono::milliseconds wait) {
    if (wait.count() <= 0 || QThread::currentThread() == thread()) {
        enqueue(std::move(message), nullptr);
        return false;
    }
    auto delivery = std::make_shared<Delivery>();
    enqueue(std::move(message), delivery);
    QDeadlineTimer deadline(wait);
    QMutexLocker lock(&delivery->mutex);
    while (!delivery->settled) {
        if (!delivery->settledCondition.wait(&delivery->mutex, deadline)) break;
    }
    return delivery->settled && delivery->handled;
}

void MessagePort::enqueue(PortMessage message, const std::shared_ptr<Delivery>& delivery) {
    // Posted events to one receiver keep their posting order, which gives each
    // sender its messages in order.
    auto guard = std::make_shared<Delivery::Guard>(delivery);
    QMetaObject::invokeMethod(
        this,
        [this, message = std::move(message), guard] {
            if (handler_) handler_(message);
            if (guard->delivery) guard->delivery->settle(true);
        },
        Qt::QueuedConnection);
}

}  // namespace qnd
