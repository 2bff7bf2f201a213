// The driver against the console simulator on its pseudo-terminal: the probe, the
// connect, and readings that arrive through the port, with the simulator's faults.

#include <gtest/gtest.h>

#include <cmath>

#include "drivers/FrameSerialDriver/frameserial_fixture.h"
#include "peers/WmrConsoleSimProcess.h"
#include "platform/Defaults.h"
#include "support/TestSupport.h"

namespace {

using namespace qnd::test;

// Plays the driver against a simulator process over a pseudo-terminal, so frames arrive in real
// time. A test sets readings or faults in the simulator, connects with initialiseComms, calls
// prepareToRun, and then lets cycleUntil turn updateData until the channels show what was set. Two
// times run side by side: the simulator sends in real time, while the driver's time stamps come
// from the fixture's clock, which moves only when a test advances it.
class ConsoleLink : public FrameDriverTest {
protected:
    void SetUp() override {
        FrameDriverTest::SetUp();
        ASSERT_TRUE(sim.start(100)) << sim.lastError().toStdString();
        // The system's list never holds a pseudo-terminal: the typed path counts.
        driver->setPortLister([] { return QStringList{QStringLiteral("/dev/ttyS63")}; });
        driver->setProbePacing({100, 0.0, 0.5});
    }

    /// Runs driver cycles until `done` holds (a safety limit only).
    bool cycleUntil(const std::function<bool()>& done) {
        // Fifty cycles run between two looks at `done`, so it must ask for a state that lasts; one
        // that comes and goes in between is missed.
        return waitUntil([&] {
            for (int i = 0; i < 50; ++i) driver->updateData();
            return done();
        });
    }

    // The status has to be 1 as well, so an old value left in a channel whose sensor failed does
    // not count as arrived.
    bool near(int ch, float value) const {
        const ChannelData d = channel(ch);
        return d.status == 1 && std::fabs(d.value - value) < 0.01f;
    }

    WmrConsoleSimProcess sim;
};

TEST_F(ConsoleLink, TheProbeHearsTheConsole) {
    EXPECT_TRUE(driver->testForStation(sim.devicePath()));
    EXPECT_LT(driver->portDescriptor(), 0);  // closed again
    // The port lister names this port, but being listed is not enough to pass the probe.
    EXPECT_FALSE(driver->testForStation(QStringLiteral("/dev/ttyS63")));
}

TEST_F(ConsoleLink, ASilentPortIsGivenUpAndForgotten) {
    ASSERT_TRUE(sim.setSilent(true));
    // Stored beforehand so that the last check can tell that the failed connect emptied the
    // setting.
    qnd::Defaults::standard().setString(QStringLiteral("stationCommsPort"), sim.devicePath());
    driver->setProbePacing({5, 0.0, 0.05});
    EXPECT_FALSE(driver->testForStation(sim.devicePath()));
    EXPECT_EQ(driver->initialiseComms(sim.devicePath()), -1);
    EXPECT_EQ(qnd::Defaults::standard().get(qnd::setting::Key<QString>("stationCommsPort")),
              QString());
}

TEST_F(ConsoleLink, ReadingsArriveThroughThePort) {
    ASSERT_TRUE(sim.setReading(QStringLiteral("outside_temp"), -7.4));
    ASSERT_TRUE(sim.setReading(QStringLiteral("outside_humidity"), 93));
    ASSERT_TRUE(sim.setReading(QStringLiteral("pressure"), 998.6));
    ASSERT_TRUE(sim.setReading(QStringLiteral("wind_gust"), 5.5));
    ASSERT_TRUE(sim.setReading(QStringLiteral("wind_direction"), 270));
    ASSERT_TRUE(sim.setReading(QStringLiteral("rain_total"), 345));
    ASSERT_TRUE(sim.setReading(QStringLiteral("extra2_temp"), 3.3));
    ASSERT_GE(driver->initialiseComms(sim.devicePath()), 0);
    driver->prepareToRun();
    // The values come in different frames, so all of them are asked for at the same moment. The
    // gust is set in m/s and read in km/h: 5.5 * 3.6 = 19.8. Channel 2 was not set above; 21.4 is
    // the simulator's own starting value.
    EXPECT_TRUE(cycleUntil([&] {
        return near(0, -7.4f) && near(1, 93.0f) && near(5, 998.6f) && near(9, 19.8f) &&
               near(10, 270.0f) && near(8, 345.0f) && near(23, 3.3f) && near(2, 21.4f);
    }));
    EXPECT_EQ(driver->checksumErrors(), 0);
    EXPECT_GT(driver->getTimeOfLastUpdate(), 0.0);
}

TEST_F(ConsoleLink, WhatWaitedInTheLineThroughAStopIsSetAside) {
    ASSERT_TRUE(sim.setReading(QStringLiteral("rain_total"), 345));
    ASSERT_GE(driver->initialiseComms(sim.devicePath()), 0);
    driver->prepareToRun();
    ASSERT_TRUE(cycleUntil([&] { return near(8, 345.0f); }));

    // The program stands still while the console goes on sending: its reports pile up
    // in the line, and the rain counter rises meanwhile.
    const long rounds = sim.rounds();
    // No updateData runs during this wait, so at least three rounds with the old counter 345 are
    // sent before it changes to 350.
    ASSERT_TRUE(waitUntil([&] { return sim.rounds() >= rounds + 3; }));
    ASSERT_TRUE(sim.setReading(QStringLiteral("rain_total"), 350));
    clock.advance(20 * 60.0);
    host.logs.clear();

    // Kept inside the loop after every single cycle, since a 345 shown for one cycle would be gone
    // by the next look of waitUntil.
    bool old_counter_shown = false;
    EXPECT_TRUE(waitUntil([&] {
        for (int i = 0; i < 50; ++i) {
            driver->updateData();
            const ChannelData total = channel(8);
            if (total.status == 1 && total.value != 350.0f) old_counter_shown = true;
        }
        return near(8, 350.0f);
    }));
    EXPECT_FALSE(old_counter_shown) << "a report of before the stop was taken for one of now";
    // The clock has stood still since the 1200 s step, so an equal stamp means the update was
    // taken after the stop.
    EXPECT_EQ(driver->getTimeOfLastUpdate(), clock.now());
    EXPECT_EQ(
        host.logs.filter(QStringLiteral("Nothing was read from the console for 1200 s")).size(), 1);
    // The sensors were not silent: no time-out is reported for them.
    EXPECT_TRUE(host.logs.filter(QStringLiteral("No report from")).isEmpty())
        << host.logs.join('\n').toStdString();
}

TEST_F(ConsoleLink, FaultsOnTheLine) {
    ASSERT_GE(driver->initialiseComms(sim.devicePath()), 0);
    driver->prepareToRun();

    ASSERT_TRUE(sim.setBadChecksums(true));
    ASSERT_TRUE(cycleUntil([&] { return driver->checksumErrors() >= 10; }));
    ASSERT_TRUE(sim.setBadChecksums(false));

    ASSERT_TRUE(sim.setGarbage(true));
    ASSERT_TRUE(sim.setOutsideSensor(false));
    ASSERT_TRUE(sim.setReading(QStringLiteral("inside_humidity"), 38));
    // The 38 is set after the garbage is switched on, so the frame that brings it had to be found
    // among garbage.
    EXPECT_TRUE(cycleUntil([&] { return near(3, 38.0f); }));
    EXPECT_EQ(channel(0).status, 0);
}

}  // namespace
