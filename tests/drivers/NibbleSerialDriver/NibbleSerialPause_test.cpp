// The station's answers and the readings held across a stop of the program: an
// answer that waited in the line is asked for again, and the quantities read before
// a long stretch without readings are not passed off as current with the next stamp.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "drivers/NibbleSerialDriver/WS2300MemoryMap.h"
#include "drivers/NibbleSerialDriver/nibbleserial_fixture.h"
#include "peers/RawTerminal.h"
#include "support/TestSupport.h"

namespace {

using namespace qnd::test;

constexpr double kStop_s = 20 * 60.0;
constexpr int kRainTotalChannel = 8;

/// A station on a pseudo-terminal of the test's own, answering reads of its memory
/// (every nibble 0 unless set). Before the answer to a read at an address goes out, a
/// test may run an action on the station's thread: the answer is made, then the
/// clock moves, as when the program is stopped after asking.
class LineStation {
public:
    LineStation() {
        ok_ = qnd::peers::openTerminal(B2400, "station", &master_, &slave_, &path_);
        if (ok_) thread_ = std::thread([this] { run(); });
    }
    ~LineStation() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    LineStation(const LineStation&) = delete;
    LineStation& operator=(const LineStation&) = delete;

    bool ok() const { return ok_; }
    QString path() const { return QString::fromStdString(path_); }

    /// Hexadecimal digits, one nibble an address from `address` on.
    void set(int address, const char* nibbles) {
        QMutexLocker lock(&mutex_);
        for (int i = 0; nibbles[i]; ++i)
            memory_[address + i] =
                static_cast<std::uint8_t>(std::stoi(std::string(1, nibbles[i]), nullptr, 16));
    }
    /// Runs once, after the answer to the next read at `address` is made.
    void beforeNextAnswerAt(int address, std::function<void()> action) {
        QMutexLocker lock(&mutex_);
        hooks_[address] = std::move(action);
    }
    int readsAt(int address) const {
        QMutexLocker lock(&mutex_);
        const auto it = reads_.find(address);
        return it == reads_.end() ? 0 : it->second;
    }

private:
    void run() {
        while (!stop_.load()) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            std::uint8_t buffer[64];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i) handle(buffer[i]);
        }
    }

    void handle(std::uint8_t b) {
        if (b == 0x06) {  // presence
            address_ = 0;
            position_ = 0;
            send({0x02});
        } else if (position_ < 4 && b >= 0x82 && b <= 0xBE && (b - 0x82) % 4 == 0) {
            const int nibble = (b - 0x82) / 4;
            send({static_cast<std::uint8_t>(16 * position_ + nibble)});
            address_ = address_ * 16 + nibble;
            ++position_;
        } else if (position_ == 4 && b >= 0xC6 && (b - 0xC2) % 4 == 0) {
            answerRead((b - 0xC2) / 4);
            position_ = 5;
        }
    }

    void answerRead(int count) {
        std::string answer(1, static_cast<char>(0x30 + count));
        std::function<void()> hook;
        {
            QMutexLocker lock(&mutex_);
            std::uint8_t sum = 0;
            for (int k = 0; k < count; ++k) {
                const auto b = static_cast<std::uint8_t>(memory_[address_ + 2 * k] |
                                                         memory_[address_ + 2 * k + 1] << 4);
                answer += static_cast<char>(b);
                sum = static_cast<std::uint8_t>(sum + b);
            }
            answer += static_cast<char>(sum);
            ++reads_[address_];
            const auto it = hooks_.find(address_);
            if (it != hooks_.end()) {
                hook = std::move(it->second);
                hooks_.erase(it);
            }
        }
        if (hook) hook();
        qnd::peers::writeAll(master_, answer);
    }

    void send(std::initializer_list<std::uint8_t> bytes) {
        qnd::peers::writeAll(master_, std::string(bytes.begin(), bytes.end()));
    }

    bool ok_ = false;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    int address_ = 0;   // the station thread's own
    int position_ = 5;  // address nibbles taken since the presence byte; 5: none expected
    mutable QMutex mutex_;
    std::map<int, std::uint8_t> memory_;          // guarded by mutex_
    std::map<int, std::function<void()>> hooks_;  // guarded by mutex_
    std::map<int, int> reads_;                    // guarded by mutex_
};

TEST(NibbleLateAnswer, AnAnswerThatWaitedThroughAStopIsAskedForAgain) {
    LineStation station;
    ASSERT_TRUE(station.ok());
    station.set(ws2300::kRainTotal, "069000");  // 9.60 mm

    qnd::ManualClock clock(1.7e9);
    FakeStationHost host;
    NibbleSerialDriver driver;
    driver.setClock(&clock);
    WS2300Timing timing;
    timing.reply_timeout_ms = 2000;
    timing.pause_scale = 0.0;
    driver.setTiming(timing);
    const QString path = station.path();
    driver.setPortLister([path] { return QStringList{path}; });
    driver.initWithQND(&host);
    ASSERT_GE(driver.initialiseComms(path), 0);

    const auto readRainTotal = [&driver] {
        for (int i = 0; i <= NibbleSerialDriver::kLastState && driver.sequentialState() != 16; ++i)
            driver.updateData();
        ASSERT_EQ(driver.sequentialState(), 16);
        driver.updateData();
    };
    readRainTotal();
    ASSERT_NEAR(driver.getChannelData(kRainTotalChannel).value, 9.6f, 1e-4f);
    const int reads_before = station.readsAt(ws2300::kRainTotal);

    // The station answers with its counter of when it was asked; the driver reads the
    // answer 20 minutes later, by when the counter has risen.
    station.beforeNextAnswerAt(ws2300::kRainTotal, [&] {
        clock.advance(kStop_s);
        station.set(ws2300::kRainTotal, "063100");  // 13.60 mm
    });
    host.logs.clear();
    readRainTotal();

    EXPECT_EQ(station.readsAt(ws2300::kRainTotal) - reads_before, 2);
    const ChannelData total = driver.getChannelData(kRainTotalChannel);
    EXPECT_NEAR(total.value, 13.6f, 1e-4f) << "the counter of now, never the one of before";
    EXPECT_EQ(total.status, 1);
    EXPECT_EQ(driver.getTimeOfLastUpdate(), clock.now());
    EXPECT_EQ(host.logs.filter(QStringLiteral("came 1200 s after it was asked for")).size(), 1);
    // What was read before the stop is not shown as current beside it.
    EXPECT_EQ(driver.getChannelData(0).status, 0);
}

// --- Readings held across a long stretch without readings -----------------------------

using NibbleHeldReadings = NibbleDriverTest;

TEST_F(NibbleHeldReadings, ALongGapSetsAsideWhatWasReadBeforeUntilItIsReadAgain) {
    const struct {
        double gap_s;
        bool set_aside;
    } cases[] = {{20.0, false}, {kStop_s, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap_s);
        freshDriver();
        cycleTo(0);
        for (int i = 0; i <= NibbleSerialDriver::kLastState; ++i) driver->updateData();
        for (int ch : {0, 1, 2, 5, 8}) ASSERT_EQ(channel(ch).status, 1) << ch;
        host.logs.clear();

        clock.advance(c.gap_s);
        driver->updateData();  // state 0: the inside temperature, read anew

        EXPECT_EQ(channel(2).status, 1);
        EXPECT_EQ(driver->getTimeOfLastUpdate(), clock.now());
        for (int ch : {0, 1, 5, 8}) EXPECT_EQ(channel(ch).status, c.set_aside ? 0 : 1) << ch;
        EXPECT_EQ(host.logs
                      .filter(QStringLiteral("No reading was taken from the station for "
                                             "1200 s"))
                      .size(),
                  c.set_aside ? 1 : 0);

        // Each comes back in its turn.
        for (int i = 0; i < NibbleSerialDriver::kLastState; ++i) driver->updateData();
        for (int ch : {0, 1, 5, 8}) EXPECT_EQ(channel(ch).status, 1) << ch;
    }
}

}  // namespace
