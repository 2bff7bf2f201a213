// The controller's start-up: the stages in their order, the wait for the station
// set-up window (said in the log where nobody can see it), settings that cannot be
// saved, the first start of a home told from a change of station, and the worker
// chain that the hellos drive to "QND is running...", with one to three FTP queues,
// the first sample armed by the alert cycle's hello, and hellos that arrive late
// because the main thread was busy.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTextBrowser>
#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/controller_fixture.h"
#include "core/runtime/ControllerAlerts.h"
#include "core/windows/BootWindow.h"
#include "core/windows/LogWindow.h"
#include "core/windows/QNDMainWindow.h"
#include "platform/Defaults.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/SettingsCatalogue.h"
#include "store/QNDDataManager.h"
#include "store/windows/StatsWindow.h"
#include "support/StandardErrorCapture.h"
#include "support/TestSupport.h"

using namespace controller_test;

namespace {

/// The log's word that start-up waits for a set-up window nobody can see: it names
/// the settings file of this home, where the settings to set go.
QString waitsUnseen() {
    return QStringLiteral(
               "No weather station is set up, and there is no display to show the set-up window "
               "on: start-up waits for it. Quit QND, set stationCommsPort1 (or stationIPAddress1) "
               "and stationDriverName1 in the settings file %1 (man QND2 lists the driver "
               "names), then start QND again.")
        .arg(QDir::homePath() + QStringLiteral("/.config/Quillmoor/QND2.conf"));
}

/// The entries that tell a worker of the chain has reported in, in the order they
/// came. The statistics thread starts beside the chain, so its hello may come
/// anywhere among them.
QStringList hellos(const QStringList& entries) {
    QStringList out;
    for (const QString& e : entries) {
        if (e == QStringLiteral("Stats manager thread is running.")) continue;
        if (e.endsWith(QStringLiteral(" is running.")) ||
            e == QStringLiteral("Imagery threads are running.") ||
            e == QStringLiteral("QND is running...")) {
            out.append(e);
        }
    }
    return out;
}

using StartupTest = ControllerTest;

TEST_F(StartupTest, StagesRunInOrderAndWaitForTheSetUpWindow) {
    startUp();

    const QStringList expected = {
        QStringLiteral("Launching watchdog thread..."),
        QStringLiteral("Loading decoders..."),
        QStringLiteral("Initialising video..."),
        QStringLiteral("Setting up locations. Please wait, this can take some time..."),
        QStringLiteral("Loading Location 1..."),
        QStringLiteral("Loading Location 2..."),
        QStringLiteral("Loading Location 3..."),
        QStringLiteral("Starting Stats..."),
        QStringLiteral("Initialising algorithms..."),
        QStringLiteral("Station Driver Manager loading..."),
    };
    int last = -1;
    for (const QString& step : expected) {
        const int at = indexOf(step);
        EXPECT_GT(at, last) << step.toStdString();
        last = at;
    }
    const QStringList all = entries();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_TRUE(all.at(indexOf(QStringLiteral("Launching watchdog thread...")) + 1)
                    .startsWith(QStringLiteral("Quillmoor Nimbus Desk V2.10 Build 1813. ")));

    // No station is set up: the set-up window is shown and start-up waits for it.
    EXPECT_EQ(setupWindowOpened_, 1);
    EXPECT_EQ(count(waitsUnseen()), 0);
    EXPECT_FALSE(controller().areWeBooted());
    EXPECT_TRUE(bootWindow()->isVisible());
    clock_.advance(30.0);
    EXPECT_EQ(count(QStringLiteral("Launching imagery threads...")), 0);
    EXPECT_EQ(controller().conditionsTexts().get(0), QStringLiteral("N/A"));
    EXPECT_EQ(mainWindow()->statusText(), QStringLiteral("Quillmoor Nimbus Desk V2.10 Build 1813"));

    // Confirming the window goes on a second later.
    controller().startContinueToBoot();
    clock_.advance(0.9);
    EXPECT_FALSE(controller().areWeBooted());
    clock_.advance(0.1);
    EXPECT_TRUE(controller().areWeBooted());
    EXPECT_EQ(count(QStringLiteral("Launching imagery threads...")), 1);
    EXPECT_TRUE(waitForEntry(QStringLiteral("QND is running...")));
}

// Without a display (an offscreen start) nobody sees the set-up window, nor the log
// window: the log says why start-up goes no further and what to set in which file, and so
// does standard error, though the log is not copied to the console.
TEST_F(StartupTest, WithoutADisplayTheLogSaysWhyStartUpWaitsForTheSetUpWindow) {
    windows_.setupWindowSeen = false;
    setting(QStringLiteral("CopyLogCB"), "NO");
    QByteArray written;
    {
        const qnd::test::StandardErrorCapture standardError;
        ASSERT_TRUE(standardError.capturing());
        startUp();
        written = standardError.text();
    }
    EXPECT_EQ(setupWindowOpened_, 1);
    EXPECT_EQ(count(waitsUnseen()), 1);
    EXPECT_GT(indexOf(waitsUnseen()), indexOf(QStringLiteral("Station Driver Manager loading...")));
    EXPECT_FALSE(controller().areWeBooted());

    EXPECT_EQ(written.split('\n').count(waitsUnseen().toUtf8()), 1) << written.constData();
    // The other entries stay in the log, as the switch says.
    EXPECT_FALSE(written.contains("Loading Location 1...")) << written.constData();
}

// Settings that cannot be saved are told once a run, in the log and in an alert
// naming the file and the reason; the thread whose write failed goes on at once.
TEST_F(StartupTest, SettingsThatCannotBeSavedAreToldOnceWithoutHoldingTheWriterUp) {
    startUp();
    qnd::Defaults& settings = qnd::Defaults::standard();
    ASSERT_TRUE(settings.synchronize());
    const QString file = settings.filePath();
    const QString folder = QFileInfo(file).path();
    // A file in the settings folder's place stops every write, root's too.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".kept")));
    ASSERT_TRUE(qnd::test::writeFile(folder, "not a folder"));
    const auto putBack = qScopeGuard([&] {
        QFile::remove(folder);
        QDir().rename(folder + QStringLiteral(".kept"), folder);
    });
    QCoreApplication::processEvents();
    alerts_.clear();

    std::thread writer([&settings] {
        settings.setString(QStringLiteral("SampleTime"), QStringLiteral("300"));
        EXPECT_FALSE(settings.synchronize());
    });
    writer.join();
    EXPECT_TRUE(alerts_.isEmpty()) << "the writer waited for the alert";
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !alerts_.isEmpty(); }));
    const AlertRequest told = alerts_.first();
    EXPECT_EQ(told.title, QStringLiteral("Settings Not Saved"));
    EXPECT_EQ(told.style, AlertRequest::Style::Warning);
    EXPECT_EQ(told.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(told.text.startsWith(
        QStringLiteral("QND could not save its settings. Couldn't write \"%1\": \"%2\" is a file, "
                       "not a folder.")
            .arg(file, folder)))
        << told.text.toStdString();
    EXPECT_EQ(count(told.text), 1);

    // Later failures in the run say nothing more.
    settings.setString(QStringLiteral("SampleTime"), QStringLiteral("200"));
    EXPECT_FALSE(settings.synchronize());
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts_.size(), 1);
    EXPECT_EQ(count(told.text), 1);
}

TEST_F(StartupTest, InitRegistersTheSettingsMakesTheFoldersAndNotesTheBuild) {
    setting("buildNumber", nullptr);
    controller().init();
    EXPECT_EQ(qnd::Defaults::standard().integerForKey(QStringLiteral("buildNumber")), 1813);
    EXPECT_EQ(qnd::Defaults::standard().stringForKey(QStringLiteral("SampleTime")),
              QStringLiteral("600"));
    const QString support = qnd::paths::applicationSupport();
    for (const char* folder : {"/QNDCustomWeb", "/QNDMedia/Pictures", "/QNDWeb"}) {
        EXPECT_TRUE(QDir(support + QLatin1String(folder)).exists()) << folder;
    }
}

TEST_F(StartupTest, TheControllerRunsWithWindowsThatAreNoWidgets) {
    useHeadlessWindows_ = true;
    const qsizetype widgets = QApplication::allWidgets().size();
    ASSERT_TRUE(bootToRunning());
    // It made no widget of its own: everything it showed went through the interfaces.
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_EQ(headless_.seen.setupWindowOpened, 1);
    EXPECT_TRUE(headless_.seen.mainShown) << "the menus are within reach";
    EXPECT_EQ(headless_.seen.statusText, QStringLiteral("Quillmoor Nimbus Desk V2.10 Build 1813"));
    EXPECT_GE(count(QStringLiteral("Launching watchdog thread...")), 1);
}

// ---- The backup question of a new build ----

struct FirstStartCase {
    const char* name;
    QStringList files;  // below the data folder before the start; "" the folder alone
    bool asked;
};

class FirstStartTest : public ControllerTest, public ::testing::WithParamInterface<FirstStartCase> {
protected:
    FirstStartTest() {
        setting("buildNumber", nullptr);
        QDir(qnd::paths::dataFolder()).removeRecursively();
    }
    ~FirstStartTest() override {
        QDir(qnd::paths::dataFolder()).removeRecursively();
        for (const QString& entry :
             QDir(qnd::paths::library()).entryList({QStringLiteral("QNDData_Backup_*")}))
            QDir(qnd::paths::library() + QLatin1Char('/') + entry).removeRecursively();
    }
};

TEST_P(FirstStartTest, AsksForABackupOnlyWhenThereIsDataToBackUp) {
    const FirstStartCase c = GetParam();
    const QString data = qnd::paths::dataFolder();
    for (const QString& file : c.files) {
        if (file.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/Location1/2024")));
        } else {
            ASSERT_TRUE(qnd::test::writeFile(data + QLatin1Char('/') + file, QByteArray("x")));
        }
    }
    alertAnswers_ = {1};  // Skip Backup, should it be asked
    startUp();
    QStringList titles;
    for (const AlertRequest& a : alerts_) titles.append(a.title);
    EXPECT_EQ(titles.contains(QStringLiteral("QND Updated")), c.asked)
        << titles.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(ends_.isEmpty());
    // The new build is noted either way: the next start asks nothing.
    EXPECT_EQ(qnd::Defaults::standard().integerForKey(QStringLiteral("buildNumber")), 1813);
}

INSTANTIATE_TEST_SUITE_P(
    NewBuild, FirstStartTest,
    ::testing::Values(FirstStartCase{"brand_new_install", {}, false},
                      FirstStartCase{"folders_without_files", {QString()}, false},
                      FirstStartCase{
                          "a_month_file", {QStringLiteral("Location1/2019/3_QND_Data.qn2")}, true},
                      FirstStartCase{"a_journal", {QStringLiteral("Journal.xml")}, true}),
    clocklog_test::CaseName());

// ---- A first start on a fresh home ----

// The home's lock is taken first and keeps its file in the data folder, so the data
// folder is there before any data manager looks for it. The first start is still
// said in the log and told from a change of station: a new station chosen in the
// set-up window of a first start is no change of hardware, one chosen later is.
class FreshHomeTest : public ControllerTest {
protected:
    FreshHomeTest() { QDir(qnd::paths::dataFolder()).removeRecursively(); }
    ~FreshHomeTest() override {
        relaunch();
        lock_.reset();
        QDir(qnd::paths::dataFolder()).removeRecursively();
    }
    /// A start as the program makes one (the lock, then the controller) up to the
    /// station set-up window, confirmed with `driver` chosen in it.
    void startAndChoose(const char* driver) {
        relaunch();
        lock_.reset();
        lock_ = std::make_unique<qnd::InstanceLock>(QStringLiteral("QND2"));
        const qnd::Result<bool> taken = lock_->acquire();
        ASSERT_TRUE(taken.ok() && taken.value) << taken.status.message().toStdString();
        dataFolderMadeAtStart_ = lock_->madeDataFolder();
        alerts_.clear();
        startUp();
        qnd::Defaults::standard().setString(QStringLiteral("stationDriverName1"),
                                            QString::fromLatin1(driver));
        controller().startContinueToBoot();
        clock_.advance(1.0);
        ASSERT_TRUE(controller().areWeBooted());
    }
    bool hardwareChangeTold() const {
        return std::any_of(alerts_.begin(), alerts_.end(), [](const AlertRequest& a) {
            return a.title == QStringLiteral("Hardware change detected");
        });
    }

    std::unique_ptr<qnd::InstanceLock> lock_;
};

TEST_F(FreshHomeTest, TheFirstStartIsSaidAndToldFromAChangeOfStation) {
    const QString made = QStringLiteral("Made data directory in ~/Library");
    setting("stationDriverName1", "First Station");

    ASSERT_NO_FATAL_FAILURE(startAndChoose("Second Station"));
    EXPECT_EQ(count(made), 1);
    EXPECT_GT(indexOf(made), indexOf(QStringLiteral("Loading Location 1...")));
    ASSERT_NE(controller().get_QNDdatamanager(0), nullptr);
    EXPECT_TRUE(controller().get_QNDdatamanager(0)->wasQNDInstalled());
    EXPECT_FALSE(hardwareChangeTold());

    ASSERT_NO_FATAL_FAILURE(startAndChoose("Third Station"));
    EXPECT_EQ(count(made), 0);
    EXPECT_FALSE(controller().get_QNDdatamanager(0)->wasQNDInstalled());
    EXPECT_TRUE(hardwareChangeTold());
}

// ---- The menus stay within reach ----

struct MenuWindowCase {
    const char* name;
    const char* logWinOpen;
    const char* CCWinOpen;
    bool mainShown;
    bool logShown;
};

class MenuWindowTest : public ControllerTest,
                       public ::testing::WithParamInterface<MenuWindowCase> {};

TEST_P(MenuWindowTest, AWindowWithTheMenusIsShownAtStart) {
    const MenuWindowCase c = GetParam();
    setting("logWinOpen", c.logWinOpen);
    setting("CCWinOpen", c.CCWinOpen);
    ASSERT_TRUE(bootToRunning());
    EXPECT_EQ(mainWindow()->isVisible(), c.mainShown);
    EXPECT_EQ(logWindow()->isVisible(), c.logShown);
    EXPECT_TRUE(menuWindows()->anyShown());
}

INSTANTIATE_TEST_SUITE_P(
    Start, MenuWindowTest,
    ::testing::Values(MenuWindowCase{"nothing_else_open", "NO", "NO", true, false},
                      MenuWindowCase{"the_log_carries_them", "YES", "NO", false, true},
                      MenuWindowCase{"the_gauges_open", "NO", "YES", true, false},
                      MenuWindowCase{"both_open", "YES", "YES", true, true}),
    clocklog_test::CaseName());

TEST_F(StartupTest, TheLogWindowCarriesTheMainWindowsMenus) {
    startUp();
    const auto* bar = logWindow()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions(), mainWindow()->menuBar()->actions());
    // Quit is among them, and the statistics window opens from them.
    QStringList items;
    for (const QAction* menu : bar->actions()) {
        for (const QAction* item : menu->menu()->actions()) items.append(item->text());
    }
    EXPECT_TRUE(items.contains(QStringLiteral("Quit QND")))
        << items.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Statistics")))
        << items.join(QLatin1Char(',')).toStdString();
}

TEST_F(StartupTest, TheStatisticsOpenFromTheMenuAndReopenAtTheNextStart) {
    setting("StatsWinOpen", "NO");
    ASSERT_TRUE(bootToRunning());
    ASSERT_NE(statsWindow(), nullptr);
    EXPECT_FALSE(statsWindow()->isVisible());
    mainWindow()->showStatsAction()->trigger();
    EXPECT_TRUE(statsWindow()->isVisible());
    EXPECT_TRUE(qnd::Defaults::standard().boolForKey(QStringLiteral("StatsWinOpen")));
}

TEST_F(StartupTest, TheStatisticsOpenAtStartAreAskedForWithoutAStall) {
    // The statistics thread's hello is answered by asking it for the text. Had the
    // main thread waited for that request while the thread waited for its hello to be
    // taken, each would have waited a whole second on the other.
    setting("StatsWinOpen", "YES");
    ASSERT_TRUE(bootToRunning());
    ASSERT_NE(statsWindow(), nullptr);
    EXPECT_TRUE(statsWindow()->isVisible());
    ASSERT_TRUE(waitForEntry(QStringLiteral("Stats manager thread is running.")));
    // The request and the text it brings back both arrive.
    ASSERT_TRUE(qnd::test::waitUntil([&] {
        return !statsWindow()->isBusy() && !statsWindow()->textView()->toPlainText().isEmpty();
    }));
    EXPECT_TRUE(statsWindow()->textView()->toPlainText().contains(QStringLiteral("Statistics")));
    EXPECT_EQ(controller().getMainThreadPort()->missedDeadlines(kStatsThreadHello), 0);
}

struct LastWindowCase {
    const char* name;
    int answer;  // 0 Keep Running, 1 Quit QND
    bool quits;
};

class LastMenuWindowTest : public ControllerTest,
                           public ::testing::WithParamInterface<LastWindowCase> {};

TEST_P(LastMenuWindowTest, ClosingItAsksWhetherToQuit) {
    const LastWindowCase c = GetParam();
    setting("logWinOpen", "NO");
    setting("CCWinOpen", "NO");
    ASSERT_TRUE(bootToRunning());
    ASSERT_TRUE(mainWindow()->isVisible());
    const qsizetype before = alerts_.size();
    alertAnswers_ = {c.answer};
    mainWindow()->close();

    ASSERT_EQ(alerts_.size(), before + 1);
    EXPECT_EQ(alerts_.last().title, QStringLiteral("Keep QND running?"));
    EXPECT_EQ(alerts_.last().buttons,
              QStringList({QStringLiteral("Keep Running"), QStringLiteral("Quit QND")}));
    EXPECT_EQ(controller().shuttingDown(), c.quits);
    EXPECT_EQ(count(QStringLiteral("QND - shutdown complete...")), c.quits ? 1 : 0);
    // Kept running, the window goes; quitting, it stays until the end.
    EXPECT_EQ(mainWindow()->isVisible(), c.quits);
}

INSTANTIATE_TEST_SUITE_P(Close, LastMenuWindowTest,
                         ::testing::Values(LastWindowCase{"keep_running", 0, false},
                                           LastWindowCase{"quit", 1, true}),
                         clocklog_test::CaseName());

TEST_F(StartupTest, ClosingAWindowWithTheMenusWhileAnotherIsOpenAsksNothing) {
    setting("logWinOpen", "YES");
    setting("CCWinOpen", "YES");
    ASSERT_TRUE(bootToRunning());
    const qsizetype before = alerts_.size();
    mainWindow()->close();
    EXPECT_FALSE(mainWindow()->isVisible());
    // Closed by the user, each stays closed at the next start.
    EXPECT_FALSE(qnd::Defaults::standard().get(qnd::setting::CCWinOpen));
    EXPECT_TRUE(qnd::Defaults::standard().get(qnd::setting::logWinOpen));
    // The log window is now the last one with the menus.
    alertAnswers_ = {0};
    logWindow()->close();
    ASSERT_EQ(alerts_.size(), before + 1);
    EXPECT_EQ(alerts_.last().title, QStringLiteral("Keep QND running?"));
    EXPECT_FALSE(logWindow()->isVisible());
    EXPECT_FALSE(controller().shuttingDown());
    EXPECT_FALSE(qnd::Defaults::standard().get(qnd::setting::logWinOpen));
}

TEST_F(StartupTest, AStationThatDoesNotAnswerIsForgottenAndTheSetUpWindowOpens) {
    setting("stationCommsPort1", "/dev/nonexistent-station");
    setting("stationDriverName1", "NoSuchDriver");
    startUp();
    ASSERT_EQ(alerts_.size(), 1);
    EXPECT_EQ(alerts_[0].title, QStringLiteral("Weather Station Not Found"));
    EXPECT_EQ(alerts_[0].style, AlertRequest::Style::Critical);
    EXPECT_TRUE(
        qnd::Defaults::standard().stringForKey(QStringLiteral("stationCommsPort1")).isEmpty());
    EXPECT_EQ(setupWindowOpened_, 1);
    EXPECT_FALSE(controller().areWeBooted());
}

// A quit (a signal, the menu, the session's end) while a start-up question waits has
// shut the program down in order before the question returns: the start-up goes no
// further, and the question is never taken for its default button.
struct QuitAtQuestionCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    const char* title;        // the question the quit comes at
    const char* nextEntry;    // what the start-up would have logged next, if anything
    const char* stationPort;  // stationCommsPort1 after the quit
};

class QuitAtQuestionTest : public ControllerTest,
                           public ::testing::WithParamInterface<QuitAtQuestionCase> {
protected:
    // Whatever an earlier test left in the data folder asks questions of its own.
    QuitAtQuestionTest() { QDir(qnd::paths::dataFolder()).removeRecursively(); }
};

TEST_P(QuitAtQuestionTest, TheStartUpGoesNoFurtherAndNothingOfTheDefaultIsDone) {
    const QuitAtQuestionCase& c = GetParam();
    for (const auto& [key, value] : c.settings) setting(QString::fromLatin1(key), value);
    alertAnswers_ = {AlertAnswer::closedByQuit()};
    startUp();
    ASSERT_EQ(alerts_.size(), 1);
    EXPECT_EQ(alerts_[0].title, QString::fromLatin1(c.title));
    EXPECT_EQ(count(QStringLiteral("QND - shutdown complete...")), 1);
    if (c.nextEntry) {
        EXPECT_EQ(indexOf(QString::fromLatin1(c.nextEntry)), -1);
    }
    EXPECT_EQ(qnd::Defaults::standard().get(qnd::setting::stationCommsPort1),
              QString::fromLatin1(c.stationPort));
    EXPECT_EQ(setupWindowOpened_, 0);
    EXPECT_FALSE(controller().areWeBooted());
    EXPECT_TRUE(ends_.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Questions, QuitAtQuestionTest,
                         ::testing::Values(
                             // "Continue To Run" would go on to the locations.
                             QuitAtQuestionCase{
                                 "WebCamNotFound",
                                 {{"WebCamGlobalEnabled", "YES"},
                                  {"webCamSource", "0"},
                                  {"MissingWebCamStopsLaunch", "YES"}},
                                 "QND - Web Cam Not Found",
                                 "Setting up locations. Please wait, this can take some time...",
                                 ""},
                             // "OK" would forget the station and open the set-up window.
                             QuitAtQuestionCase{"WeatherStationNotFound",
                                                {{"stationCommsPort1", "/dev/nonexistent-station"},
                                                 {"stationDriverName1", "NoSuchDriver"}},
                                                "Weather Station Not Found",
                                                nullptr,
                                                "/dev/nonexistent-station"}),
                         [](const ::testing::TestParamInfo<QuitAtQuestionCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(StartupTest, ANetworkStationIsSetUpByItsAddressAlone) {
    setting("stationIPAddress1", "127.0.0.1:22222");
    // The connection fails (no such driver), which is the alert; what matters here is
    // that the address counted as a set-up station.
    EXPECT_TRUE(controller().checkStationCommsSetup());
    setting("stationIPAddress1", "");
    EXPECT_FALSE(controller().checkStationCommsSetup());
    setting("stationCommsPort1", "/dev/ttyUSB0");
    EXPECT_TRUE(controller().checkStationCommsSetup());
}

// ---- The worker chain ----

struct ChainCase {
    const char* name;
    const char* setting;  // numberOfFTPThreads as stored
    int queues;           // FTP queues that run
    bool warned;          // the setting was out of range
};

class ChainTest : public ControllerTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainTest, HellosStartTheNextWorkerUpToTheLast) {
    const ChainCase c = GetParam();
    setting("numberOfFTPThreads", c.setting);
    ASSERT_TRUE(bootToRunning());

    QStringList expected = {QStringLiteral("Watchdog thread is running."),
                            QStringLiteral("Imagery threads are running."),
                            QStringLiteral("Wunderground update thread is running."),
                            QStringLiteral("CWOP update thread is running."),
                            QStringLiteral("Custom Web pages update thread is running.")};
    for (int q = 1; q <= c.queues; ++q) {
        expected.append(QStringLiteral("FTP thread %1 is running.").arg(q));
    }
    expected += {QStringLiteral("Custom CGI thread is running."),
                 QStringLiteral("Alerts monitoring thread is running."),
                 QStringLiteral("Simple web pages thread is running."),
                 QStringLiteral("QND is running...")};
    EXPECT_EQ(hellos(entries()), expected);
    EXPECT_TRUE(waitForEntry(QStringLiteral("Stats manager thread is running.")));

    EXPECT_EQ(controller().workerChain().numberOfFTPThreads(), c.queues);
    for (int q = 0; q < 3; ++q) {
        EXPECT_EQ(workers_.made(QStringLiteral("ftp%1").arg(q)), q < c.queues ? 1 : 0);
    }
    EXPECT_EQ(workers_.made(QStringLiteral("imagery")), 3);
    EXPECT_EQ(count(QStringLiteral("numberOfFTPThreads is %1, but QND runs 1 to 3 FTP queues: it "
                                   "runs %2.")
                        .arg(QString::fromLatin1(c.setting))
                        .arg(c.queues)),
              c.warned ? 1 : 0);
    EXPECT_TRUE(controller().canQNDSpeakNow());
    EXPECT_TRUE(timeBase_.run());
    // No station: the alert cycle's hello says so.
    EXPECT_EQ(count(QStringLiteral("***Running with no weather station - data will not update "
                                   "but QND will otherwise run normally***")),
              1);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_NE(controller().workerChain().getIFThreadPort(slot), nullptr);
}

INSTANTIATE_TEST_SUITE_P(FTPQueues, ChainTest,
                         ::testing::Values(ChainCase{"one", "1", 1, false},
                                           ChainCase{"two", "2", 2, false},
                                           ChainCase{"three", "3", 3, false},
                                           ChainCase{"none_becomes_one", "0", 1, true},
                                           ChainCase{"five_becomes_three", "5", 3, true}),
                         clocklog_test::CaseName());

struct RulesMailCase {
    const char* name;
    const char* sendAdminEmail;
    bool mailed;
};

class DamagedRulesTest : public ControllerTest,
                         public ::testing::WithParamInterface<RulesMailCase> {};

// Who relies on unattended alerts hears of a damaged rules file as of a damaged
// settings file: a panel, and a mail to the administrator when those are wanted.
TEST_P(DamagedRulesTest, AreToldByAPanelAndTheAdministratorsMail) {
    const RulesMailCase c = GetParam();
    setting("sendAdminEmail", c.sendAdminEmail);
    setting("Email1", "admin@example.invalid");
    const QString rules = qnd::paths::dataFolder() + QStringLiteral("/QND rules.plist");
    ASSERT_TRUE(qnd::test::writeFile(
        rules,
        "<plist version=\"1.0\"><array><dict><key>ruleName</key><string>A</string>"
        "</dict><string>x</string></array></plist>"));
    startUp();

    QList<AlertRequest> told;
    for (const AlertRequest& a : alerts_) {
        if (a.title == QStringLiteral("Alert Rules Not Readable")) told.append(a);
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].style, AlertRequest::Style::Warning);
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("entry 2 is a text")))
        << told[0].text.toStdString();
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("the one other rule is in use")))
        << told[0].text.toStdString();
    EXPECT_EQ(count(told[0].text), 1) << "logged once";
    const QStringList subjects = mail_.subjects();
    EXPECT_EQ(subjects.count(QStringLiteral("QND Admin Alert (Alert rules file)")),
              c.mailed ? 1 : 0);
    QFile::remove(rules);
    QFile::remove(rules + QStringLiteral(".bad"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedRulesTest,
                         ::testing::Values(RulesMailCase{"AdminMailOn", "YES", true},
                                           RulesMailCase{"AdminMailOff", "NO", false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(StartupTest, AWorkerThatCannotBeMadeStopsTheChainWithALogLine) {
    workers_.customCGIFails = true;
    startUp();
    controller().startContinueToBoot();
    clock_.advance(1.0);
    const QString error = QStringLiteral(
        "***ERROR*** QND could not make its Custom CGI worker, so its start-up cannot complete. "
        "Please quit QND, start it again, and report the problem if it happens again.");
    ASSERT_TRUE(waitForEntry(error));
    EXPECT_EQ(count(QStringLiteral("QND is running...")), 0);
    EXPECT_EQ(workers_.made(QStringLiteral("alerts")), 0) << "nothing after it is started";
}

TEST_F(StartupTest, TheFirstSampleIsArmedByTheAlertCyclesHello) {
    QSemaphore releaseAlerts;
    workers_.beforeAlertsHello = [&] { releaseAlerts.acquire(); };
    startUp();
    controller().startContinueToBoot();
    clock_.advance(1.0);
    ASSERT_TRUE(waitForEntry(QStringLiteral("Launching alert monitoring thread...")));

    // Everything before the alert cycle is up, and no sample is due however long it takes.
    EXPECT_FALSE(timeBase_.run());
    clock_.advance(60.0);
    EXPECT_EQ(timeBase_.cyclesStarted(), 0);
    EXPECT_EQ(count(QStringLiteral("QND is running...")), 0);

    releaseAlerts.release();
    ASSERT_TRUE(waitForEntry(QStringLiteral("QND is running...")));
    EXPECT_TRUE(timeBase_.run());
    EXPECT_LT(indexOf(QStringLiteral("Alerts monitoring thread is running.")),
              indexOf(QStringLiteral("QND is running...")));
    // The first sampling tick comes 10 s after the hello.
    clock_.advance(9.5);
    EXPECT_EQ(timeBase_.cyclesStarted(), 0);
    clock_.advance(0.5);
    EXPECT_EQ(timeBase_.cyclesStarted(), 1);
}

TEST_F(StartupTest, AHelloThatMissesItsDeadlineStillArrivesAndTheChainGoesOn) {
    // The weather-service hello waits only 0.02 s. Here it is sent while the main
    // thread is busy elsewhere and cannot take it in time.
    QSemaphore mainThreadBusy;
    QSemaphore helloSent;
    workers_.beforeWundergroundHello = [&] { mainThreadBusy.acquire(); };
    workers_.afterWundergroundHello = [&](bool) { helloSent.release(); };
    startUp();
    controller().startContinueToBoot();
    clock_.advance(1.0);
    ASSERT_TRUE(waitForEntry(QStringLiteral("Launching Wunderground update thread...")));

    mainThreadBusy.release();
    // Blocked here, the main thread turns no event loop until the send has given up.
    ASSERT_TRUE(helloSent.tryAcquire(1, 20000));
    EXPECT_EQ(workers_.wundergroundHellosInTime(), QList<bool>{false});
    // ...yet it arrives, and the chain reaches its end, sampling armed.
    ASSERT_TRUE(waitForEntry(QStringLiteral("QND is running...")));
    EXPECT_EQ(count(QStringLiteral("Wunderground update thread is running.")), 1);
    EXPECT_TRUE(timeBase_.run());
}

TEST_F(StartupTest, AFourthImageryHelloChangesNothing) {
    ASSERT_TRUE(bootToRunning());
    qnd::MessagePort* first = controller().workerChain().getIFThreadPort(0);
    clocklog_test::ConsoleCapture console;
    qnd::PortMessage hello;
    hello.msgid = kImageryThreadHello;
    controller().getMainThreadPort()->post(hello);
    // Messages are handled in order: once this one is, the hello was.
    qnd::PortMessage marker;
    marker.msgid = 4242;
    controller().getMainThreadPort()->post(marker);
    ASSERT_TRUE(qnd::test::waitUntil(
        [&] { return console.lines().contains(QStringLiteral("Unhandled port message.")); }));
    EXPECT_EQ(count(QStringLiteral("Launching Wunderground update thread...")), 1);
    EXPECT_EQ(controller().workerChain().getIFThreadPort(0), first);
    EXPECT_EQ(controller().workerChain().getIFThreadPort(3), nullptr);
    EXPECT_EQ(controller().workerChain().getIFThreadPort(-1), nullptr);
}

TEST_F(StartupTest, WebCamFrameRequestsAreAlwaysAnswered) {
    ASSERT_TRUE(bootToRunning());
    qnd::PortMessage wanted;
    wanted.msgid = kCustomWebVideoFrameWanted;
    controller().getMainThreadPort()->post(wanted);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !workers_.customWebMessages().isEmpty(); }));
    EXPECT_EQ(workers_.customWebMessages(), QList<int>{kVideoFrameDone});
}

struct StrayCase {
    const char* name;
    int msgid;
    QList<QByteArray> components;
    const char* trace;
};

class StrayMessageTest : public ControllerTest, public ::testing::WithParamInterface<StrayCase> {};

QByteArray int32Bytes(qint32 value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

TEST_P(StrayMessageTest, IsTracedAndDropped) {
    const StrayCase c = GetParam();
    ASSERT_TRUE(bootToRunning());
    const QStringList before = entries();
    clocklog_test::ConsoleCapture console;
    qnd::PortMessage message;
    message.msgid = c.msgid;
    message.components = c.components;
    controller().getMainThreadPort()->post(message);
    ASSERT_TRUE(qnd::test::waitUntil(
        [&] { return console.lines().contains(QString::fromLatin1(c.trace)); }));
    EXPECT_EQ(entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Hub, StrayMessageTest,
    ::testing::Values(
        StrayCase{"unknown_id", 4242, {}, "Unhandled port message."},
        StrayCase{"image_for_location_3",
                  kIFThreadImageReady,
                  {QByteArray("jpeg"), int32Bytes(3)},
                  "***ERROR: Location out of range in QNDController:handlePortMessage, "
                  "kIFThreadImageReady"},
        StrayCase{"image_for_a_negative_location",
                  kIFThreadImageReady,
                  {QByteArray("jpeg"), int32Bytes(-1)},
                  "***ERROR: Location out of range in QNDController:handlePortMessage, "
                  "kIFThreadImageReady"},
        StrayCase{"image_without_a_location",
                  kIFThreadImageReady,
                  {QByteArray("jpeg")},
                  "***ERROR: Location out of range in QNDController:handlePortMessage, "
                  "kIFThreadImageReady"}),
    clocklog_test::CaseName());

}  // namespace
