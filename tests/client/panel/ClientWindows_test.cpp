// The client's windows offscreen: the gauges window widens for the solar gauges and
// back, keeps its frame in the settings, and the preferences window hands its
// controls to the program's actions.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "client/ClientSettings.h"
#include "client/app/GaugesWindow.h"
#include "client/app/PreferencesWindow.h"
#include "client/panel/client_panel_fixture.h"

using namespace qnd::client;
using clientpaneltest::PanelRig;

namespace {

TEST(ClientGaugesWindow, TheWideWindowTogglesBackAndAWidenInARowChangesNothing) {
    PanelRig rig(QStringLiteral("client-wide"));
    GaugesWindow window(rig.panel, *rig.settings, {});
    window.show();
    const QRect first = window.geometry();

    window.setWideWindow();
    const QRect wide = window.geometry();
    EXPECT_EQ(wide.width(), first.width() + 140);
    EXPECT_EQ(wide.x(), first.x());
    EXPECT_TRUE(rig.panel.showSolar());
    EXPECT_EQ(rig.panel.image().width(), 860);

    window.setWideWindow();
    EXPECT_EQ(window.geometry(), wide);

    window.clearWideWindow();
    EXPECT_EQ(window.geometry().width(), first.width());
    EXPECT_EQ(window.geometry().x(), first.x());
    EXPECT_FALSE(rig.panel.showSolar());
    window.clearWideWindow();
    EXPECT_EQ(window.geometry().width(), first.width());
}

TEST(ClientGaugesWindow, ItsFrameIsKeptAndRestored) {
    PanelRig rig(QStringLiteral("client-frame"));
    {
        GaugesWindow window(rig.panel, *rig.settings, {});
        window.show();
        window.move(123, 77);
        window.saveFrame();
    }
    const std::optional<QRect> stored =
        GaugesWindow::parseFrame(rig.settings->get(setting::QNDCGaugesWindowPos));
    ASSERT_TRUE(stored.has_value());
    GaugesWindow again(rig.panel, *rig.settings, {});
    EXPECT_EQ(again.pos(), stored->topLeft());

    for (const char* bad : {"", "1 2 3", "a b c d", "1 2 0 5"}) {
        EXPECT_FALSE(GaugesWindow::parseFrame(QString::fromLatin1(bad)).has_value()) << bad;
    }
}

TEST(ClientPreferencesWindow, ControlsReachTheActions) {
    std::vector<std::array<int, 3>> units;
    std::vector<std::array<int, 4>> misc;
    std::vector<bool> solar;
    ClientActions actions;
    actions.setUnits = [&](int u, int ws, int h) { units.push_back({u, ws, h}); };
    actions.setMiscPrefs = [&](bool s, bool b, int f, int c) {
        misc.push_back({int(s), int(b), f, c});
    };
    actions.setShowSolarGauges = [&](bool on) { solar.push_back(on); };
    PreferencesWindow prefs(actions);
    prefs.setValues({1, 2, 0, true, false, false, 100, 40});
    EXPECT_TRUE(units.empty() && misc.empty() && solar.empty()) << "filling sends nothing";

    prefs.windSpeedMenu()->setCurrentIndex(3);
    Q_EMIT prefs.windSpeedMenu()->activated(3);
    EXPECT_EQ(units, (std::vector<std::array<int, 3>>{{1, 3, 0}}));

    prefs.maxFField()->setText(QStringLiteral("95.7"));
    Q_EMIT prefs.maxFField()->editingFinished();
    ASSERT_EQ(misc.size(), 1u);
    EXPECT_EQ(misc[0], (std::array<int, 4>{1, 0, 95, 40}));
    EXPECT_EQ(prefs.maxFField()->text(), QStringLiteral("95"));

    prefs.solarBox()->setChecked(true);
    EXPECT_EQ(solar, std::vector<bool>{true});
}

}  // namespace
