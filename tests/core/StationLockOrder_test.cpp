// The store's monitor and the driver lock, met from both sides at once: the gap
// fill holds the station location's monitor on the main thread and asks the
// driver for history (the driver lock next), while the driver thread reads the
// channels under the driver lock, one of which is today's rain from the store.
// The serial station answers slowly, so each driver update holds the driver lock
// for a good while and the gap fill meets it in the middle of one.

#include <gtest/gtest.h>

#include <QDateTime>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/stationhost/StationPlugInManager.h"
#include "core/stationhost/WeatherStationThreadObject.h"
#include "core/stationhost_fixture.h"
#include "peers/SerialStationSimProcess.h"
#include "support/TestSupport.h"

namespace stationhost_test {
namespace {

constexpr int kRounds = 10;
constexpr int kReplyDelay_ms = 100;
// Safety nets for a broken build, never measures.
constexpr int kStartLimit_ms = 60000;
constexpr auto kRoundLimit = std::chrono::seconds(120);

const QString kNibbleStation = QStringLiteral("La Crosse NibbleSerialDriver");

/// Ends the process when the rounds stop moving on: two threads waiting for each
/// other cannot be stopped, joined or torn down, so the test could not report.
class HangWatch {
public:
    explicit HangWatch(const std::atomic<int>& rounds) : rounds_(rounds) {
        thread_ = std::thread([this] { watch(); });
    }
    ~HangWatch() {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        int seen = rounds_.load();
        while (!over_) {
            if (wake_.wait_for(lock, kRoundLimit, [this] { return over_; })) return;
            const int now = rounds_.load();
            if (now == seen) {
                std::fprintf(stderr,
                             "FAILED: the gap fill and the driver thread wait for each other "
                             "(round %d of %d did not end)\n",
                             now + 1, kRounds);
                std::fflush(stderr);
                std::_Exit(1);
            }
            seen = now;
        }
    }

    const std::atomic<int>& rounds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool over_ = false;
    std::thread thread_;
};

TEST(StationLockOrder, GapFillAndChannelReadsOfTodaysRainNeverWaitForEachOther) {
    qnd::test::SerialStationSimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.lastError().toStdString();
    // An empty archive: the history requests answer at once once it is known.
    qnd::test::SerialStationSimProcess::ArchiveInfo info;
    info.latest = QDateTime::currentDateTime();
    ASSERT_TRUE(sim.setArchiveInfo(info)) << sim.lastError().toStdString();
    ASSERT_TRUE(sim.setReplyDelay(kReplyDelay_ms)) << sim.lastError().toStdString();

    ScopedInstallPrefix prefix(prefixWithBuiltDriver(QStringLiteral("NibbleSerialDriver.so")));
    std::recursive_mutex monitor;
    FakeController controller;
    controller.store.monitor = &monitor;
    controller.store.daily_rain = 1.5f;
    FakeMail mail;
    auto host = std::make_unique<StationPlugInManager>(&controller, &mail);
    controller.host = host.get();
    host->loadAllBundles();
    ASSERT_TRUE(host->connectToStation(kNibbleStation, sim.devicePath(), QString()));
    ASSERT_TRUE(host->startThread(kNibbleStation, QString()));
    ASSERT_TRUE(
        qnd::test::waitUntil([&] { return controller.immediateUpdates() > 0; }, kStartLimit_ms));

    std::atomic<int> rounds{0};
    {
        HangWatch watch(rounds);
        for (int i = 0; i < kRounds; ++i) {
            // Into the middle of a driver update, which holds the driver lock; the
            // channel reads follow it.
            WeatherStationThreadObject* thread = host->driverThread();
            ASSERT_TRUE(qnd::test::waitUntil([&] { return !thread->isIdle(); }, kStartLimit_ms));
            {
                std::lock_guard fill(monitor);
                host->stopUpdateThread(false);
                HistoricalReading record;
                host->getHistoricalFromHW(QDateTime::currentDateTime(), &record);
                host->startUpdateThread();
            }
            rounds.fetch_add(1);
        }
    }
    EXPECT_EQ(rounds.load(), kRounds);
    // The driver went on reading, and today's rain reached its channel.
    const int before = controller.immediateUpdates();
    EXPECT_TRUE(qnd::test::waitUntil([&] { return controller.immediateUpdates() > before; },
                                     kStartLimit_ms));
    EXPECT_EQ(host->getCurrentChannelData(7), 1.5f);

    host.reset();  // the driver thread goes before the controller it calls
    controller.host = nullptr;
}

}  // namespace
}  // namespace stationhost_test
