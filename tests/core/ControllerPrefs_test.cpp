// QND2's preferences window as the controller makes and feeds it: made once at
// start-up, shown from the File menu, and told the upload threads' state from their
// own threads only through the main thread.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>
#include <thread>

#include "core/controller/ControllerPrefsHosts.h"
#include "core/controller/ControllerWindows.h"
#include "core/controller/WorkerChain.h"
#include "core/controller_fixture.h"
#include "core/windows/QNDMainWindow.h"
#include "platform/WindowPlacement.h"
#include "support/TestSupport.h"

namespace {

using controller_test::ControllerTest;

QWidget* prefsFrame() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->findChild<QLabel*>(QStringLiteral("wundergroundUploadState"))) return top;
    return nullptr;
}

TEST_F(ControllerTest, ThePreferencesWindowIsMadeAtStartUpAndShownFromTheMenu) {
    startUp();
    ASSERT_NE(controller().prefsWindow(), nullptr);
    QWidget* frame = prefsFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isVisible());

    ASSERT_NE(mainWindow(), nullptr);
    mainWindow()->showPrefsAction()->trigger();
    EXPECT_TRUE(frame->isVisible());
    // Made once: showing it again makes no second window.
    controller().showPrefs();
    EXPECT_EQ(prefsFrame(), frame);
}

TEST_F(ControllerTest, ThePreferencesFitTheScreenAndTheSetUpOpensThemOnTheLocations) {
    setting("locationSet", "NO");
    startUp();
    QWidget* frame = prefsFrame();
    ASSERT_NE(frame, nullptr);
    alertAnswers_ = {0};  // "Yes" to the set-up question
    controller().checkLocationSet();
    ASSERT_TRUE(frame->isVisible());
    auto* tabs = frame->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Locations"));

    // The offscreen screen (800 by 600) is smaller than any desktop's: the window,
    // its title bar and its buttons fit on it all the same, the panes scrolling.
    const QRect screen = frame->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(frame->frameGeometry())) << frame->x() << "," << frame->y();
    EXPECT_LE(frame->height() + placement::kTitleBarAllowance, screen.height()) << frame->height();
    auto* ok = frame->findChild<QPushButton*>(QStringLiteral("okButton"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(frame->rect().contains(QRect(ok->mapTo(frame, QPoint(0, 0)), ok->size())));
}

TEST_F(ControllerTest, UploadStateFromAnotherThreadReachesThePreferencesPanel) {
    startUp();
    QWidget* frame = prefsFrame();
    ASSERT_NE(frame, nullptr);
    auto* state = frame->findChild<QLabel*>(QStringLiteral("wundergroundUploadState"));
    ASSERT_NE(state, nullptr);
    std::thread upload([&] {
        controller().workerChain().updatePrefsWithWundergroundState(712, 3, 1, 4096, 0.0, 0.0);
    });
    upload.join();
    ASSERT_TRUE(qnd::test::waitUntil([&] {
        return state->text() == QStringLiteral("No Connection");
    })) << state->text().toStdString();
}

}  // namespace

namespace {

using controller_test::ControllerTest;

TEST_F(ControllerTest, ThePreferencesSpeechChangesAndTheLogSpeakThroughTheProgramsSpeaker) {
    setting(QStringLiteral("Speech"), "NO");
    setting(QStringLiteral("SpeechDeltas"), "NO");
    setting(QStringLiteral("SpeechTime"), "NO");
    setting(QStringLiteral("OPSpeechCB"), "YES");
    ASSERT_TRUE(bootToRunning());
    speaker_.clear();

    ControllerPrefsHosts prefs(controller());
    prefs.speak_speech_prefs_changes(true, false, true);
    prefs.speak_speech_prefs_changes(false, false, false);  // no change: nothing
    EXPECT_EQ(speaker_.sentences(),
              QStringList{QStringLiteral("The current weather and time will be spoken.")});

    // A log entry cuts off what is being said and is spoken; one without speech is not.
    speaker_.clear();
    controller().logService().do_log_entry(QStringLiteral("Spoken entry"));
    controller().logService().do_log_entry_no_speech(QStringLiteral("Quiet entry"));
    EXPECT_EQ(speaker_.sentences(), QStringList{QStringLiteral("Spoken entry")});
    EXPECT_EQ(speaker_.stops(), 1);
}

}  // namespace
