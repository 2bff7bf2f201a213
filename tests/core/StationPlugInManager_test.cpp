// The station driver host: loading and choosing drivers, the exported channels,
// stale data and its mails, history and the services it offers its drivers.

#include "core/stationhost/StationPlugInManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstring>
#include <thread>

#include "core/stationhost_fixture.h"
#include "platform/InputFile.h"
#include "store/WeatherAlgorithms.h"
#include "support/CaseNames.h"
#include "support/HostileEntries.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::PrintTo;  // cases print as their names

using namespace stationhost_test;

// Runs the station driver host against a scripted test driver, a fake controller and a fake mail
// service. A typical test scripts the driver's channels or readings, activates it, refreshes, and
// then compares the host's answers with the recorded driver calls, log lines and mails. Scripting
// comes before activation or loading, because the host reads channel types and the interface
// version at those points. Tests on folder contents build a host of their own over a scratch
// install prefix, which has to be in force before the drivers are loaded. The staleness tests move
// the clock by hand instead of waiting.
bool containsLine(const QStringList& lines, const QString& line) {
    return lines.contains(line);
}

// ---- Loading ---------------------------------------------------------------------

TEST_F(StationHostTest, LoadsEveryDriverOfThePluginFolderOnceAndGivesItTheHost) {
    EXPECT_EQ(host->getNamesOfDrivers(), QStringList{kTestStation});
    const QStringList logs = controller.logs();
    // Stops the test before first() and last() are called on a list that might be empty. The three
    // lines are the start, one loaded driver and the finish.
    ASSERT_GE(logs.size(), 3);
    EXPECT_EQ(logs.first(), QStringLiteral("StationPlugInManager: Loading station drivers."));
    EXPECT_TRUE(containsLine(logs, QStringLiteral("StationPlugInManager: Loaded Test Station.")));
    EXPECT_EQ(logs.last(),
              QStringLiteral("StationPlugInManager: Finished loading station drivers."));
    EXPECT_TRUE(control->calls().contains(QStringLiteral("initWithQND")));
}

// Holds no host, because the host must be made after the test has set its install prefix. The
// fakes are members, so they outlive the host that each test creates as a local and that keeps
// pointers to them.
class PluginFolders : public ::testing::Test {
protected:
    FakeController controller;
    FakeMail mail;
};

TEST_F(PluginFolders, OfTwoDriversWithOneNameTheFirstLoadedIsChosenAndJunkIsSkipped) {
    const QString prefix =
        prefixWithDriverCopies({QStringLiteral("A_Station.so"), QStringLiteral("B_Station.so")});
    const QString folder = prefix + QStringLiteral("/lib/qnd2/StationPlugins/");
    ASSERT_TRUE(qnd::test::writeFile(folder + QStringLiteral("C_Junk.so"), "not a plug-in"));
    // The control belongs to the one library copy at that path. With two drivers of the same name,
    // the recorded calls of each copy are the only way to see which one the host picked.
    TestDriverControl* first = controlAt(folder + QStringLiteral("A_Station.so"));
    TestDriverControl* second = controlAt(folder + QStringLiteral("B_Station.so"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second) << "each copy is a driver of its own";
    first->resetScript();
    second->resetScript();

    ScopedInstallPrefix scoped(prefix);
    StationPlugInManager host(&controller, &mail);
    host.loadAllBundles();
    // The list is not reduced to distinct names: both copies are loaded and listed, and only the
    // lookup by name settles on the first.
    EXPECT_EQ(host.getNamesOfDrivers(), (QStringList{kTestStation, kTestStation}));
    EXPECT_TRUE(containsLine(controller.logs(),
                             QStringLiteral("StationPlugInManager: ***WARNING: %1 does not have "
                                            "a bundle***")
                                 .arg(folder + QStringLiteral("C_Junk.so"))));

    EXPECT_TRUE(host.testForStation(kTestStation, QStringLiteral("/dev/ttyS3")));
    EXPECT_TRUE(first->calls().contains(QStringLiteral("testForStation:/dev/ttyS3")));
    EXPECT_FALSE(second->calls().contains(QStringLiteral("testForStation:/dev/ttyS3")));
}

// The loader opens whatever carries a library's name: a pipe would stop start-up for
// good. Such entries are passed over with the reason and the real driver still loads.
TEST_F(PluginFolders, APipeADeviceLinkOrAnOversizeFileIsPassedOverWithTheReason) {
    // A folder of its own on every run, as a second run would meet the first one's
    // pipe; the driver in it is a link to a copy the process loads once.
    const QString driver = prefixWithDriverCopies({QStringLiteral("A_Station.so")}) +
                           QStringLiteral("/lib/qnd2/StationPlugins/A_Station.so");
    const QString prefix = qnd::test::makeScratchFolder(QStringLiteral("host-hostile"));
    const QString folder = prefix + QStringLiteral("/lib/qnd2/StationPlugins/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(driver, folder + QStringLiteral("A_Station.so")));
    // One byte over the limit, the smallest size that has to be refused.
    const qnd::test::HostileEntries made = qnd::test::makeHostileEntries(
        folder, QStringLiteral("Station.so"), qnd::inputfile::kPlugInLimit_bytes + 1);
    // Without a pipe the test would pass while leaving out the entry that could block the loader,
    // so it stops here instead.
    ASSERT_FALSE(made.pipe.isEmpty());

    ScopedInstallPrefix scoped(prefix);
    StationPlugInManager host(&controller, &mail);
    host.loadAllBundles();
    EXPECT_EQ(host.getNamesOfDrivers(), QStringList{kTestStation});
    for (const QString& line : made.skipLines(QStringLiteral("256 MB"))) {
        EXPECT_TRUE(containsLine(controller.logs(),
                                 QStringLiteral("StationPlugInManager: ***WARNING: ") + line))
            << line.toStdString();
    }
}

TEST_F(PluginFolders, ADriverBuiltForANewerInterfaceIsRefusedWithALogLine) {
    const QString prefix =
        prefixWithDriverCopies({QStringLiteral("Future.so"), QStringLiteral("Present.so")});
    const QString folder = prefix + QStringLiteral("/lib/qnd2/StationPlugins/");
    TestDriverControl* future = controlAt(folder + QStringLiteral("Future.so"));
    ASSERT_NE(future, nullptr);
    future->resetScript();
    // A name of its own, so that the list of names below shows which of the two drivers was left
    // out.
    future->setName(QStringLiteral("Future Station"));
    // Set before loadAllBundles(), which reads the version while loading. One above the host's own
    // version is the nearest value that counts as newer.
    future->setInterfaceVersion(kStationPlugInInterfaceVersion + 1);

    ScopedInstallPrefix scoped(prefix);
    StationPlugInManager host(&controller, &mail);
    host.loadAllBundles();
    EXPECT_EQ(host.getNamesOfDrivers(), QStringList{kTestStation});
    EXPECT_FALSE(future->calls().contains(QStringLiteral("initWithQND")))
        << "nothing but the version is asked of a newer driver";
    const QString refusal =
        QStringLiteral(
            "StationPlugInManager: ***WARNING: %1 needs station driver interface "
            "version %2, newer than this program's %3: not loaded. Please update QND "
            "or use a driver made for this version.")
            .arg(folder + QStringLiteral("Future.so"))
            .arg(kStationPlugInInterfaceVersion + 1)
            .arg(kStationPlugInInterfaceVersion);
    EXPECT_TRUE(containsLine(controller.logs(), refusal));
}

// ---- Choosing and connecting ----------------------------------------------------------

struct ConnectCase {
    std::string name;
    bool ip_based;
    bool fails;
    // The complete call as the driver records it, with the address or path it was given, so the
    // case also proves which of the two arguments was passed on.
    const char* expected_call;
    bool expected;
};

class Connecting : public StationHostTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(Connecting, OpensTheCommsAtTheAddressOrPathTheDriverWants) {
    const ConnectCase& c = GetParam();
    control->setIPBased(c.ip_based);
    control->setConnectFails(c.fails);
    // Drops what loading has recorded, so that the check below can compare the entire list:
    // connecting makes this one recorded call and no other.
    control->clearCalls();
    EXPECT_EQ(host->isStationIPBased(kTestStation), c.ip_based);
    EXPECT_EQ(host->connectToStation(kTestStation, QStringLiteral("/dev/ttyUSB0"),
                                     QStringLiteral("127.0.0.1:22222")),
              c.expected);
    EXPECT_EQ(control->calls(), QStringList{QString::fromLatin1(c.expected_call)});
    EXPECT_TRUE(containsLine(controller.logs(),
                             QStringLiteral("StationPlugInManager: Trying to connect to Test "
                                            "Station... ")));
    // Holds for the failing case too: the driver stays the chosen one even when its comms could
    // not be opened.
    EXPECT_EQ(host->getStationAbbreviatedName(), kTestStation);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Connecting,
    ::testing::Values(ConnectCase{"Serial", false, false, "initialiseComms:/dev/ttyUSB0", true},
                      ConnectCase{"Network", true, false, "initialiseComms:127.0.0.1:22222", true},
                      ConnectCase{"Failing", false, true, "initialiseComms:/dev/ttyUSB0", false}),
    clocklog_test::CaseName{});

TEST_F(StationHostTest, ADriverNameNotLoadedIsRefusedEverywhere) {
    const QString missing = QStringLiteral("No Such Station");
    // False is also the answer for a serial driver, so a caller cannot tell from it whether the
    // name is known.
    EXPECT_FALSE(host->isStationIPBased(missing));
    EXPECT_FALSE(host->testForStation(missing, QStringLiteral("/dev/ttyS0")));
    EXPECT_FALSE(host->connectToStation(missing, QStringLiteral("/dev/ttyS0"), QString()));
    clocklog_test::ConsoleCapture console;
    EXPECT_FALSE(host->startThread(missing, QString()));
    EXPECT_EQ(host->driverThread(), nullptr);
    EXPECT_TRUE(console.lines().contains(QStringLiteral(
        "Fatal error in StationPlugInManager - driver not found when requested to start")));
    EXPECT_TRUE(containsLine(
        controller.logs(),
        QStringLiteral(
            "StationPlugInManager: ***FATAL** driver not found when requested to start.")));
}

TEST_F(StationHostTest, TheProbeReportsWhatTheDriverFound) {
    EXPECT_TRUE(host->testForStation(kTestStation, QStringLiteral("/dev/ttyS1")));
    control->setTestFails(true);
    EXPECT_FALSE(host->testForStation(kTestStation, QStringLiteral("/dev/ttyS1")));
    EXPECT_TRUE(containsLine(controller.logs(),
                             QStringLiteral("StationPlugInManager: Looking for Test Station... ")));
}

// ---- The channel table ------------------------------------------------------------------

QList<ChannelType> temperatures(int n) {
    // Gives n channels of the same type. The host accepts repeated types, and only the number
    // matters to the table tests.
    return QList<ChannelType>(n, ChannelType::ExtraTemperature1);
}

TEST_F(StationHostTest, NinetyEightChannelsFillTheTableWithTheTwoCalculatedOnes) {
    // 98 driver channels and the 2 calculated ones make exactly 100, the most the table takes.
    control->setChannels(temperatures(98));
    ASSERT_TRUE(host->connectToStation(kTestStation, QStringLiteral("/dev/ttyS0"), QString()));
    ASSERT_TRUE(host->startThread(kTestStation, QString()));
    EXPECT_NE(host->driverThread(), nullptr);
    EXPECT_EQ(host->getNumberOfChannels(), 100);
    EXPECT_EQ(host->getChannelType(97), channelCode(ChannelType::ExtraTemperature1));
    // The calculated channels follow the driver's last one, here at 98 and 99, and carry the type
    // codes 500 and 501.
    EXPECT_EQ(host->getChannelType(98), 500);
    EXPECT_EQ(host->getChannelType(99), 501);
    // One past the end and below zero both answer 0 instead of reading outside the table.
    EXPECT_EQ(host->getChannelType(100), 0);
    EXPECT_EQ(host->getChannelType(-1), 0);
}

TEST_F(StationHostTest, NinetyNineChannelsAreRefusedAndNoThreadStarts) {
    // 99 and the 2 calculated channels would make 101, one more than the table takes.
    control->setChannels(temperatures(99));
    // Connecting still succeeds, because the channels are not counted until startThread().
    ASSERT_TRUE(host->connectToStation(kTestStation, QStringLiteral("/dev/ttyS0"), QString()));
    clocklog_test::ConsoleCapture console;
    EXPECT_FALSE(host->startThread(kTestStation, QString()));
    EXPECT_EQ(host->driverThread(), nullptr);
    // The table stays empty after a refusal; it is not filled with the channels that would have
    // fitted.
    EXPECT_EQ(host->getNumberOfChannels(), 0);
    EXPECT_TRUE(
        console.lines().contains(QStringLiteral("***FATAL*** Too many channels in driver!")));
}

TEST_F(StationHostTest, NamesTheDriversChannelsAndTheCalculatedOnes) {
    control->setChannels({ChannelType::OutsideTemperature, ChannelType::DewPoint},
                         {QStringLiteral("Outside"), QStringLiteral("Dew")});
    connectAndActivate();
    EXPECT_EQ(host->getChannelName(0), QStringLiteral("Outside"));
    EXPECT_EQ(host->getChannelName(1), QStringLiteral("Dew"));
    // With two driver channels the calculated ones move down to 2 and 3. Their index depends on
    // the driver's channel count, so it must not be taken as fixed.
    EXPECT_EQ(host->getChannelName(2), QStringLiteral("Calculated Cloud Base"));
    EXPECT_EQ(host->getChannelName(3), QStringLiteral("Calculated Heat Index"));
    EXPECT_EQ(host->getChannelName(4), QString());
    EXPECT_EQ(host->findChannelOfType(channelCode(ChannelType::DewPoint)), 1);
    EXPECT_EQ(host->findChannelOfType(channelCode(ChannelType::Pressure)), -1);
    EXPECT_EQ(host->findChannelOfType(500), -1) << "calculated channels are not searched";
}

// ---- Channel values -----------------------------------------------------------------------

struct CalculatedCase {
    std::string name;
    std::uint8_t temperature_status;
    std::uint8_t second_status;  // dew point, or humidity
    bool heat_index;             // else cloud base
    bool expect_valid;
};

class CalculatedChannels : public StationHostTest,
                           public ::testing::WithParamInterface<CalculatedCase> {};

TEST_P(CalculatedChannels, ReportTheirValueOnlyWithTheirInputsValid) {
    const CalculatedCase& c = GetParam();
    control->setChannels(
        {ChannelType::OutsideTemperature, ChannelType::DewPoint, ChannelType::OutsideHumidity});
    control->setChannelData(0, ChannelData{30.0f, 0, c.temperature_status});
    // The input that the calculation under test does not use is kept valid, so the case's own two
    // statuses alone decide the outcome.
    control->setChannelData(
        1, ChannelData{20.0f, 0, c.heat_index ? std::uint8_t{1} : c.second_status});
    control->setChannelData(
        2, ChannelData{70.0f, 0, c.heat_index ? c.second_status : std::uint8_t{1}});
    connectAndActivate();
    refresh();

    // The three driver channels take 0 to 2, which leaves 3 for the cloud base and 4 for the heat
    // index.
    const int index = c.heat_index ? 4 : 3;
    // The formulas take Fahrenheit: 30 C is 30 * 9 / 5 + 32 = 86 and 20 C is 68. The heat index is
    // turned back into Celsius for the channel, while the cloud base is reported as the formula
    // returns it.
    const float expected =
        c.heat_index ? (WeatherAlgorithms::calcHeatIndex(86.0f, 70.0f) - 32.0f) * 5.0f / 9.0f
                     : WeatherAlgorithms::calcCloudBase(86.0f, 68.0f);
    EXPECT_EQ(host->getCurrentChannelStatus(index), c.expect_valid);
    // An invalid calculated channel reads 0, which could also be a real value, so readers have to
    // look at the status first.
    EXPECT_FLOAT_EQ(host->getCurrentChannelData(index), c.expect_valid ? expected : 0.0f);
    EXPECT_EQ(host->getCurrentChannelSensorErrorCount(index), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalculatedChannels,
    ::testing::Values(CalculatedCase{"CloudBase", 1, 1, false, true},
                      CalculatedCase{"CloudBaseWithoutTemperature", 0, 1, false, false},
                      CalculatedCase{"CloudBaseWithoutDewPoint", 1, 0, false, false},
                      CalculatedCase{"HeatIndex", 1, 1, true, true},
                      CalculatedCase{"HeatIndexWithoutTemperature", 0, 1, true, false},
                      CalculatedCase{"HeatIndexWithoutHumidity", 1, 0, true, false}),
    clocklog_test::CaseName{});

TEST_F(StationHostTest, DriverChannelsAnswerTheirValueStatusAndErrorCount) {
    control->setChannels({ChannelType::Pressure, ChannelType::SolarRadiation});
    // The three values are the reading, the sensor error count and the status, where 1 is valid.
    // This channel is valid in spite of its 3 errors, so the count does not affect the status.
    control->setChannelData(0, ChannelData{1008.5f, 3, 1});
    control->setChannelData(1, ChannelData{200.0f, 0, 0});
    connectAndActivate();
    EXPECT_FLOAT_EQ(host->getCurrentChannelData(0), 1008.5f) << "before the first refresh too";
    refresh();
    EXPECT_FLOAT_EQ(host->getCurrentChannelData(0), 1008.5f);
    EXPECT_TRUE(host->getCurrentChannelStatus(0));
    EXPECT_EQ(host->getCurrentChannelSensorErrorCount(0), 3);
    EXPECT_FALSE(host->getCurrentChannelStatus(1));
    EXPECT_TRUE(host->channelExists(channelCode(ChannelType::Pressure)));
    // The driver does export this channel, but with status 0. A type counts as existing only while
    // its channel is valid.
    EXPECT_FALSE(host->channelExists(channelCode(ChannelType::SolarRadiation)));
    EXPECT_FALSE(host->channelExists(channelCode(ChannelType::UVIndex)));
    // Two driver channels and two calculated ones use 0 to 3, so 5 lies past the end and answers
    // as invalid with the value 0.
    EXPECT_FALSE(host->getCurrentChannelStatus(5));
    EXPECT_FLOAT_EQ(host->getCurrentChannelData(5), 0.0f);
}

TEST_F(StationHostTest, ConvertsChannelValuesAndAnswersANegativeIndexAsTheDocumentedFallback) {
    // Makes both the value and the code visible in the result: 1000 with code 4 gives 10004, and
    // today's rain of 4 with code 7 gives 47.
    controller.converter = [](float v, DataTypeCode code) { return v * 10.0 + code; };
    control->setChannels({ChannelType::Pressure, ChannelType::RainToday});
    control->setChannelData(0, ChannelData{1000.0f, 0, 1});
    control->setChannelData(1, ChannelData{4.0f, 0, 1});
    connectAndActivate();
    refresh();
    EXPECT_FLOAT_EQ(host->getCurrentChannelDataConverted(0, 4), 10004.0f);
    // A negative index with the rain code gives today's rain...
    EXPECT_FLOAT_EQ(host->getCurrentChannelDataConverted(-1, 7), 47.0f);
    // ...and with any other code a trace and nothing.
    clocklog_test::ConsoleCapture console;
    // The converter would turn 0 with code 4 into 4, so a result of 0 shows that the fallback is
    // returned unconverted.
    EXPECT_FLOAT_EQ(host->getCurrentChannelDataConverted(-1, 4), 0.0f);
    EXPECT_FLOAT_EQ(host->getCurrentChannelData(-1), 0.0f);
    EXPECT_TRUE(
        console.lines().contains(QStringLiteral("Bad channel number in getCurrentChannelData(2)")));
    EXPECT_TRUE(console.lines().contains(
        QStringLiteral("Bad channel number in getCurrentChannelData (1)")));
}

TEST_F(StationHostTest, ADriverWithoutTheOptionalExtrasGetsTheirEmptyAnswers) {
    connectAndActivate();
    EXPECT_EQ(host->getForecastString(), QStringLiteral("N/A"));
    EXPECT_FLOAT_EQ(host->getConvertedRainStormValue(), 0.0f);
    // A missing storm date shows only as an invalid date, so callers have to test isValid() before
    // they use it.
    EXPECT_FALSE(host->geRainStormStartDate().isValid());
}

// ---- Stale data -----------------------------------------------------------------------------

struct StaleCase {
    std::string name;
    double age_s;
    bool stale;
};

class Staleness : public StationHostTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(Staleness, DataOlderThanSixHundredSecondsAreStale) {
    const StaleCase& c = GetParam();
    control->setChannels({ChannelType::OutsideTemperature, ChannelType::RainThisMonth,
                          ChannelType::ExtraTemperature3});
    control->setChannelData(1, ChannelData{40.0f, 0, 1});
    control->setChannelData(2, ChannelData{3.0f, 0, 1});
    connectAndActivate();
    const double start = clock.now();
    control->setReading(ChannelType::OutsideTemperature, 12.5f);
    host->runDriverUpdate();  // a good sample stamps the driver's time
    // Leaves the driver without a new sample, so its time stays at start however often the host
    // refreshes.
    control->clearReadings();
    // Fills the held reading while the data are fresh, so that the stale case has flags to lose.
    // It also counts as the first comms-clear call.
    ASSERT_TRUE(refresh().got_ext_temperature);

    // The limit itself is still fresh: an age of 600.0 passes, and 601.0 is stale.
    clock.setNow(start + c.age_s);
    WeatherReading place;
    // A marker no channel here delivers. If it is still there after the call, the host did not
    // write to the caller's record.
    place.ext_temperature_in_C = -99.0f;
    host->getImmediateWeather(place);
    const WeatherReading held = host->currentReading();
    const SampleReading sample = host->getLatestWeather();

    EXPECT_EQ(host->isDataStale(), c.stale);
    EXPECT_EQ(host->getCommsFlag(), !c.stale);
    if (c.stale) {
        EXPECT_FLOAT_EQ(place.ext_temperature_in_C, -99.0f) << "the caller's copy is left alone";
        EXPECT_FALSE(held.got_ext_temperature);
        EXPECT_FLOAT_EQ(held.ext_temperature_in_C, 12.5f) << "values stay, flags go";
        // T1toT8 counts from zero, so ExtraTemperature3 is found at index 2.
        EXPECT_FALSE(held.T1toT8[2].valid);
        EXPECT_TRUE(held.got_monthly_rain) << "the totals keep their flags";
        // The latest sample follows the same rule as the held reading: current values lose their
        // flags and the rain totals keep theirs.
        EXPECT_FALSE(sample.got_temperature);
        EXPECT_TRUE(sample.got_monthly_rain);
        EXPECT_EQ(controller.commsFails(), 1);
    } else {
        EXPECT_TRUE(place.got_comms);
        EXPECT_TRUE(held.T1toT8[2].valid);
        EXPECT_EQ(controller.commsFails(), 0);
        // One from the refresh before the clock was moved and one from getImmediateWeather(): a
        // fresh refresh reports clear each time, not just after a failure.
        EXPECT_EQ(controller.commsClears(), 2);
    }
    // This is the time of the driver's sample, not of the refresh, so reading the weather again
    // cannot make old data look new.
    EXPECT_DOUBLE_EQ(held.time_of_last_write, start);
}

INSTANTIATE_TEST_SUITE_P(Ages, Staleness,
                         ::testing::Values(StaleCase{"Fresh", 0.0, false},
                                           StaleCase{"SixHundredSeconds", 600.0, false},
                                           StaleCase{"SixHundredAndOneSeconds", 601.0, true}),
                         clocklog_test::CaseName{});

TEST_F(PluginFolders, ADriverThatHasNotDeliveredASampleYetIsFresh) {
    // A driver of its own, so that no other test's samples have stamped its time.
    const QString prefix = prefixWithDriverCopies({QStringLiteral("NeverSampled.so")});
    TestDriverControl* never =
        controlAt(prefix + QStringLiteral("/lib/qnd2/StationPlugins/NeverSampled.so"));
    ASSERT_NE(never, nullptr);
    never->resetScript();
    never->setChannels({ChannelType::OutsideTemperature});
    never->setChannelData(0, ChannelData{5.0f, 0, 1});
    ScopedInstallPrefix scoped(prefix);
    StationPlugInManager host(&controller, &mail);
    host.loadAllBundles();
    ASSERT_TRUE(host.activateDriver(kTestStation));

    WeatherReading place;
    host.getImmediateWeather(place);
    EXPECT_TRUE(place.got_comms);
    EXPECT_TRUE(place.got_ext_temperature);
    // The time stays 0, which the host has to take as no sample yet and not as the start of an
    // age, or a driver that has just started would be reported as stale.
    EXPECT_DOUBLE_EQ(place.time_of_last_write, 0.0);
    EXPECT_FALSE(host.isDataStale());
    EXPECT_EQ(controller.commsClears(), 1);
    EXPECT_TRUE(mail.sent().isEmpty());
}

TEST_F(StationHostTest, StaleAndValidAgainAreMailedWhenDetectedOncePerChange) {
    control->setChannels({ChannelType::OutsideTemperature});
    connectAndActivate();
    const double start = clock.now();
    control->setReading(ChannelType::OutsideTemperature, 10.0f);
    host->runDriverUpdate();
    control->clearReadings();
    refresh();
    // The refresh above found fresh data, so the change to stale that follows is the first thing
    // there is to announce.
    ASSERT_TRUE(mail.sent().isEmpty());

    // No sample is taken anywhere in this test: the refreshes alone announce.
    clocklog_test::ConsoleCapture console;
    clock.setNow(start + 601.0);
    refresh();
    // An assertion, not an expectation, because the lines below index into the list.
    ASSERT_EQ(mail.sent().size(), 1);
    EXPECT_EQ(mail.sent().at(0).subject,
              QStringLiteral("QND:StationPlugInManager: ***Stale Data Alert***"));
    EXPECT_EQ(mail.sent().at(0).address, QStringLiteral("admin@example.invalid"));
    EXPECT_TRUE(mail.sent().at(0).content.contains(QStringLiteral("stale")));
    EXPECT_TRUE(containsLine(controller.logs(),
                             QStringLiteral("StationPlugInManager: ***Data from station is stale "
                                            "(comms failure) - QND will not update data***")));
    EXPECT_TRUE(
        console.lines().contains(QStringLiteral("QND: Sent station stale data problem email")));

    refresh();
    refresh();
    EXPECT_EQ(mail.sent().size(), 1) << "still stale: no second mail";

    control->setReading(ChannelType::OutsideTemperature, 10.5f);
    // The new sample is stamped at the moved clock, so its age is 0 again. The driver update alone
    // sends nothing; the refresh after it notices the change.
    host->runDriverUpdate();
    refresh();
    ASSERT_EQ(mail.sent().size(), 2);
    EXPECT_EQ(mail.sent().at(1).subject,
              QStringLiteral("QND:StationPlugInManager: ***Stale Data Alert Cleared***"));
    EXPECT_EQ(mail.sent().at(1).content,
              QStringLiteral("Data from the station driver has become valid again."));
    EXPECT_TRUE(containsLine(controller.logs(),
                             QStringLiteral("StationPlugInManager: Data from station is now valid "
                                            "(comms failure restored).")));
    // Still valid, so there is no third mail: both directions are announced at the change and not
    // at each refresh.
    refresh();
    EXPECT_EQ(mail.sent().size(), 2);
}

TEST_F(StationHostTest, AStaleMailTheServiceRefusesIsTracedAsFailed) {
    clocklog_test::ScopedSetting noAddress(QStringLiteral("Email1"), "");
    connectAndActivate();
    control->setReading(ChannelType::OutsideTemperature, 10.0f);
    host->runDriverUpdate();
    clocklog_test::ConsoleCapture console;
    // 700 seconds is past the limit of 600, so this refresh finds the data stale and tries to send
    // the mail.
    clock.setNow(clock.now() + 700.0);
    refresh();
    EXPECT_TRUE(mail.sent().isEmpty());
    EXPECT_TRUE(
        console.lines().contains(QStringLiteral("QND: Failed to send stale data problem email")));
}

// ---- Current conditions ---------------------------------------------------------------------

struct ConditionsCase {
    std::string name;
    // No value means that this source has nothing to say and the next one is asked. The same goes
    // for the plug-in's text below.
    std::optional<QString> scripted;
    std::optional<QString> plugin;
    // When set, the expected text is worked out from the formulas in the test, and the expected
    // field is not used.
    bool expect_formula;
    QString expected;
};

class ConditionsOrder : public StationHostTest,
                        public ::testing::WithParamInterface<ConditionsCase> {};

TEST_P(ConditionsOrder, TakesTheScriptingTextThenThePlugInsThenTheFormulas) {
    const ConditionsCase& c = GetParam();
    controller.scripted_conditions = c.scripted;
    controller.plugin_conditions = c.plugin;
    control->setChannels({ChannelType::OutsideTemperature, ChannelType::OutsideHumidity,
                          ChannelType::RainRate, ChannelType::SolarRadiation});
    control->setChannelData(0, ChannelData{20.0f, 0, 1});
    control->setChannelData(1, ChannelData{50.0f, 0, 1});
    control->setChannelData(2, ChannelData{0.0f, 0, 1});
    control->setChannelData(3, ChannelData{800.0f, 0, 1});
    connectAndActivate();
    // The formula takes rain rate, humidity, temperature and solar radiation, an order that
    // differs from the channel order above. The values are the same, so the refresh and the direct
    // call must agree.
    const QString expected =
        c.expect_formula ? WeatherAlgorithms::getCurrentConditionsString(0.0f, 50.0f, 20.0f, 800.0f)
                         : c.expected;
    EXPECT_EQ(refresh().current_conditions.text(), expected);
    // The direct call goes through the same order of sources as the refresh, so a scripted text
    // wins even over values the caller passes in.
    EXPECT_EQ(host->getCurrentConditionsString(0.0f, 50.0f, 20.0f, 800.0f), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionsOrder,
    ::testing::Values(ConditionsCase{"Scripted", QStringLiteral("Fog"), QStringLiteral("Rain"),
                                     false, QStringLiteral("Fog")},
                      ConditionsCase{"PlugIn", std::nullopt, QStringLiteral("Rain"), false,
                                     QStringLiteral("Rain")},
                      ConditionsCase{"Formulas", std::nullopt, std::nullopt, true, QString()}),
    clocklog_test::CaseName{});

// ---- History, sleep and wake ------------------------------------------------------------------

TEST_F(StationHostTest, HistoryRequestsReachTheDriverAndClearTheCallersRecord) {
    connectAndActivate();
    const QDateTime minute = QDateTime::fromSecsSinceEpoch(1262304000, Qt::UTC);
    HistoricalReading archived{};
    archived.ext_temperature_in_C = 7.5f;
    archived.got_ext_temperature = true;
    control->addHistoricalRecord(minute, archived);

    HistoricalReading record;
    // Filled with a pattern that is not zero, so that the comparison below proves the host cleared
    // the record itself.
    std::memset(&record, 0xAB, sizeof record);
    // An hour away from the one archived record, so the request finds nothing. The caller's record
    // is cleared all the same and holds no leftovers after a failure.
    EXPECT_FALSE(host->getHistoricalFromHW(minute.addSecs(3600), &record));
    const HistoricalReading cleared{};
    // Compares raw bytes, padding included, so the whole record has to be cleared and not just the
    // fields in use.
    EXPECT_EQ(std::memcmp(&record, &cleared, sizeof record), 0);

    EXPECT_TRUE(host->getHistoricalFromHW(minute, &record));
    EXPECT_FLOAT_EQ(record.ext_temperature_in_C, 7.5f);
    EXPECT_TRUE(host->getOldestHistoricalFromHW(&record));
    EXPECT_FALSE(host->downloadHistoricalFromHW(minute));
    // Four history requests were made on the host, and three are expected at the driver under this
    // name.
    EXPECT_EQ(control->calls().filter(QStringLiteral("getHistoricalFromHW:")).size(), 3);
    EXPECT_EQ(host->stopCount(), 0) << "every pause was undone";

    host->doSleep();
    host->doAwake();
    host->showHardwarePrefs();
    const QStringList calls = control->calls();
    // Earlier tests of history have already filled the call list, so only its last three entries
    // are compared, in order.
    EXPECT_EQ(calls.mid(calls.size() - 3),
              (QStringList{QStringLiteral("sleep"), QStringLiteral("awake"),
                           QStringLiteral("showPrefs")}));
}

// ---- Services offered to drivers --------------------------------------------------------------

TEST_F(StationHostTest, LogLinesAlertsAndProgressFromOtherThreadsReachTheMainThread) {
    std::thread driverSide([this] {
        host->logString(QStringLiteral("from the driver thread"));
        host->showHistoricalProgress(200.0);
        host->updateHistoricalProgress(50.0);
        host->closeHistoricalProgress();
        host->performCriticalAlertWithQuit(QStringLiteral("Rain collector"),
                                           QStringLiteral("Unsupported collector size."));
    });
    driverSide.join();
    // Joining is not enough, since the calls are handed over to the main thread, which has to run
    // them first. The alert is requested last, so its arrival is taken as the sign that the log
    // line and the progress calls are through as well.
    EXPECT_TRUE(qnd::test::waitUntil([this] { return !controller.alerts().isEmpty(); }));
    EXPECT_TRUE(containsLine(controller.logs(), QStringLiteral("from the driver thread")));
    EXPECT_EQ(controller.progress(),
              (QStringList{QStringLiteral("show:200"), QStringLiteral("update:50"),
                           QStringLiteral("close")}));
    // value(0) gives an empty list when there is no alert, so the comparison fails cleanly where
    // at(0) would stop the program.
    EXPECT_EQ(controller.alerts().value(0),
              (QStringList{QStringLiteral("Rain collector"),
                           QStringLiteral("Unsupported collector size.")}));
    EXPECT_TRUE(controller.mainThreadCallsOnMainThread());
}

TEST_F(StationHostTest, AdminMailsGoToTheAdministratorAddressAndNowhereWithoutOne) {
    // The body comes first and the subject second. Both are strings, so swapping them would
    // compile, and the checks below are what would catch it.
    EXPECT_TRUE(host->sendAdminEmail(QStringLiteral("body"), QStringLiteral("subject")));
    ASSERT_EQ(mail.sent().size(), 1);
    EXPECT_EQ(mail.sent().at(0).address, QStringLiteral("admin@example.invalid"));
    EXPECT_EQ(mail.sent().at(0).subject, QStringLiteral("subject"));
    EXPECT_EQ(mail.sent().at(0).content, QStringLiteral("body"));

    clocklog_test::ScopedSetting noAddress(QStringLiteral("Email1"), "");
    EXPECT_FALSE(host->sendAdminEmail(QStringLiteral("body"), QStringLiteral("subject")));
    EXPECT_EQ(mail.sent().size(), 1);
}

struct AngleCase {
    std::string name;
    float current;
    float wanted;
    // Positive is clockwise. The plain difference is brought into the half turn on either side:
    // from 350 to 10 it is -340 + 360 = 20, and from 80 to 300 it is 220 - 360 = -140.
    float expected;
};

class AngularDifference : public StationHostTest,
                          public ::testing::WithParamInterface<AngleCase> {};

TEST_P(AngularDifference, IsTheShortestSignedTurn) {
    const AngleCase& c = GetParam();
    EXPECT_FLOAT_EQ(host->GetAngularDiff(c.current, c.wanted), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, AngularDifference,
    ::testing::Values(AngleCase{"ClockwiseAcrossNorth", 350.0f, 10.0f, 20.0f},
                      AngleCase{"AnticlockwiseAcrossNorth", 10.0f, 350.0f, -20.0f},
                      AngleCase{"WithinAQuadrant", 100.0f, 130.0f, 30.0f},
                      AngleCase{"OppositeSidesTheShortWay", 80.0f, 300.0f, -140.0f}),
    clocklog_test::CaseName{});

TEST_F(StationHostTest, TheStationLocationsStoreIsTheDriversDataManager) {
    controller.store.daily_rain = 3.5f;
    controller.store.rain_units = 1;
    QNDDataManagerAPI* data = host->get_QNDdatamanager();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getDailyRain(), 3.5f);
    // 7 is the rain code, as in the conversion test above, so the answer is the store's rain unit.
    EXPECT_EQ(data->get_units(7), 1);
    controller.store.daily_rain = 4.0f;
    EXPECT_EQ(data->getDailyRain(), 4.0f) << "read afresh outside the driver's calls";
    // Without a store the host hands out a null pointer, so a driver has to check the result
    // before using it. The pointer is looked up at each request, as the earlier one was valid.
    controller.have_store = false;
    EXPECT_EQ(host->get_QNDdatamanager(), nullptr);
}

}  // namespace
