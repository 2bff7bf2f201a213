#pragma once
// The WMR console driver fed frames by hand: a driver with its inner state in
// reach, a recording host, a clock the test drives, and helpers that build frames
// with their checksum and push them through the frame collector byte by byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "drivers/FrameSerialDriver/FrameSerialDriver.h"
#include "platform/Clock.h"
#include "support/FakeStationHost.h"

namespace qnd::test {

class ProbedFrameDriver : public FrameSerialDriver {
public:
    using FrameSerialDriver::checkTimeOuts;
    using FrameSerialDriver::ExtTempMissing;
    using FrameSerialDriver::hw_weather;
    using FrameSerialDriver::sync;
    using FrameSerialDriver::windex;
    using StationDriverSkeleton::ext_hum_sensor_fails;
    using StationDriverSkeleton::ext_temp_sensor_fails;
    using StationDriverSkeleton::precipitation_in_mm_per_hour_sensor_fails;
    using StationDriverSkeleton::pressure_sensor_fails;
    using StationDriverSkeleton::windspeed_sensor_fails;
};

/// A data manager that answers a fixed daily rain in a fixed unit.
class FixedRainDataManager : public QNDDataManagerAPI {
public:
    float daily_rain = 0.0f;
    std::int32_t rain_unit = 0;
    float getDailyRain() override { return daily_rain; }
    std::int32_t get_units(std::int32_t code) override { return code == 7 ? rain_unit : -1; }
};

/// Sync pair, type, data bytes b1.. and the checksum over all of them.
std::vector<std::uint8_t> frameOf(std::uint8_t type, std::initializer_list<std::uint8_t> data);
/// The same with the checksum made wrong by one.
std::vector<std::uint8_t> badFrameOf(std::uint8_t type, std::initializer_list<std::uint8_t> data);

class FrameDriverTest : public ::testing::Test {
protected:
    static constexpr double kStart = 1.7e9;

    void SetUp() override;
    void TearDown() override;

    /// A new driver (the old one is dropped), initialised and prepared to run.
    void freshDriver();
    void feed(const std::vector<std::uint8_t>& bytes);
    ChannelData channel(int n) const { return driver->getChannelData(n); }
    WeatherReading& w() { return driver->hw_weather; }

    FakeStationHost host;
    qnd::ManualClock clock{kStart};
    std::unique_ptr<ProbedFrameDriver> driver;
};

}  // namespace qnd::test
