// The main window's actions in the controller: the first-run questions (asked once a
// run, and again at the next launch while their settings still say so), the user
// manual with its alert, the Help menu's links through the desktop opener, the kept
// statistics window, and the menu items of windows the program does not have yet.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QUrl>
#include <functional>

#include "core/controller/HelpLinks.h"
#include "core/controller_fixture.h"
#include "core/windows/QNDMainWindow.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/UrlOpener.h"
#include "support/TestSupport.h"

using namespace controller_test;

namespace {

// Calls the controller and triggers menu actions, then checks the traces they leave: alerts,
// opened addresses, settings, log entries and the headless windows' counters. The fixture replaces
// the desktop opener with a hook that records each address and reports success or failure as
// openSucceeds_ says. Alerts collect in alerts_ and are answered by button index from
// alertAnswers_, so a test fills in the answers before the call that asks. Settings are written
// before startUp, and relaunch followed by startUp plays the next launch. Tests that go through
// several cases clear the recorded lists in between, so that each check sees only its own step.
const QString kManualText = QStringLiteral(
    "The QND2 User Manual can be found in the Documentation folder of the QND2 distribution.");

class MainWindowActionsTest : public ControllerTest {
protected:
    MainWindowActionsTest() {
        // The address is recorded before the result is given, so an open that fails still counts
        // in opened_.
        qnd::setUrlOpenerHook([this](const QUrl& url) {
            opened_.append(url);
            return openSucceeds_;
        });
    }
    // The hook captures this fixture, so it has to be removed before the fixture goes; a later
    // open would otherwise call into a destroyed object.
    ~MainWindowActionsTest() override { qnd::setUrlOpenerHook({}); }

    // A failed ASSERT here returns from this helper only; the calling test runs on with the
    // failure recorded.
    void installManual() {
        ASSERT_TRUE(qnd::test::writeFile(helplinks::manualPath(), "<html></html>\n"));
    }
    QStringList alertTitles() const {
        QStringList titles;
        for (const AlertRequest& a : alerts_) titles.append(a.title);
        return titles;
    }

    QList<QUrl> opened_;
    bool openSucceeds_ = true;
};

}  // namespace

TEST_F(MainWindowActionsTest, FirstRunQuestionsAreAskedOnceARunAndAgainAtTheNextLaunch) {
    setting("docsVersion", "0");
    setting("locationSet", "NO");
    installManual();
    startUp();
    alerts_.clear();
    // "Yes" to the manual, "No" to the set-up.
    alertAnswers_ = {0, 1};
    // The two direct checks come after update_weather to show that repeated asking adds nothing:
    // three calls, but one alert for each question.
    controller().update_weather();
    controller().checkReadManual();
    controller().checkLocationSet();

    // This has to be an ASSERT, since the lines below index alerts_[0] and alerts_[1].
    ASSERT_EQ(alertTitles(),
              (QStringList{QStringLiteral("Welcome To QND"), QStringLiteral("Setup")}));
    EXPECT_EQ(alerts_[0].text, QStringLiteral("Would you like QND to display the User Manual?"));
    EXPECT_EQ(alerts_[0].buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(alerts_[0].style, AlertRequest::Style::Informational);
    EXPECT_EQ(alerts_[1].buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_FALSE(alerts_[1].text.isEmpty());
    ASSERT_EQ(opened_, QList<QUrl>{QUrl::fromLocalFile(helplinks::manualPath())});
    EXPECT_EQ(qnd::Defaults::standard().get(qnd::setting::docsVersion), 9);

    // The next launch: the manual was offered (docsVersion is 9), the location is
    // still not set.
    relaunch();
    alerts_.clear();
    alertAnswers_ = {1};
    startUp();
    controller().update_weather();
    EXPECT_EQ(alertTitles(), QStringList{QStringLiteral("Setup")});
}

// The manual question counts as asked once answered: a quit with it still open (the
// box goes with the program) leaves it to be asked at the next launch.
TEST_F(MainWindowActionsTest, TheManualQuestionLeftOpenAtAQuitIsAskedAgainAtTheNextLaunch) {
    setting("docsVersion", "0");
    // Held questions stay in openQuestions_ unanswered until the test calls answer, which lets the
    // quit happen while the box is still open.
    holdQuestions_ = true;
    startUp();
    controller().update_weather();
    ASSERT_EQ(openQuestions_.size(), 1);
    EXPECT_EQ(openQuestions_[0].request.title, QStringLiteral("Welcome To QND"));
    controller().applicationShouldTerminate();
    EXPECT_EQ(qnd::Defaults::standard().get(qnd::setting::docsVersion), 0);

    // The question left from the first launch is dropped, so the size of 1 checked below can only
    // come from the new launch.
    openQuestions_.clear();
    relaunch();
    startUp();
    controller().update_weather();
    ASSERT_EQ(openQuestions_.size(), 1);
    EXPECT_EQ(openQuestions_[0].request.title, QStringLiteral("Welcome To QND"));
    // Answer 1 is the "No" button. It still moves docsVersion from 0 to 9, because what is
    // recorded is that the question was answered, not which answer was given.
    openQuestions_[0].answer(1);
    EXPECT_EQ(qnd::Defaults::standard().get(qnd::setting::docsVersion), 9);
    EXPECT_TRUE(opened_.isEmpty()) << "\"No\" opens no manual";
}

TEST_F(MainWindowActionsTest, YesToTheSetUpQuestionOpensThePreferences) {
    setting("locationSet", "NO");
    useHeadlessWindows_ = true;
    startUp();
    alerts_.clear();
    alertAnswers_ = {0};
    controller().checkLocationSet();
    ASSERT_EQ(alertTitles(), QStringList{QStringLiteral("Setup")});
    // No preferences window in a headless run: the controller says so instead of
    // showing one, which shows it was asked to.
    EXPECT_EQ(count(QStringLiteral("There is no preferences window in this run of QND.")), 1);
}

TEST_F(MainWindowActionsTest, TheManualOpensOrTheAlertSaysWhereItIs) {
    const QString cannotOpen =
        QStringLiteral(
            "No program to show the QND2 User Manual could be started. Open %1 in a "
            "web browser.")
            .arg(helplinks::manualPath());
    const struct {
        const char* name;
        bool installed;
        bool opens;
        bool alert;
        QString text;
    } cases[] = {
        {"missing file", false, true, true, kManualText},
        {"open fails", true, false, true, cannotOpen},
        {"opens", true, true, false, {}},
    };
    useHeadlessWindows_ = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the file and installs it only if it asks for it, so no case
        // depends on what the one before left on disk.
        QFile::remove(helplinks::manualPath());
        if (c.installed) installManual();
        openSucceeds_ = c.opens;
        opened_.clear();
        alerts_.clear();
        controller().displayManual();
        if (c.alert) {
            ASSERT_EQ(alerts_.size(), 1);
            EXPECT_EQ(alerts_[0].title, QStringLiteral("QND Manual"));
            EXPECT_EQ(alerts_[0].text, c.text);
            EXPECT_EQ(alerts_[0].buttons, QStringList{QStringLiteral("OK")});
            EXPECT_EQ(alerts_[0].style, AlertRequest::Style::Informational);
        } else {
            EXPECT_TRUE(alerts_.isEmpty());
        }
        // A missing manual is never handed to the desktop.
        EXPECT_EQ(opened_.size(), c.installed ? 1 : 0);
    }
}

TEST_F(MainWindowActionsTest, TheHelpMenuOpensItsLinksAndTheManualThroughTheDesktop) {
    startUp();
    QNDMainWindow* main = mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->helpLinkActions().size(), 5);
    QStringList schemes;
    for (QAction* item : main->helpLinkActions()) {
        opened_.clear();
        item->trigger();
        ASSERT_EQ(opened_.size(), 1) << item->text().toStdString();
        // Each action carries its HelpLink as an integer in data(), and the address opened must be
        // the one helplinks::url gives for that value.
        EXPECT_EQ(opened_[0], helplinks::url(static_cast<HelpLink>(item->data().toInt())));
        schemes.append(opened_[0].scheme());
    }
    // The schemes are compared in menu order, so the mail link has to stay last; a moved, added or
    // removed link means changing this list.
    EXPECT_EQ(schemes, (QStringList{QStringLiteral("https"), QStringLiteral("https"),
                                    QStringLiteral("https"), QStringLiteral("https"),
                                    QStringLiteral("mailto")}));

    installManual();
    opened_.clear();
    alerts_.clear();
    main->manualAction()->trigger();
    EXPECT_EQ(opened_, QList<QUrl>{QUrl::fromLocalFile(helplinks::manualPath())});
    EXPECT_TRUE(alerts_.isEmpty());

    // A link the desktop cannot open is told in a message, with the address.
    openSucceeds_ = false;
    QAction* first = main->helpLinkActions().front();
    first->trigger();
    ASSERT_EQ(alerts_.size(), 1);
    EXPECT_EQ(alerts_[0].title, QStringLiteral("QND Help"));
    const QUrl address = helplinks::url(static_cast<HelpLink>(first->data().toInt()));
    EXPECT_TRUE(alerts_[0].text.contains(address.toDisplayString()))
        << alerts_[0].text.toStdString();
}

TEST_F(MainWindowActionsTest, WindowsNotBuiltYetHaveTheirItemsDisabled) {
    startUp();
    QNDMainWindow* main = mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_FALSE(main->launchedWindowActions().isEmpty());
    // The data tools and the imagery viewer are built; the others are not yet.
    const QList<LaunchedWindowId> built{
        LaunchedWindowId::DataViewer,  LaunchedWindowId::PrintSelection,
        LaunchedWindowId::Journal,     LaunchedWindowId::DataExport,
        LaunchedWindowId::ImageViewer, LaunchedWindowId::DBManagement};
    for (QAction* item : main->launchedWindowActions()) {
        SCOPED_TRACE(item->text().toStdString());
        // An item is matched by the LaunchedWindowId in its data(), not by its text. When another
        // window is built its id belongs in the list above, or the loop will insist that its item
        // is disabled.
        if (built.contains(static_cast<LaunchedWindowId>(item->data().toInt()))) {
            EXPECT_TRUE(item->isEnabled());
            continue;
        }
        EXPECT_FALSE(item->isEnabled());
        opened_.clear();
        item->trigger();  // a disabled item does nothing
    }
    EXPECT_TRUE(controller().canShowWindow(LaunchedWindowId::Journal));
    EXPECT_TRUE(controller().canShowWindow(LaunchedWindowId::DataViewer));
    EXPECT_TRUE(controller().canShowWindow(LaunchedWindowId::DBManagement));
    // Stats and Log can be shown although they are not in the built list, so the loop would fail
    // on an enabled item for either of them.
    EXPECT_TRUE(controller().canShowWindow(LaunchedWindowId::Stats));
    EXPECT_TRUE(controller().canShowWindow(LaunchedWindowId::Log));
}

TEST_F(MainWindowActionsTest, ShowingTheStatisticsTwiceKeepsOneWindowAndRecomputesTwice) {
    useHeadlessWindows_ = true;
    // The window must start closed: statsWindowsMade is checked below as a total, without
    // subtracting an earlier count.
    setting("StatsWinOpen", "NO");
    ASSERT_TRUE(bootToRunning());
    ASSERT_TRUE(waitForEntry(QStringLiteral("Stats manager thread is running.")));
    // Start-up may already have asked for the text, so only the requests made after this point are
    // counted.
    const int recomputedBefore = headless_.seen.statsRecomputed;

    // The window is shown by both routes, the general showWindow and the direct showStats, which
    // must share one window: made once, brought forward twice, recomputed twice.
    controller().showWindow(LaunchedWindowId::Stats);
    controller().showStats();

    EXPECT_EQ(headless_.seen.statsWindowsMade, 1);
    EXPECT_EQ(headless_.seen.statsBroughtForward, 2);
    EXPECT_EQ(headless_.seen.statsRecomputed - recomputedBefore, 2);
    EXPECT_TRUE(qnd::Defaults::standard().get(qnd::setting::StatsWinOpen));
}

TEST_F(MainWindowActionsTest, AFullRedrawAsksForTheStatisticsTextOnlyWhileItsWindowIsShown) {
    useHeadlessWindows_ = true;
    setting("StatsWinOpen", "NO");
    ASSERT_TRUE(bootToRunning());
    ASSERT_TRUE(waitForEntry(QStringLiteral("Stats manager thread is running.")));
    // This is a reference, so it follows the live counter, while the int copied before each step
    // in the loop stays fixed. Copying the counter here would make every difference 0.
    const int& asked = headless_.seen.statsRecomputed;
    struct Step {
        const char* name;
        std::function<void()> act;
        int more;  // requests for the text it makes
    };
    // The order matters, because the window shown by the second step stays shown for the rest. The
    // same force_redraw(1) thus adds 0 requests before it and 1 after it, and force_redraw(0) adds
    // none even with the window shown.
    const std::vector<Step> steps = {
        {"a sampling cycle's redraw, window hidden", [&] { controller().force_redraw(1); }, 0},
        {"showing the window", [&] { controller().showStats(); }, 1},
        {"a sampling cycle's redraw, window shown", [&] { controller().force_redraw(1); }, 1},
        {"a redraw of the gauges alone", [&] { controller().force_redraw(0); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = asked;
        step.act();
        EXPECT_EQ(asked - before, step.more);
    }
}

TEST_F(MainWindowActionsTest, ShowActionsRecordTheirWindowsOpen) {
    // Both settings start as "NO", so finding them true at the end shows that they were changed
    // during the run.
    setting("CCWinOpen", "NO");
    setting("logWinOpen", "NO");
    useHeadlessWindows_ = true;
    startUp();
    controller().showCC();
    controller().showLog();
    EXPECT_TRUE(headless_.seen.mainShown);
    EXPECT_TRUE(qnd::Defaults::standard().get(qnd::setting::CCWinOpen));
    EXPECT_TRUE(qnd::Defaults::standard().get(qnd::setting::logWinOpen));
}
