#pragma once
// The serial nibble-memory station driver met with the station simulator: the
// simulator's terminal is the serial port the driver's search lists, the driver
// keeps its host (a recording fake) and a clock the test drives, and its waits
// for a silent station are cut to milliseconds.

#include <gtest/gtest.h>

#include <QByteArray>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/NibbleSerialDriver/NibbleSerialDriver.h"
#include "peers/SerialStationSimProcess.h"
#include "platform/Clock.h"
#include "support/FakeStationHost.h"

namespace qnd::test {

/// The driver with its inner state in reach, and the comms reset's pause recorded
/// (and handed to the test) instead of slept through.
class ProbedNibbleDriver : public NibbleSerialDriver {
public:
    std::vector<double> waits;
    std::function<void(double)> on_wait;

    using NibbleSerialDriver::hw_weather;
    using NibbleSerialDriver::reset_comms_count;

protected:
    void waitSeconds(double seconds) override {
        waits.push_back(seconds);
        if (on_wait) on_wait(seconds);
    }
};

/// "82 96 BA" for readable comparisons.
std::string hexOf(const QByteArray& bytes);

/// The addresses of the reads and writes in a stretch of wire bytes, in order: each
/// run of four address bytes after a presence byte.
std::vector<int> addressesOf(const QByteArray& wire);

/// How many presence bytes a stretch of wire bytes holds.
int presenceBytesIn(const QByteArray& wire);

class NibbleDriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Answers come at once from the simulator; the long reply limit is only a net.
    static WS2300Timing answeringTiming();
    /// For a silent station: a try costs milliseconds and few are made.
    static WS2300Timing silentTiming();

    /// A new driver on the simulator's port (the old one is dropped), connected.
    void freshDriver();
    /// Runs cycles until the next one reads `state`.
    void cycleTo(int state);
    /// Runs the cycle that reads `state`'s quantity (cycling there first).
    void readState(int state);
    /// The bytes the station received since the last call.
    QByteArray received();
    ChannelData channel(int n) const { return driver->getChannelData(n); }

    SerialStationSimProcess sim;
    FakeStationHost host;
    qnd::ManualClock clock{0.0};
    std::unique_ptr<ProbedNibbleDriver> driver;
};

}  // namespace qnd::test
