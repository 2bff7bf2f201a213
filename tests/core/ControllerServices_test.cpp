// The controller's services: FTP requests taking the queues in turn, upload state
// reaching the preferences window on the main thread whatever thread reports it,
// the maintenance mail on its day, the backup copy on a new build, and the small
// answers other parts rely on.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <thread>

#include "core/controller_fixture.h"
#include "core/windows/QNDMainWindow.h"
#include "gauges/panel/currentConditionsView.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "ui/UploadStatusDisplay.h"

using namespace controller_test;

namespace {

// ---- FTP ----

struct DispatchCase {
    const char* name;
    const char* queues;
    // Queue numbers count from 0 here, in the order the requests were made.
    QList<int> expected;  // the queue of each of five requests
};

class FTPDispatchTest : public ControllerTest,
                        public ::testing::WithParamInterface<DispatchCase> {};

// Sends five requests with the kinds 1, 2, 3, 1, 2 and reads back what the workers recorded. Path
// and kind are checked for each request, so a mix-up between requests shows even where the queue
// order is right.
TEST_P(FTPDispatchTest, RequestsTakeTheQueuesInTurn) {
    const DispatchCase c = GetParam();
    setting("numberOfFTPThreads", c.queues);
    ASSERT_TRUE(bootToRunning());
    for (int i = 0; i < 5; ++i) {
        controller().workerChain().ftpThis(QStringLiteral("/tmp/page%1.html").arg(i), 1 + i % 3);
    }
    const QList<TestWorkers::FTPRequest> requests = workers_.ftpRequests();
    // Stops the test on a wrong count, since the loop below indexes all five entries.
    ASSERT_EQ(requests.size(), 5);
    QList<int> queues;
    for (int i = 0; i < 5; ++i) {
        queues.append(requests[i].which);
        EXPECT_EQ(requests[i].path, QStringLiteral("/tmp/page%1.html").arg(i));
        EXPECT_EQ(requests[i].kind, 1 + i % 3);
    }
    EXPECT_EQ(queues, c.expected);
}

// With three queues the fourth request wraps round to queue 0, giving 0, 1, 2, 0, 1.
INSTANTIATE_TEST_SUITE_P(Queues, FTPDispatchTest,
                         ::testing::Values(DispatchCase{"one", "1", {0, 0, 0, 0, 0}},
                                           DispatchCase{"two", "2", {0, 1, 0, 1, 0}},
                                           DispatchCase{"three", "3", {0, 1, 2, 0, 1}},
                                           // Beyond three, requests never go to a
                                           // queue that does not exist.
                                           DispatchCase{"nine", "9", {0, 1, 2, 0, 1}}),
                         clocklog_test::CaseName());

// Uses startUp rather than bootToRunning: with no station set up, the worker chain has not been
// launched, so no FTP queue can take the request. The log counts queues from 1, so its "queue 1"
// is queue 0 of the table above.
TEST_F(ControllerTest, ARequestBeforeItsQueueRunsIsLogged) {
    setting("FTPLog", "YES");
    startUp();
    controller().workerChain().ftpThis(QStringLiteral("/tmp/early.html"), 2);
    EXPECT_EQ(count(QStringLiteral("FTP queue 1 is not running yet: /tmp/early.html was not "
                                   "uploaded.")),
              1);
}

// ---- Upload state ----

/// Records each call and whether it came on the main thread.
class RecordingStatus final : public UploadStatusDisplay {
public:
    QStringList calls;
    // Stays true once set, so a single call on the wrong thread is still seen after later calls on
    // the right one.
    bool offMainThread = false;
    // Every override reports through here, so the thread check covers them all. The main thread is
    // taken to be the one the application object lives in.
    void note(const QString& call) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            offMainThread = true;
        }
        calls.append(call);
    }
    void updateWithCustomWebStatus(int status) override {
        note(QStringLiteral("pages %1").arg(status));
    }
    // Only the state and the address are noted; the counts and times are left out, so the test's
    // expected "cgi 1 ..." line says nothing about them.
    void updatePrefsWithCustomCGIState(int state, int, int, std::int64_t, double, double,
                                       const QString& url) override {
        note(QStringLiteral("cgi %1 %2").arg(state).arg(url));
    }
    void updatePrefsWithWundergroundState(int state, int sent, int, std::int64_t, double,
                                          double) override {
        note(QStringLiteral("wu %1 %2").arg(state).arg(sent));
    }
    void updatePrefsWithCWOPState(int state, int sent, int acks) override {
        note(QStringLiteral("cwop %1 %2 %3").arg(state).arg(sent).arg(acks));
    }
};

// Reports from a second thread must be queued for the main thread, then shown there in the order
// they were sent. The stored states, in contrast, can be read as soon as the reporting call is
// over.
TEST_F(ControllerTest, UploadStateFromTheUploadThreadsIsShownOnTheMainThread) {
    RecordingStatus status;
    // Set before startUp, so that the recorder is in place when the controller starts.
    uploadStatus_ = &status;
    startUp();
    std::thread upload([&] {
        controller().workerChain().updatePrefsPaneWithCustomWebStatus(1);
        controller().workerChain().updatePrefsWithCustomCGIState(
            1, 2, 0, 2, 1.8e9, 0.5, QStringLiteral("http://127.0.0.1/cgi"));
        controller().workerChain().updatePrefsWithWundergroundState(3, 7, 0, 7, 1.8e9, 1.0);
        controller().workerChain().updatePrefsWithCWOPState(2, 4, 4);
        controller().setStatusBarText(QStringLiteral("Fetching Location 2..."));
    });
    // Joining blocks the main thread without turning its event loop, so queued reports cannot be
    // delivered yet. That is why the recorder must still be empty on the next check; a call made
    // directly from the upload thread would already be in it.
    upload.join();
    // Nothing was shown from the upload thread itself.
    EXPECT_TRUE(status.calls.isEmpty());
    EXPECT_EQ(controller().workerChain().myWundergroundState(), 3);
    EXPECT_EQ(controller().workerChain().myCWOPState(), 2);
    // Four calls for five reports: the status bar text goes to the main window and not through
    // this interface.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return status.calls.size() == 4; }));
    EXPECT_FALSE(status.offMainThread);
    EXPECT_EQ(status.calls,
              QStringList({QStringLiteral("pages 1"), QStringLiteral("cgi 1 http://127.0.0.1/cgi"),
                           QStringLiteral("wu 3 7"), QStringLiteral("cwop 2 4 4")}));
    ASSERT_TRUE(qnd::test::waitUntil(
        [&] { return mainWindow()->statusText() == QStringLiteral("Fetching Location 2..."); }));
    // The build text comes back ten seconds later.
    clock_.advance(10.0);
    EXPECT_EQ(mainWindow()->statusText(), QStringLiteral("Quillmoor Nimbus Desk V2.10 Build 1813"));
}

// ---- Maintenance mail ----

struct MaintenanceCase {
    const char* name;
    const char* date;      // MaintenanceStartDate
    const char* schedule;  // the schedule file's content; null: no file
    const char* entry;     // the log entry; null: none
    bool mailed;
    // Six months later with the time of day kept if the day was today, otherwise the same as
    // before: 2024-03-05 08:00 becomes 2024-09-05 08:00.
    const char* after;  // MaintenanceStartDate afterwards
};

class MaintenanceTest : public ControllerTest,
                        public ::testing::WithParamInterface<MaintenanceCase> {
protected:
    QString schedulePath() const {
        return qnd::paths::dataFolder() + QStringLiteral("/QND_Maintenance_schedule.rtf");
    }
    // Removes the schedule so that a later test does not start with one.
    ~MaintenanceTest() override { QFile::remove(schedulePath()); }
};

// Runs the timed check twice on the start day, 5 March 2024, then compares the stored date, the
// mail and the log. The first check handles a due date and moves it to September, so the second
// finds nothing due and must add neither a mail nor an entry.
TEST_P(MaintenanceTest, TheMailGoesOutOnItsDayAndTheDateMovesOn) {
    const MaintenanceCase c = GetParam();
    setting("MaintenanceStartDate", c.date);
    setting("MaintenancePeriod", "6");
    setting("Email1", "admin@example.invalid");
    // The case without a schedule needs the file to be absent, whatever was there before.
    QFile::remove(schedulePath());
    if (c.schedule) {
        ASSERT_TRUE(qnd::test::writeFile(schedulePath(), QByteArray(c.schedule)));
    }
    startUp();
    clock_.advance(60.0);
    clock_.advance(60.0);  // a later check the same day

    EXPECT_EQ(qnd::Defaults::standard().stringForKey(QStringLiteral("MaintenanceStartDate")),
              QString::fromLatin1(c.after));
    if (c.mailed) {
        ASSERT_EQ(mail_.sent().size(), 1);
        EXPECT_EQ(mail_.sent()[0].subject, QStringLiteral("QND Maintenance message"));
        // The schedule is rich text but the mail is plain: the font table is gone and \par has
        // become a line break.
        EXPECT_EQ(mail_.sent()[0].content,
                  QStringLiteral("Check the rain gauge.\nClean the vane."));
        EXPECT_EQ(mail_.sent()[0].address, QStringLiteral("admin@example.invalid"));
    } else {
        EXPECT_TRUE(mail_.sent().isEmpty());
    }
    // Both possible entries contain these words, so comparing the whole filtered list also catches
    // a repeated or unexpected one.
    const QStringList maintenance = entries().filter(QStringLiteral("maintenance email"));
    EXPECT_EQ(maintenance, c.entry ? QStringList{QString::fromLatin1(c.entry)} : QStringList());
}

// The day decides, not the hour: 23:30 counts as due although the clock stands at about 10:00. A
// due day without a schedule sends nothing but still moves the date on. A day already passed is
// left alone, with no mail, no entry and the old date, even though a schedule exists.
INSTANTIATE_TEST_SUITE_P(
    Days, MaintenanceTest,
    ::testing::Values(
        MaintenanceCase{"due_today", "2024-03-05 08:00:00 +0000",
                        "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0 Check the rain "
                        "gauge.\\par Clean the vane.}",
                        "Sent maintenance email to Email1.", true, "2024-09-05 08:00:00 +0000"},
        MaintenanceCase{"due_today_without_a_schedule", "2024-03-05 23:30:00 +0000", nullptr,
                        "Did not sent maintenance email, maintenance not set up.", false,
                        "2024-09-05 23:30:00 +0000"},
        MaintenanceCase{"passed_yesterday", "2024-03-04 08:00:00 +0000", "x", nullptr, false,
                        "2024-03-04 08:00:00 +0000"},
        MaintenanceCase{"not_set", "", "x", nullptr, false, ""}),
    clocklog_test::CaseName());

// ---- Backup on a new build ----

class BackupTest : public ControllerTest {
protected:
    // Prepares an update: the stored build 1700 differs from the running 1813, and there is data
    // worth copying. EXPECT is used for the writes because a constructor cannot use the ASSERT
    // macros, which return from the function.
    BackupTest() {
        setting("buildNumber", "1700");
        data = qnd::paths::dataFolder();
        QDir(data).removeRecursively();
        // The name is built from the start time and the version: Tuesday 5 March 2024 at 10:00
        // with V2.10 Build 1813 gives Tue_05_Mar_2024_1000V210B1813. A change to the start clock
        // or the build number must be followed here.
        backup = data + QStringLiteral("_Backup_Tue_05_Mar_2024_1000V210B1813");
        QDir(backup).removeRecursively();
        // An old month, long before the data the locations read at start-up.
        EXPECT_TRUE(qnd::test::writeFile(data + QStringLiteral("/Location1/2019/3_QND_Data.qn2"),
                                         QByteArray("march")));
        EXPECT_TRUE(qnd::test::writeFile(data + QStringLiteral("/Journal.xml"), QByteArray("j")));
    }
    // The backup lies beside the data folder, not in it, so it has to be removed separately.
    ~BackupTest() override {
        QDir(data).removeRecursively();
        QDir(backup).removeRecursively();
    }
    QString data;
    QString backup;
};

// Scripted answers are button positions: 0 is OK, 1 is Skip Backup and 2 is Quit. One file deep in
// the tree and one at its top show that the copy includes subfolders.
TEST_F(BackupTest, OKCopiesTheDataFolderBesideIt) {
    alertAnswers_ = {0};
    startUp();
    ASSERT_FALSE(alerts_.isEmpty());
    EXPECT_EQ(alerts_[0].title, QStringLiteral("QND Updated"));
    EXPECT_EQ(alerts_[0].buttons, QStringList({QStringLiteral("OK"), QStringLiteral("Skip Backup"),
                                               QStringLiteral("Quit")}));
    EXPECT_TRUE(alerts_[0].text.contains(backup));
    EXPECT_EQ(qnd::test::readFile(backup + QStringLiteral("/Location1/2019/3_QND_Data.qn2")),
              QByteArray("march"));
    EXPECT_EQ(qnd::test::readFile(backup + QStringLiteral("/Journal.xml")), QByteArray("j"));
    EXPECT_TRUE(ends_.isEmpty());
    // The running build is now stored, so the next start has no reason to ask again.
    EXPECT_EQ(qnd::Defaults::standard().integerForKey(QStringLiteral("buildNumber")), 1813);
}

TEST_F(BackupTest, SkipCopiesNothing) {
    alertAnswers_ = {1};
    startUp();
    EXPECT_FALSE(QDir(backup).exists());
    EXPECT_TRUE(ends_.isEmpty());
    // The main thread's port exists, which shows that the start-up carried on after the skip.
    EXPECT_TRUE(controller().getMainThreadPort() != nullptr);
}

TEST_F(BackupTest, QuitEndsTheProgramWithoutACopy) {
    alertAnswers_ = {2};
    startUp();
    EXPECT_FALSE(QDir(backup).exists());
    ASSERT_EQ(ends_.size(), 1);
    EXPECT_EQ(ends_[0].exitCode, 0);
}

// A signal or the menu's Quit while the question waits: the program has shut down in
// order before the question returns, and the question is not taken for its default.
TEST_F(BackupTest, AQuitWhileTheQuestionWaitsCopiesNothingAndTheStartUpGoesNoFurther) {
    alertAnswers_ = {AlertAnswer::closedByQuit()};
    startUp();
    ASSERT_EQ(alerts_.size(), 1);
    EXPECT_EQ(alerts_[0].title, QStringLiteral("QND Updated"));
    EXPECT_FALSE(QDir(backup).exists());
    EXPECT_TRUE(ends_.isEmpty()) << "ended by the orderly quit, not at once";
    EXPECT_EQ(count(QStringLiteral("QND - shutdown complete...")), 1);
    // No data manager for any location means the start-up stopped before the stage that loads
    // them.
    for (int location = 0; location < 3; ++location)
        EXPECT_EQ(controller().get_QNDdatamanager(location), nullptr) << location;
    // indexOf gives -1 when the log has no such entry.
    EXPECT_EQ(indexOf(QStringLiteral("Loading Location 1...")), -1);
    EXPECT_EQ(indexOf(QStringLiteral("Starting Stats...")), -1);
    EXPECT_EQ(setupWindowOpened_, 0);
}

TEST_F(BackupTest, ACopyErrorIsShownAndEndsTheProgram) {
    // A link to nothing cannot be copied.
    ASSERT_TRUE(QFile::link(data + QStringLiteral("/missing"), data + QStringLiteral("/zz-link")));
    startUp();
    // The first alert is the backup question, the second the error.
    ASSERT_EQ(alerts_.size(), 2);
    EXPECT_EQ(alerts_[1].title, QStringLiteral("QND"));
    EXPECT_TRUE(alerts_[1].text.startsWith(QStringLiteral("File backup error: ")));
    EXPECT_TRUE(alerts_[1].text.endsWith(QStringLiteral(" with file: ") + data +
                                         QStringLiteral("/zz-link.")));
    EXPECT_EQ(alerts_[1].buttons, QStringList{QStringLiteral("Quit")});
    ASSERT_EQ(ends_.size(), 1);
    // The failure ends with a code other than 0, unlike the user's own Quit, which ends with 0.
    EXPECT_NE(ends_[0].exitCode, 0);
}

TEST_F(BackupTest, TheSameBuildAsksNothing) {
    setting("buildNumber", "1813");
    startUp();
    EXPECT_TRUE(alerts_.isEmpty());
}

// ---- One-time questions, ranges and timed texts ----

TEST_F(ControllerTest, TheUpdateDialogIsOnceLocationsOutOfRangeAreEmptyAndTimedTextsExpire) {
    startUp();
    QNDController& c = controller();
    // Asking also sets the mark, so the first call answers false and each later one true.
    EXPECT_FALSE(c.have_done_update_dialog());
    EXPECT_TRUE(c.have_done_update_dialog());
    // Locations run from 0 to 2. An index on either side gives an empty result, not another
    // location's text.
    EXPECT_EQ(c.conditionsTexts().get(3), std::nullopt);
    EXPECT_EQ(c.conditionsTexts().get(-1), std::nullopt);
    // This setter takes no location; its text lands in location 0.
    c.set_current_conditions_str(QStringLiteral("Light rain"));
    EXPECT_EQ(c.conditionsTexts().get(0), QStringLiteral("Light rain"));
    EXPECT_EQ(c.getLocationString(0), QStringLiteral("Local"));
    EXPECT_EQ(c.getLocationString(3), std::nullopt);
    EXPECT_FALSE(c.isLocationInUse(3));
    EXPECT_EQ(c.lastRainDateString(), QStringLiteral("N/A"));

    // The scripted conditions text lives for 600 s.
    c.conditionsTexts().setScripted(QStringLiteral("Sunny spells"));
    // The limit itself still counts: at exactly 600 s the text is there, and one second later it
    // is gone.
    clock_.setNow(clock_.now() + 600.0);
    EXPECT_EQ(c.getASCurrentConditions(), QStringLiteral("Sunny spells"));
    clock_.setNow(clock_.now() + 1.0);
    EXPECT_EQ(c.getASCurrentConditions(), std::nullopt);

    // Uptime counts from awakeFromNib.
    clock_.setNow(kStart_s + 86400.0 + 3600.0 + 61.0);
    EXPECT_EQ(c.getUptimeString(), QStringLiteral("1 days, 1 hours, 1 minutes"));
}

// The text is kept for a second after it is made. Made at 59.5 s, it is 0.7 s old at 60.2 s and
// still reads 10:00; at 60.6 s it is 1.1 s old and is made again as 10:01.
TEST_F(ControllerTest, TheDateTextIsMadeAgainOnlyAfterASecond) {
    setting("timeUnitsMenu", "1");
    startUp();
    clock_.setNow(kStart_s + 59.5);
    EXPECT_EQ(controller().getCurrentDateAsString(), QStringLiteral("5 Mar 2024 10:00"));
    clock_.setNow(kStart_s + 60.2);  // a new minute, within the second
    EXPECT_EQ(controller().getCurrentDateAsString(), QStringLiteral("5 Mar 2024 10:00"));
    clock_.setNow(kStart_s + 60.6);
    EXPECT_EQ(controller().getCurrentDateAsString(), QStringLiteral("5 Mar 2024 10:01"));
    EXPECT_EQ(controller().getCurrentTimeAsString(), QStringLiteral("10:01"));
}

TEST_F(ControllerTest, TheSolarGaugesWidenTheMainWindow) {
    setting("ShowSolar", "0");
    startUp();
    controller().launchCC();
    const QWidget* window = mainWindow();
    const int narrow = window->width();
    controller().changeShowSolar(true);
    // The new width may only take effect once the event loop has run, so both changes are waited
    // for. Hiding the gauges must bring back exactly the first width.
    EXPECT_TRUE(qnd::test::waitUntil([&] { return window->width() > narrow; }));
    controller().changeShowSolar(false);
    EXPECT_TRUE(qnd::test::waitUntil([&] { return window->width() == narrow; }));
}

// Compares what the gauges hold after launchCC with the controller's own extremes for today, so
// the test needs no fixed readings.
TEST_F(ControllerTest, ShowingTheGaugesGivesThemTodaysExtremes) {
    startUp();
    controller().launchCC();
    currentConditionsView* gauges = screenGauges();
    ASSERT_NE(gauges, nullptr);
    const MinMaxStruct today = controller().getMinMaxTodayConverted();
    // Not the ends of the scales (0 and 20, 0 and 100) the thermometers start with.
    struct Case {
        currentConditionsView::Thermometer thermometer;
        float min, max;
    };
    using T = currentConditionsView::Thermometer;
    for (const Case& c : {Case{T::OutsideTemperature, today.min_temp, today.max_temp},
                          Case{T::OutsideHumidity, today.min_rh, today.max_rh},
                          Case{T::IndoorTemperature, today.min_int_temp, today.max_int_temp}}) {
        const QMThermometer::State state = gauges->thermometerState(c.thermometer);
        EXPECT_EQ(state.min_measured_val, c.min) << static_cast<int>(c.thermometer);
        EXPECT_EQ(state.max_measured_val, c.max) << static_cast<int>(c.thermometer);
    }
    // The barometer's min/max pointers start from today's pressures, not from 0.
    EXPECT_EQ(gauges->barometerState().min_db_pressure, today.min_pressure);
    EXPECT_EQ(gauges->barometerState().max_db_pressure, today.max_pressure);
    // With nothing stored today every entry says "no data".
    EXPECT_GT(today.min_temp, 1000.0f);
    EXPECT_LT(today.max_temp, -1000.0f);
}

}  // namespace
