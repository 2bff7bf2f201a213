// The driver as the host meets it: a plug-in in the station plug-in folder.

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPluginLoader>

#include "drivers/api/StationPlugInProtocol.h"
#include "platform/Paths.h"
#include "support/FakeStationHost.h"
#include "support/TestSupport.h"

namespace {

// The path names the built shared library itself, so these tests need the driver already built and
// placed in the station plug-in folder.
QString pluginPath() {
    return qnd::paths::stationPluginDir() + QStringLiteral("/NibbleSerialDriver.so");
}

TEST(NibbleSerialPlugin, LoadsAsAStationDriverAndSaysWhoItIs) {
    QPluginLoader loader(pluginPath());
    EXPECT_EQ(loader.metaData().value(QStringLiteral("IID")).toString(),
              QStringLiteral(QND_STATION_PLUGIN_IID));
    // The cast succeeds only if the loaded object declares the station interface to Qt. A failed
    // load also ends here, because instance() then returns null and errorString() says why.
    auto* driver = qobject_cast<StationPlugInProtocol*>(loader.instance());
    ASSERT_NE(driver, nullptr) << loader.errorString().toStdString();

    // The host keeps a driver for the life of the process; so does this test.
    static qnd::test::FakeStationHost* host = new qnd::test::FakeStationHost;
    host->logs.clear();  // a repeated run meets the same plug-in and host again
    driver->initWithQND(host);
    EXPECT_EQ(host->logs, QStringList{QStringLiteral("NibbleSerialDriver driver initialising.")});
    EXPECT_EQ(driver->interfaceVersion(), kStationPlugInInterfaceVersion);
    EXPECT_EQ(driver->driverVersion(), 110u);
    EXPECT_EQ(driver->getName(), QStringLiteral("La Crosse NibbleSerialDriver"));
    EXPECT_EQ(driver->getUpdateRateInSeconds(), 1.0f);
    EXPECT_FALSE(driver->isIPBased());
    EXPECT_EQ(driver->getNumberOfChannels(), 26u);
    EXPECT_FALSE(driver->getForecastString().has_value());
    EXPECT_FALSE(driver->getRainStormValue().has_value());
    EXPECT_FALSE(driver->getRainStormStartDate().has_value());
    // Only initWithQND has run, with no port opened and no cycle made, so the time of the last
    // update is still zero.
    EXPECT_EQ(driver->getTimeOfLastUpdate(), 0.0);
}

TEST(NibbleSerialPlugin, ExportsOnlyThePluginEntryPoints) {
    QByteArray out;
    const int rc = qnd::test::runProgram(QStringLiteral("nm"),
                                         {QStringLiteral("-D"), QStringLiteral("-C"),
                                          QStringLiteral("--defined-only"), pluginPath()},
                                         {}, &out);
    ASSERT_EQ(rc, 0);
    QStringList ours;
    for (const QByteArray& line : out.split('\n')) {
        // A line of nm reads "address type symbol". Taking everything from field 2 on keeps
        // demangled names whole, since they may contain spaces of their own.
        const QString symbol = QString::fromUtf8(line).section(QLatin1Char(' '), 2);
        for (const char* mark : {"Skeleton", "Nibble", "WS2300", "ws2300", "serialDriver",
                                 "HWSetupWindow", "StationPlugIn"}) {
            if (symbol.contains(QLatin1String(mark))) ours.append(symbol);
        }
    }
    EXPECT_TRUE(ours.isEmpty()) << ours.join(QLatin1Char('\n')).toStdString();
    // This entry point must be present. It also proves that nm listed something, as an empty
    // listing would pass the check above.
    EXPECT_TRUE(out.contains("qt_plugin_instance"));
}

}  // namespace
