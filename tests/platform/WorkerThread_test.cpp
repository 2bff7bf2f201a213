// Worker threads: work and timers run on the worker's own thread, in order, even
// when handed over before the thread started; stopping is bounded and clean.

#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using qnd::WorkerThread;

namespace {

// A worker that tells where it was destroyed.
class Probe : public QObject {
public:
    explicit Probe(std::atomic<QThread*>* diedOn) : diedOn_(diedOn) {}
    ~Probe() override { diedOn_->store(QThread::currentThread()); }

private:
    std::atomic<QThread*>* diedOn_;
};

}  // namespace

TEST(WorkerThread, TimersOfTheWorkerRunOnItsOwnThread) {
    std::atomic<QThread*> diedOn{nullptr};
    WorkerThread worker(QStringLiteral("ticker"));
    Probe* probe = worker.start(std::make_unique<Probe>(&diedOn));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->thread(), worker.thread());

    QMutex mutex;
    std::vector<QThread*> qtTimerThreads;     // guarded by mutex
    std::vector<QThread*> clockTimerThreads;  // guarded by mutex
    std::shared_ptr<qnd::Timer> clockTimer;   // set on the worker's thread
    ASSERT_TRUE(worker.post([&] {
        // Both kinds of timer a worker uses: its own QTimer and one from the clock.
        auto* timer = new QTimer(probe);
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, probe, [&] {
            QMutexLocker lock(&mutex);
            qtTimerThreads.push_back(QThread::currentThread());
        });
        timer->start();
        clockTimer = qnd::SystemClock::instance().startTimer(0.0, 0.001, [&] {
            QMutexLocker lock(&mutex);
            clockTimerThreads.push_back(QThread::currentThread());
        });
    }));
    ASSERT_TRUE(qnd::test::waitUntil([&] {
        QMutexLocker lock(&mutex);
        return qtTimerThreads.size() >= 3 && clockTimerThreads.size() >= 3;
    }));
    ASSERT_TRUE(worker.post([&] { clockTimer.reset(); }));
    ASSERT_TRUE(worker.quitAndWait(20s));

    QMutexLocker lock(&mutex);
    for (QThread* t : qtTimerThreads) EXPECT_EQ(t, worker.thread());
    for (QThread* t : clockTimerThreads) EXPECT_EQ(t, worker.thread());
    EXPECT_EQ(diedOn.load(), worker.thread()) << "the worker dies on its own thread";
}

namespace {

// A worker that owns a clock timer and drops it only when it is deleted, as the
// thread ends; or earlier, from the thread that stops it.
class TimerOwner : public QObject {
public:
    explicit TimerOwner(std::weak_ptr<int>* captured) : captured_(captured) {}
    void arm() {
        auto token = std::make_shared<int>(0);
        *captured_ = token;
        timer_ = qnd::SystemClock::instance().startTimer(3600.0, 3600.0, [token] {});
    }
    void cancelTimer() { timer_->cancel(); }

private:
    std::weak_ptr<int>* captured_;
    std::shared_ptr<qnd::Timer> timer_;
};

}  // namespace

TEST(WorkerThread, ClockTimersOfAWorkerAreFreedWhenTheThreadEnds) {
    // Whether the timer is cancelled by the worker's own deletion at the end of the
    // thread, or from the stopping thread just before the loop ends, the timer and
    // what its action holds must go, not linger for the life of the process.
    for (const bool cancelFromOutside : {false, true}) {
        SCOPED_TRACE(cancelFromOutside ? "cancelled from the stopping thread"
                                       : "cancelled as the worker is deleted");
        std::weak_ptr<int> captured;
        {
            WorkerThread worker(QStringLiteral("owner"));
            TimerOwner* owner = worker.start(std::make_unique<TimerOwner>(&captured));
            ASSERT_NE(owner, nullptr);
            std::promise<void> armed;
            ASSERT_TRUE(worker.post([&] {
                owner->arm();
                armed.set_value();
            }));
            armed.get_future().wait();
            if (cancelFromOutside) owner->cancelTimer();
            ASSERT_TRUE(worker.quitAndWait(20s));
        }
        EXPECT_TRUE(captured.expired());
    }
}

TEST(WorkerThread, PostedWorkRunsInOrderIncludingWorkPostedBeforeStart) {
    WorkerThread worker(QStringLiteral("orderly"));
    EXPECT_FALSE(worker.isRunning());
    std::vector<int> ran;  // touched only on the worker's thread until it stopped
    std::vector<QThread*> threads;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(worker.post([&, i] {
            ran.push_back(i);
            threads.push_back(QThread::currentThread());
        }));
    }
    ASSERT_TRUE(worker.start());
    EXPECT_FALSE(worker.start()) << "a thread starts once";
    std::atomic<bool> done{false};
    ASSERT_TRUE(worker.post([&] { done = true; }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return done.load(); }));
    ASSERT_TRUE(worker.quitAndWait(20s));

    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[size_t(i)], i);
    for (QThread* t : threads) EXPECT_EQ(t, worker.thread());
}

TEST(WorkerThread, QuittingStopsTheThreadCleanly) {
    std::atomic<QThread*> diedOn{nullptr};
    WorkerThread worker(QStringLiteral("quitter"));
    ASSERT_NE(worker.start(std::make_unique<Probe>(&diedOn)), nullptr);
    QThread* thread = worker.thread();
    std::atomic<bool> ranOnce{false};
    ASSERT_TRUE(worker.post([&] { ranOnce = true; }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return ranOnce.load(); }));
    EXPECT_TRUE(worker.isRunning());

    EXPECT_TRUE(worker.quitAndWait(20s));
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(diedOn.load(), thread);
    EXPECT_EQ(worker.worker(), nullptr);
    // Work handed over after the stop could never run; the caller hears so.
    EXPECT_FALSE(worker.post([] {}));
    EXPECT_TRUE(worker.quitAndWait(20s)) << "stopping twice is harmless";
}

TEST(WorkerThread, StoppingABusyThreadWaitsOnlyItsLimit) {
    WorkerThread worker(QStringLiteral("busy"));
    ASSERT_TRUE(worker.start());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> busy{false};
    ASSERT_TRUE(worker.post([&] {
        busy = true;
        released.wait();
    }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return busy.load(); }));

    EXPECT_FALSE(worker.quitAndWait(20ms)) << "still busy: the wait gives up";
    EXPECT_TRUE(worker.isRunning());
    release.set_value();
    EXPECT_TRUE(worker.quitAndWait(20s));
    EXPECT_FALSE(worker.isRunning());
}

TEST(WorkerThread, EndingWithoutAStopStillStopsTheThread) {
    std::atomic<QThread*> diedOn{nullptr};
    QThread* thread = nullptr;
    {
        WorkerThread worker(QStringLiteral("scoped"));
        ASSERT_NE(worker.start(std::make_unique<Probe>(&diedOn)), nullptr);
        thread = worker.thread();
    }
    EXPECT_EQ(diedOn.load(), thread);
    // A thread never started ends without fuss too.
    WorkerThread idle(QStringLiteral("idle"));
    EXPECT_TRUE(idle.quitAndWait(1s));
}
