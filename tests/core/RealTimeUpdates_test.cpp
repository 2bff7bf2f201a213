// The live reading after each driver update: where it goes, what stale data do to
// it, and one live quantity in the user's units.

#include "core/sampling/RealTimeUpdates.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/sampling/AdaptiveSampling.h"
#include "core/sampling/RealTimeSinks.h"
#include "core/stationhost/StationPlugInManager.h"
#include "core/stationhost_fixture.h"
#include "store/WeatherAlgorithms.h"
#include "support/CaseNames.h"

namespace {

using qnd::test::PrintTo;  // cases print as their names

using namespace stationhost_test;

// One recorder stands in for a screen panel, a web panel and the data server: both update methods
// keep the latest reading and append the recorder's name to a list shared with the others. The
// order of calls across separate objects can then be read from that one list.
class RecordingPanel : public CurrentConditionsPanel, public LiveDataServer {
public:
    // The list is held by reference, so it must exist before the recorder is built and outlive it.
    explicit RecordingPanel(QStringList& order, QString name)
        : order_(order), name_(std::move(name)) {}
    WeatherReading last;
    void updateData(const WeatherReading& reading) override {
        last = reading;
        order_.append(name_);
    }
    void updateCurrentWeather(WeatherReading reading) override {
        last = reading;
        order_.append(name_);
    }

private:
    QStringList& order_;
    QString name_;
};

class LiveUpdates : public StationHostTest {
protected:
    // The base set-up runs first because host is read straight after it. Setting
    // controller.real_time last means the controller reaches live only once its host, panels and
    // server are connected.
    void SetUp() override {
        StationHostTest::SetUp();
        live.setStationHost(host.get());
        live.setPanels(&screen, &web);
        live.setDataServer(&server);
        controller.real_time = &live;
    }
    // The controller's pointer is cleared before the base tears down, so nothing that runs there
    // can reach live through it. live itself is destroyed later, with the fixture's members.
    void TearDown() override {
        controller.real_time = nullptr;
        StationHostTest::TearDown();
    }

    // Must stay declared ahead of the three recorders: members are built in declaration order, and
    // each recorder binds a reference to this list in its initializer.
    QStringList order;
    RecordingPanel screen{order, QStringLiteral("screen")};
    RecordingPanel web{order, QStringLiteral("web")};
    RecordingPanel server{order, QStringLiteral("server")};
    RealTimeUpdates live{&controller};
};

TEST_F(LiveUpdates, GoToTheDataServerThenBothPanelsWithTheRefreshedReading) {
    control->setChannels({ChannelType::OutsideTemperature});
    control->setChannelData(0, ChannelData{17.0f, 0, 1});
    connectAndActivate();
    live.updateImmediateWeather();
    // Comparing the whole list checks the order and also that a single update calls each receiver
    // exactly once; a repeated call would add a fourth name.
    EXPECT_EQ(order, (QStringList{QStringLiteral("server"), QStringLiteral("screen"),
                                  QStringLiteral("web")}));
    EXPECT_FLOAT_EQ(screen.last.ext_temperature_in_C, 17.0f);
    EXPECT_FLOAT_EQ(live.immediateWeather().ext_temperature_in_C, 17.0f);
}

TEST_F(LiveUpdates, StaleDataLeaveTheLiveValuesAtTheLastFreshOnes) {
    control->setChannels({ChannelType::OutsideTemperature});
    connectAndActivate();
    control->setReading(ChannelType::OutsideTemperature, 9.0f);
    host->runDriverUpdate();
    live.updateImmediateWeather();
    // With the readings cleared, the later update has nothing fresh to take, so whatever live
    // still holds at the end comes from the 9.0 update above.
    control->clearReadings();

    // Moving the clock on by 900 s makes the host's reading stale. The checks below then separate
    // the two holders: live keeps its got_ flags, while the host's current reading has lost its
    // temperature flag.
    clock.setNow(clock.now() + 900.0);
    live.updateImmediateWeather();
    WeatherReading copy;
    live.getImmediateHWWeather(copy);
    EXPECT_TRUE(copy.got_ext_temperature);
    EXPECT_TRUE(copy.got_comms);
    EXPECT_FALSE(host->currentReading().got_ext_temperature) << "the host's own reading is stale";
}

TEST_F(LiveUpdates, ReachTheAdaptiveSamplingCheck) {
    // Declared before the sampling object, so the setting is in place when that object is built
    // and is still there when it is destroyed.
    clocklog_test::ScopedSetting on(QStringLiteral("AdaptiveSampleTimeCB"), "YES");
    AdaptiveSampling sampling(&clock, nullptr, [] {});
    live.setAdaptiveSampling(&sampling);
    control->setChannels({ChannelType::RainRate});
    control->setChannelData(0, ChannelData{0.0f, 0, 1});
    connectAndActivate();
    live.updateImmediateWeather();
    // The first update delivered a rate of 0.0; this one delivers 3.0, and the check must then
    // name the rain rate as its reason to sample.
    control->setChannelData(0, ChannelData{3.0f, 0, 1});
    live.updateImmediateWeather();
    EXPECT_EQ(sampling.needToSample(), AdaptiveSampling::RainRate);
}

// The expected value tells which path a code takes: value plus 1000 times the conversion code if
// converted, the bare value if not, and 0.0 if the code has no live quantity.
struct LiveCase {
    std::string name;
    DataTypeCode code;
    double expected;
};

class LiveQuantities : public LiveUpdates, public ::testing::WithParamInterface<LiveCase> {};

// Readings chosen so that every quantity is distinct; the user's units add 1000
// times the code to a value, so the conversion's code shows in the result.
TEST_P(LiveQuantities, AreConvertedByTheirOwnCode) {
    const LiveCase& c = GetParam();
    controller.converter = [](float v, DataTypeCode code) { return v + 1000.0 * code; };
    controller.store.daily_rain = 6.5f;
    controller.store.cloud_base_units = 0;  // metres
    // A channel's place in this list is the index used by setChannelData, so the values below must
    // follow the same order: index 3 is Pressure and gets 1010.
    control->setChannels(
        {ChannelType::OutsideTemperature, ChannelType::DewPoint, ChannelType::WindChill,
         ChannelType::Pressure, ChannelType::WindSpeed, ChannelType::WindDirection,
         ChannelType::RainRate, ChannelType::OutsideHumidity, ChannelType::InsideHumidity,
         ChannelType::InsideTemperature, ChannelType::Gust10Minutes, ChannelType::SolarRadiation,
         ChannelType::UVIndex, ChannelType::AverageWindDirection, ChannelType::AverageWindSpeed,
         ChannelType::RainTotal, ChannelType::RainToday});
    const float values[] = {30.0f, 20.0f, 2.0f,  1010.0f, 12.0f, 250.0f, 1.5f, 70.0f,
                            45.0f, 21.0f, 33.0f, 500.0f,  4.0f,  240.0f, 9.0f, 300.0f};
    for (int i = 0; i < 16; ++i) control->setChannelData(i, ChannelData{values[i], 0, 1});
    // Today's rain not valid: the live value is the store's, in the user's unit already.
    control->setChannelData(16, ChannelData{2.0f, 0, 0});
    connectAndActivate();
    live.updateImmediateWeather();
    // The tolerance absorbs rounding in the worked-out heat index and cloud base, yet a wrong
    // conversion code would be off by at least 1000.
    EXPECT_NEAR(live.getRealTimeDataConverted(c.code), c.expected, 1e-3);
}

// A station like the table-page one: no indoor sensors, no UV, a solar channel whose
// value is not valid, and no rain gauge. What its reading does not carry has no
// measured live value (today's rain is not a dry 0 from the store); what it carries
// has its converted value.
TEST_F(LiveUpdates, WhatTheReadingDoesNotCarryHasNoMeasuredValue) {
    controller.converter = [](float v, DataTypeCode code) { return v + 1000.0 * code; };
    controller.store.daily_rain = 0.0f;
    controller.rain_measured = false;  // no rain gauge: nothing measured the rain today
    control->setChannels({ChannelType::OutsideTemperature, ChannelType::OutsideHumidity,
                          ChannelType::DewPoint, ChannelType::Pressure, ChannelType::WindSpeed,
                          ChannelType::Gust10Minutes, ChannelType::SolarRadiation});
    const float values[] = {30.0f, 70.0f, 20.0f, 1010.0f, 12.0f, 33.0f, 500.0f};
    for (int i = 0; i < 7; ++i) control->setChannelData(i, ChannelData{values[i], 0, 1});
    // Has to come after the loop, which marks all seven channels valid; this overwrites solar
    // radiation with the same 500 but a validity of 0, so only the flag can make it absent.
    control->setChannelData(6, ChannelData{500.0f, 0, 0});
    connectAndActivate();
    live.updateImmediateWeather();
    struct Case {
        const char* name;
        DataTypeCode code;
        // An empty optional means nothing was measured, which a plain 0 could not express. The
        // values present are whole numbers that a float holds exactly, so they can be compared for
        // equality.
        std::optional<float> expected;
    };
    const std::vector<Case> cases = {
        {"temperature", DataType::Temperature, 1030.0f},
        {"humidity", DataType::Humidity, 70.0f},
        {"gust, with the wind speed", DataType::Gust, 12033.0f},
        {"indoor temperature", DataType::IndoorTemperature, std::nullopt},
        {"indoor humidity", DataType::IndoorHumidity, std::nullopt},
        {"UV", DataType::UVIndex, std::nullopt},
        {"solar, not valid", DataType::SolarRadiation, std::nullopt},
        {"wind direction", DataType::WindDirection, std::nullopt},
        {"rain rate", DataType::RainRate, std::nullopt},
        {"today's rain", DataType::Rain24Hours, std::nullopt},
        {"wind run", DataType::WindRun, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(live.measuredRealTimeDataConverted(c.code), c.expected) << c.name;
    // Worked out from the temperature and humidity, which it carries.
    EXPECT_TRUE(live.measuredRealTimeDataConverted(DataType::HeatIndex).has_value());
}

// The formula works in Fahrenheit: the 30 °C reading is 30 × 1.8 + 32 = 86 °F, and the result is
// turned back into Celsius by subtracting 32 and multiplying by 5/9.
const double kHeatIndexC =
    (WeatherAlgorithms::calcHeatIndex(86.0f, 70.0f) - 32.0f) * 0.5555555555555556;
// Takes the temperature and the dew point in Fahrenheit, 20 °C being 68 °F, and turns the result
// from feet into metres.
const double kCloudBaseM = WeatherAlgorithms::calcCloudBase(86.0f, 68.0f) * 0.3048;

// Pressure is 1010 + 4 × 1000 = 5010, and wind speed 12 + 5 × 1000 = 5012. Heat index is converted
// with the temperature's code 1, hence + 1000 and not + 15000. Humidities, today's rain and cloud
// base skip the converter. The 0.0 cases skip it too, since a converted zero for code 8 would read
// 8000.
INSTANTIATE_TEST_SUITE_P(
    Codes, LiveQuantities,
    ::testing::Values(
        LiveCase{"Temperature", 1, 1030.0}, LiveCase{"DewPoint", 2, 2020.0},
        LiveCase{"WindChill", 3, 3002.0}, LiveCase{"Pressure", 4, 5010.0},
        LiveCase{"WindSpeed", 5, 5012.0}, LiveCase{"WindDirection", 6, 6250.0},
        LiveCase{"RainRate", 7, 7001.5}, LiveCase{"RainTotalHasNone", 8, 0.0},
        LiveCase{"Humidity", 9, 70.0}, LiveCase{"IndoorHumidity", 10, 45.0},
        LiveCase{"IndoorTemperature", 11, 11021.0}, LiveCase{"Gust", 12, 12033.0},
        LiveCase{"WindRunHasNone", 13, 0.0}, LiveCase{"RainTodayFromTheStore", 14, 6.5},
        LiveCase{"HeatIndex", 15, kHeatIndexC + 1000.0},
        LiveCase{"CloudBaseInMetres", 16, kCloudBaseM}, LiveCase{"Solar", 17, 17500.0},
        LiveCase{"UV", 18, 18004.0}, LiveCase{"GustDirectionHasNone", 19, 0.0},
        LiveCase{"AverageWindDirection", 21, 21240.0}, LiveCase{"AverageWindSpeed", 22, 22009.0}),
    clocklog_test::CaseName{});

}  // namespace
