// The scripting keys over the real station driver host with the test driver, and
// the first location's real data manager on a month of stored samples: every key's
// name, type and value, the working channel, the changes against the samples an
// hour and three hours back, missing channels and missing past samples.

#include "core/scripting/ScriptingKeys.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "alerts/rules/RuleEvaluation.h"
#include "core/controller/ControllerWebCamFilesHost.h"
#include "core/log/LogManager.h"
#include "core/scripting/scripting_fixture.h"
#include "core/stationhost/StationPlugInManager.h"
#include "core/stationhost_fixture.h"
#include "publish/templates/QueryTags.h"
#include "publish/templates/StoreQueryTagSource.h"
#include "store/DataManager_fixture.h"
#include "store/StatsManager.h"
#include "store/StatsManager_fixture.h"

namespace {

using stationhost_test::FakeController;
using Type = ScriptingKeys::Type;

const QString kTestStation = QStringLiteral("Test Station");

/// What a driver channel of each type answers: distinct, exact in single precision.
float channelValue(int type) {
    return static_cast<float>(type) + 0.25f;
}

/// Every type a key reads, and the counters.
QList<ChannelType> allTypes() {
    QList<ChannelType> types;
    for (int t = 1; t <= 56; ++t) types.append(static_cast<ChannelType>(t));
    for (int t = 1000; t <= 1003; ++t) types.append(static_cast<ChannelType>(t));
    return types;
}

class ScriptingKeysTest : public dmtest::DataManagerTest {
protected:
    // Noon, local time; the samples an hour and three hours back are stored.
    const double kNow = at(2024, 6, 15, 12, 0, 30);
    static constexpr double kBootTime = 1718400000.0;

    void SetUp() override {
        DataManagerTest::SetUp();
        prefix_ = std::make_unique<stationhost_test::ScopedInstallPrefix>(
            stationhost_test::testDriverPrefix());
        control_ = stationhost_test::controlAt(stationhost_test::testDriverPath());
        ASSERT_NE(control_, nullptr);
        control_->resetScript();
        control_->useClock(&clock_);
        // The host converts as the program does: by the first location's data manager.
        controller_.converter = [this](float v, DataTypeCode code) {
            return dm_ ? dm_->convert(v, code) : double(v);
        };
        host_ = std::make_unique<StationPlugInManager>(&controller_, &mail_);
        host_->setClock(&clock_);
        controller_.host = host_.get();
        host_->loadAllBundles();

        ScriptingKeys::Sources sources;
        sources.station = [this] { return host_.get(); };
        sources.history = [this] { return dm_.get(); };
        sources.emailFail = [this] { return emailFail_; };
        sources.ftpFail = [this] { return ftpFail_; };
        sources.wundergroundState = [this] { return wundergroundState_; };
        sources.cwopState = [this] { return cwopState_; };
        sources.bootTime = [] { return kBootTime; };
        sources.clock = &clock_;
        sources.keepConditions = [this](const QString& t) { kept_.append(t); };
        sources.conditionsPlugIn = [this](const QString& t) { handed_.append(t); };
        keys_ = std::make_unique<ScriptingKeys>(std::move(sources));
    }

    void TearDown() override {
        keys_.reset();
        host_.reset();
        controller_.host = nullptr;
        if (control_) control_->useClock(nullptr);
        prefix_.reset();
        dm_.reset();
        DataManagerTest::TearDown();
    }

    /// A fresh data folder whose station location holds samples that many minutes
    /// before noon, in time order (240 minutes back holds earlier(), 180 threeAgo(),
    /// any other hourAgo()); the clock then stands at noon.
    void storeBack(const std::vector<int>& minutesBack) {
        dm_.reset();
        QDir(DataPaths::dataFolder()).removeRecursively();
        writeMonth(0, 2024, 6, {});
        dm_ = startAt(0, kNow - (minutesBack.front() + 1) * 60.0);
        for (const int m : minutesBack) {
            storeAt(*dm_, kNow - m * 60.0,
                    m == 240   ? earlier()
                    : m == 180 ? threeAgo()
                               : hourAgo());
        }
        clock_.setNow(kNow);
    }
    /// Rain from 8:00 to 9:00, pressure rising from 9:00 to 11:00, and the sample of
    /// this minute (the store counts its minutes back from its newest).
    void storePast() { storeBack({240, 180, 60, 0}); }

    static ReadingToStore hourAgo() {
        ReadingToStore r;
        r.temperature = 10.5f;
        r.dewpoint = 4.5f;
        r.windchill = 8.0f;
        r.rh = 70.0f;
        r.pressure = 1000.0f;
        r.windspeed = 5.0f;
        r.winddirection = 350.0f;
        r.precipitation = 1.5f;
        r.total_rain_in_mm = 25.0f;  // 5 mm since the sample of 8:00
        r.windgust = 9.0f;
        r.int_temperature = 21.0f;
        r.int_humidity = 45.0f;
        r.solar_radiation = 100.0f;
        r.uv = 2.0f;
        return r;
    }
    static ReadingToStore threeAgo() {
        ReadingToStore r = hourAgo();
        r.pressure = 990.0f;
        return r;
    }
    static ReadingToStore earlier() {
        ReadingToStore r = threeAgo();
        r.total_rain_in_mm = 20.0f;
        return r;
    }

    /// The test driver with these channels, each answering channelValue(), connected
    /// and refreshed once.
    void station(const QList<ChannelType>& types) {
        control_->setChannels(types);
        // The driver stays loaded from test to test, and the time of its last good
        // reading with it, taken on another test's clock: one reading at this
        // refresh makes its data this test's, fresh.
        control_->setReading(ChannelType::Pressure, 1013.0f);
        for (int i = 0; i < types.size(); ++i)
            control_->setChannelData(i, {channelValue(channelCode(types[i])), 0, 1});
        ASSERT_TRUE(host_->connectToStation(kTestStation, QStringLiteral("/dev/ttyTEST"), {}));
        ASSERT_TRUE(host_->activateDriver(kTestStation));
        host_->prepareDriverToRun();
        refresh();
    }
    void refresh() {
        host_->runDriverUpdate();
        WeatherReading w;
        host_->getImmediateWeather(w);
    }
    void setUnits(const char* key, int value) {
        defaults_->setInteger(QString::fromLatin1(key), value);
        dm_->set_units();
    }

    QVariant value(const char* name) const {
        const ScriptingKeys::Key* key = keys_->find(QString::fromLatin1(name));
        EXPECT_NE(key, nullptr) << name;
        return key ? key->get() : QVariant();
    }
    double number(const char* name) const { return value(name).toDouble(); }

    FakeController controller_;
    stationhost_test::FakeMail mail_;
    std::unique_ptr<StationPlugInManager> host_;
    std::unique_ptr<QNDDataManager> dm_;
    std::unique_ptr<ScriptingKeys> keys_;
    TestDriverControl* control_ = nullptr;
    bool emailFail_ = false;
    bool ftpFail_ = false;
    int wundergroundState_ = 0;
    int cwopState_ = 0;
    QStringList kept_;
    QStringList handed_;

private:
    std::unique_ptr<stationhost_test::ScopedInstallPrefix> prefix_;
};

TEST_F(ScriptingKeysTest, ClaimsExactlyTheKeysWithTheirTypesAndAccess) {
    const QStringList expected = scripting_test::claimedKeys();
    ASSERT_EQ(expected.size(), 83);
    QStringList names;
    for (const ScriptingKeys::Key& key : keys_->keys()) {
        names.append(key.name);
        const QString type = scripting_test::busType(key.name);
        EXPECT_EQ(key.type, type == "b"   ? Type::Bool
                            : type == "i" ? Type::Int
                            : type == "s" ? Type::String
                                          : Type::Double)
            << key.name.toStdString();
        EXPECT_EQ(bool(key.set), scripting_test::settable(key.name)) << key.name.toStdString();
        EXPECT_FALSE(key.doc.isEmpty()) << key.name.toStdString();
    }
    EXPECT_EQ(names, expected);

    // No data from the station yet.
    EXPECT_EQ(value("StationDriverStatus"), QVariant(false));

    for (const char* unclaimed : {"PrecipitationDailyDelta1", "AverageWindDirectionDelta1",
                                  "externalTemp", "EXTERNALTEMP", "ExternalTemp ", "t1", ""}) {
        EXPECT_EQ(keys_->find(QString::fromLatin1(unclaimed)), nullptr) << unclaimed;
    }
}

TEST_F(ScriptingKeysTest, EveryKeyReadsItsSourceInItsType) {
    storePast();
    ASSERT_TRUE(dm_->isDataValid1HourAgo());
    ASSERT_FLOAT_EQ(dm_->getDailyPrecipitation1HourAgoConverted(), 5.0f);
    station(allTypes());
    emailFail_ = true;
    wundergroundState_ = 200;
    cwopState_ = 720;
    controller_.plugin_conditions = QStringLiteral("Showers");

    const auto v = [](int type) { return double(channelValue(type)); };
    struct Case {
        const char* key;
        QVariant expected;
    };
    const ReadingToStore past = hourAgo();
    const Case cases[] = {
        {"StationDriverStatus", true},
        {"CurrentConditions", QStringLiteral("Showers")},
        {"ExternalTemp", v(1)},
        {"DewPoint", v(2)},
        {"Pressure", v(4)},
        {"WindSpeed", v(5)},
        {"AverageWindSpeed", v(6)},
        {"AverageWindDirection", v(8)},
        {"WindGust", v(17)},
        {"WindDirection", v(7)},
        {"PrecipitationPerHour", v(9)},
        {"PrecipitationDaily", v(10)},
        {"Precipitation", v(11)},
        {"WindChill", v(3)},
        {"ExternalRH", v(12)},
        {"InternalTemp", v(14)},
        {"InternalRH", v(13)},
        {"SolarRadiation", v(23)},
        {"UVIndex", v(24)},
        {"T1", v(25)},
        {"T8", v(32)},
        {"H1", v(33)},
        {"H8", v(40)},
        {"LW1", v(41)},
        {"LW4", v(44)},
        {"SM1", v(45)},
        {"SM4", v(48)},
        {"LT1", v(49)},
        {"LT4", v(52)},
        {"ST1", v(53)},
        {"ST4", v(56)},
        {"ExternalTempDelta1", v(1) - past.temperature},
        {"DewPointDelta1", v(2) - past.dewpoint},
        {"PressureDelta1", v(4) - 1000.0},
        {"PressureDelta3", v(4) - 990.0},
        {"WindSpeedDelta1", v(5) - past.windspeed},
        {"AverageWindSpeedDelta1", v(6) - past.windspeed},
        {"WindGustDelta1", v(17) - past.windgust},
        // Directions subtract as plain numbers, without wrapping.
        {"WindDirectionDelta1", v(7) - 350.0},
        {"PrecipitationPerHourDelta1", v(9) - past.precipitation},
        {"PrecipitationDelta1", v(10) - 5.0},
        {"WindChillDelta1", v(3) - past.windchill},
        {"ExternalRHDelta1", v(12) - past.rh},
        {"InternalTempDelta1", v(14) - past.int_temperature},
        {"InternalRHDelta1", v(13) - past.int_humidity},
        {"SolarRadiationDelta1", v(23) - past.solar_radiation},
        {"UVIndexDelta1", v(24) - past.uv},
        {"NumberOfChannels", 62},
        {"WorkingChannel", 0},
        // No channel of type 0: it names no channel.
        {"WorkingChannelValue", 0.0},
        {"WorkingChannelStatus", 0.0},
        {"WorkingChannelName", QString()},
        {"QNDASIFVers", 2.0},
        {"CWOPState", 720.0},
        {"WundergroundState", 200.0},
        {"MailFailed", true},
        {"FTPFailed", false},
        {"CommsCount", v(1000)},
        {"CommsErrorsTO", v(1001)},
        {"CommsErrorsVA", v(1002)},
        {"SensorErrors", v(1003)},
        {"UnixBootTime", kBootTime},
        {"UpTime", kNow - kBootTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QVariant got = value(c.key);
        ASSERT_EQ(got.metaType(), c.expected.metaType()) << got.typeName();
        if (c.expected.metaType() == QMetaType::fromType<double>() &&
            std::isnan(c.expected.toDouble())) {
            EXPECT_TRUE(std::isnan(got.toDouble())) << got.toDouble();
        } else if (c.expected.metaType() == QMetaType::fromType<double>()) {
            // The month file keeps some quantities rounded.
            EXPECT_NEAR(got.toDouble(), c.expected.toDouble(), 0.01);
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
    // The overlay's extra change, which is no key.
    EXPECT_DOUBLE_EQ(keys_->AverageWindDirectionDelta1(), v(8) - 350.0);

    // The flags are read when asked.
    emailFail_ = false;
    ftpFail_ = true;
    EXPECT_EQ(value("MailFailed"), QVariant(false));
    EXPECT_EQ(value("FTPFailed"), QVariant(true));
}

// A station like the table-page one has no inside sensors, no UV and no rain gauge,
// and its solar channel may hold no valid value. A script reading what it does not
// measure gets NaN, as it does for a change it cannot know: not a 0, nor today's
// rain standing in for a missing rain channel. The comms counters still count.
TEST_F(ScriptingKeysTest, AReadingTheStationDoesNotGiveReadsNaN) {
    storePast();
    controller_.store.daily_rain = 3.5f;  // the store's rain today, mm
    station({ChannelType::OutsideTemperature, ChannelType::SolarRadiation});
    control_->setChannelData(1, {640.0f, 0, 0});  // not valid
    refresh();

    for (const char* key : {"DewPoint",
                            "Pressure",
                            "WindSpeed",
                            "AverageWindDirection",
                            "WindGust",
                            "ExternalRH",
                            "InternalTemp",
                            "InternalRH",
                            "UVIndex",
                            "SolarRadiation",
                            "T1",
                            "H8",
                            "LW2",
                            "SM3",
                            "ST4",
                            "PrecipitationPerHour",
                            "PrecipitationDaily",
                            "Precipitation",
                            "ExternalRHDelta1",
                            "InternalTempDelta1",
                            "SolarRadiationDelta1",
                            "PrecipitationPerHourDelta1",
                            "PrecipitationDelta1"}) {
        EXPECT_TRUE(std::isnan(number(key))) << key << " " << number(key);
    }
    for (const char* key : {"CommsCount", "CommsErrorsTO", "CommsErrorsVA", "SensorErrors"})
        EXPECT_EQ(number(key), 0.0) << key;
    EXPECT_DOUBLE_EQ(number("ExternalTemp"), channelValue(1));
    EXPECT_FALSE(std::isnan(number("ExternalTempDelta1")));
    EXPECT_EQ(value("NumberOfChannels"), QVariant(4));
}

// A script reading every key (a D-Bus GetAll) of a station that lacks most channels
// asked the station for each missing one, and the station traced "Bad channel
// number" for each, at every read. The keys read as before without asking.
TEST_F(ScriptingKeysTest, ReadingEveryKeyAsksForNoChannelTheStationLacks) {
    storePast();
    station({ChannelType::OutsideTemperature, ChannelType::Pressure});
    clocklog_test::ConsoleCapture console;
    for (const ScriptingKeys::Key& key : keys_->keys()) static_cast<void>(key.get());
    EXPECT_TRUE(std::isnan(number("DewPoint")));
    EXPECT_TRUE(std::isnan(number("T1")));
    EXPECT_DOUBLE_EQ(number("ExternalTemp"), channelValue(1));
    for (const QString& line : console.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("Bad channel number"))) << line.toStdString();
}

// The web cam overlay shows nine changes at every picture: a station without a dew
// point or average wind channel gave "0 minus an hour ago" for each and a console
// line "Bad channel number" for each, several times a minute. It shows no change
// for a channel the station lacks and asks for none.
TEST_F(ScriptingKeysTest, TheOverlayAsksNoChangeOfAChannelTheStationLacks) {
    storePast();
    station({ChannelType::OutsideTemperature, ChannelType::Pressure, ChannelType::OutsideHumidity});
    LogManager log;
    ControllerWebCamFilesHost overlayHost({[](DataTypeCode) { return 0.0; },
                                           [] { return QString(); }, [] { return QString(); },
                                           [] { return 2; }, *defaults_, [] { return nullptr; },
                                           log, [this] { return keys_.get(); }});
    clocklog_test::ConsoleCapture console;
    const qnd::webcam::OverlayChanges c = overlayHost.changes();

    EXPECT_DOUBLE_EQ(c.temperature, keys_->ExternalTempDelta1());
    EXPECT_DOUBLE_EQ(c.pressure, keys_->PressureDelta3());
    EXPECT_DOUBLE_EQ(c.humidity, keys_->ExternalRHDelta1());
    for (const double missing :
         {c.dewPoint, c.windSpeed, c.gust, c.windDirection, c.rainRate, c.dailyRain})
        EXPECT_TRUE(std::isnan(missing)) << missing;
    for (const QString& line : console.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("Bad channel number"))) << line.toStdString();
}

TEST_F(ScriptingKeysTest, TheWorkingChannelReadsTheFirstChannelOfItsType) {
    storePast();
    station(allTypes());
    // Temperatures in Fahrenheit, dew point in Celsius, pressure in inches.
    setUnits("temperatureUnitsMenu", 1);
    setUnits("pressureUnitsMenu", 1);
    ASSERT_NE(number("ExternalTemp"), double(channelValue(1)));

    struct Case {
        int type;
        const char* sameAs;  // the key it must equal; null: `value`
        double value;
    };
    const Case cases[] = {
        {0, nullptr, 0.0},
        {2, "DewPoint", 0.0},
        {4, "Pressure", 0.0},
        {14, "InternalTemp", 0.0},
        {17, "WindGust", 0.0},
        {12, "ExternalRH", 0.0},
        {53, "ST1", 0.0},
        // Types without a unit are read in base units.
        {7, nullptr, channelValue(7)},
        {41, nullptr, channelValue(41)},
        {1002, nullptr, channelValue(1002)},
        // The calculated channels are not searched: like a number that is no type,
        // they name no channel.
        {500, nullptr, 0.0},
        {501, nullptr, 0.0},
        {-1, nullptr, 0.0},
        {-3, nullptr, 0.0},
    };
    EXPECT_EQ(value("WorkingChannel"), QVariant(0));
    const ScriptingKeys::Key* working = keys_->find(QStringLiteral("WorkingChannel"));
    ASSERT_NE(working, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        working->set(QVariant(c.type));
        EXPECT_EQ(value("WorkingChannel"), QVariant(c.type));
        const double expected = c.sameAs ? number(c.sameAs) : c.value;
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(number("WorkingChannelValue")));
        } else {
            EXPECT_DOUBLE_EQ(number("WorkingChannelValue"), expected);
        }
        const bool found = (c.type >= 1 && c.type <= 56) || c.type >= 1000;
        EXPECT_EQ(number("WorkingChannelStatus"), found ? 1.0 : 0.0);
        EXPECT_EQ(value("WorkingChannelName"),
                  QVariant(found ? QStringLiteral("Channel %1")
                                       .arg(allTypes().indexOf(static_cast<ChannelType>(c.type)))
                                 : QString()));
    }
    // The working channel's own status, not the first channel's.
    working->set(QVariant(5));
    control_->setChannelData(4, {channelValue(5), 0, 0});
    refresh();
    EXPECT_EQ(number("WorkingChannelStatus"), 0.0);
    EXPECT_TRUE(std::isnan(number("WorkingChannelValue")));
}

// A working type the station has no channel of names no channel: its value is 0.0,
// not NaN, and for a rain type not today's rain standing in for it. A channel the
// station has whose value is not valid holds no reading: NaN, converted or in base
// units.
TEST_F(ScriptingKeysTest, TheWorkingChannelValueTellsNoChannelFromNoReading) {
    storePast();
    controller_.store.daily_rain = 3.5f;  // the store's rain today, mm
    station({ChannelType::OutsideTemperature, ChannelType::SolarRadiation,
             ChannelType::WindDirection, ChannelType::LeafWetness1});
    control_->setChannelData(1, {640.0f, 0, 0});  // not valid
    control_->setChannelData(3, {3.0f, 0, 0});    // not valid
    refresh();

    const double noReading = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int type;
        const char* what;
        double value;
        double status;
    };
    const Case cases[] = {
        {500, "the calculated cloud base, not searched", 0.0, 0.0},
        {501, "the calculated heat index, not searched", 0.0, 0.0},
        {-1, "no type at all", 0.0, 0.0},
        {0, "the type at launch", 0.0, 0.0},
        {24, "a type with a unit the station lacks", 0.0, 0.0},
        {10, "rain today, which the station lacks", 0.0, 0.0},
        {33, "a type in base units the station lacks", 0.0, 0.0},
        {1, "a valid channel with a unit", channelValue(1), 1.0},
        {7, "a valid channel in base units", channelValue(7), 1.0},
        {23, "a channel with a unit and no valid value", noReading, 0.0},
        {41, "a channel in base units and no valid value", noReading, 0.0},
    };
    const ScriptingKeys::Key* working = keys_->find(QStringLiteral("WorkingChannel"));
    ASSERT_NE(working, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << ": " << c.what);
        working->set(QVariant(c.type));
        const double got = number("WorkingChannelValue");
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            EXPECT_DOUBLE_EQ(got, c.value);
        }
        EXPECT_EQ(number("WorkingChannelStatus"), c.status);
    }
}

TEST_F(ScriptingKeysTest, ChangesNeedAValidSampleAtTheirOwnPast) {
    struct Case {
        const char* name;
        std::vector<int> minutesBack;
        bool hourBack;
        bool threeHoursBack;
    };
    const Case cases[] = {
        {"the first hour of the data", {0}, false, false},
        {"an hour of data", {60, 0}, true, false},
        {"three hours of data", {180, 60, 0}, true, true},
    };
    const char* oneHourKeys[] = {"ExternalTempDelta1",     "DewPointDelta1",
                                 "PressureDelta1",         "WindSpeedDelta1",
                                 "AverageWindSpeedDelta1", "WindGustDelta1",
                                 "WindDirectionDelta1",    "PrecipitationPerHourDelta1",
                                 "PrecipitationDelta1",    "WindChillDelta1",
                                 "ExternalRHDelta1",       "InternalTempDelta1",
                                 "InternalRHDelta1",       "SolarRadiationDelta1",
                                 "UVIndexDelta1"};
    station(allTypes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeBack(c.minutesBack);
        for (const char* key : oneHourKeys) EXPECT_EQ(std::isnan(number(key)), !c.hourBack) << key;
        EXPECT_EQ(std::isnan(keys_->AverageWindDirectionDelta1()), !c.hourBack);
        EXPECT_EQ(std::isnan(number("PressureDelta3")), !c.threeHoursBack);
    }
    // Without a data manager there is no past at all.
    dm_.reset();
    EXPECT_TRUE(std::isnan(number("ExternalTempDelta1")));
}

TEST_F(ScriptingKeysTest, RainTodayChangeIsNeverNegative) {
    storePast();
    ASSERT_FLOAT_EQ(dm_->getDailyPrecipitation1HourAgoConverted(), 5.0f);
    const QList<ChannelType> types = {ChannelType::RainToday};
    station(types);
    struct Case {
        float rainToday;
        double change;
    };
    for (const Case c : {Case{0.0f, 0.0}, Case{4.0f, 0.0}, Case{5.0f, 0.0}, Case{7.5f, 2.5}}) {
        SCOPED_TRACE(c.rainToday);
        control_->setChannelData(0, {c.rainToday, 0, 1});
        refresh();
        EXPECT_EQ(number("PrecipitationDelta1"), c.change);
        EXPECT_EQ(keys_->PrecipitationDelta1(), c.change);
    }
}

TEST_F(ScriptingKeysTest, UpTimeFollowsTheClock) {
    clock_.setNow(kBootTime + 90061.0);
    EXPECT_EQ(number("UpTime"), 90061.0);
    clock_.advance(1.0);
    EXPECT_EQ(number("UpTime"), 90062.0);
    // A clock set back shows at once.
    clock_.setNow(kBootTime + 10.0);
    EXPECT_EQ(number("UpTime"), 10.0);
    EXPECT_EQ(number("UnixBootTime"), kBootTime);
    EXPECT_EQ(number("QNDASIFVers"), 2.0);
}

TEST_F(ScriptingKeysTest, ASetConditionsTextIsHandedOnButReadingGivesThePlugInsOwn) {
    const ScriptingKeys::Key* conditions = keys_->find(QStringLiteral("CurrentConditions"));
    ASSERT_NE(conditions, nullptr);
    station({ChannelType::OutsideTemperature});

    // No conditions plug-in: the text is empty, and a set text is still kept.
    EXPECT_EQ(value("CurrentConditions"), QVariant(QString()));
    conditions->set(QVariant(QStringLiteral("Hazy")));
    EXPECT_EQ(kept_, QStringList{QStringLiteral("Hazy")});
    EXPECT_EQ(handed_, QStringList{QStringLiteral("Hazy")});
    EXPECT_EQ(value("CurrentConditions"), QVariant(QString()));

    controller_.plugin_conditions = QStringLiteral("Fog");
    conditions->set(QVariant(QStringLiteral("Mist")));
    EXPECT_EQ(value("CurrentConditions"), QVariant(QStringLiteral("Fog")));
    EXPECT_EQ(kept_.size(), 2);
}

// A change over the last hour is known only against a reading an hour old. The
// minutes of an outage nobody measured (left empty, or still owed by the archive) and
// a placeholder are none, whatever a month read from its file puts in them for show:
// the D-Bus change, the pages' change tag and a rule's "risen by" all say no change is
// known, as on a first start. A minute between two readings of a ten-minute sampling
// period stands for the reading before it.
TEST_F(ScriptingKeysTest, AChangeOverAnHourIsKnownOnlyAgainstAReadingAnHourOld) {
    const int noon = slotOf(15, 12, 0);
    const int hourAgo = slotOf(15, 11, 0);
    const int threeHoursAgo = slotOf(15, 9, 0);
    struct Case {
        const char* name;
        std::vector<std::tuple<int, float, std::int32_t>> before;  // the minutes before noon's
        bool owed;  // the archive still owes the minutes after the last of them
        bool known;
    };
    const std::vector<Case> cases = {
        {"a reading an hour ago", {{hourAgo, -30.0f, kGoodSample}}, false, true},
        {"between two readings ten minutes apart",
         {{hourAgo - 4, -30.0f, kGoodSample}, {hourAgo + 6, -29.0f, kGoodSample}},
         false,
         true},
        {"empty after a reading three hours old",
         {{threeHoursAgo, -30.0f, kGoodSample}},
         false,
         false},
        {"inside a gap the archive still owes",
         {{threeHoursAgo, -30.0f, kGoodSample}},
         true,
         false},
        {"a placeholder",
         {{hourAgo - 1, -30.0f, kGoodSample}, {hourAgo, -30.0f, kPlaceholderSample}},
         false,
         false},
    };
    station({ChannelType::OutsideTemperature});
    const double now = at(2024, 6, 15, 12, 0, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dm_.reset();
        QDir(DataPaths::dataFolder()).removeRecursively();
        std::vector<std::tuple<int, float, std::int32_t>> slots = c.before;
        slots.emplace_back(noon, 15.0f, kGoodSample);
        writeMonthCoded(0, 2024, 6, slots);
        if (c.owed) {
            QFile owed(DataPaths::dataFolder() + QStringLiteral("/Location1/ArchiveGaps.txt"));
            ASSERT_TRUE(owed.open(QIODevice::WriteOnly));
            owed.write(QByteArray::number(qint64(at(2024, 6, 15, 9, 1))) + ' ' +
                       QByteArray::number(qint64(at(2024, 6, 15, 11, 59))) + '\n');
        }
        dm_ = startAt(0, now);
        ASSERT_EQ(dm_->owedArchiveGaps().gaps().size(), c.owed ? 1u : 0u);

        EXPECT_EQ(dm_->isDataValid1HourAgo(), c.known);
        EXPECT_EQ(std::isnan(number("ExternalTempDelta1")), !c.known);
        const float change = dm_->getHourDelta(DataType::Temperature);
        EXPECT_EQ(change == 10000000.0f, !c.known) << change;

        statstest::FakeStatsHost statsHost;
        statsHost.dms[0] = dm_.get();
        StatsManager stats(statsHost, *defaults_);
        StoreQueryTagSource tags(
            stats, [](DataTypeCode) { return std::optional<float>(); }, [](const QString&) {},
            *defaults_);
        QString page = QStringLiteral("STAT$TEMPERATURE:DELTA1$");
        QueryTags(tags).processQueryTags(page);
        EXPECT_EQ(page == QStringLiteral("N/A"), !c.known) << page.toStdString();

        // Temperature risen by more than 5 degrees in the hour.
        CurrentAlertData data;
        data.currentTemperature = 15.0f;
        data.deltaTemperature = change;
        EXPECT_EQ(runRule(1, 6, QString(), 5.0f, data), c.known);
    }
}

TEST(ScriptingKeysWithoutSources, ReadAsAnEmptyStation) {
    ScriptingKeys keys{ScriptingKeys::Sources{}};
    for (const ScriptingKeys::Key& key : keys.keys()) {
        SCOPED_TRACE(key.name.toStdString());
        const QVariant v = key.get();
        ASSERT_TRUE(v.isValid());
        if (key.name.contains(QLatin1String("Delta"))) {
            EXPECT_TRUE(std::isnan(v.toDouble()));
        }
    }
    EXPECT_EQ(keys.find(QStringLiteral("StationDriverStatus"))->get(), QVariant(false));
    EXPECT_EQ(keys.find(QStringLiteral("NumberOfChannels"))->get(), QVariant(0));
    EXPECT_EQ(keys.find(QStringLiteral("QNDASIFVers"))->get(), QVariant(2.0));
    keys.setCurrentConditions(QStringLiteral("nobody listens"));
}

}  // namespace
