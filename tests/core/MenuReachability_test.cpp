// What the user reaches from the main window's menus, driven as the user drives
// them: Station Settings opens the connected driver's own window, where a new
// archive period reaches the console (without a station the log says why nothing
// opens); Configure Comms asks first, and its "Configure Comms & Exit" forgets the
// connection and quits, so that the next start opens the station set-up window;
// Update Now turns the graph control panel's spinner of the location being
// fetched, and stops it when the fetch is over; the imagery viewer, opened from
// the Window menu and open at quit, is open again after a restart.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPluginLoader>
#include <QProgressBar>
#include <QPushButton>

#include "core/controller/LaunchedWindow.h"
#include "core/controller_fixture.h"
#include "core/windows/GraphPanelWindows.h"
#include "core/windows/MainWindowWithMenus.h"
#include "core/windows/QNDMainWindow.h"
#include "peers/console_sim/ConsoleSimProcess.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/SettingsCatalogue.h"
#include "support/TestSupport.h"
#include "tests/drivers/TestDriver/TestDriverControl.h"

using namespace controller_test;

namespace {

class MenuReachabilityTest : public ControllerTest {
protected:
    /// A built station driver in the scratch install's plug-in folder.
    void installDriver(const QString& source, const QString& fileName) {
        const QString folder = install_.prefix() + QStringLiteral("/lib/qnd2/StationPlugins");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(source, folder + u'/' + fileName));
    }
    /// The test driver, scripted from a fresh start, as the connected serial station.
    TestDriverControl* connectTestStation() {
        const QString built = qnd::test::testStationPluginDir() + QStringLiteral("/TestDriver.so");
        installDriver(built, QStringLiteral("TestDriver.so"));
        QPluginLoader loader(built);
        auto* control = qobject_cast<TestDriverControl*>(loader.instance());
        if (!control) return nullptr;
        control->resetScript();
        setting("stationDriverName1", "Test Station");
        setting("stationCommsPort1", "/dev/ttyTest0");
        return control;
    }
    static QWidget* topLevel(const char* className) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->inherits(className)) return w;
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(MenuReachabilityTest, StationSettingsOpensTheConnectedDriversWindowAndANewPeriodReachesIt) {
    // The simulator is found beside the tests in the build tree, not in the
    // scratch install.
    qnd::paths::setInstallPrefixOverride(QString());
    qnd::test::ConsoleSimProcess sim;
    const bool started = sim.start({QStringLiteral("--archive-period"), QStringLiteral("30"),
                                    QStringLiteral("--archive-records"), QStringLiteral("5")});
    qnd::paths::setInstallPrefixOverride(install_.prefix());
    ASSERT_TRUE(started) << sim.errorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(
        installDriver(qnd::test::productStationPluginDir() + QStringLiteral("/NetLoggerDriver.so"),
                      QStringLiteral("NetLoggerDriver.so")));
    setting("stationDriverName1", "Davis WeatherLink I.P.");
    const QByteArray address = sim.address().toUtf8();
    setting("stationIPAddress1", address.constData());
    setting("ArchivePeriod", "30");
    startUp();
    ASSERT_EQ(setupWindowOpened_, 0) << "the station is set up and connected";
    // As a user would meet it: the driver has read the console at least once.
    ASSERT_TRUE(
        qnd::test::waitUntil([&] { return sim.stat(QStringLiteral("loop_packets")) >= 1; }));

    mainWindow()->showStationSettingsAction()->trigger();
    QWidget* window = topLevel("nlgr::HWSetupWindowNetLoggerDriver");
    ASSERT_NE(window, nullptr) << "the network logger's own window is shown";
    auto* period = window->findChild<QComboBox*>();
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->currentData().toInt(), 30) << "read from the console";

    const int index = period->findData(120);
    ASSERT_GE(index, 0);
    period->setCurrentIndex(index);
    Q_EMIT period->activated(index);
    auto* sheet = window->findChild<QMessageBox*>();
    ASSERT_NE(sheet, nullptr);
    QAbstractButton* ok = nullptr;
    for (QAbstractButton* b : sheet->buttons())
        if (b->text() == QStringLiteral("OK")) ok = b;
    ASSERT_NE(ok, nullptr);
    ok->click();

    EXPECT_TRUE(qnd::test::waitUntil([&] { return sim.stat(QStringLiteral("setper")) == 1; }));
    EXPECT_EQ(sim.stat(QStringLiteral("period")), 120);
    EXPECT_EQ(qnd::Defaults::standard().get(qnd::setting::ArchivePeriod), 120);
    window->close();
}

TEST_F(MenuReachabilityTest, StationSettingsWithoutAStationSaysWhyNothingOpens) {
    startUp();
    ASSERT_EQ(setupWindowOpened_, 1) << "no station is set up";
    mainWindow()->showStationSettingsAction()->trigger();
    EXPECT_EQ(count(QStringLiteral(
                  "No weather station is connected, so there are no station settings to show. "
                  "Set the station up with File > Configure Comms...")),
              1);
}

TEST_F(MenuReachabilityTest, ConfigureCommsAsksAndOnlyItsExitForgetsTheStation) {
    const struct {
        const char* name;
        int answer;
        bool forgotten;
    } cases[] = {
        {"Cancel", 0, false},
        {"Configure Comms & Exit", 1, true},
    };
    TestDriverControl* control = connectTestStation();
    ASSERT_NE(control, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        qnd::Defaults::standard().set(qnd::setting::stationCommsPort1,
                                      QStringLiteral("/dev/ttyTest0"));
        windows_.setupWindowOpened = 0;
        startUp();
        ASSERT_EQ(setupWindowOpened_, 0);
        alerts_.clear();
        alertAnswers_ = {c.answer};
        mainWindow()->configureCommsAction()->trigger();

        ASSERT_EQ(alerts_.size(), 1);
        EXPECT_EQ(alerts_[0].style, AlertRequest::Style::Critical);
        EXPECT_EQ(alerts_[0].title, QStringLiteral("Configure Comms"));
        EXPECT_FALSE(alerts_[0].text.isEmpty());
        EXPECT_EQ(alerts_[0].buttons, (QStringList{QStringLiteral("Cancel"),
                                                   QStringLiteral("Configure Comms & Exit")}));
        EXPECT_EQ(qnd::Defaults::standard().get(qnd::setting::stationCommsPort1).isEmpty(),
                  c.forgotten);
        EXPECT_EQ(controller().shuttingDown(), c.forgotten);

        // The next start.
        relaunch();
        startUp();
        EXPECT_EQ(setupWindowOpened_, c.forgotten ? 1 : 0);
    }
}

TEST_F(MenuReachabilityTest, UpdateNowTurnsTheSpinnerOfTheFetchedLocationUntilItsFetchEnds) {
    ASSERT_NE(connectTestStation(), nullptr);
    // The station's location is skipped; the second is fetched through a decoder
    // that is not installed, which ends the fetch at the clock service's next turn.
    setting("Location1InUse", "NO");
    setting("Location2InUse", "YES");
    setting("Location3InUse", "NO");
    setting("Location2decoderName", "Absent Decoder");
    startUp();
    ASSERT_EQ(setupWindowOpened_, 0);
    mainWindow()->showVControllerAction()->trigger();
    ASSERT_NE(windows_.graphPanels(), nullptr);
    QNDControlPanel* panel = windows_.graphPanels()->panels().vertical();
    const auto turning = [panel](int n) { return panel->lookupProgress(n)->isVisibleTo(panel); };

    mainWindow()->updateNowAction()->trigger();
    EXPECT_FALSE(turning(1));
    EXPECT_TRUE(turning(2));
    EXPECT_FALSE(turning(3));

    clock_.advance(1.0);
    EXPECT_TRUE(qnd::test::waitUntil([&] { return !turning(2); }));
    EXPECT_FALSE(turning(1));
    EXPECT_FALSE(turning(3));
}

TEST_F(MenuReachabilityTest, TheImageryViewerOpenAtQuitIsOpenAfterARestart) {
    ASSERT_NE(connectTestStation(), nullptr);
    startUp();
    ASSERT_EQ(setupWindowOpened_, 0);
    ASSERT_EQ(topLevel("QNDImageViewer"), nullptr);
    QAction* item = nullptr;
    for (QAction* a : mainWindow()->launchedWindowActions())
        if (a->data().toInt() == static_cast<int>(LaunchedWindowId::ImageViewer)) item = a;
    ASSERT_NE(item, nullptr);
    windows_.mainWindow()->updateWindowItems();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_NE(topLevel("QNDImageViewer"), nullptr);

    controller().applicationShouldTerminate();
    relaunch();
    ASSERT_EQ(topLevel("QNDImageViewer"), nullptr);
    startUp();
    EXPECT_NE(topLevel("QNDImageViewer"), nullptr);
}
