// Sleep and wake through logind's notices on a private bus with a stand-in logind:
// the report after a short and a long sleep, the delay lock released for the sleep
// and taken again after it; a machine without logind, where the program runs on;
// and the orderly quit.

#include <gtest/gtest.h>

#include <QLabel>

#include "core/controller_fixture.h"
#include "core/logind_fixture.h"
#include "core/windows/QuitWindow.h"
#include "platform/PowerNotices.h"
#include "support/TestSupport.h"

using namespace controller_test;
using logind_test::PrivateLogind;

namespace {

const QString kSleepWarning = QStringLiteral(
    "***WARNING*** This computer is going to sleep, QND will not issue any email alerts.");

struct SleepCase {
    const char* name;
    double asleep_s;
    const char* report;
};

class WakeTest : public ControllerTest, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(WakeTest, ReportsTheSleepAndPutsSamplingBackOnItsGrid) {
    const SleepCase c = GetParam();
    PrivateLogind logind(true);
    ASSERT_TRUE(logind.error().isEmpty()) << logind.error().toStdString();
    qnd::PowerNotices notices(logind.connection());
    ASSERT_TRUE(controller().registerForSleepAndWake(notices))
        << notices.errorString().toStdString();
    EXPECT_EQ(logind.delayLocks(), 1);
    startUp();

    // 100 s past a whole multiple of the sample time; the ticks fall 30 s past them.
    clock_.setNow(kStart_s + 100.0);
    ASSERT_TRUE(logind.prepareForSleep(true));
    ASSERT_TRUE(waitForEntry(kSleepWarning));
    // Ready for the sleep: the lock is let go, so the sleep may go ahead.
    EXPECT_TRUE(qnd::test::waitUntil([&] { return logind.delayLocks() == 0; }));

    // The computer sleeps: no timer runs meanwhile.
    clock_.setNow(kStart_s + 100.0 + c.asleep_s);
    ASSERT_TRUE(logind.prepareForSleep(false));
    ASSERT_TRUE(waitForEntry(QString::fromLatin1(c.report)))
        << entries().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(pauses_, QList<double>{10.0});
    EXPECT_TRUE(timeBase_.isWakeUpTimerRunning());
    EXPECT_EQ(logind.delayLocks(), 1);
    EXPECT_TRUE(notices.holdsSleepLock());
}

INSTANTIATE_TEST_SUITE_P(
    Sleeps, WakeTest,
    ::testing::Values(
        SleepCase{"fifty_nine_seconds", 59.0,
                  "QND was asleep for 59 seconds and missed no updates."},
        SleepCase{"one_minute", 60.0,
                  "QND was asleep for 1 minutes and missed 0 updates. Re-initializing."},
        SleepCase{"one_hour", 3600.0,
                  "QND was asleep for 60 minutes and missed 6 updates. Re-initializing."},
        SleepCase{"ninety_five_minutes", 5700.0,
                  "QND was asleep for 95 minutes and missed 9 updates. Re-initializing."}),
    clocklog_test::CaseName());

TEST_F(ControllerTest, AWakeWithoutASleepOnlyWakes) {
    PrivateLogind logind(true);
    ASSERT_TRUE(logind.error().isEmpty()) << logind.error().toStdString();
    qnd::PowerNotices notices(logind.connection());
    ASSERT_TRUE(controller().registerForSleepAndWake(notices));
    startUp();
    ASSERT_TRUE(logind.prepareForSleep(false));
    // Notices arrive in order: once the next one is seen, the wake was handled.
    ASSERT_TRUE(logind.prepareForSleep(true));
    ASSERT_TRUE(waitForEntry(kSleepWarning));
    EXPECT_TRUE(entries().filter(QStringLiteral("QND was asleep")).isEmpty());
    EXPECT_TRUE(pauses_.isEmpty());
    EXPECT_FALSE(timeBase_.isWakeUpTimerRunning());
}

TEST_F(ControllerTest, WithoutLogindTheProgramSaysSoAndRunsOn) {
    PrivateLogind bus(false);
    ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString();
    qnd::PowerNotices notices(bus.connection());
    clocklog_test::ConsoleCapture console;
    EXPECT_FALSE(controller().registerForSleepAndWake(notices));
    EXPECT_FALSE(notices.errorString().isEmpty());
    const QString warning =
        QStringLiteral(
            "***WARNING*** The system's sleep and wake notices are not available "
            "(%1). QND runs on, but cannot prepare the station for a sleep or "
            "re-align its sampling after one.")
            .arg(notices.errorString());
    EXPECT_TRUE(console.lines().contains(warning));

    ASSERT_TRUE(bootToRunning());
    EXPECT_EQ(count(warning), 1);
    EXPECT_TRUE(controller().areWeBooted());
    EXPECT_TRUE(timeBase_.run());
}

// ---- Quit ----

struct QuitCase {
    const char* name;
    const char* speech;  // OPSpeechCB
    double pause_s;
};

class QuitTest : public ControllerTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, ShutsDownOnceInOrder) {
    const QuitCase c = GetParam();
    setting("OPSpeechCB", c.speech);
    startUp();
    controller().applicationShouldTerminate();
    controller().applicationShouldTerminate();  // a second quit changes nothing

    EXPECT_TRUE(controller().shuttingDown());
    EXPECT_EQ(pauses_, QList<double>{c.pause_s});
    const int start = indexOf(QStringLiteral("QND is shutting down - please wait..."));
    const int end = indexOf(QStringLiteral("QND - shutdown complete..."));
    ASSERT_GE(start, 0);
    EXPECT_GT(end, start);
    EXPECT_EQ(count(QStringLiteral("QND - shutdown complete...")), 1);
    EXPECT_TRUE(quitWindow()->isVisible());
    EXPECT_EQ(quitWindow()->textField()->text(), QStringLiteral("QND is quitting..."));
    EXPECT_TRUE(ends_.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Speech, QuitTest,
                         ::testing::Values(QuitCase{"silent", "NO", 2.0},
                                           QuitCase{"speaking", "YES", 4.0}),
                         clocklog_test::CaseName());

TEST_F(ControllerTest, AQuitStopsTheRelauncherSoThatItDoesNotStartTheProgramAgain) {
    setting("kicker", "YES");
    decoder_test::writeShellTool(install_.shareDir(), QStringLiteral("reboot_qnd.py"),
                                 QStringLiteral("exec sleep 1000\n"));
    startUp();
    ASSERT_TRUE(tools_.isKickerRunning());
    controller().applicationShouldTerminate();
    EXPECT_FALSE(tools_.isKickerRunning());
}

}  // namespace
