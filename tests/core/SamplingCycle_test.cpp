// The sampling cycle end to end: a station reading stored as its month file line,
// the plausibility clamps, the readiness checks with their retries and the give-up
// (sensor mail, values filled in, the rain counter kept), stale station data, the
// internet locations through a scripted decoder tool with their 900-second limit
// and backup sources, synthesized samples, and the cycle running on the main thread
// whichever thread asks for it.

#include "core/sampling/SamplingCycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <thread>

#include "core/sampling_fixture.h"
#include "core/stationhost/StationPlugInManager.h"
#include "platform/CFormat.h"
#include "platform/QMMiscLib.h"
#include "store/DataManager_fixture.h"
#include "store/HourlyStatsFile.h"
#include "store/WeatherAlgorithms.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

using namespace sampling_test;

namespace {

const QString kRetry = QStringLiteral("Weather data not ready - retrying in 10 seconds.");
const QString kGiveUp = QStringLiteral(
    "***WARNING*** QND was not able to fetch all the weather data from the hardware after "
    "repeated tries.");
const QString kCommsFailure = QStringLiteral(
    "Not entering data - station comms failure, please check station and reboot QND.");
const QString kSensorSubject = QStringLiteral("QND Admin Alert (Sensor Failure)");
const QString kSynthLine1 =
    QStringLiteral("Error: Didn't get pressure, dewpoint, temperature, windspeed or direction.");
const QString kSynthLine2 = QStringLiteral("Couldn't fetch data from server. Data not valid.");

/// A decoder reply as the tools print it.
QString reply(const QString& lines) {
    return QStringLiteral("\n") + lines;
}

const QString kCupertinoReply =
    reply(QStringLiteral("OBS.temperature: 21.5 \nOBS.dewpoint: 11.25 \nOBS.pressure: 1012.5 \n"
                         "OBS.windspeed: 18.5 \nOBS.winddirection: 270 \n"
                         "OBS.currentconditions: \"Light Rain\" \n"));
const QString kSydneyReply =
    reply(QStringLiteral("OBS.temperature: 9.5 \nOBS.dewpoint: 4.0 \nOBS.pressure: 1020.0 \n"
                         "OBS.precipitation: 0 \nOBS.windspeed: 5 \nOBS.winddirection: 90 \n"
                         "OBS.currentconditions: \"Clear\" \n"));

/// The events a cycle announces, without the spinners and the status bar.
QStringList announcements(const QStringList& events) {
    QStringList out;
    for (const QString& e : events) {
        if (!e.startsWith(QStringLiteral("spinner:")) && !e.startsWith(QStringLiteral("status:")))
            out << e;
    }
    return out;
}

/// A value as the month file keeps it: with `decimals` places.
float asStored(float value, int decimals) {
    return qnd::cformat("%.*f", decimals, static_cast<double>(value)).toFloat();
}

QString wholeText(float value) {
    return QString::number(static_cast<int>(QMMiscLib::QMroundf(value)));
}

}  // namespace

using qnd::test::PrintTo;  // cases print as their names

// ---- A station reading ----------------------------------------------------------------------

struct LineCase {
    std::string name;
    int directionUnits;
    QString direction;  ///< as the sample line shows it
};

class StationSample : public SamplingCycleTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(StationSample, IsStoredAsTheMinutesLineAndAnnounced) {
    const LineCase& c = GetParam();
    settings->setString(QStringLiteral("winddirectionUnitsMenu"),
                        QString::number(c.directionUnits));
    startDataManagers();
    // The rain rate stored is the highest since the last sample, not the rate of the moment.
    control->setReading(ChannelType::RainRate, 6.5f);
    host->runDriverUpdate();
    control->setReading(ChannelType::RainRate, 1.0f);
    stationReads({});

    clock.advanceTo(firstTick);

    const float windchill = WeatherAlgorithms::calcWindChillInC(18.5f, 12.0f);
    EXPECT_EQ(monthLine(0, slotAt(10, 0)),
              QStringLiteral("%1 t:151000 T:18.50 Ti:21.00 D:10.25 Pr:1013.5000 W:12.00 Wd:225 "
                             "Wc:%2 Wg:20.50 Ph:6.50 P:120.50 H:60 Hi:45 C:\"Fair\" V:4 ")
                  .arg(slotAt(10, 0), 5)
                  .arg(qnd::cformat("%.2f", static_cast<double>(windchill))));

    EXPECT_TRUE(logged(QStringLiteral("Fetching data from weather station...")));
    EXPECT_TRUE(logged(QStringLiteral("Temperature 18°C, dew point 10°C, wind chill %1°C, "
                                      "pressure 1013 mb, wind 12 km/h from %2, Fair")
                           .arg(wholeText(windchill), c.direction)))
        << sink.entries.join(u'|').toStdString();
    EXPECT_EQ(
        announcements(samplingHost.events()),
        QStringList({QStringLiteral("record:0"), QStringLiteral("stats:0"),
                     QStringLiteral("speak:0"), QStringLiteral("minmax"), QStringLiteral("viewer"),
                     QStringLiteral("redraw:0"), QStringLiteral("redraw:1"), QStringLiteral("sync"),
                     QStringLiteral("mailcheck")}));
    EXPECT_TRUE(samplingHost.events().contains(
        QStringLiteral("status:Fetching data from weather station...")));
    EXPECT_TRUE(cycle->hasFirstSampleBeenTaken());
    EXPECT_TRUE(cycle->IsQNDReady());
    EXPECT_FALSE(cycle->isSamplingInProgress());
    EXPECT_FALSE(cycle->isFetchingWeather());
    EXPECT_EQ(host->getAndResetHighestRainRate(), 0.0f) << "the peak starts again after a sample";
}

INSTANTIATE_TEST_SUITE_P(DirectionUnits, StationSample,
                         ::testing::Values(LineCase{"Degrees", 0, QStringLiteral("225°")},
                                           LineCase{"CompassPoints", 1,
                                                    QStringLiteral("compass(225,1)")}),
                         clocklog_test::CaseName{});

TEST_F(SamplingCycleTest, ACycleInProgressIsNotStartedAgainAndTheTickStartsTheNext) {
    startDataManagers();
    stationReads({});
    clock.advanceTo(firstTick);
    ASSERT_FALSE(monthLine(0, slotAt(10, 0)).isEmpty());

    stationReadsUntil(firstTick + 600.0, {.temperature = 19.0f});
    EXPECT_TRUE(monthLine(0, slotAt(10, 10)).contains(QStringLiteral(" T:19.00 ")));
    EXPECT_EQ(entryCount(QStringLiteral("Fetching data from weather station...")), 2);
}

TEST_F(SamplingCycleTest, AStoreWaitingForTheStationsArchiveHoldsTheCycleUntilTheMinutesAreIn) {
    // The last reading before an outage an hour ago; the archive answers when told.
    dmtest::FakeHistory archive;
    archive.readAside = true;
    stationHistory = &archive;
    writeEarlierMinute(0, slotAt(9, 0), 12.0f, 120.5f);
    startDataManagers();
    stationReads({});
    clock.advanceTo(firstTick);

    // The reading is stored and the gap waits for the archive; so does the cycle, and
    // no other cycle starts meanwhile.
    ASSERT_TRUE(dms[0]->isCatchingUp());
    EXPECT_FLOAT_EQ(dms[0]->getSampleByIndex(0).temperature_C, 18.5f);
    EXPECT_TRUE(cycle->isFetchingWeather());
    EXPECT_TRUE(cycle->isSamplingInProgress()) << "the weather-service upload waits too";
    EXPECT_EQ(announcements(samplingHost.events()), QStringList{QStringLiteral("record:0")});
    cycle->update_weather();
    EXPECT_EQ(entryCount(QStringLiteral("Fetching data from weather station...")), 1);

    ASSERT_TRUE(archive.answer());
    ASSERT_TRUE(qnd::test::waitUntil([this] { return !dms[0]->isCatchingUp(); }));
    EXPECT_EQ(storedMinute(0, slotAt(9, 30))->validation, kGoodSample) << "the gap is filled";
    EXPECT_EQ(
        announcements(samplingHost.events()),
        QStringList({QStringLiteral("record:0"), QStringLiteral("stats:0"),
                     QStringLiteral("speak:0"), QStringLiteral("minmax"), QStringLiteral("viewer"),
                     QStringLiteral("redraw:0"), QStringLiteral("redraw:1"), QStringLiteral("sync"),
                     QStringLiteral("mailcheck")}));
    EXPECT_FALSE(cycle->isFetchingWeather());
    EXPECT_FALSE(cycle->isSamplingInProgress());
    EXPECT_TRUE(cycle->IsQNDReady());
    stationHistory = nullptr;
}

// A wall clock set back (by hand, or by a time server after a drift) brings the
// sampling back over minutes stored already: each is replaced by the new reading as
// the clock passes it, which the log says once, naming the step.
TEST_F(SamplingCycleTest, AClockSetBackOverStoredMinutesIsLoggedOnceAndTheMinutesReplaced) {
    startDataManagers();
    stationReads({});
    clock.advanceTo(firstTick);
    stationReadsUntil(firstTick + 600.0);
    ASSERT_TRUE(monthLine(0, slotAt(10, 0)).contains(QStringLiteral(" T:18.50 ")));
    ASSERT_FALSE(monthLine(0, slotAt(10, 10)).isEmpty());
    const auto stepLines = [this] {
        QStringList lines;
        for (const QString& entry : sink.entries)
            if (entry.startsWith(QStringLiteral("The clock was set back"))) lines << entry;
        return lines;
    };
    EXPECT_TRUE(stepLines().isEmpty());

    const auto sampleAt = [this](double t) {
        clock.setNow(t);
        cycle->update_weather();
        return qnd::test::waitUntil([this] { return !cycle->isFetchingWeather(); });
    };
    stationReads({.temperature = 19.0f});
    ASSERT_TRUE(sampleAt(at(10, 0, 40)));
    EXPECT_EQ(stepLines(),
              QStringList{QStringLiteral(
                  "The clock was set back: it reads 2024-06-15 10:00:40, 590 seconds before the "
                  "last reading stored at 2024-06-15 10:10:30. The minutes stored from now "
                  "until then are replaced one by one by the readings taken as the clock passes "
                  "them again.")});
    EXPECT_TRUE(monthLine(0, slotAt(10, 0)).contains(QStringLiteral(" T:19.00 ")));

    // The clock goes on from there, and a step back within the minute of the last
    // reading replaces nothing that a second reading in that minute would not.
    ASSERT_TRUE(sampleAt(at(10, 1, 40)));
    ASSERT_TRUE(sampleAt(at(10, 1, 5)));
    EXPECT_EQ(stepLines().size(), 1);
}

// ---- Plausibility clamps ------------------------------------------------------------------

struct ClampCase {
    std::string name;
    float SamplingWorkingValues::*field;
    float value;
    float expected;
    const char* log;  ///< nullptr: the value passes
};

class Clamps : public ::testing::TestWithParam<ClampCase> {};

TEST_P(Clamps, ReplaceImplausibleValuesWithTheirDefault) {
    const ClampCase& c = GetParam();
    SamplingWorkingValues v;
    v.temperature = 15.0f;
    v.dewpoint = 8.0f;
    v.windchill = 14.0f;
    v.pressure = 1010.0f;
    v.windspeed = 10.0f;
    v.*c.field = c.value;
    QStringList logs;
    fixUpData(v, [&logs](const QString& line) { logs << line; });

    EXPECT_FLOAT_EQ(v.*c.field, c.expected);
    EXPECT_EQ(logs, c.log ? QStringList{QString::fromUtf8(c.log)} : QStringList{});
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const char* const kWindHigh = "Received wind speed greater than 350km/h, setting to default value";
const char* const kWindLow = "Received wind speed less than 0km/h, setting to default value";
const char* const kPressureLow = "Received pressure less than 600 mb, setting to default value";
const char* const kPressureHigh =
    "Received pressure greater than 2000 mb, setting to default value";
const char* const kDewHigh = "Received dew point greater than 100°C, setting to default value";
const char* const kDewLow = "Received dew point less than -100°C, setting to default value";
const char* const kTempHigh = "Received temperature greater than 100°C, setting to default value";
const char* const kTempLow = "Received temperature less than -100°C, setting to default value";
const char* const kChillHigh = "Received windchill greater than 100°C, setting to default value";
const char* const kChillLow = "Received windchill less than -100°C, setting to default value";

INSTANTIATE_TEST_SUITE_P(
    Table, Clamps,
    ::testing::Values(
        ClampCase{"WindAbove350", &SamplingWorkingValues::windspeed, 351.0f, 0.0f, kWindHigh},
        ClampCase{"WindOf350Stays", &SamplingWorkingValues::windspeed, 350.0f, 350.0f, nullptr},
        ClampCase{"WindBelowZero", &SamplingWorkingValues::windspeed, -0.5f, 0.0f, kWindLow},
        ClampCase{"WindNotANumber", &SamplingWorkingValues::windspeed, kNaN, 0.0f, kWindHigh},
        ClampCase{"PressureBelow600", &SamplingWorkingValues::pressure, 599.9f, 1000.0f,
                  kPressureLow},
        ClampCase{"PressureOf600Stays", &SamplingWorkingValues::pressure, 600.0f, 600.0f, nullptr},
        ClampCase{"PressureOf2000Stays", &SamplingWorkingValues::pressure, 2000.0f, 2000.0f,
                  nullptr},
        ClampCase{"PressureAbove2000", &SamplingWorkingValues::pressure, 2000.5f, 1000.0f,
                  kPressureHigh},
        ClampCase{"PressureNotANumber", &SamplingWorkingValues::pressure, kNaN, 1000.0f,
                  kPressureLow},
        ClampCase{"DewPointAbove100", &SamplingWorkingValues::dewpoint, 100.5f, 10.0f, kDewHigh},
        ClampCase{"DewPointBelowMinus100", &SamplingWorkingValues::dewpoint, -100.5f, 10.0f,
                  kDewLow},
        ClampCase{"DewPointNotANumber", &SamplingWorkingValues::dewpoint, kNaN, 10.0f, kDewHigh},
        ClampCase{"TemperatureAbove100", &SamplingWorkingValues::temperature, 100.5f, 10.0f,
                  kTempHigh},
        ClampCase{"TemperatureOf100Stays", &SamplingWorkingValues::temperature, 100.0f, 100.0f,
                  nullptr},
        ClampCase{"TemperatureOfMinus100Stays", &SamplingWorkingValues::temperature, -100.0f,
                  -100.0f, nullptr},
        ClampCase{"TemperatureBelowMinus100", &SamplingWorkingValues::temperature, -100.5f, 10.0f,
                  kTempLow},
        ClampCase{"TemperatureNotANumber", &SamplingWorkingValues::temperature, kNaN, 10.0f,
                  kTempHigh},
        ClampCase{"WindChillAbove100", &SamplingWorkingValues::windchill, 101.0f, 10.0f,
                  kChillHigh},
        ClampCase{"WindChillBelowMinus100", &SamplingWorkingValues::windchill, -101.0f, 10.0f,
                  kChillLow},
        ClampCase{"WindChillNotANumber", &SamplingWorkingValues::windchill, kNaN, 10.0f,
                  kChillHigh}),
    clocklog_test::CaseName{});

TEST_F(SamplingCycleTest, ClampedValuesAreStoredAsAGoodSample) {
    startDataManagers();
    stationReads({.pressure = 599.9f, .average_windspeed = 351.0f});
    clock.advanceTo(firstTick);

    const QString line = monthLine(0, slotAt(10, 0));
    EXPECT_TRUE(line.contains(QStringLiteral(" Pr:1000.0000 W:0.00 "))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral(" V:4 ")));
    EXPECT_TRUE(logged(QString::fromUtf8(kWindHigh)));
    EXPECT_TRUE(logged(QString::fromUtf8(kPressureLow)));
}

// ---- What a station's channels give ----------------------------------------------------------

namespace {

/// A plausible value for a channel of each type.
float channelValue(ChannelType type) {
    const std::int32_t c = channelCode(type);
    const auto in = [c](std::int32_t first, std::int32_t last) { return c >= first && c <= last; };
    if (c == 1) return 18.5f;
    if (c == 2) return 10.25f;
    if (c == 3) return 17.0f;
    if (c == 4) return 1013.5f;
    if (c == 9) return 0.5f;
    if (c == 11) return 120.5f;
    if (c == 12) return 60.0f;
    if (c == 13) return 45.0f;
    if (c == 14) return 21.0f;
    if (c == 23) return 450.0f;
    if (c == 24) return 3.5f;
    if (in(5, 6) || in(15, 18)) return 12.0f;
    if (in(7, 8) || in(19, 22)) return 225.0f;
    if (in(25, 32) || in(49, 56)) return 15.0f;
    if (in(33, 40)) return 55.0f;
    if (in(41, 48) || in(57, 61)) return 5.0f;
    return 0.0f;
}

QList<ChannelType> types(std::initializer_list<std::int32_t> codes) {
    QList<ChannelType> out;
    for (const std::int32_t code : codes) out << static_cast<ChannelType>(code);
    return out;
}

// The channel tables of the four station drivers.
const QList<ChannelType> kStandard22 =
    types({1, 12, 14, 13, 2, 4, 9, 10, 11, 5, 7, 8, 3, 6, 15, 16, 17, 18, 19, 20, 21, 22});
const QList<ChannelType> kCounters = types({1000, 1001, 1002, 1003});

}  // namespace

struct DriverCase {
    std::string name;
    QList<ChannelType> channels;
    QStringList stored;  ///< keys the minute's line holds
    QStringList absent;  ///< keys it must not hold
};

class DriverChannels : public SamplingCycleTest,
                       public ::testing::WithParamInterface<DriverCase> {};

// A reading stores what the station's channels (and what is worked out from them:
// wind chill, humidity) gave, and nothing for the sensors the station lacks.
TEST_P(DriverChannels, StoreOnlyTheQuantitiesTheStationGives) {
    const DriverCase& c = GetParam();
    control->setChannels(c.channels);
    ASSERT_TRUE(host->activateDriver(stationhost_test::kTestStation));
    for (int i = 0; i < c.channels.size(); ++i) {
        control->setChannelData(i, ChannelData{channelValue(c.channels[i]), 0, 1});
    }
    startDataManagers();
    control->setReading(ChannelType::OutsideTemperature, 15.0f);  // stamps the station's time
    host->runDriverUpdate();
    refreshStation();

    clock.advanceTo(firstTick);

    const QString line = monthLine(0, slotAt(10, 0));
    ASSERT_TRUE(line.endsWith(QStringLiteral(" V:4 "))) << line.toStdString();
    for (const QString& key : c.stored) {
        EXPECT_TRUE(line.contains(QLatin1Char(' ') + key + QLatin1Char(':')))
            << key.toStdString() << " in " << line.toStdString();
    }
    for (const QString& key : c.absent) {
        EXPECT_FALSE(line.contains(QLatin1Char(' ') + key + QLatin1Char(':')))
            << key.toStdString() << " in " << line.toStdString();
    }
    // What the tray and the gauges read as the newest values follows the same rule.
    const bool indoor = c.channels.contains(ChannelType::InsideTemperature);
    EXPECT_EQ(dms[0]->currentHoldsValue(DataType::IndoorTemperature), indoor);
    EXPECT_EQ(dms[0]->currentHoldsValue(DataType::UVIndex),
              c.channels.contains(ChannelType::UVIndex));
}

const QStringList kCoreKeys = {QStringLiteral("T"),  QStringLiteral("D"),  QStringLiteral("Pr"),
                               QStringLiteral("W"),  QStringLiteral("Wd"), QStringLiteral("Wc"),
                               QStringLiteral("Wg"), QStringLiteral("Ph"), QStringLiteral("P"),
                               QStringLiteral("H")};

INSTANTIATE_TEST_SUITE_P(
    Drivers, DriverChannels,
    ::testing::Values(
        DriverCase{"TablePage",
                   types({1, 12, 2, 4, 9, 11, 5, 7, 8, 3, 6, 15, 16, 17, 18, 19, 20, 21, 22, 23}) +
                       kCounters,
                   kCoreKeys + QStringList{QStringLiteral("S")},
                   {QStringLiteral("Ti"), QStringLiteral("Hi"), QStringLiteral("U")}},
        DriverCase{
            "NibbleSerial",
            kStandard22 + kCounters,
            kCoreKeys + QStringList{QStringLiteral("Ti"), QStringLiteral("Hi")},
            {QStringLiteral("S"), QStringLiteral("U"), QStringLiteral("T1"), QStringLiteral("H1")}},
        DriverCase{
            "FrameSerial",
            kStandard22 + types({25, 26, 27, 33, 34, 35}) + kCounters,
            kCoreKeys + QStringList{QStringLiteral("Ti"), QStringLiteral("Hi"),
                                    QStringLiteral("T3"), QStringLiteral("H3")},
            {QStringLiteral("S"), QStringLiteral("U"), QStringLiteral("T4"), QStringLiteral("H4")}},
        DriverCase{
            "NetLogger",
            kStandard22 +
                types({23, 24, 25, 26, 27, 28, 29, 30, 31, 33, 34, 35, 36, 37, 38, 39, 45, 46, 47,
                       48, 41, 42, 43, 44, 53, 54, 55, 56, 49, 50, 51, 52, 57, 58, 59, 60, 61}) +
                kCounters,
            kCoreKeys + QStringList{QStringLiteral("Ti"), QStringLiteral("Hi"), QStringLiteral("S"),
                                    QStringLiteral("U"), QStringLiteral("T7"), QStringLiteral("H7"),
                                    QStringLiteral("Sm4"), QStringLiteral("Lw4"),
                                    QStringLiteral("St4"), QStringLiteral("Lt4"),
                                    QStringLiteral("Pm"), QStringLiteral("Ey")},
            {QStringLiteral("T8"), QStringLiteral("H8")}}),
    clocklog_test::CaseName{});

// ---- Readiness checks ------------------------------------------------------------------------

TEST_F(SamplingCycleTest, MissingQuantitiesAreCheckedAgainTenSecondsLater) {
    startDataManagers();
    stationReads({.missing = {ChannelType::AverageWindSpeed, ChannelType::OutsideHumidity}});

    clock.advanceTo(firstTick);
    clock.advanceTo(firstTick + 10.0);
    EXPECT_TRUE(monthLine(0, slotAt(10, 0)).isEmpty()) << "nothing stored before the data are";
    EXPECT_EQ(cycle->readinessChecks(), 2);
    EXPECT_FALSE(cycle->isFetchingWeather());

    stationReads({});  // present at the third check
    clock.advanceTo(firstTick + 20.0);

    EXPECT_FALSE(monthLine(0, slotAt(10, 0)).isEmpty());
    EXPECT_EQ(cycle->readinessChecks(), 0);
    EXPECT_EQ(entryCount(QStringLiteral("Wind speed not ready...")), 2);
    EXPECT_EQ(entryCount(QStringLiteral("External rh not ready...")), 2);
    EXPECT_EQ(entryCount(kRetry), 2);
    EXPECT_EQ(entryCount(QStringLiteral("Temperature not ready...")), 0);
    // One group per check, the missing quantities in their order, then the retry.
    const qsizetype first = sink.entries.indexOf(QStringLiteral("Wind speed not ready..."));
    ASSERT_GE(first, 0);
    EXPECT_EQ(sink.entries.mid(first, 3),
              QStringList({QStringLiteral("Wind speed not ready..."),
                           QStringLiteral("External rh not ready..."), kRetry}));
    EXPECT_FALSE(logged(kGiveUp));
    EXPECT_TRUE(samplingHost.mails().empty());
    EXPECT_EQ(samplingHost.count(QStringLiteral("record:0")), 1);
}

TEST_F(SamplingCycleTest, AfterFiveChecksTheSampleIsStoredAndTheFailureMailedOncePerDay) {
    startDataManagers();
    stationReads({.missing = {ChannelType::OutsideHumidity}});
    clocklog_test::ConsoleCapture console;

    // The link works: the driver reads the station between the checks, which never
    // gives the humidity.
    for (int check = 0; check < 5; ++check) {
        stationReadsUntil(firstTick + 10.0 * check, {.missing = {ChannelType::OutsideHumidity}});
        ASSERT_TRUE(monthLine(0, slotAt(10, 0)).isEmpty()) << "check " << check + 1;
        ASSERT_TRUE(monthLine(0, slotAt(10, 1)).isEmpty()) << "check " << check + 1;
    }
    stationReadsUntil(firstTick + 50.0, {.missing = {ChannelType::OutsideHumidity}});  // 10:01:20

    EXPECT_EQ(entryCount(QStringLiteral("External rh not ready...")), 5);
    EXPECT_EQ(entryCount(kRetry), 5);
    EXPECT_EQ(entryCount(kGiveUp), 1);
    const std::optional<DMSample> stored = storedMinute(0, slotAt(10, 1));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->validation, kGoodSample);
    EXPECT_FLOAT_EQ(stored->rh, asStored(WeatherAlgorithms::calcRHInC(18.5f, 10.25f), 0))
        << "humidity from temperature and dew point";
    ASSERT_EQ(samplingHost.mails().size(), 1u);
    EXPECT_EQ(samplingHost.mails()[0].subject, kSensorSubject);
    EXPECT_EQ(samplingHost.mails()[0].content,
              QStringLiteral("QND sensor failure at sample timeexternal humidity"));
    EXPECT_EQ(samplingHost.mails()[0].address, QStringLiteral("admin@example.invalid"));
    EXPECT_TRUE(
        console.lines().contains(QStringLiteral("QND: sensor failure - sending admin email.")));
    EXPECT_TRUE(console.lines().contains(QStringLiteral("QND: Sensor failure admin email sent.")));

    // The next sample gives up the same way, within the day: no second mail.
    for (int check = 0; check <= 5; ++check) {
        stationReadsUntil(firstTick + 600.0 + 10.0 * check,
                          {.missing = {ChannelType::OutsideHumidity}});
    }
    EXPECT_FALSE(monthLine(0, slotAt(10, 11)).isEmpty());
    EXPECT_EQ(entryCount(kGiveUp), 2);
    EXPECT_EQ(samplingHost.mails().size(), 1u);
}

// What the sixth check stores: a sample that lacks quantities is completed from the
// formulas and the store's newest values, and its rain counter is never made up.
struct GiveUpCase {
    std::string name;
    std::vector<ChannelType> missing;
    float rainTotal;                ///< the station's counter at the failing sample
    std::optional<float> storedRh;  ///< what the failing sample stores; none: no humidity
    float storedDewpoint;           ///< (the earlier sample stored 10.25)
    float storedRainTotal;          ///< (the earlier sample stored 120.5)
    bool fullyValid;                ///< records and statistics are told
    QString mailBody;               ///< empty: no mail
};

class GiveUp : public SamplingCycleTest, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(GiveUp, StoresWhatThereIs) {
    const GiveUpCase& c = GetParam();
    startDataManagers();
    stationReads({});
    clock.advanceTo(firstTick);
    ASSERT_FALSE(monthLine(0, slotAt(10, 0)).isEmpty());

    StationValues failing;
    failing.rain_total = c.rainTotal;
    failing.missing = c.missing;
    for (int check = 0; check <= 5; ++check)
        stationReadsUntil(firstTick + 600.0 + 10.0 * check, failing);

    const std::optional<DMSample> stored = storedMinute(0, slotAt(10, 11));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->validation, kGoodSample);
    if (c.storedRh) {
        EXPECT_FLOAT_EQ(stored->rh, *c.storedRh);
    } else {
        EXPECT_FALSE(stored->has(SampleField::Humidity)) << "a default is no humidity";
    }
    // What the station did not give is not stored at all.
    const auto missing = [&c](ChannelType type) {
        return std::find(c.missing.begin(), c.missing.end(), type) != c.missing.end();
    };
    EXPECT_EQ(stored->has(SampleField::WindSpeed), !missing(ChannelType::AverageWindSpeed));
    EXPECT_EQ(stored->has(SampleField::IndoorTemperature),
              !missing(ChannelType::InsideTemperature));
    EXPECT_EQ(stored->has(SampleField::IndoorHumidity), !missing(ChannelType::InsideHumidity));
    EXPECT_FLOAT_EQ(stored->dewpoint_C, c.storedDewpoint);
    EXPECT_FLOAT_EQ(stored->total_rain_in_mm, c.storedRainTotal);
    EXPECT_FLOAT_EQ(stored->temperature_C, 18.5f);
    EXPECT_EQ(samplingHost.count(QStringLiteral("record:0")), c.fullyValid ? 2 : 1);
    EXPECT_EQ(samplingHost.count(QStringLiteral("stats:0")), c.fullyValid ? 2 : 1);
    const bool dewpointMissing =
        std::find(c.missing.begin(), c.missing.end(), ChannelType::DewPoint) != c.missing.end();
    EXPECT_EQ(logged(QStringLiteral("Error: Didn't get dew point, using last known or default.")),
              dewpointMissing);
    // A dew point filled in is stored, but it is not what the newest reading measured.
    EXPECT_EQ(dms[0]->currentHoldsValue(DataType::Dewpoint), !dewpointMissing);
    if (c.mailBody.isEmpty()) {
        EXPECT_TRUE(samplingHost.mails().empty());
    } else {
        ASSERT_EQ(samplingHost.mails().size(), 1u);
        EXPECT_EQ(samplingHost.mails()[0].content, c.mailBody);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GiveUp,
    ::testing::Values(
        GiveUpCase{"NoHumidityWithoutDewPoint",
                   {ChannelType::OutsideHumidity, ChannelType::DewPoint},
                   120.5f,
                   std::nullopt,
                   10.25f,
                   120.5f,
                   false,
                   QStringLiteral("QND sensor failure at sample timeexternal humidity")},
        // A valid counter stays when only the rain rate is missing: a 0 would read as
        // the whole counter falling as rain at the next sample.
        GiveUpCase{"RainCounterKeptWithoutRainRate",
                   {ChannelType::DewPoint, ChannelType::RainRate},
                   130.0f,
                   60.0f,
                   10.25f,
                   130.0f,
                   false,
                   QString()},
        // A missing counter is not known: the store carries the last one.
        GiveUpCase{"MissingRainCounterCarriesTheLastOne",
                   {ChannelType::RainTotal},
                   0.0f,
                   60.0f,
                   10.25f,
                   120.5f,
                   true,
                   QStringLiteral("QND sensor failure at sample timeprecipitation")},
        GiveUpCase{"EverySensorNamed",
                   {ChannelType::OutsideTemperature, ChannelType::Pressure, ChannelType::RainTotal,
                    ChannelType::AverageWindSpeed, ChannelType::OutsideHumidity,
                    ChannelType::InsideTemperature, ChannelType::InsideHumidity},
                   0.0f,
                   std::nullopt,
                   10.25f,
                   120.5f,
                   false,
                   QStringLiteral("QND sensor failure at sample timeexternal temperaturepressure"
                                  "precipitationwindexternal humidityinternal temperature"
                                  "internal humidity")}),
    clocklog_test::CaseName{});

TEST_F(SamplingCycleTest, StaleStationDataEndTheCycleWithoutASample) {
    startDataManagers();
    stationReads({});
    clock.advanceTo(firstTick);
    ASSERT_FALSE(monthLine(0, slotAt(10, 0)).isEmpty());

    // An internet location is due, but a cycle the station fails stores nothing at all.
    decoderReplies(1, 0, kCupertinoReply);
    settings->setString(QStringLiteral("Location2InUse"), QStringLiteral("YES"));
    // No driver sample since 09:59:50, more than 600 s before the next tick: the
    // host's data go stale.
    clock.advanceTo(firstTick + 599.0);
    refreshStation();
    ASSERT_FALSE(host->getCommsFlag());
    for (int check = 0; check <= 5; ++check) {
        clock.advanceTo(firstTick + 600.0 + 10.0 * check);
        refreshStation();
    }

    EXPECT_EQ(entryCount(kCommsFailure), 1);
    EXPECT_TRUE(monthLine(0, slotAt(10, 11)).isEmpty());
    EXPECT_FALSE(lookup->isRunning());
    EXPECT_EQ(entryCount(QStringLiteral(
                  "---Fetching weather data for Cupertino, California using Scripted decoder---")),
              0);
    EXPECT_TRUE(monthLine(1, slotAt(10, 11)).isEmpty());
    EXPECT_FALSE(cycle->isFetchingWeather());
    EXPECT_EQ(samplingHost.count(QStringLiteral("sync")), 1) << "the failed cycle does not end";

    // The next tick starts afresh with five new checks.
    clock.advanceTo(firstTick + 1200.0);
    EXPECT_EQ(entryCount(QStringLiteral("Temperature not ready...")), 6);
    EXPECT_EQ(cycle->readinessChecks(), 1);
}

// A link that goes silent: the driver's last good reading stays what the host reads
// until it is stale. A sample taken a minute or more after it waits once, 10 s, for a
// newer one; when none came, the sample repeats that reading: it is announced and
// stored as any sample, as a synthesized copy (V:1) rather than a reading of its own
// minute. A sample within the minute of the driver's last update (an "Update Now"
// right after a sample) is a reading, as is every sample once the driver updates
// again, and neither waits.
TEST_F(SamplingCycleTest, ASampleTheDriverHasNotRefreshedIsStoredAsACopyOfTheLastReading) {
    startDataManagers();
    stationReads({});
    clock.advanceTo(firstTick);
    ASSERT_TRUE(monthLine(0, slotAt(10, 0)).endsWith(QStringLiteral(" V:4 ")));

    const auto sampleAt = [this](double t, bool driverUpdates, float temperature, bool waits) {
        clock.setNow(t);
        if (driverUpdates) {
            stationReads({.temperature = temperature});
        } else {
            refreshStation();
        }
        const int waitsBefore = waitLines();
        cycle->update_weather();
        if (!qnd::test::waitUntil([this] { return !cycle->isFetchingWeather(); })) return false;
        EXPECT_EQ(waitLines(), waitsBefore + (waits ? 1 : 0));
        if (!waits) return true;
        // The sample is taken again on the sampling timer.
        clock.advance(SamplingCycle::kRetryDelay_s);
        return qnd::test::waitUntil([this] { return !cycle->isFetchingWeather(); });
    };
    const struct {
        int hour, minute, second;
        bool driverUpdates;
        float temperature;
        const char* validation;
        bool waits;
    } samples[] = {
        {10, 2, 0, false, 18.5f, " V:1 ", true},    // 130 s after the driver's last update
        {10, 3, 0, true, 19.0f, " V:4 ", false},    // the driver updates again
        {10, 3, 40, false, 19.0f, " V:4 ", false},  // 40 s after it
        {10, 5, 0, false, 19.0f, " V:1 ", true},    // 120 s after it
        {10, 6, 0, false, 19.0f, " V:1 ", true},   {10, 7, 0, true, 19.5f, " V:4 ", false},
    };
    for (const auto& c : samples) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
        ASSERT_TRUE(
            sampleAt(at(c.hour, c.minute, c.second), c.driverUpdates, c.temperature, c.waits));
        const QString line = monthLine(0, slotAt(c.hour, c.minute));
        EXPECT_TRUE(line.endsWith(QString::fromLatin1(c.validation))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral(" T:%1 ").arg(c.temperature, 0, 'f', 2)))
            << line.toStdString();
        // Announced as any sample: the conditions shown are the reading's.
        EXPECT_TRUE(line.contains(QStringLiteral(" C:\"Fair\" "))) << line.toStdString();
    }
    EXPECT_EQ(samplingHost.count(QStringLiteral("stats:0")), 7);
    EXPECT_EQ(samplingHost.count(QStringLiteral("record:0")), 7);
    // A silent link is no missing sensor.
    EXPECT_EQ(entryCount(kRetry), 0);
    EXPECT_FALSE(logged(kGiveUp));
    EXPECT_TRUE(samplingHost.mails().empty());
}

// The program stood still for 20 minutes (stopped, its virtual machine paused, its
// machine asleep without telling it) while the station went on. When it runs on, its
// sampling timer fires at once, before the driver has read the station again: the
// reading the host holds is the one of before the stop. The sample waits once for a
// newer reading and is stored in the minute it is taken: with the station's values of
// that minute once the driver has read them, else as a copy of the old reading (also
// when the driver read it after the last sample, before the stop). A reading the
// driver has taken before the sample is stored at once.
struct StopCase {
    std::string name;
    int resumeSecond;      ///< the program runs on at 10:20:ss
    bool readAfterSample;  ///< the driver reads the station (18.75) after the last sample
    bool readBefore;       ///< the driver reads the station before the timer fires
    bool readInTheWait;    ///< ... or while the sample waits
    int storedMinute;      ///< 10:mm
    const char* validation;
    float temperature;
};

class AfterAStop : public SamplingCycleTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(AfterAStop, TheSampleHoldsTheStationsValuesOfItsMinute) {
    const StopCase& c = GetParam();
    startDataManagers();
    stationReadsUntil(firstTick, {.temperature = 18.5f});
    ASSERT_TRUE(monthLine(0, slotAt(10, 0)).endsWith(QStringLiteral(" V:4 ")));
    if (c.readAfterSample) stationReadsUntil(at(10, 0, 45), {.temperature = 18.75f});

    // The stop: nothing runs, the driver does not read, the clock goes on.
    const double resume = at(10, 20, c.resumeSecond);
    clock.setNow(resume);
    if (c.readBefore) stationReads({.temperature = 19.5f});
    clock.advanceTo(resume);
    ASSERT_TRUE(qnd::test::waitUntil([this] { return !cycle->isFetchingWeather(); }));
    if (c.readBefore) {
        EXPECT_EQ(waitLines(), 0);
    } else {
        EXPECT_EQ(sink.entries.filter(QStringLiteral("Waiting for a new reading")),
                  QStringList{QStringLiteral("Waiting for a new reading from the station: the "
                                             "last one is %1 s old. Trying again in 10 seconds.")
                                  .arg(1200 + c.resumeSecond - (c.readAfterSample ? 44 : 29))});
        EXPECT_EQ(samplingHost.count(QStringLiteral("record:0")), 1)
            << "nothing is stored before the wait ends";
    }
    if (c.readInTheWait) {
        clock.advance(1.0);
        stationReads({.temperature = 19.5f});
    }
    clock.advanceTo(resume + SamplingCycle::kRetryDelay_s);
    ASSERT_TRUE(qnd::test::waitUntil([this] { return !cycle->isFetchingWeather(); }));

    EXPECT_EQ(samplingHost.count(QStringLiteral("record:0")), 2);
    EXPECT_LE(waitLines(), 1) << "one wait a sample";
    const QString line = monthLine(0, slotAt(10, c.storedMinute));
    EXPECT_TRUE(line.endsWith(QString::fromLatin1(c.validation))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" T:%1 ").arg(c.temperature, 0, 'f', 2)))
        << line.toStdString();
    if (c.storedMinute != 20) {
        EXPECT_FALSE(monthLine(0, slotAt(10, 20)).contains(QStringLiteral(" T:18.50 ")))
            << "the minute the timer fired in holds no reading of before the stop";
    }
    // The wait is no readiness check, and a stop is no missing sensor.
    EXPECT_EQ(cycle->readinessChecks(), 0);
    EXPECT_EQ(entryCount(kRetry), 0);
    EXPECT_FALSE(logged(kGiveUp));
    EXPECT_TRUE(samplingHost.mails().empty());

    // The next sample on the grid, the driver reading as it does: no wait.
    stationReadsUntil(at(10, 30, 30), {.temperature = 20.0f});
    EXPECT_TRUE(monthLine(0, slotAt(10, 30)).contains(QStringLiteral(" T:20.00 ")));
    EXPECT_LE(waitLines(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AfterAStop,
    ::testing::Values(StopCase{"DriverReadsInTheWait", 40, false, false, true, 20, " V:4 ", 19.5f},
                      StopCase{"WaitEndsInTheNextMinute", 55, false, false, true, 21, " V:4 ",
                               19.5f},
                      StopCase{"DriverDoesNotRead", 40, false, false, false, 20, " V:1 ", 18.5f},
                      StopCase{"DriverReadAfterTheSampleNotInTheWait", 40, true, false, false, 20,
                               " V:1 ", 18.75f},
                      StopCase{"DriverHasReadFirst", 40, false, true, false, 20, " V:4 ", 19.5f}),
    clocklog_test::CaseName{});

// A sample a minute, rain falling at 0.2 mm a minute, and the program stood still from
// 10:40 to 11:00 while the console logged on into its archive (of 1- or 10-minute
// records). After the stop the sample waits for the driver's reading of now, is
// stored as the station's values of its own minute, and the store fills the minutes
// of the stop from the archive: the rain counter never falls, rises no more in a
// minute than the archive logged in one of its periods, and the hours count each
// millimetre once.
struct StopWithRainCase {
    std::string name;
    int archivePeriod;  ///< minutes per archive record
    int resumeSecond;   ///< the program runs on at 11:00:ss
};

class AStopWithRain : public SamplingCycleTest,
                      public ::testing::WithParamInterface<StopWithRainCase> {
protected:
    /// The console's archive; outlives the data managers, which the fixture ends.
    dmtest::FakeHistory archive;
};

TEST_P(AStopWithRain, IsFilledFromTheArchiveAndTheMinuteAfterItHoldsTheStationsValues) {
    const StopWithRainCase& c = GetParam();
    clocklog_test::ScopedSetting everyMinute(QStringLiteral("SampleTime"), "60");
    timeBase->reset_fetch_timer();
    // Minute k counts from 10:00.
    const auto minuteStart = [this](int k) { return at(10, 0) + 60.0 * k; };
    const auto counterAt = [](int k) { return 100.0f + 0.2f * static_cast<float>(k); };
    const auto liveValue = [](int k) { return 10.0f + static_cast<float>(k % 100) / 10.0f; };
    const auto stampOf = [&c](int k) {
        return k - ((k % c.archivePeriod) + c.archivePeriod) % c.archivePeriod;
    };
    const auto archiveValue = [](int stamp) { return 100.0f + static_cast<float>(stamp) / 10.0f; };
    archive.sampleMinutes = 1;
    for (int k = -60; k <= 90; ++k) {
        HistoricalReading r = dmtest::FakeHistory::cleared();
        r.ext_temperature_in_C = archiveValue(stampOf(k));
        r.got_ext_temperature = true;
        r.rel_pressure_in_MB = 1012.0f;
        r.got_rel_pressure = true;
        r.total_rain_in_mm = counterAt(stampOf(k));
        archive.add(minuteStart(k), r);
    }
    stationHistory = &archive;
    startDataManagers();
    // The station's reading in minute k holds the counter as the minute ends, as an
    // archive minute does.
    const auto live = [&](int k) {
        return StationValues{
            .temperature = liveValue(k), .rain_rate = 12.0f, .rain_total = counterAt(k + 1)};
    };
    const auto minuteOf = [&](double t) {
        return static_cast<int>(std::floor((t - at(10, 0)) / 60.0));
    };

    for (int k = 0; k <= 40; ++k) stationReadsUntil(minuteStart(k) + 30.0, live(k));
    ASSERT_TRUE(qnd::test::waitUntil([this] { return !cycle->isFetchingWeather(); }));
    ASSERT_EQ(waitLines(), 0);

    // The stop: nothing runs, the driver does not read, the clock goes on.
    const double resume = minuteStart(60) + c.resumeSecond;
    clock.setNow(resume);
    clock.advanceTo(resume);
    ASSERT_TRUE(qnd::test::waitUntil([this] { return !cycle->isFetchingWeather(); }));
    EXPECT_EQ(waitLines(), 1);
    // The driver reads the station within the wait.
    const double retry = resume + SamplingCycle::kRetryDelay_s;
    const int back = minuteOf(retry);
    stationReadsUntil(retry, live(minuteOf(retry - 1.0)));
    ASSERT_TRUE(qnd::test::waitUntil([this] { return !cycle->isFetchingWeather(); }));
    for (int k = 61; k <= 80; ++k) stationReadsUntil(minuteStart(k) + 30.0, live(k));
    ASSERT_TRUE(qnd::test::waitUntil([this] { return !cycle->isFetchingWeather(); }));
    EXPECT_EQ(waitLines(), 1);
    EXPECT_TRUE(qnd::test::RecordingStoreHost::has(
        storeHost.console, QStringLiteral("DM: Want %1 historical minutes.").arg(back - 40)));

    const auto stored = [&](int k) {
        const std::optional<DMSample> s = storedMinute(0, slotAt(10, 0) + k);
        return s.value_or(DMSample{});
    };
    // The minute after the stop holds the station's values of that minute.
    {
        const DMSample s = stored(back);
        EXPECT_EQ(s.validation, kGoodSample);
        EXPECT_FLOAT_EQ(s.temperature_C, liveValue(back));
        EXPECT_NEAR(s.total_rain_in_mm, counterAt(back + 1), 0.005f);
    }
    // The minutes of the stop hold the archive's records; none holds the reading of
    // before it.
    for (int k = 41; k < back; ++k) {
        SCOPED_TRACE(testing::Message() << "minute " << k);
        const DMSample s = stored(k);
        EXPECT_EQ(s.validation, kGoodSample);
        EXPECT_NEAR(s.temperature_C, archiveValue(stampOf(k)), 0.004f);
    }
    // The counter never falls, and rises no more in a minute than in an archive period.
    for (int k = 1; k <= 80; ++k) {
        SCOPED_TRACE(testing::Message() << "minute " << k);
        const DMSample before = stored(k - 1);
        const DMSample now = stored(k);
        ASSERT_TRUE(isMeasuredSample(now.validation));
        const float rise = now.total_rain_in_mm - before.total_rain_in_mm;
        EXPECT_GE(rise, -0.005f);
        EXPECT_LE(rise, 0.2f * static_cast<float>(c.archivePeriod) + 0.005f);
    }
    // The hours count the counter's rise once.
    ASSERT_TRUE(dms[0]->saveDataSet());
    const QByteArray text = qnd::test::readFile(DataPaths::hourlyStatsPath(
        DataPaths::dataFolder() + QStringLiteral("/Location1/2024/6_QND_Data.qn2")));
    const auto hours = hourlystats::parse(std::string_view(text.constData(), text.size()));
    ASSERT_TRUE(hours);
    const float hourRain =
        hours->hours[14][10][kHourRain].max + hours->hours[14][11][kHourRain].max;
    EXPECT_NEAR(hourRain, counterAt(81) - counterAt(1), 0.02f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AStopWithRain,
    ::testing::Values(StopWithRainCase{"OneMinuteArchive", 1, 40},
                      StopWithRainCase{"OneMinuteArchiveTheWaitEndsInTheNextMinute", 1, 55},
                      StopWithRainCase{"TenMinuteArchive", 10, 40},
                      StopWithRainCase{"TenMinuteArchiveTheWaitEndsInTheNextMinute", 10, 55}),
    clocklog_test::CaseName{});

// ---- Internet locations ---------------------------------------------------------------------

TEST_F(SamplingCycleTest, InternetLocationsAreStoredAtMostEvery900Seconds) {
    settings->setString(QStringLiteral("Location2InUse"), QStringLiteral("YES"));
    settings->setString(QStringLiteral("Location3InUse"), QStringLiteral("YES"));
    decoderReplies(1, 0, kCupertinoReply);
    decoderReplies(2, 0, kSydneyReply);
    writeEarlierMinute(1, slotAt(9, 55), 20.0f, 33.0f);
    startDataManagers();
    stationReads({});  // its rain counter is valid: 120.5

    clock.advanceTo(firstTick);
    ASSERT_FALSE(monthLine(0, slotAt(10, 0)).isEmpty()) << "the station is stored at once";
    ASSERT_TRUE(lookup->isRunning());
    EXPECT_TRUE(logged(QStringLiteral(
        "---Fetching weather data for Cupertino, California using Scripted decoder---")));
    EXPECT_TRUE(samplingHost.events().contains(
        QStringLiteral("status:Fetching data for Cupertino, California")));
    // The update-now action during a fetch is ignored.
    cycle->update_weather();
    EXPECT_EQ(entryCount(QStringLiteral("Fetching data from weather station...")), 1);

    ASSERT_TRUE(finishDecoderFetch());
    const std::optional<DMSample> cupertino = storedMinute(1, slotAt(10, 0));
    ASSERT_TRUE(cupertino);
    EXPECT_EQ(cupertino->validation, kGoodSample);
    EXPECT_FLOAT_EQ(cupertino->temperature_C, 21.5f);
    EXPECT_FLOAT_EQ(cupertino->dewpoint_C, 11.25f);
    EXPECT_FLOAT_EQ(cupertino->pressure_mB, 1012.5f);
    EXPECT_FLOAT_EQ(cupertino->windspeed_kmh, 18.5f);
    EXPECT_FLOAT_EQ(cupertino->windchill_C,
                    asStored(WeatherAlgorithms::calcWindChillInC(21.5f, 18.5f), 2));
    EXPECT_FLOAT_EQ(cupertino->rh, asStored(WeatherAlgorithms::calcRHInC(21.5f, 11.25f), 0));
    EXPECT_FLOAT_EQ(cupertino->precipitation_mm, 1.2f) << "no rate: estimated from the conditions";
    // The tool reports no rain counter: the location stores none (its rain is the
    // rate), neither the station's, nor its own earlier one, nor the record's empty one.
    EXPECT_FALSE(cupertino->has(SampleField::RainTotal));
    EXPECT_FALSE(monthLine(1, slotAt(10, 0)).contains(QLatin1String(" P:")));
    EXPECT_TRUE(monthLine(1, slotAt(10, 0)).contains(QStringLiteral("C:\"Light Rain\"")));
    // The tools report no gust, indoor readings, solar radiation or UV.
    for (const char* key : {" Wg:", " Ti:", " Hi:", " S:", " U:"}) {
        EXPECT_FALSE(monthLine(1, slotAt(10, 0)).contains(QLatin1String(key))) << key;
    }
    EXPECT_EQ(samplingHost.count(QStringLiteral("record:1")), 1);

    ASSERT_TRUE(finishDecoderFetch());
    const std::optional<DMSample> sydney = storedMinute(2, slotAt(10, 0));
    ASSERT_TRUE(sydney);
    EXPECT_FLOAT_EQ(sydney->temperature_C, 9.5f);
    EXPECT_FLOAT_EQ(sydney->precipitation_mm, 0.0f);
    EXPECT_FALSE(cycle->isFetchingWeather());
    EXPECT_EQ(samplingHost.count(QStringLiteral("redraw:0")), 3) << "once per stored location";
    EXPECT_EQ(samplingHost.count(QStringLiteral("redraw:1")), 1);
    EXPECT_EQ(samplingHost.count(QStringLiteral("sync")), 1);
    EXPECT_EQ(samplingHost.count(QStringLiteral("mailcheck")), 1);

    // 600 s later only the station is sampled; the cycle ends without a fetch.
    stationReadsUntil(firstTick + 600.0);
    EXPECT_FALSE(monthLine(0, slotAt(10, 10)).isEmpty());
    EXPECT_FALSE(lookup->isRunning());
    EXPECT_FALSE(storedMinute(1, slotAt(10, 10)).has_value() &&
                 storedMinute(1, slotAt(10, 10))->validation == kGoodSample);
    EXPECT_EQ(samplingHost.count(QStringLiteral("sync")), 2);

    // 1200 s after their last samples both are due again.
    stationReadsUntil(firstTick + 1200.0);
    ASSERT_TRUE(lookup->isRunning());
    ASSERT_TRUE(finishDecoderFetch());
    ASSERT_TRUE(finishDecoderFetch());
    ASSERT_TRUE(storedMinute(1, slotAt(10, 20)));
    EXPECT_EQ(storedMinute(1, slotAt(10, 20))->validation, kGoodSample);
    EXPECT_EQ(storedMinute(2, slotAt(10, 20))->validation, kGoodSample);
    EXPECT_EQ(entryCount(QStringLiteral(
                  "---Fetching weather data for Cupertino, California using Scripted decoder---")),
              2);
}

TEST_F(SamplingCycleTest, ALocationWithoutDecoderNamesIsSkipped) {
    settings->setString(QStringLiteral("Location2InUse"), QStringLiteral("YES"));
    settings->setString(QStringLiteral("Location2decoderName"), QString());
    startDataManagers();
    stationReads({});
    clock.advanceTo(firstTick);

    EXPECT_FALSE(lookup->isRunning());
    EXPECT_FALSE(cycle->isFetchingWeather());
    EXPECT_EQ(samplingHost.count(QStringLiteral("sync")), 1);
    EXPECT_FALSE(storedMinute(1, slotAt(10, 0)).has_value() &&
                 storedMinute(1, slotAt(10, 0))->validation == kGoodSample);
}

TEST_F(SamplingCycleTest, ASourceWithoutMainQuantitiesFallsBackToTheNextSource) {
    settings->setString(QStringLiteral("Location2InUse"), QStringLiteral("YES"));
    decoderReplies(1, 0, reply(QStringLiteral("OBS.currentconditions: \"Fog\" \n")));
    decoderReplies(1, 1, kCupertinoReply);
    startDataManagers();
    stationReads({});
    clock.advanceTo(firstTick);

    ASSERT_TRUE(finishDecoderFetch());
    EXPECT_TRUE(logged(QStringLiteral("Trying the next weather source for this location...")));
    EXPECT_EQ(cycle->currentDecoder(), 1);
    ASSERT_TRUE(finishDecoderFetch());
    const std::optional<DMSample> stored = storedMinute(1, slotAt(10, 0));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->validation, kGoodSample);
    EXPECT_FLOAT_EQ(stored->temperature_C, 21.5f);
    EXPECT_FALSE(cycle->isFetchingWeather());
}

// With no earlier reading the given-up sample is a placeholder: its defaults are kept in
// the month file under their own validation code, never as a reading.
TEST_F(SamplingCycleTest, NoTemperatureDewPointOrPressureGivesAPlaceholderSample) {
    settings->setString(QStringLiteral("Location2InUse"), QStringLiteral("YES"));
    decoderReplies(1, 0, reply(QStringLiteral("OBS.windspeed: 10 \nOBS.winddirection: 45 \n")));
    startDataManagers();
    stationReads({});
    clock.advanceTo(firstTick);
    ASSERT_TRUE(finishDecoderFetch());

    const std::optional<DMSample> stored = storedMinute(1, slotAt(10, 0));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->validation, kPlaceholderSample);
    EXPECT_FLOAT_EQ(stored->temperature_C, 10.0f);
    EXPECT_FLOAT_EQ(stored->pressure_mB, 1000.0f);
    EXPECT_TRUE(monthLine(1, slotAt(10, 0)).contains(QStringLiteral("C:\"N/A\" V:2 ")));
    const qsizetype first = sink.entries.indexOf(kSynthLine1);
    ASSERT_GE(first, 0);
    EXPECT_EQ(sink.entries.value(first + 1), kSynthLine2);
    EXPECT_EQ(samplingHost.count(QStringLiteral("record:1")), 0);
    EXPECT_EQ(samplingHost.count(QStringLiteral("stats:1")), 0);
    EXPECT_EQ(samplingHost.count(QStringLiteral("speak:1")), 0);
    EXPECT_EQ(samplingHost.count(QStringLiteral("minmax")), 2) << "after every stored location";
    EXPECT_FALSE(cycle->isFetchingWeather());
}

// ---- Threads and start-up --------------------------------------------------------------------

TEST_F(SamplingCycleTest, ACycleAskedForOnAnotherThreadRunsOnTheMainThread) {
    startDataManagers();
    stationReads({});
    clock.setNow(firstTick);

    std::thread worker([this] { cycle->update_weather(); });
    worker.join();
    EXPECT_TRUE(samplingHost.events().isEmpty()) << "nothing ran on the asking thread";

    ASSERT_TRUE(qnd::test::waitUntil(
        [this] { return samplingHost.count(QStringLiteral("redraw:1")) == 1; }));
    EXPECT_FALSE(samplingHost.touchedOffMainThread());
    EXPECT_FALSE(monthLine(0, slotAt(10, 0)).isEmpty());
}

TEST_F(SamplingCycleTest, WithoutAStationNothingIsSampledAndTheCycleNeverEnds) {
    settings->setString(QStringLiteral("docsVersion"), QStringLiteral("0"));
    settings->setString(QStringLiteral("locationSet"), QStringLiteral("NO"));
    samplingHost.have_station = false;
    startDataManagers();
    stationReads({});
    clock.advanceTo(firstTick);
    clock.advanceTo(firstTick + 600.0);

    EXPECT_TRUE(cycle->isFetchingWeather());
    EXPECT_FALSE(logged(QStringLiteral("Fetching data from weather station...")));
    EXPECT_TRUE(monthLine(0, slotAt(10, 0)).isEmpty());
    // The first-run questions were asked once, by the one cycle that started; the
    // manual counts as offered once its question is answered, not when it is shown.
    EXPECT_EQ(samplingHost.events(),
              QStringList({QStringLiteral("readManual"), QStringLiteral("locationSet")}));
    EXPECT_EQ(settings->integerForKey(QStringLiteral("docsVersion")), 0);
    ASSERT_TRUE(samplingHost.readManualAnswered);
    samplingHost.readManualAnswered();
    EXPECT_EQ(settings->integerForKey(QStringLiteral("docsVersion")), 9);
}
