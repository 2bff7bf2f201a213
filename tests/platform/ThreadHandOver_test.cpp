// Handing work and answers between threads through Qt: queued calls, pool tasks and
// waits on a QWaitCondition. Each case hands over plain (unguarded) data, so that
// in the thread-sanitizer build (scripts/test --tsan) a hand-over whose order the
// sanitizer cannot see fails the test with a report; in every build the cases check
// where and in what order the work runs.

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "platform/QueuedCall.h"
#include "platform/WaitCondition.h"
#include "platform/WorkerThread.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

struct Payload {
    QString text;
    std::vector<int> numbers;
};

Payload payload(int n) {
    Payload p;
    p.text = QStringLiteral("payload %1").arg(n);
    for (int i = 0; i <= n; ++i) p.numbers.push_back(i);
    return p;
}

// Tells when the work that owns it is destroyed, and on which thread.
struct DestroyedProbe {
    std::atomic<bool>* destroyed;
    std::atomic<QThread*>* on;
    Payload data;
    ~DestroyedProbe() {
        if (data.numbers.empty()) return;  // moved from
        on->store(QThread::currentThread());
        destroyed->store(true);
    }
    DestroyedProbe(std::atomic<bool>* d, std::atomic<QThread*>* o, Payload p)
        : destroyed(d), on(o), data(std::move(p)) {}
    DestroyedProbe(DestroyedProbe&& other) noexcept
        : destroyed(other.destroyed), on(other.on), data(std::move(other.data)) {
        other.data.numbers.clear();
    }
    DestroyedProbe(const DestroyedProbe&) = delete;
};

}  // namespace

TEST(QueuedCall, WorkRunsOnTheReceiversThreadInOrderWithWhatTheSenderMade) {
    qnd::WorkerThread worker(QStringLiteral("receiver"));
    QObject* receiver = worker.start(std::make_unique<QObject>());
    ASSERT_NE(receiver, nullptr);

    constexpr int kCalls = 20;
    std::vector<QString> seen;     // written on the receiver's thread only
    std::vector<QThread*> seenOn;  // likewise
    std::atomic<int> done{0};
    for (int i = 0; i < kCalls; ++i) {
        ASSERT_TRUE(qnd::queueCall(receiver, [p = payload(i), &seen, &seenOn, &done] {
            seen.push_back(p.text + QStringLiteral(" of %1").arg(p.numbers.size()));
            seenOn.push_back(QThread::currentThread());
            done.fetch_add(1);
        }));
    }
    ASSERT_TRUE(qnd::test::waitUntil([&] { return done.load() == kCalls; }));
    ASSERT_EQ(seen.size(), size_t(kCalls));
    for (int i = 0; i < kCalls; ++i) {
        EXPECT_EQ(seen[size_t(i)], QStringLiteral("payload %1 of %2").arg(i).arg(i + 1));
        EXPECT_EQ(seenOn[size_t(i)], worker.thread());
    }
}

TEST(QueuedCall, WorkForAReceiverThatGoesFirstIsDestroyedUnrun) {
    auto receiver = std::make_unique<QObject>();  // on this thread, whose loop is idle
    std::atomic<bool> ran{false};
    std::atomic<bool> destroyed{false};
    std::atomic<QThread*> destroyedOn{nullptr};
    std::thread sender([&] {
        DestroyedProbe probe(&destroyed, &destroyedOn, payload(3));
        EXPECT_TRUE(qnd::queueCall(receiver.get(), [probe = std::move(probe), &ran] {
            ran = probe.data.numbers.size() == 4;
        }));
    });
    sender.join();
    EXPECT_FALSE(destroyed.load()) << "queued, waiting for the receiver's loop";
    receiver.reset();
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ(destroyedOn.load(), QThread::currentThread());
}

TEST(QueuedCall, PoolTasksSeeWhatTheirSenderMade) {
    // One pool thread: the tasks after the first wait in the pool's queue for it.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    constexpr int kTasks = 5;
    std::vector<QString> seen(kTasks);  // each written on the pool's thread
    std::counting_semaphore<kTasks> finished{0};
    for (int i = 0; i < kTasks; ++i) {
        pool.start(qnd::handedOver([p = payload(i), &slot = seen[size_t(i)], &finished] {
            slot = p.text + QStringLiteral(" of %1").arg(p.numbers.size());
            finished.release();
        }));
    }
    for (int i = 0; i < kTasks; ++i) ASSERT_TRUE(finished.try_acquire_for(20s));
    for (int i = 0; i < kTasks; ++i)
        EXPECT_EQ(seen[size_t(i)], QStringLiteral("payload %1 of %2").arg(i).arg(i + 1));
}

TEST(WaitOn, TheWokenWaiterSeesWhatItsWakerWroteAndAnUnansweredWaitEndsAtItsDeadline) {
    QMutex mutex;
    QWaitCondition changed;
    bool ready = false;  // guarded by mutex
    Payload answer;      // guarded by mutex
    std::thread waker;
    {
        QMutexLocker lock(&mutex);
        // Started while the mutex is held: it can write only once the wait lets go.
        waker = std::thread([&] {
            QMutexLocker wakerLock(&mutex);
            answer = payload(2);
            ready = true;
            changed.wakeAll();
        });
        bool woken = true;
        while (!ready && woken) woken = qnd::waitOn(changed, mutex, QDeadlineTimer(20s));
        EXPECT_TRUE(ready);
        EXPECT_EQ(answer.text, QStringLiteral("payload 2"));
    }
    waker.join();

    QMutexLocker lock(&mutex);
    EXPECT_FALSE(qnd::waitOn(changed, mutex, QDeadlineTimer(10ms)));
}

// A thread that has started a program keeps ordering its hand-overs by its locks.
TEST(ProcessStart, LocksStillOrderTheStartingThreadsHandOvers) {
    QProcess program;
    program.start(QStringLiteral("true"), {});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(program.waitForFinished());

    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false;  // guarded by mutex
    Payload answer;      // guarded by mutex
    std::thread waiter([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ready; });
        EXPECT_EQ(answer.numbers.size(), size_t(4));
    });
    {
        const std::lock_guard lock(mutex);
        answer = payload(3);
        ready = true;
    }
    changed.notify_all();
    waiter.join();
}
