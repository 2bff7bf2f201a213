// What every station driver shares, seen through both of ours at once: the
// serial nibble-memory driver on its simulated station and the network-logger
// driver on a scripted console get the same wind readings at the same times and
// must publish the same gusts, and both declare the same standard channels.

#include <gtest/gtest.h>

#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "drivers/NetLoggerDriver/NetLoggerDriver.h"
#include "drivers/NetLoggerDriver/NetLoggerHost_fixture.h"
#include "drivers/NibbleSerialDriver/nibbleserial_fixture.h"

namespace {

using namespace qnd::test;

// What one unit of each station's wind reading is in km/h: the serial station
// reports metres per second (as its own factor has it), the console miles per
// hour. A row's speed is given in these units, so that every gust of a row is a
// whole number of them for either driver.
constexpr float kSerialUnit_kmh = 3.599f;
constexpr float kConsoleUnit_kmh = 1.609344f;

constexpr int kGust1 = 14;     // the published gusts: channels 14 to 17
constexpr int kGustDir1 = 18;  // their directions: channels 18 to 21

class BothDrivers : public NibbleDriverTest {
protected:
    void SetUp() override {
        NibbleDriverTest::SetUp();
        if (HasFatalFailure()) return;
        registerDriverDefaults();
        clearStoredDriverSettings();
        console_ = std::make_unique<ScriptedConsole>();
        console_->answer("EEBRD 2D 1", QByteArray("\x06\x05\x00\x00", 4));  // period 5 min
        console_->answer("EERD 2B 01", QByteArray("\n\rOK\n\r00\n\r"));     // 0.01 in. tips
        console_driver_ = std::make_unique<NetLoggerDriver>();
        console_driver_->setClock(&clock);
        console_driver_->setLinkTimings(nlgr::LinkTimings{0.03, 21, 2.0});
        console_driver_->setPause([](double) {});  // the clock moves only as the rows say
        console_driver_->initWithQND(&console_host_);
        ASSERT_GE(console_driver_->initialiseComms(console_->address()), 0);
        // Both drivers start their windows at the same moment.
        start_s_ = clock.now();
        console_driver_->prepareToRun();
        ASSERT_EQ(clock.now(), start_s_);
    }
    void TearDown() override {
        console_driver_.reset();
        console_.reset();
        clearStoredDriverSettings();
        NibbleDriverTest::TearDown();
    }

    /// The console driver's cycle on a packet with this wind; `direction` 32767
    /// is the console's "no direction".
    void consoleWind(int mph, int direction) {
        Packet packet;
        packet.u16(7, 29921).u16(9, 700).u16(12, 600).u8(33, 50);  // a mild, dry day
        packet.u8(14, mph).u8(15, mph).u16(16, direction);
        console_->answer("LOOP 1", packet.reply());
        console_driver_->updateData();
    }
    /// The serial driver's cycles up to and including its next wind reading.
    void serialWind(int metres_per_second, int direction) {
        ASSERT_TRUE(sim.setWind(metres_per_second, direction));
        for (int i = 0; i <= NibbleSerialDriver::kLastState; ++i) {
            const int state = driver->sequentialState();
            driver->updateData();
            if (state == 2 || state == 8 || state == 13) return;
        }
        FAIL() << "no wind reading in a whole pass";
    }
    void at(double seconds) { clock.setNow(start_s_ + seconds); }

    RecordingHost console_host_;
    std::unique_ptr<ScriptedConsole> console_;
    std::unique_ptr<NetLoggerDriver> console_driver_;
    double start_s_ = 0.0;
};

struct GustRow {
    const char* what;
    double at_s;  // after both drivers started
    int speed;    // in each station's own unit
    int direction;
    std::array<int, 4> gusts;  // 1, 5, 10, 15 minutes, in the station's unit
    std::array<int, 4> directions;
    // The network-logger driver's 15-minute gust and its direction where a calm
    // start has seeded that gust and the serial driver's has kept its value.
    std::optional<std::pair<int, int>> console_gust15 = {};
};

TEST_F(BothDrivers, TheSameWindGivesTheSameGusts) {
    const GustRow rows[] = {
        {"a first reading is every gust at once; the directions wait for a window",
         10,
         5,
         90,
         {5, 5, 5, 5},
         {0, 0, 0, 0}},
        {"a stronger one is published at once and restarts every window",
         60,
         20,
         180,
         {20, 20, 20, 20},
         {0, 0, 0, 0}},
        {"exactly 60 s after the peak the minute is still running",
         120,
         3,
         270,
         {20, 20, 20, 20},
         {0, 0, 0, 0}},
        {"past 60 s the minute publishes its maximum",
         121,
         3,
         270,
         {20, 20, 20, 20},
         {180, 0, 0, 0}},
        {"the next minute held only the calmer reading",
         182,
         3,
         270,
         {3, 20, 20, 20},
         {270, 0, 0, 0}},
        {"exactly five minutes", 360, 3, 270, {3, 20, 20, 20}, {270, 0, 0, 0}},
        {"past five minutes", 361, 3, 270, {3, 20, 20, 20}, {270, 180, 0, 0}},
        {"exactly ten minutes", 660, 3, 270, {3, 20, 20, 20}, {270, 180, 0, 0}},
        {"past ten minutes", 661, 3, 270, {3, 20, 20, 20}, {270, 180, 180, 0}},
        {"exactly fifteen minutes; the five minutes since 361 held only 3",
         960,
         3,
         270,
         {3, 3, 20, 20},
         {270, 270, 180, 0}},
        {"past fifteen minutes", 961, 3, 270, {3, 3, 20, 20}, {270, 270, 180, 180}},
        {"calm: the minute still publishes the reading before it",
         1022,
         0,
         45,
         {3, 3, 20, 20},
         {270, 270, 180, 180}},
        {"a calm minute publishes a minute gust of 0",
         1083,
         0,
         45,
         {0, 3, 20, 20},
         {270, 270, 180, 180}},
        {"calm with the minute gust at 0 seeds the gusts and turns every direction",
         1084,
         0,
         45,
         {0, 0, 0, 20},
         {45, 45, 45, 45},
         {{0, 45}}},
        {"ending windows fill the gusts the calm start left at 0",
         1800,
         0,
         45,
         {0, 3, 3, 20},
         {270, 270, 270, 45},
         {{3, 270}}},
        {"the fifteen minutes since 961 end alike for both",
         1862,
         0,
         45,
         {0, 0, 0, 0},
         {270, 270, 270, 180}},
    };
    for (const GustRow& r : rows) {
        SCOPED_TRACE(r.what);
        at(r.at_s);
        serialWind(r.speed, r.direction);
        consoleWind(r.speed, r.direction);
        const struct {
            const char* name;
            const StationPlugInProtocol& driver;
            float unit_kmh;
            std::optional<std::pair<int, int>> gust15;
        } drivers[] = {
            {"serial", *driver, kSerialUnit_kmh, {}},
            {"console", *console_driver_, kConsoleUnit_kmh, r.console_gust15},
        };
        for (const auto& d : drivers) {
            SCOPED_TRACE(d.name);
            ASSERT_NEAR(d.driver.getChannelData(9).value, r.speed * d.unit_kmh, 1e-3)
                << "the reading itself was taken";
            std::array<int, 4> gusts = r.gusts;
            std::array<int, 4> directions = r.directions;
            if (d.gust15) std::tie(gusts[3], directions[3]) = *d.gust15;
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(k);
                EXPECT_NEAR(d.driver.getChannelData(kGust1 + k).value, gusts[k] * d.unit_kmh, 1e-3);
                EXPECT_EQ(d.driver.getChannelData(kGustDir1 + k).value, directions[k]);
            }
        }
    }
}

TEST_F(BothDrivers, TheConsoleWindowsItsCheckedDirection) {
    // A speed with a direction the checks refuse still counts for the gusts; the
    // window then keeps the last direction that passed, not the console's empty one.
    at(10);
    consoleWind(5, 90);
    at(20);
    consoleWind(8, 32767);
    EXPECT_EQ(console_driver_->getChannelData(10).status, 0);
    EXPECT_NEAR(console_driver_->getChannelData(kGust1).value, 8 * kConsoleUnit_kmh, 1e-3);
    at(81);
    consoleWind(2, 225);
    EXPECT_NEAR(console_driver_->getChannelData(kGust1).value, 8 * kConsoleUnit_kmh, 1e-3);
    EXPECT_EQ(console_driver_->getChannelData(kGustDir1).value, 90.0f);
}

// --- The channels each driver declares ----------------------------------------------

TEST_F(BothDrivers, BothDeclareTheStandardChannelsAroundTheirOwn) {
    // The serial driver declares the standard channels and nothing of its own (its
    // own tests pin each name and type). The console driver declares the same
    // ones in the same places counted from either end: the leading 22, its own,
    // then the 4 counts.
    constexpr int kLeading = 22;
    constexpr int kSerialCount = 26;
    constexpr int kConsoleCount = 63;
    ASSERT_EQ(driver->getNumberOfChannels(), static_cast<std::uint32_t>(kSerialCount));
    ASSERT_EQ(console_driver_->getNumberOfChannels(), static_cast<std::uint32_t>(kConsoleCount));
    for (int c = 0; c < kSerialCount; ++c) {
        const int at = c < kLeading ? c : c + (kConsoleCount - kSerialCount);
        SCOPED_TRACE(at);
        EXPECT_EQ(console_driver_->getChannelType(at), driver->getChannelType(c));
        EXPECT_EQ(console_driver_->getChannelName(at), driver->getChannelName(c));
    }

    using T = ChannelType;
    const T own[] = {
        T::SolarRadiation,    T::UVIndex,           T::ExtraTemperature1, T::ExtraTemperature2,
        T::ExtraTemperature3, T::ExtraTemperature4, T::ExtraTemperature5, T::ExtraTemperature6,
        T::ExtraTemperature7, T::ExtraHumidity1,    T::ExtraHumidity2,    T::ExtraHumidity3,
        T::ExtraHumidity4,    T::ExtraHumidity5,    T::ExtraHumidity6,    T::ExtraHumidity7,
        T::SoilMoisture1,     T::SoilMoisture2,     T::SoilMoisture3,     T::SoilMoisture4,
        T::LeafWetness1,      T::LeafWetness2,      T::LeafWetness3,      T::LeafWetness4,
        T::SoilTemperature1,  T::SoilTemperature2,  T::SoilTemperature3,  T::SoilTemperature4,
        T::LeafTemperature1,  T::LeafTemperature2,  T::LeafTemperature3,  T::LeafTemperature4,
        T::RainThisMonth,     T::RainThisYear,      T::ETToday,           T::ETThisMonth,
        T::ETThisYear,
    };
    ASSERT_EQ(static_cast<int>(std::size(own)), kConsoleCount - kSerialCount);
    for (int k = 0; k < static_cast<int>(std::size(own)); ++k) {
        EXPECT_EQ(console_driver_->getChannelType(kLeading + k), own[k]) << kLeading + k;
    }

    for (int outside : {-1, kSerialCount}) {
        EXPECT_EQ(driver->getChannelType(outside), ChannelType::OutOfRange) << outside;
    }
    for (int outside : {-1, kConsoleCount}) {
        EXPECT_EQ(console_driver_->getChannelType(outside), ChannelType::OutOfRange) << outside;
    }
}

}  // namespace
