// The units, display and colours pane offscreen over a scratch settings file and a
// recording host: the dew point lock, the gauge maxima, the colours with the dock text
// colour, the missing-data well, the dock timer, the floating picture's refusal and
// the round trip of every bound control.

#include "ui/prefs/display/DisplayPane.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListView>
#include <QStringList>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakePrefsDialogs.h"
#include "support/TestSupport.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/display/DisplayPaneHost.h"

namespace {

namespace key = qnd::setting;
using qnd::prefs::ColourWell;
using qnd::prefs::DisplayPane;
using qnd::prefs::LoadGroup;
using qnd::prefs::SaveStep;

// Each call makes a new folder, so two calls with the same name do not share settings.
QString scratchFile(const char* name) {
    return qnd::test::makeScratchFolder(QString::fromLatin1(name)) + QStringLiteral("/QND2.conf");
}

// Stands in for the rest of the program and notes each action in order, with its argument in the
// text: force_redraw(true) becomes "force_redraw 1". Tests compare the whole list, so an extra or
// missing call fails as well as a wrong one.
class FakeDisplayHost final : public qnd::prefs::DisplayPaneHost {
public:
    explicit FakeDisplayHost(const qnd::Defaults& s) : settings(s) {}
    // Held by reference, so the settings must outlive the host and are seen as they are at the
    // time of a call.
    const qnd::Defaults& settings;
    QStringList calls;
    // Indexed from 0 by location; all three start in use.
    bool inUse[3] = {true, true, true};
    double timerPeriod = 0.0;  ///< dockUpdateTime when the timer was restarted

    void calcSunSetRiseTimes() override { calls << QStringLiteral("calcSunSetRiseTimes"); }
    void set_units() override { calls << QStringLiteral("set_units"); }
    void update_dock_icon() override { calls << QStringLiteral("update_dock_icon"); }
    void force_redraw(bool all) override {
        calls << QStringLiteral("force_redraw %1").arg(all ? 1 : 0);
    }
    void resetMinMaxGauges() override { calls << QStringLiteral("resetMinMaxGauges"); }
    void update_dock_update_timer() override {
        calls << QStringLiteral("update_dock_update_timer");
        // Taken during the call, which proves that the new period was stored before the timer was
        // restarted.
        timerPeriod = settings.get(key::dockUpdateTime);
    }
    bool isLocationInUse(int location) override { return inUse[location]; }
    void changeShowSolar(bool show) override {
        calls << QStringLiteral("changeShowSolar %1").arg(show ? 1 : 0);
    }
};

// Brings the pane to its filled state: all load groups in ascending order, then the four set-up
// steps. The numbers are cast straight to the enums, so both loops rely on values that start at 1
// without gaps.
void loadAll(DisplayPane& pane) {
    for (int g = 1; g <= qnd::prefs::kLoadGroups; ++g) pane.load(static_cast<LoadGroup>(g));
    for (int s = 1; s <= 4; ++s) pane.setUp(static_cast<qnd::prefs::SetUpStep>(s));
}

// The order of the members matters: the recorder's context and the host refer to the settings, and
// the pane to all of these, so the pane is built last and destroyed first. The constructor fills
// the pane, and tests that compare the whole call list rely on that filling adding nothing to it.
class DisplayPaneTest : public ::testing::Test {
protected:
    DisplayPaneTest() : settings(scratchFile("display")), host(settings) { loadAll(pane); }

    template <typename W>
    W* control(const char* name) {
        W* w = pane.findChild<W*>(QString::fromLatin1(name));
        // A wrong name or widget type gives null and is reported by name. EXPECT is used because
        // an ASSERT cannot leave a function that returns a value.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void choose(const char* menuName, int index) {
        QComboBox* menu = control<QComboBox>(menuName);
        menu->setCurrentIndex(index);
        // Setting the index from code does not emit activated(), which Qt keeps for a user's
        // choice, so it is sent by hand to run the pane's action.
        Q_EMIT menu->activated(index);
    }
    // The value as text, for checks on how a number was written and not just on its size.
    QString stored(const QString& name) const { return settings.objectForKey(name).toString(); }

    qnd::Defaults settings;
    qnd::test::PaneContextRecorder recorder;
    FakeDisplayHost host;
    DisplayPane pane{recorder.context(settings), host};
};

TEST_F(DisplayPaneTest, LockedDewPointFollowsTheTemperatureUnit) {
    control<QCheckBox>("lockTempDew")->click();
    EXPECT_TRUE(settings.get(key::lockTempDew));
    choose("temperatureUnitsMenu", 1);
    EXPECT_EQ(settings.get(key::temperatureUnitsMenu), 1);
    EXPECT_EQ(settings.get(key::dewpointUnitsMenu), 1);
    EXPECT_EQ(control<QComboBox>("dewpointUnitsMenu")->currentIndex(), 1);
    EXPECT_FALSE(control<QComboBox>("dewpointUnitsMenu")->isEnabled());
    // The lock's click and the menu each run the whole units action.
    const QStringList once{"calcSunSetRiseTimes", "set_units", "update_dock_icon", "force_redraw 1",
                           "resetMinMaxGauges"};
    // Two complete rounds are expected, one for the click on the lock and one for the temperature
    // choice.
    EXPECT_EQ(host.calls, once + once);

    control<QCheckBox>("lockTempDew")->click();
    EXPECT_FALSE(settings.get(key::lockTempDew));
    EXPECT_TRUE(control<QComboBox>("dewpointUnitsMenu")->isEnabled());
    // Unlocking frees the menu but keeps the unit it had taken over; the earlier one does not come
    // back.
    EXPECT_EQ(control<QComboBox>("dewpointUnitsMenu")->currentIndex(), 1);
    EXPECT_EQ(settings.get(key::dewpointUnitsMenu), 1);
}

TEST_F(DisplayPaneTest, LoadAppliesTheLockAndWritesTheDewPointUnit) {
    struct Case {
        bool lock;
        int temperature;
        int dewpoint;
        int shownDew;
        bool enabled;
    };
    // With the lock on, the shown dew point unit is the temperature's: temperature 1 and dew point
    // 0 give 1, temperature 0 and dew point 1 give 0. With it off, the stored 0 stays although the
    // temperature is 1.
    const Case cases[] = {{true, 1, 0, 1, false}, {false, 1, 0, 0, true}, {true, 0, 1, 0, false}};
    for (const Case& c : cases) {
        settings.setAs<int>(key::lockTempDew, c.lock ? 1 : 0);
        settings.set(key::temperatureUnitsMenu, c.temperature);
        settings.set(key::dewpointUnitsMenu, c.dewpoint);
        pane.load(LoadGroup::Units);
        EXPECT_EQ(control<QComboBox>("dewpointUnitsMenu")->currentIndex(), c.shownDew);
        // Under the lock, loading also corrects the stored unit, so the settings agree with the
        // menu without a save.
        EXPECT_EQ(settings.get(key::dewpointUnitsMenu), c.shownDew);
        EXPECT_EQ(control<QComboBox>("dewpointUnitsMenu")->isEnabled(), c.enabled);
    }
}

TEST_F(DisplayPaneTest, GaugeMaximaAreWholeNumbers) {
    QDoubleSpinBox* f = control<QDoubleSpinBox>("tempGaugeMaxF");
    f->setValue(95.7);
    EXPECT_EQ(f->value(), 95.0);
    EXPECT_EQ(f->text(), QStringLiteral("95"));
    EXPECT_EQ(stored(key::tempGaugeMaxF.name()), QStringLiteral("95"));
    QDoubleSpinBox* c = control<QDoubleSpinBox>("tempGaugeMaxC");
    // The negative value tells cutting off from other ways to reach a whole number: -3.6 becomes
    // -3, where rounding or rounding down would give -4. In the same way 95.7 became 95 and not
    // 96.
    c->setValue(-3.6);
    EXPECT_EQ(c->value(), -3.0);
    EXPECT_EQ(c->text(), QStringLiteral("-3"));
    EXPECT_EQ(stored(key::tempGaugeMaxC.name()), QStringLiteral("-3"));
    EXPECT_EQ(host.calls.last(), QStringLiteral("resetMinMaxGauges"));

    // Stored as text to get a fraction into the settings without going through the control.
    // Setting up has to cut it as typing does, so 88.9 shows as 88.
    settings.setAs<QString>(key::tempGaugeMaxF, QStringLiteral("88.9"));
    pane.setUp(qnd::prefs::SetUpStep::LookOptions);
    EXPECT_EQ(f->value(), 88.0);
    EXPECT_EQ(f->text(), QStringLiteral("88"));
    EXPECT_EQ(c->text(), QStringLiteral("-3"));
}

TEST_F(DisplayPaneTest, AnyColourChangeRewritesTheDockTextColour) {
    // The dock text well shows a colour its keys do not hold yet.
    control<ColourWell>("dockTextColour")->setComponents({0.25f, 0.5f, 0.75f});
    struct Case {
        const char* well;
        const char* redKey;
    };
    const Case cases[] = {{"location1Colour", "Location1ColourRed"},
                          {"backgroundColour", "backgroundColourRed"},
                          {"gaugeBackgroundColour", "gaugeBackgroundColourRed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.well);
        // Removed in every round, so that the value found below was written by this well's change
        // and not by an earlier one.
        settings.removeObject(key::dockTextRed.name());
        ColourWell* well = control<ColourWell>(c.well);
        // Answers the click with pure red in place of a colour dialog, which would wait for a
        // user.
        well->setChooser([](const QColor&) { return std::optional<QColor>(QColor(255, 0, 0)); });
        well->click();
        // The components are stored as fractions, so 255 becomes 1.0.
        EXPECT_EQ(settings.getAs<double>(qnd::setting::Key<float>(c.redKey)), 1.0);
        // 0.25 and 0.75 have exact binary forms, so their text is the same whether they are held
        // as float or double.
        EXPECT_EQ(stored(key::dockTextRed.name()), QStringLiteral("0.25"));
        EXPECT_EQ(stored(key::dockTextBlue.name()), QStringLiteral("0.75"));
        EXPECT_EQ(host.calls.last(), QStringLiteral("force_redraw 0"));
    }
}

TEST_F(DisplayPaneTest, MissingDataSwitchEnablesItsWellAndKeepsItsColour) {
    // Stored before the load so that the well holds a known colour, which both switches of the box
    // must leave alone.
    settings.set(key::missingDataColourGreen, 0.5f);
    pane.load(LoadGroup::Colours);
    QCheckBox* box = control<QCheckBox>("useGraphColorCB");
    ColourWell* well = control<ColourWell>("missingDataColour");
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(well->isEnabled());
    box->click();
    EXPECT_TRUE(well->isEnabled());
    EXPECT_TRUE(settings.get(key::useGraphColorCB));
    box->click();
    EXPECT_FALSE(well->isEnabled());
    EXPECT_FALSE(settings.get(key::useGraphColorCB));
    EXPECT_EQ(well->components().green, 0.5f);
    EXPECT_EQ(settings.get(key::missingDataColourGreen), 0.5f);
}

// Each style is offered by what it draws; a stored 2, which draws as 1, reads the
// same and is not offered twice.
TEST_F(DisplayPaneTest, MissingDataStylesSayWhatTheyDraw) {
    QComboBox* menu = control<QComboBox>("missingDataStyleMenu");
    ASSERT_EQ(menu->count(), 3);
    EXPECT_EQ(menu->itemText(0), QStringLiteral("Gaps; repeated readings solid"));
    EXPECT_EQ(menu->itemText(1), QStringLiteral("Gaps; repeated readings dotted"));
    // The third entry keeps the stored number equal to the menu index: a stored 2 can select row 2
    // and read the same as row 1. The row is hidden in the opened list, so it can be shown but not
    // picked there.
    EXPECT_EQ(menu->itemText(2), menu->itemText(1));
    auto* list = qobject_cast<QListView*>(menu->view());
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isRowHidden(0));
    EXPECT_FALSE(list->isRowHidden(1));
    EXPECT_TRUE(list->isRowHidden(2));
    settings.set(key::missingDataStyle, 2);
    pane.load(LoadGroup::Colours);
    EXPECT_EQ(menu->currentText(), QStringLiteral("Gaps; repeated readings dotted"));
    choose("missingDataStyleMenu", 0);
    EXPECT_EQ(settings.get(key::missingDataStyle), 0);
}

TEST_F(DisplayPaneTest, DockUpdateTimeRestartsTheTimerAtOnce) {
    control<QDoubleSpinBox>("dockUpdateTimeField")->setValue(10.0);
    // Comparing the whole list also shows that one change restarts the timer once and triggers no
    // redraw.
    EXPECT_EQ(host.calls, QStringList{"update_dock_update_timer"});
    EXPECT_EQ(host.timerPeriod, 10.0);
    EXPECT_EQ(settings.get(key::dockUpdateTime), 10.0);
}

TEST_F(DisplayPaneTest, LoadingWritesNothingAndRestartsNothing) {
    settings.set(key::dockUpdateTime, 7.5);
    settings.set(key::backgroundAlpha, 0.3f);
    // Drops anything noted so far, so the check below speaks for this second load alone.
    host.calls.clear();
    loadAll(pane);
    EXPECT_TRUE(host.calls.isEmpty());
    // The new value did reach the control, so the empty call list means that filling a control
    // does not count as a user's change.
    EXPECT_EQ(control<QDoubleSpinBox>("dockUpdateTimeField")->value(), 7.5);
}

TEST_F(DisplayPaneTest, FloaterForALocationNotInUseIsRefusedAndTheRestSaved) {
    struct Case {
        int index;
        bool inUse;
        int stored;
        bool refused;
    };
    // Each refusal leaves a choice whose location is still in use.
    const Case cases[] = {{0, false, 0, false},
                          {3, true, 3, false},
                          {2, false, 3, true},
                          {1, true, 1, false},
                          {3, false, 1, true}};
    // The settings and the pane carry over from case to case, so the order of the table matters.
    // Index 2 is refused and leaves the 3 stored just before it; index 1 is then accepted, and the
    // refused 3 after it leaves 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        recorder.dialogs.shown.clear();
        host.inUse[0] = host.inUse[1] = host.inUse[2] = true;
        // Menu index n stands for location n - 1, so index 3 looks at inUse[2]. Index 0 names no
        // location and is accepted whatever is in use.
        if (c.index > 0) host.inUse[c.index - 1] = c.inUse;
        control<QComboBox>("floatingGraphicMenu")->setCurrentIndex(c.index);
        // Changes along with the index, so the refused cases also have a new value to save: on for
        // index 2, off for index 3. This shows that a refusal does not stop the other settings.
        control<QCheckBox>("dockShowTime")->setChecked(c.index % 2 == 0);
        // Runs the save steps one by one in ascending order, again relying on enum values that
        // start at 1.
        const auto savePass = [&] {
            for (int s = 1; s <= qnd::prefs::kSaveSteps; ++s) pane.save(static_cast<SaveStep>(s));
        };
        savePass();
        EXPECT_EQ(settings.get(key::floaterLocation), c.stored);
        EXPECT_EQ(settings.get(key::dockShowTime), c.index % 2 == 0);
        // After a refusal the menu shows what stayed stored, and the next save is quiet.
        EXPECT_EQ(control<QComboBox>("floatingGraphicMenu")->currentIndex(), c.stored);
        savePass();
        // The list was cleared at the start of the case and two saves have run, so a size of 1
        // means that the second one raised no further message.
        ASSERT_EQ(recorder.dialogs.shown.size(), c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(recorder.dialogs.shown[0].title, QStringLiteral("Location Error"));
            EXPECT_EQ(recorder.dialogs.shown[0].text,
                      QStringLiteral("Cannot set the floater to display data for the location "
                                     "as the location is not in use"));
            EXPECT_TRUE(recorder.dialogs.shown[0].critical);
        }
    }
}

TEST_F(DisplayPaneTest, SolarGaugesSwitchAtOnce) {
    control<QCheckBox>("ShowSolar")->click();
    EXPECT_TRUE(settings.get(key::ShowSolar));
    // No save step is run here: the click alone stores the setting and tells the host.
    EXPECT_EQ(host.calls, QStringList{"changeShowSolar 1"});
}

TEST_F(DisplayPaneTest, RainSeasonIsSavedByTag) {
    QComboBox* month = control<QComboBox>("rainSeasonStartMonthMenu");
    // Selects the entry by the data attached to it. The value stored below must be that 9 and not
    // the entry's position in the menu.
    month->setCurrentIndex(month->findData(9));
    control<QDoubleSpinBox>("rainSeasonOffset")->setValue(12.5);
    pane.save(SaveStep::RainSeason);
    EXPECT_EQ(settings.get(key::rainSeasonStartMonth), 9);
    EXPECT_EQ(settings.get(key::rainSeasonOffset), 12.5f);
}

// Writes a source file, loads it into a pane, saves the controls to a second file and compares the
// two key by key. The rows come from the pane's own table, so a newly bound control is covered
// without a change here, provided its kind gets a value in the switch.
TEST(DisplayPaneBindings, RoundTripKeepsEveryKeysText) {
    const QString source = scratchFile("display-rt-source");
    const QString target = scratchFile("display-rt-target");
    const qnd::prefs::BindingTable table = DisplayPane::bindings();
    {
        // Every key off its default, in the text the pane itself would write.
        qnd::Defaults s(source);
        int i = 0;
        for (const auto& row : table) {
            ++i;
            switch (row.kind) {
                case qnd::prefs::ControlKind::CheckBox:
                    // Odd rows are switched on and even rows off, so both states make the trip.
                    s.setObject(row.keyName(), QStringLiteral("%1").arg(i % 2));
                    break;
                case qnd::prefs::ControlKind::Menu:
                case qnd::prefs::ControlKind::MenuByTag:
                    // For a menu by tag this is the tag and not the position, so such a menu needs
                    // an entry tagged 1 to keep it.
                    s.setObject(row.keyName(), QStringLiteral("1"));
                    break;
                case qnd::prefs::ControlKind::Number:
                    // Gives whole numbers from 2 to 6, row 7 for example getting 2 + 7 % 5 = 4.
                    // Neighbouring rows differ, which exposes swapped controls, and there is no
                    // fraction for the gauge maxima to cut off.
                    s.setObject(row.keyName(), QStringLiteral("%1").arg(2 + i % 5));
                    break;
                case qnd::prefs::ControlKind::Slider:
                    s.setObject(row.keyName(), QStringLiteral("0.25"));
                    break;
                case qnd::prefs::ControlKind::Colour:
                    // Red and blue need many digits, so a conversion on the way that loses
                    // precision changes their text.
                    s.set(row.colour->red, 0.209195f);
                    s.set(row.colour->green, 0.5f);
                    s.set(row.colour->blue, 0.133382f);
                    break;
                case qnd::prefs::ControlKind::Text:
                    // No value is written for a text row, and the hasStoredValue check below would
                    // stop on one. A table that gains such a row needs a value for it here.
                    break;
            }
        }
        // The lock writes the dew point unit from the temperature unit: keep them equal.
        s.setObject(key::lockTempDew.name(), QStringLiteral("1"));
        // The file has to be written out before a second settings object opens it.
        ASSERT_TRUE(s.synchronize());
    }
    qnd::Defaults in(source);
    qnd::Defaults out(target);
    qnd::test::PaneContextRecorder recorder;
    FakeDisplayHost host(in);
    DisplayPane pane(recorder.context(in), host);
    loadAll(pane);
    // The pane reads from one settings object and the controls are saved to another, so a value in
    // the target must have passed through its control.
    ASSERT_TRUE(qnd::prefs::saveControls(pane, table, out));
    ASSERT_TRUE(out.synchronize());

    // Both files are opened afresh, so the comparison is of what was written to them and not of
    // values still held in memory.
    const qnd::Defaults a(source);
    const qnd::Defaults b(target);
    for (const auto& row : table) {
        QStringList keys{row.keyName()};
        // A colour is spread over several keys, so its green and blue are compared as well.
        if (row.colour) keys << row.colour->green.name() << row.colour->blue.name();
        for (const QString& k : keys) {
            SCOPED_TRACE(k.toStdString());
            // Without this, a key missing from both files could pass with two equal defaults.
            ASSERT_TRUE(a.hasStoredValue(k));
            // Compared as text, so a number that comes back equal but written differently fails
            // too.
            EXPECT_EQ(b.objectForKey(k).toString(), a.objectForKey(k).toString());
        }
    }
}

}  // namespace
