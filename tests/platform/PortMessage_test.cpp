// Port messages between threads: every message arrives, in order per sender, with
// its bytes intact, however the threads interleave, and a sender's deadline never
// decides whether a message arrives.

#include "platform/PortMessage.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "platform/WorkerThread.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using qnd::MessagePort;
using qnd::PortMessage;
using qnd::WorkerThread;

namespace {

// Bytes that would trip up anything treating a component as text: zeros, high
// bytes, and a length that varies with the sequence number.
QByteArray payload(int sender, int sequence) {
    QByteArray bytes;
    bytes.append(char(0));
    for (int i = 0; i < (sequence % 37) + 1; ++i)
        bytes.append(char((sender * 31 + sequence + i) & 0xff));
    bytes.append(char(0xff));
    return bytes;
}

// What a port received, and on which thread its handler ran.
struct Received {
    QMutex mutex;
    std::vector<PortMessage> messages;     // guarded by mutex
    std::vector<QThread*> handlerThreads;  // guarded by mutex

    MessagePort::Handler handler() {
        return [this](const PortMessage& m) {
            QMutexLocker lock(&mutex);
            messages.push_back(m);
            handlerThreads.push_back(QThread::currentThread());
        };
    }
    size_t count() {
        QMutexLocker lock(&mutex);
        return messages.size();
    }
};

PortMessage numbered(int sender, int sequence) {
    PortMessage m;
    m.msgid = sender;
    m.components = {QByteArray::number(sequence), payload(sender, sequence)};
    return m;
}

// Checks that each sender's messages all arrived once, in order, bytes intact.
void expectInOrderPerSender(Received& received, int senders, int perSender) {
    QMutexLocker lock(&received.mutex);
    ASSERT_EQ(received.messages.size(), size_t(senders * perSender));
    std::map<int, int> next;
    for (const PortMessage& m : received.messages) {
        ASSERT_EQ(m.components.size(), 2) << "sender " << m.msgid;
        const int sequence = m.components[0].toInt();
        EXPECT_EQ(sequence, next[m.msgid]) << "sender " << m.msgid << " out of order";
        EXPECT_EQ(m.components[1], payload(m.msgid, sequence)) << "sender " << m.msgid;
        next[m.msgid] = sequence + 1;
    }
    for (int s = 0; s < senders; ++s) EXPECT_EQ(next[s], perSender) << "sender " << s;
}

}  // namespace

TEST(MessagePort, ManySendersOnePortEverythingArrivesInOrderIntact) {
    // The receiver on a worker thread, the way the workers' ports live; and on the
    // main thread, the way the controller's port lives.
    for (const bool onWorker : {true, false}) {
        SCOPED_TRACE(onWorker ? "port on a worker thread" : "port on the main thread");
        constexpr int kSenders = 6;
        constexpr int kPerSender = 400;
        Received received;
        WorkerThread worker(QStringLiteral("receiver"));
        MessagePort* port = nullptr;
        std::unique_ptr<MessagePort> mainPort;
        if (onWorker) {
            port = worker.start(std::make_unique<MessagePort>(received.handler()));
            ASSERT_NE(port, nullptr);
        } else {
            mainPort = std::make_unique<MessagePort>(received.handler());
            port = mainPort.get();
        }

        std::vector<std::thread> senders;
        for (int s = 0; s < kSenders; ++s) {
            senders.emplace_back([port, s] {
                for (int i = 0; i < kPerSender; ++i) {
                    // Mix the ways of sending: no wait, a tiny deadline, a long one.
                    switch (i % 3) {
                        case 0:
                            port->post(numbered(s, i));
                            break;
                        case 1:
                            port->send(numbered(s, i), 1ms);
                            break;
                        default:
                            port->send(numbered(s, i), 0ms);
                            break;
                    }
                }
            });
        }
        // The main thread's port only receives while the main loop runs.
        ASSERT_TRUE(qnd::test::waitUntil(
            [&] { return received.count() == size_t(kSenders * kPerSender); }));
        for (std::thread& t : senders) t.join();

        expectInOrderPerSender(received, kSenders, kPerSender);
        QThread* expected = onWorker ? worker.thread() : QThread::currentThread();
        QMutexLocker lock(&received.mutex);
        for (QThread* t : received.handlerThreads) ASSERT_EQ(t, expected);
    }
}

TEST(MessagePort, MessagesSentBeforeTheReceivingLoopRunsAreKept) {
    Received received;
    WorkerThread worker(QStringLiteral("late starter"));
    auto port = std::make_unique<MessagePort>(received.handler());
    port->moveToThread(worker.thread());
    MessagePort* raw = port.get();
    for (int i = 0; i < 50; ++i) raw->post(numbered(0, i));
    // A sender that chooses to wait gives up at its deadline; its message still waits
    // for the loop.
    EXPECT_FALSE(raw->send(numbered(0, 50), 5ms));
    EXPECT_EQ(received.count(), 0u);

    ASSERT_EQ(worker.start(std::move(port)), raw);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return received.count() == 51u; }));
    expectInOrderPerSender(received, 1, 51);
}

TEST(MessagePort, DeadlineLimitsOnlyTheSendersWait) {
    Received received;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> blocking{false};
    WorkerThread worker(QStringLiteral("busy receiver"));
    MessagePort* port = worker.start(std::make_unique<MessagePort>([&](const PortMessage& m) {
        if (m.msgid == 1) {
            blocking = true;
            released.wait();  // the receiver is busy until the test lets go
        }
        received.handler()(m);
    }));
    ASSERT_NE(port, nullptr);

    // An idle receiver handles the message before a waiting send returns.
    PortMessage first;
    first.msgid = 7;
    EXPECT_TRUE(port->send(first, 30s));
    EXPECT_EQ(received.count(), 1u);

    // A busy receiver: the wait runs out, the message is not lost.
    PortMessage busy;
    busy.msgid = 1;
    port->post(busy);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return blocking.load(); }));
    PortMessage late;
    late.msgid = 2;
    late.components = {QByteArray("still arrives")};
    EXPECT_FALSE(port->send(late, 20ms));
    EXPECT_EQ(port->missedDeadlines(2), 1);
    EXPECT_EQ(port->missedDeadlines(7), 0);
    release.set_value();
    ASSERT_TRUE(qnd::test::waitUntil([&] { return received.count() == 3u; }));
    QMutexLocker lock(&received.mutex);
    EXPECT_EQ(received.messages[1].msgid, 1);
    EXPECT_EQ(received.messages[2].msgid, 2);
    EXPECT_EQ(received.messages[2].components, QList<QByteArray>{QByteArray("still arrives")});
}

TEST(MessagePort, SendingToOnesOwnPortNeverWaitsForItself) {
    Received received;
    MessagePort port(received.handler());
    PortMessage m;
    m.msgid = 3;
    // Waiting here could only run out: the handler needs this very thread.
    EXPECT_FALSE(port.send(m, 30s));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return received.count() == 1u; }));
}

TEST(MessagePort, AHandlerNeverWaitsForTheThreadThatWaitsForIt) {
    // A worker's hello waits for the main thread's handler; the handler answers on the
    // worker's port. The worker takes the answer only once its own send returns, so
    // a handler that waited for it would hold both threads until a deadline ran out.
    Received atWorker;
    WorkerThread worker(QStringLiteral("greeter"));
    MessagePort* workerPort = worker.start(std::make_unique<MessagePort>(atWorker.handler()));
    ASSERT_NE(workerPort, nullptr);

    std::atomic<int> answerHandledInTime{-1};
    MessagePort mainPort([&](const PortMessage& hello) {
        PortMessage answer;
        answer.msgid = 801;
        answerHandledInTime = hello.replyPort->send(answer, 60s) ? 1 : 0;
    });
    std::promise<bool> helloHandledInTime;
    ASSERT_TRUE(worker.post([&] {
        PortMessage hello;
        hello.msgid = 800;
        hello.replyPort = workerPort;
        helloHandledInTime.set_value(mainPort.send(hello, 60s));
    }));
    std::future<bool> hello = helloHandledInTime.get_future();
    ASSERT_TRUE(qnd::test::waitUntil(
        [&] { return hello.wait_for(0s) == std::future_status::ready; }, 50000));
    EXPECT_TRUE(hello.get());
    EXPECT_EQ(answerHandledInTime.load(), 0) << "the answer is sent without waiting";
    ASSERT_TRUE(qnd::test::waitUntil([&] { return atWorker.count() == 1u; }));
    EXPECT_EQ(mainPort.missedDeadlines(800), 0);
    EXPECT_EQ(workerPort->missedDeadlines(801), 0);

    // A send to another thread from the same handler still waits for its handler.
    Received atOther;
    WorkerThread other(QStringLiteral("other"));
    MessagePort* otherPort = other.start(std::make_unique<MessagePort>(atOther.handler()));
    ASSERT_NE(otherPort, nullptr);
    std::atomic<int> otherHandledInTime{-1};
    MessagePort relay([&](const PortMessage&) {
        PortMessage onward;
        onward.msgid = 5;
        otherHandledInTime = otherPort->send(onward, 60s) ? 1 : 0;
    });
    std::promise<bool> relayed;
    ASSERT_TRUE(worker.post([&] {
        PortMessage m;
        m.msgid = 4;
        m.replyPort = workerPort;
        relayed.set_value(relay.send(m, 60s));
    }));
    std::future<bool> relayedInTime = relayed.get_future();
    ASSERT_TRUE(qnd::test::waitUntil(
        [&] { return relayedInTime.wait_for(0s) == std::future_status::ready; }, 50000));
    EXPECT_TRUE(relayedInTime.get());
    EXPECT_EQ(otherHandledInTime.load(), 1);
}

TEST(MessagePort, AHelloNamesTheSendersPortForTheAnswer) {
    // The worker says hello from its own port; the main thread answers on it.
    Received atWorker;
    WorkerThread worker(QStringLiteral("greeter"));
    MessagePort* workerPort = worker.start(std::make_unique<MessagePort>(atWorker.handler()));
    ASSERT_NE(workerPort, nullptr);

    MessagePort mainPort([](const PortMessage& hello) {
        ASSERT_FALSE(hello.replyPort.isNull());
        PortMessage answer;
        answer.msgid = hello.msgid + 1;
        hello.replyPort->post(answer);
    });
    ASSERT_TRUE(worker.post([&] {
        PortMessage hello;
        hello.msgid = 100;
        hello.replyPort = workerPort;
        mainPort.post(hello);
    }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return atWorker.count() == 1u; }));
    QMutexLocker lock(&atWorker.mutex);
    EXPECT_EQ(atWorker.messages[0].msgid, 101);
    EXPECT_EQ(atWorker.handlerThreads[0], worker.thread());
}
