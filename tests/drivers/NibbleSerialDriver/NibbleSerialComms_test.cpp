// The port across the computer's sleep and wake, a cycle meeting a closed port, and
// a station that stops answering until the comms are reset.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <utility>

#include "drivers/NibbleSerialDriver/nibbleserial_fixture.h"
#include "support/TestSupport.h"

namespace {

using namespace qnd::test;

using NibbleComms = NibbleDriverTest;

// A socket pair put in place of a descriptor number the driver has let go of: a read
// of that number would take the waiting byte, a write would arrive at the other end.
class Impostor {
public:
    explicit Impostor(int number) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
        // The pair itself may already have been given the free number.
        int impostor = pair[0];
        watcher_ = pair[1];
        if (watcher_ == number) std::swap(impostor, watcher_);
        placed_ = impostor == number || ::dup2(impostor, number) == number;
        if (impostor != number) ::close(impostor);
        number_ = number;
        const char waiting = 0x02;  // what a station would answer
        if (placed_) placed_ = ::write(watcher_, &waiting, 1) == 1;
    }
    ~Impostor() {
        if (watcher_ >= 0) ::close(watcher_);
        if (placed_) ::close(number_);
    }
    Impostor(const Impostor&) = delete;
    Impostor& operator=(const Impostor&) = delete;

    bool placed() const { return placed_; }
    /// The number still names the impostor: nobody closed it.
    bool stillOpen() const { return ::fcntl(number_, F_GETFD) != -1; }
    /// Bytes someone wrote to the number.
    int bytesWritten() const {
        char buf[64];
        const ssize_t n = ::recv(watcher_, buf, sizeof buf, MSG_DONTWAIT);
        return n > 0 ? static_cast<int>(n) : 0;
    }
    /// The waiting byte is still there: nobody read the number.
    bool stillUnread() const {
        char b;
        return ::recv(number_, &b, 1, MSG_DONTWAIT | MSG_PEEK) == 1;
    }

private:
    int number_ = -1;
    int watcher_ = -1;
    bool placed_ = false;
};

TEST_F(NibbleComms, SleepClosesThePortAndForgetsItsNumber) {
    driver->setTiming(silentTiming());  // whatever answers after sleep, nobody waits long
    const int fd = driver->portDescriptor();
    ASSERT_GE(fd, 0);
    driver->sleep();
    EXPECT_EQ(driver->portDescriptor(), -1);

    // The system hands the number to the next file opened; the driver never uses it again.
    Impostor impostor(fd);
    ASSERT_TRUE(impostor.placed());
    const float bad = channel(23).value;
    driver->updateData();  // no port: one bad read, nothing else
    EXPECT_EQ(channel(23).value - bad, 1.0f);
    driver->sleep();  // a second notice closes nothing
    std::uint8_t b;
    EXPECT_EQ(driver->NibbleSerialDriver_read(0x346, 1, &b), -1);
    EXPECT_TRUE(impostor.stillOpen());
    EXPECT_TRUE(impostor.stillUnread());
    EXPECT_EQ(impostor.bytesWritten(), 0);
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(NibbleComms, AwakeReopensThePortOfTheSettings) {
    driver->sleep();
    driver->awake();
    ASSERT_GE(driver->portDescriptor(), 0);
    ASSERT_TRUE(sim.setReading(QStringLiteral("inside_temp"), 18.5));
    readState(0);
    EXPECT_EQ(channel(2).status, 1);
    EXPECT_NEAR(channel(2).value, 18.5f, 1e-4);

    // A station that does not answer at wake leaves the driver without a port.
    driver->setTiming(silentTiming());
    ASSERT_TRUE(sim.setSilent(true));
    driver->awake();
    EXPECT_EQ(driver->portDescriptor(), -1);
}

TEST_F(NibbleComms, SleepDuringACycleWaitsForTheExchangeAndLeavesTheReusedNumberAlone) {
    ASSERT_TRUE(sim.setReplyDelay(200));  // a slow station: the cycle is still talking
    const int fd = driver->portDescriptor();
    const float bad = channel(23).value;
    std::thread cycle([this] { driver->updateData(); });

    // Sleep comes while the cycle's read is under way.
    QByteArray seen;
    ASSERT_TRUE(waitUntil([&] {
        seen += received();
        return seen.size() >= 2;
    }));
    driver->sleep();
    Impostor impostor(fd);
    cycle.join();
    ASSERT_TRUE(impostor.placed());

    EXPECT_EQ(driver->portDescriptor(), -1);
    EXPECT_GT(channel(23).value, bad);  // the cycle met a closed port: a comms error
    EXPECT_TRUE(impostor.stillOpen());
    EXPECT_TRUE(impostor.stillUnread());
    EXPECT_EQ(impostor.bytesWritten(), 0);
}

TEST_F(NibbleComms, ASilentStationLeadsToTheCommsReset) {
    const struct {
        const char* what;
        bool answers_again;  // during the reset's pause
        QStringList logs;
        QList<QPair<QString, QString>> mails;
        bool port_after;
    } cases[] = {
        {"the station answers again",
         true,
         {"***NibbleSerialDriver station driver - comms have stopped responding. Trying to reset "
          "the comms...",
          "***NibbleSerialDriver comms reset successful***"},
         {{"Comms to station have failed, trying to reset. Results to follow...",
           "QND: Station Driver advice."},
          {"Comms reset successful.", "QND: Station Driver advice."}},
         true},
        {"the station stays silent",
         false,
         {"***NibbleSerialDriver station driver - comms have stopped responding. Trying to reset "
          "the comms...",
          "***NibbleSerialDriver comms has stopped responding. COULD NOT RESET IT!"},
         {{"Comms to station have failed, trying to reset. Results to follow...",
           "QND: Station Driver advice."},
          {"Station comms reset FAILED. Weather is no longer updating. Please check station and "
           "USB/serial connections then reboot QND.",
           "!!!QND: Station Driver FAILURE!!!"}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshDriver();
        host.logs.clear();
        host.mails.clear();
        driver->setTiming(silentTiming());
        driver->on_wait = [&](double) {
            if (c.answers_again) {
                ASSERT_TRUE(sim.setSilent(false));
                // The silent phase's short wait is too short for a busy machine to pass
                // the simulator's answers along.
                driver->setTiming(answeringTiming());
            }
        };
        ASSERT_TRUE(sim.setSilent(true));

        // From state 0 the two states that read nothing each take one off the balance:
        // eleven bad cycles in a row, the balance's limit, are reached at the 15th.
        int cycles = 0;
        while (driver->waits.empty() && cycles < 40) {
            driver->updateData();
            ++cycles;
        }
        EXPECT_EQ(cycles, 15);
        EXPECT_EQ(driver->waits, std::vector<double>{10.0});
        EXPECT_EQ(driver->reset_comms_count, 0);
        EXPECT_EQ(host.logs, c.logs);
        EXPECT_EQ(host.mails, c.mails);
        EXPECT_EQ(driver->portDescriptor() >= 0, c.port_after);

        // After a failed reset every cycle finds no port and ends at once.
        received();
        const float bad = channel(23).value;
        driver->updateData();
        EXPECT_EQ(channel(23).value - bad, c.port_after ? 0.0f : 1.0f);
        EXPECT_EQ(received().isEmpty(), !c.port_after);
        ASSERT_TRUE(sim.setSilent(false));
    }
}

}  // namespace
