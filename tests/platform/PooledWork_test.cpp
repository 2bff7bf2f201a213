// Work run on Qt's global pool while its caller waits: it runs on a pool thread,
// holds no place of the pool's count while it runs (so a thread it waits for can
// still have the pieces of its painting run by the pool, even on one CPU), and its
// failure reaches the caller.

#include "platform/PooledWork.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include "support/GlobalPoolLimit.h"
#include "support/HangLimit.h"
#include "support/LoadedMachine.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kLimit{qnd::test::kLoadedMachineLimit_ms};

/// Painting that Qt's raster engine cuts into pieces for the global pool:
/// antialiased thick lines across a large image.
QImage paintLargeImage() {
    QImage image(1200, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 60, 160, 200), 30.0));
    for (int i = 0; i <= 12; ++i) {
        painter.drawLine(QPointF(0.0, i * 75.0), QPointF(1200.0, 900.0 - i * 75.0));
        painter.drawLine(QPointF(i * 100.0, 0.0), QPointF(1200.0 - i * 100.0, 900.0));
    }
    return image;
}

/// The global pool at one thread, as on a one-CPU machine.
class PooledWorkTest : public ::testing::Test {
protected:
    QThreadPool& pool() { return *QThreadPool::globalInstance(); }
    /// Every place the work gave back was taken again: idle, the pool counts no
    /// active thread.
    bool poolIdle() {
        return qnd::test::waitUntil([this] { return pool().activeThreadCount() == 0; },
                                    qnd::test::kLoadedMachineLimit_ms);
    }

    qnd::test::GlobalPoolLimit oneThread{1};
};

TEST_F(PooledWorkTest, WorkWaitingForAPainterLetsThePoolRunThePaintersPieces) {
    QMutex lock;
    std::atomic<bool> started{false};
    std::atomic<bool> ran{false};
    std::atomic<QThread*> ranOn{nullptr};
    std::binary_semaphore returned{0};
    lock.lock();
    std::thread caller([&] {
        qnd::runPooledAndWait([&] {
            ranOn = QThread::currentThread();
            started = true;
            // Waits for the painter below, on the pool's only thread.
            QMutexLocker waiting(&lock);
            ran = true;
        });
        returned.release();
    });
    QImage painted;
    {
        const qnd::test::HangLimit limit(
            kLimit, "a painter and pooled work waiting for it wait for each other");
        while (!started.load()) std::this_thread::sleep_for(1ms);
        painted = paintLargeImage();
        lock.unlock();
        returned.acquire();
    }
    caller.join();
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(pool().contains(ranOn.load()));
    EXPECT_NE(painted.pixelColor(600, 450), QColor(Qt::white)) << "the lines cross there";
    EXPECT_TRUE(poolIdle());
}

TEST_F(PooledWorkTest, WorkRunsOnAPoolThreadAndItsFailureReachesTheCaller) {
    QThread* ranOn = nullptr;
    qnd::runPooledAndWait([&] { ranOn = QThread::currentThread(); });
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_TRUE(pool().contains(ranOn));

    EXPECT_THROW(qnd::runPooledAndWait([] { throw std::runtime_error("the work failed"); }),
                 std::runtime_error);
    // The place the failed work gave back was taken again: the pool still runs work.
    bool ranAgain = false;
    qnd::runPooledAndWait([&] { ranAgain = true; });
    EXPECT_TRUE(ranAgain);
    EXPECT_TRUE(poolIdle());
}

TEST_F(PooledWorkTest, WorkAskedForOnAPoolThreadRunsThere) {
    // The pool's only thread asks: work queued behind it would never run.
    std::atomic<QThread*> outer{nullptr};
    std::atomic<QThread*> inner{nullptr};
    std::binary_semaphore done{0};
    pool().start([&] {
        outer = QThread::currentThread();
        qnd::runPooledAndWait([&] { inner = QThread::currentThread(); });
        done.release();
    });
    {
        const qnd::test::HangLimit limit(kLimit, "work asked for on the pool's only thread");
        done.acquire();
    }
    EXPECT_NE(inner.load(), nullptr);
    EXPECT_EQ(inner.load(), outer.load());
    EXPECT_TRUE(poolIdle());
}

}  // namespace
