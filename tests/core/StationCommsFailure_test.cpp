// The comms-failure state driven headless from the station driver thread's side,
// and its window.

#include "core/stationhost/StationCommsFailure.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <algorithm>
#include <thread>

#include "core/clocklog_fixture.h"
#include "core/windows/CommsFailureWindowWidget.h"
#include "support/TestSupport.h"

namespace {

using clocklog_test::ScopedSetting;

// Drives the comms-failure state from a worker thread and checks what comes out on the main
// thread: window calls, service calls and run-state changes. Each batch of refreshes runs to its
// end on a thread that is joined, and then the posted events are delivered, so the expectations
// see a settled state. One recorder plays both the window and the services, which keeps their
// calls in a single order, while the run-state callbacks write to a list of their own. The sound
// count-down lives in the failure object and carries over from one batch to the next.
bool onMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

/// Records the window's and the services' calls in one list, with the thread check.
class Recorder : public CommsFailureWindow, public CommsFailureServices {
public:
    QStringList events;
    // Latches at the first call made away from the main thread and is not reset, so one check at
    // the end of a test covers all the calls before it.
    bool offMainThread = false;

    void showCommsFailure(const QString& line1, const QString& line2) override {
        note(QStringLiteral("show:") + line1 + u'|' + line2);
    }
    void hideCommsFailure() override { note(QStringLiteral("hide")); }
    void openUserItem(const QString& path) override { note(QStringLiteral("open:") + path); }
    void playFailureSound(const QString& path) override { note(QStringLiteral("sound:") + path); }
    void do_log_entry(const QString& text) override { note(QStringLiteral("log:") + text); }

    // Takes no lock. A call wrongly made on the driver thread is still over before the test reads
    // the list, because refreshes() joins that thread first.
    void note(const QString& e) {
        if (!onMainThread()) offMainThread = true;
        events.append(e);
    }
    int count(const QString& prefix) const {
        return static_cast<int>(
            std::count_if(events.cbegin(), events.cend(),
                          [&prefix](const QString& e) { return e.startsWith(prefix); }));
    }
};

class CommsFailure : public ::testing::Test {
protected:
    CommsFailure() {
        // The prefix tells the two targets apart, and arg() writes the bool as 1 or 0, so a halt
        // reads upload:0 and clock:0.
        failure.setRunStateTargets(
            {[this](bool run) { runStates.append(QStringLiteral("upload:%1").arg(run)); },
             [this](bool run) { runStates.append(QStringLiteral("clock:%1").arg(run)); }});
    }
    /// Refreshes on a thread of their own, as the driver thread makes them; then
    /// the main thread runs what they handed over.
    void refreshes(int n, bool stale) {
        std::thread driver([this, n, stale] {
            for (int i = 0; i < n; ++i) {
                if (stale) {
                    failure.setHWCommsFail();
                } else {
                    failure.clearHWCommsFail();
                }
            }
        });
        // The join has to come first: once the driver thread has ended, all it handed over is in
        // the queue, and one delivery is enough. The other way round, late events would still be
        // waiting when the expectations run.
        driver.join();
        QCoreApplication::sendPostedEvents();
    }

    ScopedSetting openItem{QStringLiteral("CFUserItemCB"), "YES"};
    ScopedSetting itemPath{QStringLiteral("CFUserItemPath"), "/home/user/failure.html"};
    ScopedSetting playSound{QStringLiteral("CFPlaySoundCB"), "YES"};
    ScopedSetting soundPath{QStringLiteral("CFSoundFilePath"), "/home/user/alarm.wav"};
    ScopedSetting repeat{QStringLiteral("CFSoundRepeatInSecs"), "60"};
    Recorder recorder;
    QStringList runStates;
    // Declared last, so it is built with the settings and the recorder in place and is destroyed
    // before the recorder and runStates, which it reaches through pointers and callbacks.
    StationCommsFailure failure{&recorder, &recorder};
};

TEST_F(CommsFailure, TheFirstStaleRefreshAnnouncesHaltsAndPlaysOnTheMainThread) {
    refreshes(1, true);
    // Comparing the whole list checks the order too: the user's file and the window come before
    // the log line and the sound.
    EXPECT_EQ(recorder.events,
              (QStringList{QStringLiteral("open:/home/user/failure.html"),
                           QStringLiteral("show:") + StationCommsFailure::failureLine1() + u'|' +
                               StationCommsFailure::failureLine2(),
                           QStringLiteral("log:QND processes have been halted."),
                           QStringLiteral("sound:/home/user/alarm.wav")}));
    EXPECT_EQ(runStates, (QStringList{QStringLiteral("upload:0"), QStringLiteral("clock:0")}));
    EXPECT_FALSE(recorder.offMainThread);
    EXPECT_TRUE(failure.isShowingCommsFailWindow());
    EXPECT_EQ(StationCommsFailure::failureLine1(),
              QStringLiteral("QND has detected your USB to serial driver has failed"));
}

TEST_F(CommsFailure, TheSoundRepeatsAtTheThirtySecondStaleRefresh) {
    // The first refresh plays the sound and sets the count-down to the 60 seconds of the setting.
    // Each later one takes off 2, so after 31 refreshes it is 60 - 30 * 2 = 0, and the next one
    // plays again.
    refreshes(31, true);
    EXPECT_EQ(recorder.count(QStringLiteral("sound:")), 1);
    EXPECT_EQ(failure.soundPlayTimer(), 0);
    refreshes(1, true);
    EXPECT_EQ(recorder.count(QStringLiteral("sound:")), 2);
    EXPECT_EQ(recorder.count(QStringLiteral("show:")), 1) << "announced once per failure";
    EXPECT_EQ(recorder.count(QStringLiteral("open:")), 1);
}

TEST_F(CommsFailure, FreshDataRestartEverythingAndANewFailureIsAnnouncedAgain) {
    refreshes(10, true);
    recorder.events.clear();
    runStates.clear();
    refreshes(1, false);
    EXPECT_EQ(runStates, (QStringList{QStringLiteral("upload:1"), QStringLiteral("clock:1")}));
    EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("log:QND processes have been started."),
                                            QStringLiteral("hide")}));
    EXPECT_FALSE(failure.isShowingCommsFailWindow());
    // Ten stale refreshes are one that plays and nine that count: 60 - 9 * 2 = 42. The fresh
    // refresh neither resets nor lowers it.
    EXPECT_EQ(failure.soundPlayTimer(), 42) << "the count-down is left as it was";

    refreshes(3, false);
    EXPECT_EQ(recorder.events.size(), 2) << "fresh refreshes without a failure do nothing";

    // The count-down goes on from 42: the next sound is at the 22nd stale refresh.
    recorder.events.clear();
    // 21 * 2 uses up the remaining 42 without a sound, although the new failure is announced at
    // once. The sound follows the count-down, not the start of a failure.
    refreshes(21, true);
    EXPECT_EQ(recorder.count(QStringLiteral("show:")), 1);
    EXPECT_EQ(recorder.count(QStringLiteral("sound:")), 0);
    refreshes(1, true);
    EXPECT_EQ(recorder.count(QStringLiteral("sound:")), 1);
}

TEST_F(CommsFailure, WithoutTheOptionsNoFileIsOpenedAndNoSoundPlays) {
    ScopedSetting noItem(QStringLiteral("CFUserItemCB"), "NO");
    ScopedSetting noSound(QStringLiteral("CFPlaySoundCB"), "NO");
    // Forty goes past the 32nd refresh, where a repeat would be due, so this rules out the
    // repeated sound as well as the first one.
    refreshes(40, true);
    EXPECT_EQ(recorder.count(QStringLiteral("open:")), 0);
    EXPECT_EQ(recorder.count(QStringLiteral("sound:")), 0);
    EXPECT_EQ(recorder.count(QStringLiteral("show:")), 1);
}

TEST(CommsFailureWindow, ShowsTheTwoLinesWithoutItsProgressBarAndHidesEmptied) {
    CommsFailureWindowWidget window;
    // Shown on purpose beforehand; otherwise the check below could not tell that
    // showCommsFailure() is what hides it.
    window.progressBar()->show();
    window.showCommsFailure(QStringLiteral("first"), QStringLiteral("second"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.progressBar()->isHidden());
    EXPECT_EQ(window.line1()->text(), QStringLiteral("first"));
    EXPECT_EQ(window.line2()->text(), QStringLiteral("second"));
    window.hideCommsFailure();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.line2()->text(), QString());
}

}  // namespace
