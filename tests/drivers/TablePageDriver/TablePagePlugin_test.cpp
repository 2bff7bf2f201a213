// The driver as the host meets it: its channels, the plug-in in the station
// plug-in folder, and its preferences window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QPluginLoader>
#include <QProgressBar>

#include "drivers/TablePageDriver/HWSetupWindowTablePageDriver.h"
#include "drivers/TablePageDriver/tablepage_fixture.h"
#include "drivers/api/StationPlugInProtocol.h"
#include "platform/Paths.h"
#include "support/FakeStationHost.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

// The position in this table is the channel number, so the order matters as much as the entries:
// index 5 must be "Precipitation total" with type 11. Types are written as plain integers so that
// renumbering the ChannelType values fails the test instead of passing unnoticed.
const struct {
    const char* name;
    int type;
} kChannels[] = {
    {"Ext. temperature", 1},
    {"Ext. humidity", 12},
    {"Dew Point", 2},
    {"Pressure", 4},
    {"Precipitation per hour", 9},
    {"Precipitation total", 11},
    {"Wind speed", 5},
    {"Wind direction", 7},
    {"Average wind direction", 8},
    {"Wind chill", 3},
    {"Wind speed (10 Min. average)", 6},
    {"Wind gust (1 Min)", 15},
    {"Wind gust (5 Mins)", 16},
    {"Wind gust (10 Mins)", 17},
    {"Wind gust (15 Mins)", 18},
    {"Wind gust direction (1 Min)", 19},
    {"Wind gust direction (5 Mins)", 20},
    {"Wind gust direction (10 Mins)", 21},
    {"Wind gust direction (15 Mins)", 22},
    {"Solar Radiation", 23},
    {"Comms Count", 1000},
    {"Comms Errors (Timeout)", 1001},
    {"Comms Errors (Error Check Fail)", 1002},
    {"Sensor Errors", 1003},
};

using TablePageChannels = TablePageDriverTest;

TEST_F(TablePageChannels, NamesAndTypesOfEveryChannel) {
    // Fatal, because the loop below asks the driver for every index of the table.
    ASSERT_EQ(driver->getNumberOfChannels(), std::size(kChannels));
    for (int c = 0; c < static_cast<int>(std::size(kChannels)); ++c) {
        EXPECT_EQ(driver->getChannelName(c), QString::fromLatin1(kChannels[c].name)) << c;
        EXPECT_EQ(static_cast<int>(driver->getChannelType(c)), kChannels[c].type) << c;
    }
    // Looking up a valid channel's name or type must log nothing; the one line comes from
    // initWithQND() in the fixture.
    EXPECT_EQ(host.logs.size(), 1);  // the initialising line only
}

TEST_F(TablePageChannels, AChannelOutOfRangeIsLoggedAndAnsweredEmpty) {
    // Valid channels are 0 to 23, so -1 and 24 are the nearest misses on either side.
    for (int c : {-1, 24, 25, 1000}) {
        SCOPED_TRACE(c);
        host.logs.clear();
        EXPECT_TRUE(driver->getChannelName(c).isEmpty());
        EXPECT_EQ(driver->getChannelType(c), ChannelType::OutOfRange);
        const ChannelData data = driver->getChannelData(c);
        // A reading that cannot be had is marked twice, by the value -10000 and by status 0.
        EXPECT_EQ(data.value, -10000.0f);
        EXPECT_EQ(data.status, 0);
        EXPECT_EQ(data.sensor_error_count, 0);
        // Three calls leave two lines: getChannelName() answers empty without logging, and the
        // other two log in the order they were called. For channel 24 the second line reads "Chan
        // requested was 24, max is 23."
        EXPECT_EQ(host.logs,
                  (QStringList{QStringLiteral("TablePageDriver - Get channel type hit default!"),
                               QStringLiteral("TablePageDriver driver - Get channel value hit "
                                              "default! Chan requested was %1, max is 23.")
                                   .arg(c)}));
    }
}

TEST_F(TablePageChannels, AnswersForWhatItDoesNotHave) {
    HistoricalReading record;
    EXPECT_FALSE(driver->getHistoricalFromHW(QDateTime::currentDateTimeUtc(), &record));
    EXPECT_FALSE(driver->getOldestHistoricalFromHW(&record));
    EXPECT_EQ(driver->downloadHistoricalFromHW(), 0);
    // isNull() is stricter than the isEmpty() used for channel names: an empty but non-null string
    // would fail here.
    EXPECT_TRUE(driver->getBatteryName(0).isNull());
    EXPECT_EQ(driver->getConsoleBatteryVoltage(), 0.0f);
    EXPECT_EQ(driver->getPSUVoltage(), 0.0f);
    EXPECT_EQ(driver->getNumberOfTxBatteries(), 0);
    EXPECT_EQ(driver->configurationWindowController(), nullptr);
    driver->prepareToRun();
    EXPECT_EQ(host.logs.last(), QStringLiteral("TablePageDriver Driver Running."));
}

// --- The plug-in ------------------------------------------------------------------

QString pluginPath() {
    // The tests below work on the built library in the plug-in folder, not on the driver class
    // linked into the test program, so the plug-in has to be built and in place first.
    return qnd::paths::stationPluginDir() + QStringLiteral("/TablePageDriver.so");
}

TEST(TablePagePlugin, LoadsAsAStationDriverAndSaysWhoItIs) {
    QPluginLoader loader(pluginPath());
    // The IID is read from the file's metadata, which Qt can do without loading the library; the
    // loading happens at instance() below.
    EXPECT_EQ(loader.metaData().value(QStringLiteral("IID")).toString(),
              QStringLiteral(QND_STATION_PLUGIN_IID));
    // Null either when the library did not load or when its root object does not offer this
    // interface. errorString() explains the first case.
    auto* driver = qobject_cast<StationPlugInProtocol*>(loader.instance());
    ASSERT_NE(driver, nullptr) << loader.errorString().toStdString();

    // The host keeps a driver for the life of the process; so does this test.
    static FakeStationHost* host = new FakeStationHost;
    host->logs.clear();  // a repeated run meets the same plug-in and host again
    // The loader going out of scope does not unload the library, so the root object outlives this
    // test and may still hold the host pointer. A host on the stack would leave it dangling.
    driver->initWithQND(host);
    EXPECT_EQ(host->logs, QStringList{QStringLiteral("TablePageDriver driver initialising.")});
    EXPECT_EQ(driver->interfaceVersion(), kStationPlugInInterfaceVersion);
    EXPECT_EQ(driver->driverVersion(), 110u);
    EXPECT_EQ(driver->getName(), QStringLiteral("TablePageDriver (Web)"));
    EXPECT_EQ(driver->getUpdateRateInSeconds(), 3.0f);
    EXPECT_TRUE(driver->isIPBased());
    EXPECT_EQ(driver->getNumberOfChannels(), 24u);
    EXPECT_EQ(driver->getChannelName(19), QStringLiteral("Solar Radiation"));
    EXPECT_FALSE(driver->getForecastString().has_value());
    EXPECT_FALSE(driver->getRainStormValue().has_value());
    EXPECT_FALSE(driver->getRainStormStartDate().has_value());
    // No connect or update has run, so the time of the last update is still zero, and the optional
    // values above are empty.
    EXPECT_EQ(driver->getTimeOfLastUpdate(), 0.0);
}

TEST(TablePagePlugin, ExportsOnlyThePluginEntryPoints) {
    QByteArray out;
    // -D lists the dynamic symbols, which are what other libraries can see, and -C demangles them
    // so that the class names can be searched as text.
    const int rc = runProgram(QStringLiteral("nm"),
                              {QStringLiteral("-D"), QStringLiteral("-C"),
                               QStringLiteral("--defined-only"), pluginPath()},
                              {}, &out);
    ASSERT_EQ(rc, 0);
    QStringList ours;
    for (const QByteArray& line : out.split('\n')) {
        // A line of nm has an address, a type letter and a name. Taking everything from the third
        // field on keeps demangled names whole, since these may contain spaces themselves, as in
        // "f(char const*)". The empty piece after the last newline gives an empty name and matches
        // nothing.
        const QString symbol = QString::fromUtf8(line).section(QLatin1Char(' '), 2);
        for (const char* mark : {"Skeleton", "TablePage", "tablepage", "HWSetupWindow",
                                 "StationPlugIn", "GustWindows"}) {
            if (symbol.contains(QLatin1String(mark))) ours.append(symbol);
        }
    }
    EXPECT_TRUE(ours.isEmpty()) << ours.join(QLatin1Char('\n')).toStdString();
    // Also guards the check above, which an empty listing would pass.
    EXPECT_TRUE(out.contains("qt_plugin_instance"));
}

// --- The preferences window ---------------------------------------------------------

class TablePageWindow : public TablePageDriverTest {
protected:
    // Runs before the fixture's members are destroyed, so the windows go before the driver they
    // point to. No event loop runs between tests, so deletions queued by close() have to be
    // delivered by hand; otherwise the windows would still be counted by the next test.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<HWSetupWindowTablePageDriver*>(w)) w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Searches the application's top-level widgets because showPrefs() is not asked for a handle
    // to what it opened. Hidden windows are found as well.
    QList<HWSetupWindowTablePageDriver*> windows() const {
        QList<HWSetupWindowTablePageDriver*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<HWSetupWindowTablePageDriver*>(w)) found << window;
        }
        return found;
    }
};

TEST_F(TablePageWindow, OpensANewWindowEachTimeWhoseControlsChangeNothing) {
    connectTo(stationRows());
    cycle();
    const QString url = driver->stationURL();
    // A copy, so the comparisons at the end are against the state before any window was opened.
    const WeatherReading before = driver->publishedReading();

    driver->showPrefs();
    driver->showPrefs();
    const QList<HWSetupWindowTablePageDriver*> opened = windows();
    // Fatal, as first() must not be called on an empty list. The null checks further down are
    // fatal for the same reason: the controls are used right after them.
    ASSERT_EQ(opened.size(), 2);
    HWSetupWindowTablePageDriver* window = opened.first();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->controller(), driver.get());
    ASSERT_NE(window->statusText, nullptr);
    ASSERT_NE(window->statusSpinner, nullptr);
    ASSERT_NE(window->setHardwareClockCB, nullptr);
    ASSERT_NE(window->archivePeriodMenu, nullptr);
    ASSERT_NE(window->powerStatus, nullptr);
    ASSERT_NE(window->clockSyncSettings, nullptr);
    ASSERT_NE(window->clearRainFallCB, nullptr);

    // click() goes through the signal connections as a user's click would, and the handlers are
    // then also called directly.
    window->clearRainFallCB->click();
    window->setHardwareClockCB->click();
    window->handleClearRain();
    window->setupDataLogger();
    window->setClock();
    EXPECT_EQ(driver->stationURL(), url);
    EXPECT_EQ(driver->publishedReading().total_rain_in_mm, before.total_rain_in_mm);
    // An unchanged count of good reads shows that no control set off a read of the station.
    EXPECT_EQ(driver->publishedReading().good_comms, before.good_comms);
    EXPECT_EQ(windows().size(), 2);  // no sheet or other window opened
}

}  // namespace
}  // namespace qnd::test
