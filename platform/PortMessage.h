#pragma once
// Port messages between threads: a numbered message with byte components, and the
// port that receives them on its own thread.
//
// A MessagePort lives on one thread (the one that made it, or the one it was moved
// to) and hands every message sent to it to its handler on that thread, one at a
// time, whenever that thread's event loop runs. Messages are queued, never dropped:
// a message sent before the receiving loop runs waits for it, and messages from one
// sender arrive in the order they were sent. A send may wait for the handler to have
// run; its deadline limits only that wait, never whether the message arrives.
//
// A handler never waits for the thread that waits for it: a send from a handler to
// a port of the thread whose sender waits for that very handler (a worker's hello
// answered on the worker's port) does not wait, as that thread takes nothing before
// the handler is done. Each port counts the sends to it that gave up waiting, by
// message id.
//
// Thread-safety: post() and send() may be called from any thread. The port must
// outlive every send to it (ports live as long as their thread). The handler runs on
// the port's thread only.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace qnd {

class MessagePort;

struct PortMessage {
    int msgid = 0;
    QList<QByteArray> components;
    /// Where an answer goes (a worker's hello names its own port here); empty when
    /// the sender expects none.
    QPointer<MessagePort> replyPort;
};

class MessagePort : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const PortMessage&)>;

    explicit MessagePort(Handler handler, QObject* parent = nullptr);
    ~MessagePort() override;

    /// Queues a message for the handler and returns at once.
    void post(PortMessage message);

    /// Queues a message, then waits up to `wait` for the handler to have run it.
    /// True when it ran in time. The message is delivered either way. Sent from the
    /// port's own thread, or from a handler that the port's thread is waiting for,
    /// the wait could only run out, so it returns false at once.
    bool send(PortMessage message, std::chrono::milliseconds wait);

    /// Sends of `msgid` to this port whose wait ran out before the handler had run
    /// (each still delivered).
    int missedDeadlines(int msgid) const;

private:
    struct Delivery;
    void enqueue(PortMessage message, const std::shared_ptr<Delivery>& delivery);
    bool threadWaitsForThisOne() const;

    Handler handler_;
    mutable std::mutex missedMutex_;
    std::map<int, int> missed_;  // guarded by missedMutex_
};

/// Makes PortMessage usable in queued signals and QVariant by its name. Idempotent;
/// every MessagePort calls it.
void registerPortMessageType();

}  // namespace qnd

Q_DECLARE_METATYPE(qnd::PortMessage)
