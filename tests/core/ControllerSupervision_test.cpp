// Supervision of the two upload workers that are known to hang, on a driven clock:
// which check restarts which worker, what the log and the administrator are told,
// and that a restarted worker's hello does not start the chain again. And the
// watchdog: the 800-second periods, the kicks that keep it quiet, and the end of a
// hung program, observed through the fatal-stop hook.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/controller_fixture.h"
#include "core/runtime/Watchdog.h"
#include "core/windows/BootWindow.h"
#include "platform/PortMessageIds.h"
#include "platform/ProcessEnd.h"
#include "platform/WorkerThread.h"
#include "support/TestSupport.h"

using namespace controller_test;

namespace {

constexpr double kCheckPeriod_s = 900.0;

/// The entries supervision writes, in order.
QStringList supervisionEntries(const QStringList& all) {
    QStringList out;
    for (const QString& e : all) {
        if (e.contains(QStringLiteral(" driver ")) || e.endsWith(QStringLiteral(" restarted.")) ||
            e == QStringLiteral("Admin alert sent to email address 1.")) {
            out.append(e);
        }
    }
    return out;
}

class SupervisionTest : public ControllerTest {
protected:
    void alive(int msgid) {
        qnd::PortMessage message;
        message.msgid = msgid;
        controller().getMainThreadPort()->post(message);
        // Posted to the main thread: handled by the next turn of its event loop.
        QCoreApplication::processEvents();
    }
    /// Runs one supervision check, then waits for the workers it restarted to report in.
    void check(int cwopRestarts, int wundergroundRestarts) {
        clock_.advance(kCheckPeriod_s);
        EXPECT_TRUE(
            waitForEntry(QStringLiteral("CWOP update thread is running."), 1 + cwopRestarts));
        EXPECT_TRUE(waitForEntry(QStringLiteral("Wunderground update thread is running."),
                                 1 + wundergroundRestarts));
    }
};

struct MailCase {
    const char* name;
    const char* sendAdminEmail;
    bool mailed;
};

class SilentWorkersTest : public SupervisionTest, public ::testing::WithParamInterface<MailCase> {};

TEST_P(SilentWorkersTest, AreRestartedAtEveryCheckAndTheAdministratorIsTold) {
    const MailCase c = GetParam();
    setting("sendAdminEmail", c.sendAdminEmail);
    setting("Email1", "admin@example.invalid");
    ASSERT_TRUE(bootToRunning());

    check(0, 0);  // both started proven: nothing to restart yet
    EXPECT_TRUE(supervisionEntries(entries()).isEmpty());
    check(1, 1);  // CWOP silently; the weather service at once
    check(2, 2);  // CWOP silently again
    check(3, 3);  // CWOP's third restart is announced
    check(4, 4);
    alive(kCWOPAlive);
    alive(kWundergroundAlive);

    const QString sent = QStringLiteral("Admin alert sent to email address 1.");
    QStringList expected;
    const auto add = [&](const QString& line) {
        expected.append(line);
        if (c.mailed) expected.append(sent);
    };
    add(QStringLiteral("Wunderground driver appears to have stopped. Restarting it."));
    add(QStringLiteral("Wunderground driver did NOT restart! Trying again."));
    add(QStringLiteral("CWOP driver appears to have stopped. Restarting it."));
    add(QStringLiteral("Wunderground driver did NOT restart! Trying again."));
    add(QStringLiteral("CWOP driver did NOT restart! Trying again."));
    add(QStringLiteral("Wunderground driver did NOT restart! Trying again."));
    add(QStringLiteral("CWOP restarted."));
    add(QStringLiteral("Wunderground restarted."));
    EXPECT_EQ(supervisionEntries(entries()), expected);

    const QStringList mails = {
        QStringLiteral("QND Admin Alert (Wunderground hung)"),
        QStringLiteral("QND Admin Alert (Wunderground hung) Follow up."),
        QStringLiteral("QND Admin Alert (CWOP hung)"),
        QStringLiteral("QND Admin Alert (Wunderground hung) Follow up."),
        QStringLiteral("QND Admin Alert (CWOP hung) Follow up."),
        QStringLiteral("QND Admin Alert (Wunderground hung) Follow up."),
        QStringLiteral("QND Admin Alert (CWOP hung) - follow up"),
        QStringLiteral("QND Admin Alert (Wunderground hung) - follow up"),
    };
    EXPECT_EQ(mail_.subjects(), c.mailed ? mails : QStringList());
    if (c.mailed) {
        EXPECT_EQ(mail_.sent().first().address, QStringLiteral("admin@example.invalid"));
        EXPECT_EQ(mail_.sent().first().content,
                  QStringLiteral("QND: Wunderground driver appears to have hung. Restarting it. "
                                 "Result to follow..."));
    }

    // Four restarts of each; the replaced workers were stopped; their hellos started
    // nothing further down the chain.
    EXPECT_EQ(workers_.made(QStringLiteral("cwop")), 5);
    EXPECT_EQ(workers_.made(QStringLiteral("wunderground")), 5);
    EXPECT_EQ(workers_.emergencyStops(), 8);
    EXPECT_EQ(workers_.made(QStringLiteral("customweb")), 1);
    EXPECT_EQ(workers_.made(QStringLiteral("ftp0")), 1);
    EXPECT_EQ(workers_.made(QStringLiteral("alerts")), 1);
    EXPECT_EQ(count(QStringLiteral("QND is running...")), 1);
}

INSTANTIATE_TEST_SUITE_P(AdminMail, SilentWorkersTest,
                         ::testing::Values(MailCase{"mailed", "YES", true},
                                           MailCase{"not_mailed", "NO", false}),
                         clocklog_test::CaseName());

TEST_F(SupervisionTest, WorkersThatReportAliveAreLeftAloneAndTwoSilentRestartsSayNothing) {
    setting("sendAdminEmail", "YES");
    setting("Email1", "admin@example.invalid");
    ASSERT_TRUE(bootToRunning());

    // The weather service proves itself every period; CWOP misses two checks.
    alive(kWundergroundAlive);
    check(0, 0);
    alive(kWundergroundAlive);
    check(1, 0);
    alive(kWundergroundAlive);
    check(2, 0);
    alive(kCWOPAlive);
    for (int i = 0; i < 3; ++i) {
        alive(kCWOPAlive);
        alive(kWundergroundAlive);
        check(2, 0);
    }
    EXPECT_TRUE(supervisionEntries(entries()).isEmpty());
    EXPECT_TRUE(mail_.sent().isEmpty());
    EXPECT_EQ(workers_.made(QStringLiteral("cwop")), 3);
    EXPECT_EQ(workers_.made(QStringLiteral("wunderground")), 1);
}

TEST_F(SupervisionTest, ChecksWhileStartUpWaitsAtTheSetUpWindowRestartNothing) {
    setting("sendAdminEmail", "YES");
    setting("Email1", "admin@example.invalid");
    startUp();
    // The user leaves the set-up window open past two checks.
    clock_.advance(2 * kCheckPeriod_s + 60.0);
    EXPECT_TRUE(supervisionEntries(entries()).isEmpty());
    EXPECT_TRUE(mail_.sent().isEmpty());
    EXPECT_EQ(workers_.made(QStringLiteral("wunderground")), 0);
    EXPECT_EQ(workers_.made(QStringLiteral("cwop")), 0);

    // Confirmed within two minutes of the last check: the chain runs to its end.
    controller().startContinueToBoot();
    clock_.advance(1.0);
    ASSERT_TRUE(waitForEntry(QStringLiteral("QND is running...")));
    EXPECT_EQ(workers_.made(QStringLiteral("wunderground")), 1);
    EXPECT_EQ(workers_.made(QStringLiteral("cwop")), 1);
    EXPECT_EQ(workers_.made(QStringLiteral("customweb")), 1);
    EXPECT_EQ(workers_.made(QStringLiteral("alerts")), 1);
    EXPECT_EQ(workers_.emergencyStops(), 0);

    // The first check after the launch finds both newly started: nothing restarted.
    clock_.advance(kCheckPeriod_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(supervisionEntries(entries()).isEmpty());
    EXPECT_EQ(workers_.made(QStringLiteral("wunderground")), 1);
    EXPECT_EQ(workers_.made(QStringLiteral("cwop")), 1);
    // The one after it restarts the silent ones, as ever.
    check(1, 1);
    EXPECT_EQ(workers_.emergencyStops(), 2);
    EXPECT_EQ(count(QStringLiteral("QND is running...")), 1);
}

// ---- The watchdog ----

/// A watchdog on its own thread, on the test's clock, saying hello to a port here.
class WatchdogTest : public ::testing::Test {
protected:
    WatchdogTest() {
        qnd::setEndProcessHook([this](const QString& reason, int) {
            endedAt.append(clock.now());
            reasons.append(reason);
        });
        dog = thread.start(std::make_unique<watchdog>(&mail, &clock));
        qnd::MessagePort* port = &mainPort;
        thread.post([d = dog, port] { d->watchDogThreadMethod(port); });
        EXPECT_TRUE(qnd::test::waitUntil([&] { return hello.load(); }));
    }
    ~WatchdogTest() override { qnd::setEndProcessHook({}); }

    void kick() {
        qnd::PortMessage message;
        message.msgid = kWatchdogKick;
        // The port the hello named, as the controller keeps it: the watchdog's own
        // record of it is written on its thread after the hello went out.
        ASSERT_TRUE(dogPort);
        // The test's clock fires the watchdog's checks on this thread, so the kick
        // must have been handled before the clock moves on, however busy the machine.
        ASSERT_TRUE(dogPort->send(std::move(message), std::chrono::seconds(30)));
    }

    qnd::ManualClock clock{kStart_s};
    RecordingMailService mail;
    std::atomic<bool> hello{false};
    QPointer<qnd::MessagePort> dogPort;  // this thread only
    qnd::MessagePort mainPort{[this](const qnd::PortMessage& m) {
        if (m.msgid != kWatchdogHello) return;
        dogPort = m.replyPort;
        hello.store(true);
    }};
    QList<double> endedAt;
    QStringList reasons;
    qnd::WorkerThread thread{QStringLiteral("Watchdog under test")};
    watchdog* dog = nullptr;
};

struct DogCase {
    const char* name;
    const char* kicker;
    int kickedPeriods;   // periods (of 800 s) in which the main thread kicks
    double endsAfter_s;  // from the start; 0: never within ten periods
};

class WatchdogPeriodTest : public WatchdogTest, public ::testing::WithParamInterface<DogCase> {};

TEST_P(WatchdogPeriodTest, EndsAHungProgramOnlyWhenAskedTo) {
    const DogCase c = GetParam();
    clocklog_test::ScopedSetting kicker(QStringLiteral("kicker"), c.kicker);
    clocklog_test::ScopedSetting admin(QStringLiteral("sendAdminEmail"), "YES");
    clocklog_test::ScopedSetting email(QStringLiteral("Email1"), "admin@example.invalid");
    for (int period = 0; period < 10 && endedAt.isEmpty(); ++period) {
        clock.advance(400.0);
        if (period < c.kickedPeriods) kick();
        clock.advance(400.0);
    }
    if (c.endsAfter_s == 0.0) {
        EXPECT_TRUE(endedAt.isEmpty());
        EXPECT_TRUE(mail.sent().isEmpty());
        return;
    }
    ASSERT_EQ(endedAt.size(), 1);
    EXPECT_DOUBLE_EQ(endedAt.first() - kStart_s, c.endsAfter_s);
    EXPECT_EQ(mail.subjects(), QStringList{QStringLiteral("QND Admin Alert (Watchdog)")});
    EXPECT_EQ(mail.sent().first().content,
              QStringLiteral("QND watchdog: QND appears to have hung; rebooting as a "
                             "precautionary measure."));
}

INSTANTIATE_TEST_SUITE_P(
    Periods, WatchdogPeriodTest,
    ::testing::Values(DogCase{"kicker_off_never_kicked", "NO", 0, 0.0},
                      DogCase{"kicker_on_always_kicked", "YES", 10, 0.0},
                      DogCase{"kicker_on_never_kicked", "YES", 0, 800.0},
                      // The last kick fell in the first period: the end comes at the
                      // close of the second, within 1600 s of that kick.
                      DogCase{"kicker_on_kicked_once", "YES", 1, 1600.0},
                      DogCase{"kicker_on_kicked_three_periods", "YES", 3, 3200.0}),
    clocklog_test::CaseName());

TEST_F(WatchdogTest, AKickThatArrivesJustAfterACheckCountsForTheNextPeriod) {
    clocklog_test::ScopedSetting kicker(QStringLiteral("kicker"), "YES");
    clock.advance(800.0 - 1.0);
    kick();
    clock.advance(1.0);  // check 1: kicked
    clock.advance(1.0);
    kick();                // just after the check
    clock.advance(799.0);  // check 2: kicked
    EXPECT_TRUE(endedAt.isEmpty());
    clock.advance(800.0);  // check 3: nothing since
    EXPECT_EQ(endedAt.size(), 1);
}

TEST_F(SupervisionTest, TheControllersKicksKeepTheWatchdogQuietAndTheFirstClosesTheBootWindow) {
    setting("kicker", "YES");
    setting("sendAdminEmail", "YES");
    ASSERT_TRUE(bootToRunning());
    EXPECT_TRUE(bootWindow()->isVisible());
    clock_.advance(12.0);
    EXPECT_FALSE(bootWindow()->isVisible());
    clock_.advance(10 * 800.0);
    EXPECT_TRUE(ends_.isEmpty());
    EXPECT_TRUE(mail_.subjects().filter(QStringLiteral("Watchdog")).isEmpty());
}

}  // namespace
