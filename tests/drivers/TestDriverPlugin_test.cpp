// The test station driver, loaded the way the host loads every driver: as a Qt
// plug-in, from the build's folder of test-only drivers (QND2 must never see it).

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <optional>

#include "drivers/api/StationPlugInProtocol.h"
#include "drivers/skeleton/ReaderMarkers.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "support/FakeStationHost.h"
#include "support/TestSupport.h"
#include "tests/drivers/TestDriver/TestDriverControl.h"

namespace {

using qnd::test::FakeStationHost;

// The metadata and symbol tests use this same path, so they inspect the very file that
// pluginRoot() loads. The .so suffix is spelled out, which ties these tests to platforms that name
// plug-ins that way.
QString testDriverPath() {
    return qnd::test::testStationPluginDir() + QStringLiteral("/TestDriver.so");
}

// The plug-in is loaded once for the process and never unloaded, as the host does.
QObject* pluginRoot() {
    // The initialiser runs on the first call only. The result of load() is not looked at here:
    // after a failed load instance() returns null, and SetUp() reports that with the path.
    static QPluginLoader* loader = [] {
        auto* l = new QPluginLoader(testDriverPath());
        l->load();
        return l;
    }();
    return loader->instance();
}

// Drivers keep their host for ever; one host outlives every test here.
FakeStationHost& sharedHost() {
    // The host is allocated and never deleted, so no static destructor can take it away at exit
    // while the plug-in still holds its address.
    static FakeStationHost* host = new FakeStationHost;
    return *host;
}

// The plug-in object and the host are shared by all tests of the process, while the clock belongs
// to a single test. SetUp() therefore has to undo what an earlier test scripted before it
// initialises the driver again.
class TestDriverPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        QObject* root = pluginRoot();
        ASSERT_NE(root, nullptr) << "cannot load " << testDriverPath().toStdString();
        // Both casts look at the same root object: one gives the interface the host uses, the
        // other the test-only controls. qobject_cast returns null when the plug-in does not
        // declare that interface.
        driver = qobject_cast<StationPlugInProtocol*>(root);
        control = qobject_cast<TestDriverControl*>(root);
        ASSERT_NE(driver, nullptr);
        ASSERT_NE(control, nullptr);
        control->resetScript();
        control->useClock(&clock);
        // The lists are emptied before initWithQND(), so what the driver logs while initialising
        // is still there when the test body starts.
        host().logs.clear();
        host().mails.clear();
        driver->initWithQND(&host());
    }
    void TearDown() override {
        // The clock is a member of the fixture and dies with it, but the driver lives on and must
        // not keep its address. The check is needed because googletest runs TearDown() even after
        // a fatal failure in SetUp(), when control may still be null.
        if (control) control->useClock(nullptr);
    }
    static FakeStationHost& host() { return sharedHost(); }

    // Nothing here advances this clock, so an update made during a test is stamped exactly 2000.0.
    qnd::ManualClock clock{2000.0};
    StationPlugInProtocol* driver = nullptr;
    TestDriverControl* control = nullptr;
};

TEST(StationPluginFolder, TestFolderHoldsTheTestDriverAsAPluginOfTheStationInterface) {
    const QDir folder(qnd::test::testStationPluginDir());
    ASSERT_TRUE(folder.exists()) << folder.path().toStdString();
    EXPECT_TRUE(folder.entryList(QDir::Files).contains(QStringLiteral("TestDriver.so")));
    // The host can tell a station driver from anything else in the folder before
    // it creates an object.
    QPluginLoader loader(testDriverPath());
    // metaData() reads the JSON embedded in the library, so the interface id can be compared
    // without calling instance().
    EXPECT_EQ(loader.metaData().value(QStringLiteral("IID")).toString(),
              QStringLiteral(QND_STATION_PLUGIN_IID));
}

// QND2 lists every driver in its plug-in folder in the station set-up window; a
// driver made for the tests must not be one of them.
TEST(StationPluginFolder, ProductFolderHoldsNoTestDriver) {
    const QDir tests(qnd::test::testStationPluginDir());
    const QStringList testDrivers = tests.entryList(QDir::Files);
    // With an empty list the loop below would pass without proving anything, so an empty test
    // folder stops the test here.
    ASSERT_FALSE(testDrivers.isEmpty()) << tests.path().toStdString();
    const QDir product(qnd::paths::stationPluginDir());
    // Canonical paths resolve symbolic links, so two spellings of one folder count as equal. A
    // product folder that does not exist gives an empty path, which differs from the test
    // folder's, and the loop then has no files to look at.
    EXPECT_NE(QFileInfo(product.path()).canonicalFilePath(),
              QFileInfo(tests.path()).canonicalFilePath());
    for (const QString& name : product.entryList(QDir::Files)) {
        EXPECT_FALSE(testDrivers.contains(name))
            << name.toStdString() << " is in " << product.path().toStdString();
    }
}

TEST(StationPluginFolder, DriversExportOnlyThePluginEntryPoints) {
    // Every driver carries its own copy of the skeleton; a copy visible to the
    // dynamic linker would bind the next driver loaded to the first one's code.
    QByteArray out;
    // The options ask nm for the dynamic symbols only (-D), with readable C++ names (-C), and
    // leave out those the library merely imports.
    const int rc = qnd::test::runProgram(QStringLiteral("nm"),
                                         {QStringLiteral("-D"), QStringLiteral("-C"),
                                          QStringLiteral("--defined-only"), testDriverPath()},
                                         {}, &out);
    ASSERT_EQ(rc, 0);
    QStringList ours;
    for (const QByteArray& line : out.split('\n')) {
        // A line reads "address type name". Taking everything from the third field on keeps names
        // that contain spaces whole, such as "f(int, char)". The empty piece after the last
        // newline gives an empty name, which matches none of the three words.
        const QString symbol = QString::fromUtf8(line).section(QLatin1Char(' '), 2);
        if (symbol.contains(QLatin1String("Skeleton")) ||
            symbol.contains(QLatin1String("TestDriver")) ||
            symbol.contains(QLatin1String("StationPlugIn"))) {
            ours.append(symbol);
        }
    }
    EXPECT_TRUE(ours.isEmpty()) << ours.join(QLatin1Char('\n')).toStdString();
    // This also keeps the check above honest: output without any symbols would leave the list
    // empty too, but fails here.
    EXPECT_TRUE(out.contains("qt_plugin_instance"));
}

TEST_F(TestDriverPlugin, AnswersTheInterfaceVersionItWasBuiltWith) {
    EXPECT_EQ(driver->interfaceVersion(), kStationPlugInInterfaceVersion);
    EXPECT_EQ(driver->getName(), QStringLiteral("Test Station"));
    // Comparing the whole list shows that initialising logs this one line and nothing else.
    EXPECT_EQ(host().logs, QStringList{QStringLiteral("TestDriver driver initialising.")});
}

TEST_F(TestDriverPlugin, ChannelsAnswerTheirScriptOrTheCheckedReading) {
    struct Row {
        ChannelType type;
        std::optional<float> reading;      // what the station answers
        // An empty optional means that nothing is fixed. That differs from ChannelData{}, which
        // fixes a default record: the RainThisMonth row expects it to read as no value with status
        // 0.
        std::optional<ChannelData> fixed;  // what the test fixes instead
        std::optional<float> value;        // expected; unset: not checked
        std::uint8_t status;
        int error_delta;  // growth of the channel's sensor error count
    };
    // The counter rows follow from the six scripted readings: temperature, humidity, wind speed
    // and wind direction are good (4), the rain rate goes unanswered (1 timeout) and the pressure
    // is implausible (1). The average and the gust both equal 12.0 because that is the only wind
    // speed read.
    const Row rows[] = {
        {ChannelType::OutsideTemperature, 21.5f, {}, 21.5f, 1, 0},
        {ChannelType::OutsideHumidity, 57.9f, {}, 57.0f, 1, 0},  // whole percent
        {ChannelType::WindSpeed, 12.0f, {}, 12.0f, 1, 0},
        {ChannelType::WindDirection, 270.0f, {}, 270.0f, 1, 0},
        {ChannelType::RainRate, kNoAnswerMarker, {}, {}, 0, 0},
        {ChannelType::Pressure, 1250.0f, {}, {}, 0, 1},  // outside its window
        {ChannelType::SolarRadiation, {}, ChannelData{480.0f, 7, 1}, 480.0f, 1, 7},
        {ChannelType::RainThisMonth, {}, ChannelData{}, kNoChannelValue, 0, 0},
        {ChannelType::GoodComms, {}, {}, 4.0f, 1, 0},
        {ChannelType::CommsTimeouts, {}, {}, 1.0f, 1, 0},
        {ChannelType::ImplausibleReadings, {}, {}, 1.0f, 1, 0},
        {ChannelType::AverageWindSpeed, {}, {}, 12.0f, 1, 0},
        {ChannelType::Gust15Minutes, {}, {}, 12.0f, 1, 0},
        // The first gust keeps its direction until a window publishes one.
        {ChannelType::GustDirection15Minutes, {}, {}, {}, 1, 0},
    };
    QList<ChannelType> types;
    for (const Row& r : rows) types.append(r.type);
    // The channels are set in row order, so i below is both the row and the channel number.
    // Readings are scripted by type, fixed data by channel number.
    control->setChannels(types);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        if (rows[i].reading) control->setReading(rows[i].type, *rows[i].reading);
        if (rows[i].fixed) control->setChannelData(i, *rows[i].fixed);
    }
    ASSERT_GE(driver->initialiseComms(QStringLiteral("/dev/ttyTest0")), 0);
    driver->prepareToRun();
    QList<ChannelData> before;
    // Error counts are noted before the single update, so that only their growth is judged and not
    // what the driver had already counted.
    for (int i = 0; i < int(std::size(rows)); ++i) before.append(driver->getChannelData(i));
    driver->updateData();

    ASSERT_EQ(driver->getNumberOfChannels(), std::size(rows));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(channelCode(r.type));
        EXPECT_EQ(driver->getChannelType(i), r.type);
        const ChannelData d = driver->getChannelData(i);
        if (r.value) {
            EXPECT_FLOAT_EQ(d.value, *r.value);
        }
        EXPECT_EQ(d.status, r.status);
        // A fixed record brings its own count, which the snapshot already contains. Subtracting it
        // would give 7 - 7 = 0 instead of the expected 7, so the base is 0 here.
        const int base = r.fixed ? 0 : before[i].sensor_error_count;
        EXPECT_EQ(d.sensor_error_count - base, r.error_delta);
    }
    EXPECT_EQ(driver->getAndResetHighestRainRate(), 0.0f);  // the only rain rate went unanswered
    EXPECT_EQ(driver->getTimeOfLastUpdate(), 2000.0);
}

TEST_F(TestDriverPlugin, ChannelsItDoesNotHaveAnswerOutOfRangeAfterALogLine) {
    const int past = int(driver->getNumberOfChannels());
    // These are the nearest invalid numbers on either side: one below the first channel and one
    // past the last.
    for (int channel : {-1, past}) {
        SCOPED_TRACE(channel);
        host().logs.clear();
        EXPECT_EQ(driver->getChannelType(channel), ChannelType::OutOfRange);
        const ChannelData d = driver->getChannelData(channel);
        EXPECT_EQ(d.value, kNoChannelValue);
        EXPECT_EQ(d.sensor_error_count, 0);
        EXPECT_EQ(d.status, 0);
        // Asking for the name adds no log line: the list compared next holds only the type and
        // value messages.
        EXPECT_TRUE(driver->getChannelName(channel).isEmpty());
        EXPECT_EQ(
            host().logs,
            (QStringList{QStringLiteral("TestDriver driver - Get channel type hit default!"),
                         QStringLiteral("TestDriver driver - Get channel value hit default!")}));
    }
    // A driver may claim more channels than it can answer for (the host refuses
    // one with too many).
    control->setReportedChannelCount(99);
    // Only the claimed count changes. Channel 98 lies within the 99 claimed, yet it is still
    // answered as out of range.
    EXPECT_EQ(driver->getNumberOfChannels(), 99u);
    EXPECT_EQ(driver->getChannelType(98), ChannelType::OutOfRange);
}

TEST_F(TestDriverPlugin, ConnectAndProbeFailWhenScriptedAndTheCallsAreRecorded) {
    const struct {
        bool connect_fails;
        // All four combinations are tried, to show that neither switch affects the other call.
        bool test_fails;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        // The trace shows the two flags as digits, so "10" is the case where only connecting
        // fails.
        SCOPED_TRACE(std::to_string(c.connect_fails) + std::to_string(c.test_fails));
        control->clearCalls();
        control->setConnectFails(c.connect_fails);
        control->setTestFails(c.test_fails);
        EXPECT_EQ(driver->testForStation(QStringLiteral("10.0.0.5:22222")), !c.test_fails);
        const std::int32_t fd = driver->initialiseComms(QStringLiteral("/dev/ttyUSB1"));
        EXPECT_EQ(fd >= 0, !c.connect_fails);
        // The expected list is the same in all four cases: a call that fails is recorded like one
        // that succeeds.
        EXPECT_EQ(control->calls(), (QStringList{QStringLiteral("testForStation:10.0.0.5:22222"),
                                                 QStringLiteral("initialiseComms:/dev/ttyUSB1")}));
    }
}

TEST_F(TestDriverPlugin, ElevenCyclesWithoutAnswersResetTheComms) {
    // The same port name is stored in the defaults and passed to initialiseComms(), and the
    // reconnect expected at the end must carry it.
    qnd::Defaults::standard().setString(QStringLiteral("stationCommsPort1"),
                                        QStringLiteral("/dev/ttyTest9"));
    control->setReading(ChannelType::OutsideTemperature, 18.0f);
    ASSERT_GE(driver->initialiseComms(QStringLiteral("/dev/ttyTest9")), 0);
    driver->prepareToRun();
    // Whatever balance earlier tests left, enough good cycles bring it to 0.
    for (int i = 0; i < 11; ++i) driver->updateData();
    control->setReading(ChannelType::OutsideTemperature, kNoAnswerMarker);
    for (int i = 0; i < 10; ++i) driver->updateData();
    // The ten unanswered cycles are dropped from the record, so the list below shows the eleventh
    // alone: the update first, then close, wait and reopen in that order.
    control->clearCalls();
    driver->updateData();
    EXPECT_EQ(
        control->calls(),
        (QStringList{QStringLiteral("updateData"), QStringLiteral("closeComms"),
                     QStringLiteral("wait:10"), QStringLiteral("initialiseComms:/dev/ttyTest9")}));
    // The count covers the whole test, as SetUp() emptied the list. It must be fatal, because the
    // next line reads the second entry.
    ASSERT_EQ(host().mails.size(), 2);
    EXPECT_EQ(host().mails[1].first, QStringLiteral("Comms reset successful."));
}

TEST_F(TestDriverPlugin, AnswersArchiveRecordsWithinTheirMinute) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1700000040, Qt::UTC);  // 22:14:00
    HistoricalReading older{};
    older.ext_temperature_in_C = 4.5f;
    older.got_ext_temperature = true;
    HistoricalReading newer{};
    newer.et_1hour = 0.25f;
    // The newer record is added first, so the oldest one cannot be found by taking the first that
    // was added.
    control->addHistoricalRecord(t, newer);
    control->addHistoricalRecord(t.addSecs(-600), older);

    HistoricalReading r{};
    // 22:14:59 still falls in the record's minute. One second later, at 22:15:00, a minute begins
    // that has no record.
    EXPECT_TRUE(driver->getHistoricalFromHW(t.addSecs(59), &r));
    EXPECT_EQ(r.et_1hour, 0.25f);
    EXPECT_FALSE(driver->getHistoricalFromHW(t.addSecs(60), &r));
    EXPECT_TRUE(driver->getOldestHistoricalFromHW(&r));
    // Only the older record was given 4.5, so this value shows that r was filled from the record
    // of 22:04:00.
    EXPECT_EQ(r.ext_temperature_in_C, 4.5f);
    EXPECT_TRUE(r.got_ext_temperature);
}

}  // namespace
