// The driver as the host meets it: a plug-in in the station plug-in folder.

#include <gtest/gtest.h>

#include <QPluginLoader>

#include "drivers/NetLoggerDriver/NetLoggerHost_fixture.h"
#include "drivers/api/StationPlugInProtocol.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace {

QString pluginPath() {
    return qnd::paths::stationPluginDir() + QStringLiteral("/NetLoggerDriver.so");
}

TEST(NetLoggerPlugin, LoadsAsAStationDriver) {
    QPluginLoader loader(pluginPath());
    // Loads the library and creates its root object; the result is null when either fails, and the
    // loader then holds the reason.
    QObject* root = loader.instance();
    ASSERT_NE(root, nullptr) << qPrintable(loader.errorString());
    // The cast gives null if the plug-in does not declare the station interface, even though the
    // library loaded.
    auto* driver = qobject_cast<StationPlugInProtocol*>(root);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->interfaceVersion(), kStationPlugInInterfaceVersion);
    EXPECT_EQ(driver->driverVersion(), 200u);
    EXPECT_EQ(driver->getName(), QStringLiteral("Davis WeatherLink I.P."));
    EXPECT_EQ(driver->getUpdateRateInSeconds(), 1.0f);
    EXPECT_TRUE(driver->isIPBased());
    EXPECT_EQ(driver->getNumberOfChannels(), 63u);
    // The driver has been given no host and no connection here, so these getters have to answer
    // from its initial state.
    EXPECT_EQ(driver->getConsoleBatteryVoltage(), 0.0f);
    EXPECT_EQ(driver->getNumberOfTxBatteries(), 0);
    EXPECT_EQ(driver->configurationWindowController(), nullptr);
    EXPECT_EQ(driver->getTimeOfLastUpdate(), 0.0);
    // The optional operations are offered; before any packet the forecast is rule 0's.
    EXPECT_EQ(driver->getForecastString(),
              std::optional<QString>(QStringLiteral("Mostly clear and cooler.")));
    EXPECT_EQ(driver->getRainStormValue(), std::optional<float>(0.0f));
    EXPECT_TRUE(driver->getRainStormStartDate().has_value());
}

TEST(NetLoggerPlugin, ExportsOnlyThePluginEntryPoints) {
    QByteArray out;
    ASSERT_EQ(qnd::test::runProgram(QStringLiteral("nm"),
                                    {QStringLiteral("-D"), QStringLiteral("-C"),
                                     QStringLiteral("--defined-only"), pluginPath()},
                                    {}, &out),
              0);
    QStringList ours;
    for (const QByteArray& line : out.split('\n')) {
        // A line reads address, type, name. Taking everything from the third field on keeps
        // demangled names with spaces whole: "0000000000001230 T f(int, char)" gives "f(int,
        // char)". Shorter lines give an empty string, which matches nothing.
        const QString symbol = QString::fromUtf8(line).section(QLatin1Char(' '), 2);
        if (symbol.contains(QLatin1String("Skeleton")) ||
            symbol.contains(QLatin1String("NetLogger")) ||
            symbol.contains(QLatin1String("nlgr::")) || symbol.contains(QLatin1String("vantage::")))
            ours.append(symbol);
    }
    // Joins the names into the message, so a failure shows which symbols leaked.
    EXPECT_TRUE(ours.isEmpty()) << ours.join(QLatin1Char('\n')).toStdString();
    // Also guards the check above, which an empty listing would pass.
    EXPECT_TRUE(out.contains("qt_plugin_instance"));
}

}  // namespace
