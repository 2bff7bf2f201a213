/*
 * Pins down how timers behave on a clock moved by hand and on the real one. ManualClock tests run
 * synchronously: advance() fires what falls due, with now() set to each timer's own time.
 * SystemClock tests need a running event loop, so each gives its loop a time limit. The handle
 * startTimer returns must be kept, as a dropped one cancels its manual timer.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <string>
#include <vector>

namespace {

TEST(ManualClock, FiresTimersInTimeOrderWithNowAtTheirFireTime) {
    qnd::ManualClock clock(1000.0);
    std::vector<std::string> log;
    auto a = clock.startTimer(30.0, 0.0,
                              [&] { log.push_back("a@" + std::to_string(int(clock.now()))); });
    auto b = clock.startTimer(10.0, 10.0,
                              [&] { log.push_back("b@" + std::to_string(int(clock.now()))); });
    clock.advance(35.0);
    // Both timers are due at 1030, and the one started first runs first. The next turn of b, at
    // 1040, lies beyond the end of the advance at 1035.
    EXPECT_EQ(log, (std::vector<std::string>{"b@1010", "b@1020", "a@1030", "b@1030"}));
    EXPECT_DOUBLE_EQ(clock.now(), 1035.0);
    // A one-shot timer's handle turns invalid once it has fired; a repeating one stays valid.
    EXPECT_FALSE(a->isValid());
    EXPECT_TRUE(b->isValid());
}

TEST(ManualClock, TimersArmedByAnActionFireWithinTheSameAdvance) {
    qnd::ManualClock clock(0.0);
    std::vector<double> fired;
    // Declared outside the action so that the second timer's handle outlives it; a local handle
    // would cancel the timer on return.
    std::shared_ptr<qnd::Timer> chained;
    auto first = clock.startTimer(5.0, 0.0, [&] {
        fired.push_back(clock.now());
        chained = clock.startTimer(5.0, 0.0, [&] { fired.push_back(clock.now()); });
    });
    clock.advance(20.0);
    EXPECT_EQ(fired, (std::vector<double>{5.0, 10.0}));
}

TEST(ManualClock, CancelledAndDroppedTimersNeverFire) {
    qnd::ManualClock clock(0.0);
    int fired = 0;
    auto kept = clock.startTimer(1.0, 0.0, [&] { ++fired; });
    kept->cancel();
    // A second cancel must do no harm.
    kept->cancel();
    clock.startTimer(1.0, 0.0, [&] { ++fired; });  // handle dropped at once
    clock.advance(5.0);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(ManualClock, SetNowJumpsWithoutFiring) {
    qnd::ManualClock clock(100.0);
    int fired = 0;
    auto t = clock.startTimer(50.0, 0.0, [&] { ++fired; });
    // The timer is due at 150. From 90, advancing 55 reaches only 145; 5 more reach 150 and fire
    // it.
    clock.setNow(90.0);  // the clock went back: the timer waits for its own time
    clock.advance(55.0);
    EXPECT_EQ(fired, 0);
    clock.advance(5.0);
    EXPECT_EQ(fired, 1);
}

TEST(SharedClock, TestsCanInstallAndRemoveTheirClock) {
    qnd::ManualClock clock(42.0);
    qnd::Clock::setShared(&clock);
    EXPECT_DOUBLE_EQ(qnd::Clock::shared().now(), 42.0);
    // The shared clock points at a local object, so it must be removed before the test returns.
    // Null brings back real time, in seconds since 1970.
    qnd::Clock::setShared(nullptr);
    EXPECT_GT(qnd::Clock::shared().now(), 1.7e9);
}

TEST(SystemClock, OneShotAndRepeatingTimersRunOnTheStartingThread) {
    int oneShot = 0;
    int repeats = 0;
    QEventLoop loop;
    auto once = qnd::SystemClock::instance().startTimer(0.01, 0.0, [&] { ++oneShot; });
    auto rep = qnd::SystemClock::instance().startTimer(0.01, 0.01, [&] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        if (++repeats == 3) loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // guard, never reached when timers work
    loop.exec();
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(repeats, 3);
    EXPECT_FALSE(once->isValid());
    // The action refers to this test's locals, so the repeating timer is stopped before they go.
    rep->cancel();
    EXPECT_FALSE(rep->isValid());
}

TEST(SystemClock, CancelFromAnotherThreadStopsTheTimer) {
    int fired = 0;
    auto t = qnd::SystemClock::instance().startTimer(0.05, 0.0, [&] { ++fired; });
    // The lambda holds its own copy of the handle. Waiting for the thread ensures the cancel is
    // done before the loop below could deliver the timer.
    QThread* other = QThread::create([t] { t->cancel(); });
    other->start();
    other->wait();
    delete other;
    QEventLoop loop;
    // Three times the timer's delay, so a timer still alive would have fired.
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(fired, 0);
}

}  // namespace
