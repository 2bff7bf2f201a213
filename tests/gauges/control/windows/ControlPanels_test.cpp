// The two graph control panels offscreen: each control mirrored on the other panel
// and stored, the slider stops, the buttons' tags and enabling, typed dates read or
// refused, the lookup indicators, each panel handed over as it is made, and the
// switch between the layouts faded on a driven clock.

#include "gauges/graphs/control/windows/ControlPanels.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <vector>

#include "gauges/control/control_fixture.h"
#include "gauges/graphs/control/windows/KeyViewWidget.h"
#include "platform/Clock.h"
#include "platform/SettingsCatalogue.h"
#include "support/CaseNames.h"
#include "support/ScopedTimeZone.h"

namespace {

using Layout = QNDControlPanel::Layout;
using qnd::test::PrintTo;

class RecordingActions : public ControlPanelActions {
public:
    void scrollAction(int tag) override { tags.push_back(tag); }
    // The flag tells a change of the slider (true) from a panel merely taking over the stored
    // Scale (false), so its value is kept for each call instead of just a count.
    void scaleChanged(bool redraw) override { scales.push_back(redraw); }
    void filterChanged() override { ++filters; }
    void graphsShownChanged() override { ++graphs; }
    void viewDate(double date_s) override { dates.push_back(date_s); }
    void updateDateOfLastSample() override { ++dateUpdates; }

    std::vector<int> tags;
    std::vector<bool> scales;
    int filters = 0;
    int graphs = 0;
    std::vector<double> dates;
    int dateUpdates = 0;
};

class NoKeyData : public KeyHost {
public:
    int getGraphScollIndex() override { return 0; }
    QString getUnitsString(DataTypeCode) override { return {}; }
    QString get_current_str(int) override { return {}; }
    // Null means that a location has no readings; the panels have to be made and shown with that.
    KeyReadings* keyReadings(int) override { return nullptr; }
};

/// 2024-03-05 12:00:00 in Berlin.
constexpr double kNoon = 1709636400.0;

class ControlPanelsTest : public ::testing::Test {
protected:
    ControlPanelsTest()
        : defaults(controltest::catalogueDefaults(QStringLiteral("panels"))),
          clock(kNoon),
          panels(std::make_unique<ControlPanels>(actions, keys, *defaults, clock)) {}

    /// Both panels made, the vertical one shown.
    void both() {
        // Asking for a panel makes it without showing it. Mirroring can be checked only once both
        // exist.
        panels->horizontal();
        panels->showVControlPanel();
    }
    QNDControlPanel& h() { return *panels->horizontal(); }
    QNDControlPanel& v() { return *panels->vertical(); }

    qnd::test::ScopedTimeZone zone{"Europe/Berlin"};
    std::unique_ptr<qnd::Defaults> defaults;
    qnd::ManualClock clock;
    RecordingActions actions;
    NoKeyData keys;
    // Declared last and so destroyed first: the panels are given references to the settings,
    // clock, actions and keys above and must not outlive them.
    std::unique_ptr<ControlPanels> panels;
};

TEST_F(ControlPanelsTest, TheScaleSliderIsMirroredAndStoredByStop) {
    struct Case {
        const char* name;
        Layout from;
        int stop;
        int scale;
    };
    // The stops run from the longest length to the shortest: 0 is 50 days and 4 is one day.
    const std::vector<Case> cases = {
        {"50 days on the horizontal panel", Layout::Horizontal, 0, 50},
        {"28 days on the vertical panel", Layout::Vertical, 1, 28},
        {"14 days", Layout::Horizontal, 2, 14},
        {"7 days", Layout::Vertical, 3, 7},
        {"1 day", Layout::Horizontal, 4, 1},
    };
    both();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actions.scales.clear();
        QNDControlPanel& from = c.from == Layout::Horizontal ? h() : v();
        QNDControlPanel& to = c.from == Layout::Horizontal ? v() : h();
        // Start each case from the other end, so that every case moves the slider.
        from.scaleSliderOut()->setValue(c.stop == 4 ? 0 : 4);
        // Drops the report of the move above, so that the list holds only the move under test.
        actions.scales.clear();
        from.scaleSliderOut()->setValue(c.stop);
        EXPECT_EQ(to.scaleSliderOut()->value(), c.stop);
        EXPECT_EQ(defaults->get(qnd::setting::Scale), c.scale);
        // One report, not two: the other panel's slider moves as well, but that must not count as
        // a second change.
        EXPECT_EQ(actions.scales, std::vector<bool>{true});
    }
}

TEST_F(ControlPanelsTest, ShowingAPanelSetsTheSliderFromTheScale) {
    struct Case {
        const char* name;
        int scale;
        int stop;
    };
    // A Scale of 3 has no stop of its own and is shown at stop 0, the one for 50 days. Writing the
    // slider's value back would turn the 3 into 50.
    const std::vector<Case> cases = {
        {"a new install's one day", 1, 4},
        {"a week", 7, 3},
        {"two weeks", 14, 2},
        {"four weeks", 28, 1},
        {"50 days", 50, 0},
        {"3 days written by hand", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults->set(qnd::setting::Scale, c.scale);
        actions.scales.clear();
        // On later passes both panels already exist and the Scale has changed since they were
        // made, so showing one of them has to set both sliders.
        panels->horizontal();
        panels->showVControlPanel();
        EXPECT_EQ(h().scaleSliderOut()->value(), c.stop);
        EXPECT_EQ(v().scaleSliderOut()->value(), c.stop);
        // Shown, not changed: the Scale stays as written, the graphs do not redraw.
        EXPECT_EQ(defaults->get(qnd::setting::Scale), c.scale);
        // One report for the two panels together, although both sliders may have moved.
        EXPECT_EQ(actions.scales, std::vector<bool>{false});
    }
}

TEST_F(ControlPanelsTest, SmoothingIsMirroredWithItsValueTimesTen) {
    both();
    // The slider counts thousandths of the setting and the label shows the setting times ten: 250
    // is stored as 0.25 and shown as 2.5, and 0.977 puts the slider at 977 and the label at 9.77.
    h().filterOutlet()->setValue(250);
    EXPECT_EQ(v().filterOutlet()->value(), 250);
    EXPECT_EQ(h().filterValueOutlet()->text(), QStringLiteral("2.5"));
    EXPECT_EQ(v().filterValueOutlet()->text(), QStringLiteral("2.5"));
    EXPECT_FLOAT_EQ(defaults->get(qnd::setting::filter1), 0.25f);
    // One change is reported although two sliders moved.
    EXPECT_EQ(actions.filters, 1);

    defaults->set(qnd::setting::filter1, 0.977f);
    // Showing one panel reads the setting again for both.
    panels->showHControlPanel();
    EXPECT_EQ(h().filterOutlet()->value(), 977);
    EXPECT_EQ(v().filterValueOutlet()->text(), QStringLiteral("9.77"));
    EXPECT_EQ(actions.filters, 1);  // set from the settings, not a change
}

TEST_F(ControlPanelsTest, CheckBoxesAreMirroredAndStored) {
    // Written before the panels are made, so that the boxes have to take their first state from
    // the settings.
    defaults->set(qnd::setting::showGraph(2), false);
    both();
    EXPECT_TRUE(h().showGraph(1)->isChecked());
    EXPECT_FALSE(v().showGraph(2)->isChecked());
    // One box goes off and one goes on, both on the vertical panel: graphs 1 and 2 end up shown
    // and 3 hidden, hence n != 3 below.
    v().showGraph(3)->click();
    v().showGraph(2)->click();
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(h().showGraph(n)->isChecked(), n != 3);
        EXPECT_EQ(defaults->get(qnd::setting::showGraph(n)), n != 3);
    }
    // Two clicks, two reports; the mirrored boxes change too but add none.
    EXPECT_EQ(actions.graphs, 2);
}

// A location renamed in the preferences is followed at once: the program redraws the
// key after a location change, and both panels' boxes take the new name.
TEST_F(ControlPanelsTest, ARenamedLocationShowsOnTheBoxesAtOnce) {
    defaults->set(qnd::setting::Location(2), QStringLiteral("Orchard"));
    both();
    EXPECT_EQ(h().showGraph(2)->text(), QStringLiteral("Orchard"));
    defaults->set(qnd::setting::Location(2), QStringLiteral("Hill Top"));
    panels->forceKeyRedraw();
    EXPECT_EQ(h().showGraph(2)->text(), QStringLiteral("Hill Top"));
    EXPECT_EQ(v().showGraph(2)->text(), QStringLiteral("Hill Top"));
}

TEST_F(ControlPanelsTest, ScrollButtonsReportTheirTagsAndAreEnabledInGroups) {
    both();
    for (int tag = 1; tag <= 6; ++tag) {
        // The clicks come before a group is switched off, because a disabled button ignores
        // click(). Both panels report to the same list, so the tags arrive in pairs.
        h().scrollButton(tag)->click();
        v().scrollButton(tag)->click();
    }
    EXPECT_EQ(actions.tags, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}));

    // Tags 4 to 6 form the forward group and 1 to 3 the back group, so with forward off the
    // enabled buttons are those up to 3.
    panels->changeFwdButtonsStatus(false);
    panels->changeBackButtonsStatus(true);
    for (QNDControlPanel* p : {&h(), &v()}) {
        for (int tag = 1; tag <= 6; ++tag) EXPECT_EQ(p->scrollButton(tag)->isEnabled(), tag <= 3);
    }
}

TEST_F(ControlPanelsTest, TypedDates) {
    struct Case {
        const char* name;
        Layout from;
        const char* text;
        bool read;
        double date;
    };
    // The fixture's clock stands at noon, so 10:00 is 7200 seconds back. "yesterday" is a full
    // 86400 seconds back, since no clock change lies between 4 and 5 March.
    const std::vector<Case> cases = {
        {"the panel's own text", Layout::Horizontal, "5 Mar 2024 10:00", true, kNoon - 7200},
        {"yesterday", Layout::Vertical, "yesterday", true, kNoon - 86400},
        {"unreadable", Layout::Vertical, "last tuesday-ish", false, 0},
        {"empty", Layout::Horizontal, "", false, 0},
    };
    both();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actions.dates.clear();
        // Forward is switched off beforehand so that the two outcomes differ: a date that is read
        // switches it on, a refused one must leave it off.
        panels->changeFwdButtonsStatus(false);
        // A known status text: it must survive a good date and give way to the message for a bad
        // one.
        panels->setStatusText(QStringLiteral("Idle"));
        QNDControlPanel& from = c.from == Layout::Horizontal ? h() : v();
        from.dateStringOutlet()->setText(QString::fromUtf8(c.text));
        // Emits the field's signal by name, as the Return key would, with no need for focus or key
        // events.
        QMetaObject::invokeMethod(from.dateStringOutlet(), "returnPressed");
        for (QNDControlPanel* p : {&h(), &v()}) {
            // The typed text is copied to the other panel whether or not it can be read.
            EXPECT_EQ(p->dateStringOutlet()->text(), QString::fromUtf8(c.text));
        }
        if (c.read) {
            EXPECT_EQ(actions.dates, std::vector<double>{c.date});
            EXPECT_TRUE(h().scrollButton(4)->isEnabled());
            EXPECT_EQ(v().buildText()->text(), QStringLiteral("Idle"));
        } else {
            // The graphs stay where they are and the user is told why.
            EXPECT_TRUE(actions.dates.empty());
            EXPECT_FALSE(h().scrollButton(4)->isEnabled());
            // For the empty entry this looks for a bare pair of quotes.
            EXPECT_TRUE(v().buildText()->text().contains(
                QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.text))));
            EXPECT_EQ(h().buildText()->text(), v().buildText()->text());
        }
    }
}

TEST_F(ControlPanelsTest, TheProgramsTextsAndIndicatorsReachBothPanels) {
    both();
    panels->showScrolledDate(QStringLiteral("5 Mar 2024 11:00 AM"), true);
    // This call counts the locations from 0 and lookupProgress from 1, so busy location 1 is
    // indicator 2.
    panels->setLookupBusy(1, true);
    for (QNDControlPanel* p : {&h(), &v()}) {
        EXPECT_EQ(p->dateStringOutlet()->text(), QStringLiteral("5 Mar 2024 11:00 AM"));
        EXPECT_EQ(p->currHistText()->text(), QStringLiteral("Historical Conditions"));
        // The horizontal panel is not on show here, so isVisible() would be false for its children
        // whatever their state. isVisibleTo(p) tells whether they would appear if p did.
        EXPECT_TRUE(p->lookupProgress(2)->isVisibleTo(p));
        EXPECT_FALSE(p->lookupProgress(1)->isVisibleTo(p));
    }
    panels->showScrolledDate(QStringLiteral("5 Mar 2024 12:00 PM"), false);
    panels->setLookupBusy(1, false);
    EXPECT_EQ(h().currHistText()->text(), QStringLiteral("Current Conditions"));
    EXPECT_FALSE(v().lookupProgress(2)->isVisibleTo(&v()));
    // With both panels made, the key view handed out is that of the vertical one, which is on
    // show.
    EXPECT_EQ(panels->getKeyView(), v().myKeyView());
}

TEST_F(ControlPanelsTest, ClosingByTheUserIsRememberedAndShowingUndoesIt) {
    panels->showHControlPanel();
    EXPECT_TRUE(defaults->get(qnd::setting::controllerWinOpen));
    // Closing the window itself clears the setting, whereas hideHControlPanel below must not.
    h().close();
    EXPECT_FALSE(defaults->get(qnd::setting::controllerWinOpen));
    panels->showHControlPanel();
    EXPECT_TRUE(defaults->get(qnd::setting::controllerWinOpen));
    // Hidden by the program (a switch of layout), the setting is left alone.
    panels->hideHControlPanel();
    EXPECT_TRUE(defaults->get(qnd::setting::controllerWinOpen));
    // The panel was shown twice, which has to bring at least two date updates; more are allowed.
    EXPECT_GE(actions.dateUpdates, 2);
}

// The program keeps the panels' frames from what it is handed here (the restart
// itself is tested with the program's windows).
TEST_F(ControlPanelsTest, EachPanelIsHandedOverOnceAsItIsMadeUnderItsFrameName) {
    QStringList made;
    // The callback appends to made, so the list is declared before kept and outlives it.
    ControlPanels kept(actions, keys, *defaults, clock,
                       [&made](QNDControlPanel& panel) { made.append(panel.frameKey()); });
    EXPECT_TRUE(made.isEmpty()) << "nothing is made before it is asked for";
    // The key view belongs to a panel, so asking for it already makes one, the vertical. That is
    // why vControllerWin comes first although the horizontal panel is shown first; the last two
    // calls find their panels made and add nothing.
    kept.getKeyView();
    kept.showHControlPanel();
    kept.showVControlPanel();
    kept.showHControlPanel();
    EXPECT_EQ(made,
              (QStringList{QStringLiteral("vControllerWin"), QStringLiteral("hControllerWin")}));
}

TEST_F(ControlPanelsTest, SwitchingLayoutsFadesOnTheClockAndEndsOpaque) {
    // The horizontal layout has to be the chosen and visible one, or there would be nothing to
    // fade from.
    defaults->set(qnd::setting::VControlPanel, false);
    panels->showHControlPanel();
    panels->showVController();
    // The switch returns at once: the fade runs from the clock's timer.
    ASSERT_TRUE(panels->isFading());
    // The choice is stored when the switch begins, not when the fade ends. Both windows are
    // visible meanwhile, with the new one starting fully transparent.
    EXPECT_TRUE(defaults->get(qnd::setting::VControlPanel));
    EXPECT_TRUE(v().isVisible());
    EXPECT_TRUE(h().isVisible());
    EXPECT_EQ(v().windowOpacity(), 0.0);

    // The clock moves only through advance(), so the fade is half way here. The bounds are loose,
    // but the two opacities must still add up to about 1, one rising as the other falls.
    clock.advance(ControlPanels::kFade_s / 2);
    EXPECT_GT(v().windowOpacity(), 0.3);
    EXPECT_LT(v().windowOpacity(), 0.7);
    EXPECT_NEAR(h().windowOpacity() + v().windowOpacity(), 1.0, 0.02);

    // This brings the clock to one and a half times the fade's length, past its end.
    clock.advance(ControlPanels::kFade_s);
    EXPECT_FALSE(panels->isFading());
    // The fade has to take its timer with it; one left pending would go on firing after the switch
    // is done.
    EXPECT_EQ(clock.pendingTimers(), 0);
    EXPECT_EQ(v().windowOpacity(), 1.0);
    EXPECT_FALSE(h().isVisible());
    // Shown again from the menu, the other panel is not left see-through.
    EXPECT_EQ(h().windowOpacity(), 1.0);
    // The old panel was hidden by the program, so this does not count as the user closing it.
    EXPECT_TRUE(defaults->get(qnd::setting::controllerWinOpen));

    // Already shown: nothing to do.
    panels->showVController();
    EXPECT_FALSE(panels->isFading());
    EXPECT_TRUE(v().isVisible());

    // Closed by the user while still the chosen layout: shown again, with nothing
    // to fade from.
    v().close();
    panels->showVController();
    EXPECT_FALSE(panels->isFading());
    EXPECT_TRUE(v().isVisible());
    EXPECT_EQ(v().windowOpacity(), 1.0);
}

TEST_F(ControlPanelsTest, ASwitchDuringAFadeFinishesTheFirst) {
    defaults->set(qnd::setting::VControlPanel, false);
    panels->showHControlPanel();
    panels->showVController();
    clock.advance(ControlPanels::kFade_s / 3);
    // A third of the way in, the first fade is brought to its end and a new one begins in the
    // other direction. The horizontal panel therefore starts again at 0.0 instead of going on from
    // about two thirds.
    panels->showHController();
    ASSERT_TRUE(panels->isFading());
    // The stored choice follows the latest switch at once, even though the first fade had not run
    // out.
    EXPECT_FALSE(defaults->get(qnd::setting::VControlPanel));
    EXPECT_EQ(h().windowOpacity(), 0.0);
    // Twice the fade's length is more than the second fade needs, so the checks below see its
    // final state.
    clock.advance(ControlPanels::kFade_s * 2);
    EXPECT_FALSE(panels->isFading());
    EXPECT_EQ(h().windowOpacity(), 1.0);
    EXPECT_TRUE(h().isVisible());
    EXPECT_FALSE(v().isVisible());
    // The hidden panel is set back to opaque, so that neither the cut-off fade nor the full one
    // leaves it transparent when it is next shown.
    EXPECT_EQ(v().windowOpacity(), 1.0);
}

}  // namespace
