// The controller's graph windows: start-up reopens those recorded open and makes
// the first start's window sets, the Window menu opens a graph and records it, a
// window the user closes is recorded closed for the next start, and the factory set
// leaves room for every window's title bar.

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSlider>

#include "core/controller/GraphWindowSets.h"
#include "core/controller_fixture.h"
#include "core/windows/FloaterWindowHolder.h"
#include "core/windows/GraphPanelWindows.h"
#include "core/windows/GraphWindows.h"
#include "core/windows/QNDMainWindow.h"
#include "gauges/graphs/GraphWidget.h"
#include "gauges/graphs/QNDGraph.h"
#include "gauges/graphs/control/GraphControl.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WindowPlacement.h"
#include "store/QNDDataManager.h"

using namespace controller_test;

namespace {

constexpr int kTemperatureRow = 0;
constexpr int kHumidityRow = 10;

class GraphWindowsTest : public ControllerTest {};

}  // namespace

TEST_F(GraphWindowsTest, StartUpReopensTheRecordedWindowsAndTheMenuAndCloseRecordThem) {
    setting("TempGraphWinOpen", "YES");
    ASSERT_TRUE(bootToRunning());
    GraphWindows* graphs = windows_.graphWindows();
    ASSERT_NE(graphs, nullptr);
    for (int row = 0; row < kGraphWindowCount; ++row)
        EXPECT_EQ(graphs->isShown(row), row == kTemperatureRow) << row;
    EXPECT_FALSE(graphs->view(kTemperatureRow).image().isNull());
    qnd::Defaults& settings = qnd::Defaults::standard();
    EXPECT_EQ(settings.group(qnd::setting::factoryWindowPositions1).size(), kGraphWindowCount);

    // The Window menu's humidity item.
    ASSERT_NE(mainWindow(), nullptr);
    mainWindow()->showGraphActions()[kHumidityRow]->trigger();
    EXPECT_TRUE(graphs->isShown(kHumidityRow));
    EXPECT_TRUE(settings.get(qnd::setting::RHGraphWinOpen));

    // The user closes the temperature window: hidden, and recorded closed.
    graphs->window(kTemperatureRow).close();
    EXPECT_FALSE(graphs->isShown(kTemperatureRow));
    EXPECT_FALSE(settings.get(qnd::setting::TempGraphWinOpen));
}

namespace {

QNDControlPanel* panel(TestWindows& windows, QNDControlPanel::Layout layout) {
    GraphPanelWindows* panels = windows.graphPanels();
    return panels ? panels->panels().existing(layout) : nullptr;
}

bool buttonsEnabled(QNDControlPanel& p, std::initializer_list<int> tags) {
    bool all = true;
    for (int tag : tags) all = all && p.scrollButton(tag)->isEnabled();
    return all;
}

}  // namespace

TEST_F(GraphWindowsTest, AFloaterTheUserClosedStaysClosedAtTheNextStart) {
    setting("floaterLocation", "1");
    setting("floaterWinOpen", "NO");
    ASSERT_TRUE(bootToRunning());
    ASSERT_NE(windows_.floater(), nullptr);
    FloaterWindow& floater = windows_.floater()->window();
    EXPECT_FALSE(floater.isOpen());
    EXPECT_FALSE(floater.isVisible());

    controller().showFloater();
    EXPECT_TRUE(floater.isVisible());
    EXPECT_TRUE(qnd::Defaults::standard().get(qnd::setting::floaterWinOpen));
    floater.close();
    EXPECT_FALSE(floater.isVisible());
    EXPECT_FALSE(qnd::Defaults::standard().get(qnd::setting::floaterWinOpen));
}

TEST_F(GraphWindowsTest, StartUpShowsTheFloaterAndTheRecordedPanelWhoseButtonsScrollTheGraphs) {
    setting("TempGraphWinOpen", "YES");
    setting("Location2InUse", "NO");
    setting("Location3InUse", "NO");
    ASSERT_TRUE(bootToRunning());
    qnd::Defaults& settings = qnd::Defaults::standard();

    ASSERT_NE(windows_.floater(), nullptr);
    // Open, but with "None", the default choice, it shows nothing.
    EXPECT_TRUE(windows_.floater()->window().isOpen());
    EXPECT_FALSE(windows_.floater()->window().isVisible());
    EXPECT_TRUE(settings.get(qnd::setting::floaterWinOpen));
    // The factory set places every graph window somewhere of its own.
    const QStringList factory = settings.group(qnd::setting::factoryWindowPositions1).values();
    EXPECT_EQ(factory.size(), kGraphWindowCount);
    EXPECT_EQ(QSet<QString>(factory.begin(), factory.end()).size(), kGraphWindowCount);

    // A fresh home's panel is the vertical one, at the present.
    QNDControlPanel* v = panel(windows_, QNDControlPanel::Layout::Vertical);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    QNDControlPanel* h = panel(windows_, QNDControlPanel::Layout::Horizontal);
    EXPECT_TRUE(!h || !h->isVisible());
    EXPECT_EQ(v->currHistText()->text(), QStringLiteral("Current Conditions"));

    // The oldest stored minute, and back.
    QNDDataManager* station = controller().get_QNDdatamanager(0);
    ASSERT_NE(station, nullptr);
    const int oldest = station->getOldestIndex();
    ASSERT_GT(oldest, 0);
    const QImage present = windows_.graphWindows()->view(kTemperatureRow).image();
    v->scrollButton(GraphControl::Oldest)->click();
    EXPECT_EQ(controller().getScrollIndex(), static_cast<unsigned>(oldest));
    EXPECT_EQ(v->currHistText()->text(), QStringLiteral("Historical Conditions"));
    EXPECT_FALSE(buttonsEnabled(*v, {1, 2, 3}));
    EXPECT_TRUE(buttonsEnabled(*v, {4, 5, 6}));
    EXPECT_NE(windows_.graphWindows()->view(kTemperatureRow).image(), present);
    v->scrollButton(GraphControl::Newest)->click();
    EXPECT_EQ(controller().getScrollIndex(), 0u);
    EXPECT_EQ(v->currHistText()->text(), QStringLiteral("Current Conditions"));
}

TEST_F(GraphWindowsTest, TheGraphsDrawTheDaysTheSavedScaleAndTheSliderChoose) {
    // The time axis reads the number of days from the settings at every drawing; the
    // lines must span the same minutes, or a week's axis stands over one day's line.
    setting("TempGraphWinOpen", "YES");
    setting("Scale", "7");
    ASSERT_TRUE(bootToRunning());
    GraphWindows* graphs = windows_.graphWindows();
    ASSERT_NE(graphs, nullptr);
    EXPECT_EQ(graphs->graph(kTemperatureRow).displayLength(), 7 * 1440 - 1);

    QNDControlPanel* v = panel(windows_, QNDControlPanel::Layout::Vertical);
    ASSERT_NE(v, nullptr);
    const struct {
        int stop;
        int days;
    } stops[] = {{0, 50}, {1, 28}, {2, 14}, {4, 1}, {3, 7}};
    for (const auto& c : stops) {
        v->scaleSliderOut()->setValue(c.stop);
        EXPECT_EQ(qnd::Defaults::standard().get(qnd::setting::Scale), c.days) << c.stop;
        EXPECT_EQ(graphs->graph(kTemperatureRow).displayLength(), c.days * 1440 - 1) << c.stop;
    }

    // A window opened after the change draws the chosen span too.
    ASSERT_NE(mainWindow(), nullptr);
    mainWindow()->showGraphActions()[kHumidityRow]->trigger();
    EXPECT_EQ(graphs->graph(kHumidityRow).displayLength(), 7 * 1440 - 1);
}

TEST_F(GraphWindowsTest, ADateFromTheJournalScrollsOnlyWhenItReadsAsADate) {
    ASSERT_TRUE(bootToRunning());
    QNDControlPanel* v = panel(windows_, QNDControlPanel::Layout::Vertical);
    ASSERT_NE(v, nullptr);

    controller().viewDate(QStringLiteral("yesterday"));
    const unsigned yesterday = controller().getScrollIndex();
    EXPECT_NEAR(yesterday, 1440u, 2u);
    EXPECT_TRUE(buttonsEnabled(*v, {4, 5, 6}));

    controller().viewDate(QStringLiteral("the day the rain came"));
    EXPECT_EQ(controller().getScrollIndex(), yesterday);
    EXPECT_FALSE(v->buildText()->text().isEmpty());
    EXPECT_EQ(v->dateStringOutlet()->text(), QStringLiteral("the day the rain came"));
}

TEST_F(GraphWindowsTest, TheMenuSwitchesTheLayoutsWithAFadeThatEndsOpaque) {
    ASSERT_TRUE(bootToRunning());
    ASSERT_NE(mainWindow(), nullptr);
    QNDControlPanel* v = panel(windows_, QNDControlPanel::Layout::Vertical);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->isVisible());

    mainWindow()->showHControllerAction()->trigger();
    QNDControlPanel* h = panel(windows_, QNDControlPanel::Layout::Horizontal);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->isVisible());
    EXPECT_FALSE(qnd::Defaults::standard().get(qnd::setting::VControlPanel));
    clock_.advance(1.0);
    EXPECT_FALSE(v->isVisible());
    EXPECT_DOUBLE_EQ(h->windowOpacity(), 1.0);

    // Closed by the user, the panel comes back from the menu in the layout chosen.
    h->close();
    EXPECT_FALSE(qnd::Defaults::standard().get(qnd::setting::controllerWinOpen));
    mainWindow()->showGraphControlsAction()->trigger();
    EXPECT_TRUE(h->isVisible());
    EXPECT_TRUE(qnd::Defaults::standard().get(qnd::setting::controllerWinOpen));
}

TEST_F(GraphWindowsTest, TheTrayTimerDrawsTheReadingsAndSaysOnceWhereTheyShow) {
    ASSERT_TRUE(bootToRunning());
    const QString tray = QStringLiteral("The readings show in the system tray.");
    const QString icon =
        QStringLiteral("No system tray: the readings show as the program's window icon.");
    clock_.advance(5.0);
    clock_.advance(5.0);
    EXPECT_EQ(count(tray) + count(icon), 1);
}

TEST_F(GraphWindowsTest, TheFactorySetPutsEveryContentBelowItsOwnTitleBar) {
    ASSERT_TRUE(bootToRunning());
    ASSERT_NE(mainWindow(), nullptr);
    mainWindow()->restoreDefaultWindowSetAction()->trigger();
    GraphWindows* graphs = windows_.graphWindows();
    ASSERT_NE(graphs, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QList<QRect> outers;
    for (int row = 0; row < kGraphWindowCount; ++row) {
        SCOPED_TRACE(row);
        QWidget& window = graphs->window(row);
        // Solar radiation is left as it was: closed.
        if (!window.isVisible()) continue;
        // The whole window, title bar and borders included, in its own cell of the
        // grid.
        const QRect outer = window.frameGeometry();
        EXPECT_TRUE(placement::factoryGraphFrame(row, screen, QMargins()).contains(outer));
        EXPECT_TRUE(screen.contains(outer));
        for (const QRect& other : outers) EXPECT_FALSE(other.intersects(outer));
        outers.append(outer);
    }
    EXPECT_EQ(outers.size(), kGraphWindowCount - 1);
}

// A fresh home: the factory set and the five user sets are one record, the places the
// first start gave the windows, so a window opened before any set was chosen stays
// where it is when the factory set is restored, and every set puts it there too.
TEST_F(GraphWindowsTest, TheFirstStartsSetsAreOneRecordOfWhereItPutTheWindows) {
    ASSERT_TRUE(bootToRunning());
    ASSERT_NE(mainWindow(), nullptr);
    GraphWindows* graphs = windows_.graphWindows();
    ASSERT_NE(graphs, nullptr);
    qnd::Defaults& settings = qnd::Defaults::standard();
    const QMap<QString, QString> factory = settings.group(qnd::setting::factoryWindowPositions1);
    ASSERT_EQ(factory.size(), kGraphWindowCount);
    for (int tag = 1; tag <= 5; ++tag)
        EXPECT_EQ(settings.group(qnd::setting::windowPositions(tag)), factory) << tag;
    for (int row = 0; row < kGraphWindowCount; ++row)
        EXPECT_EQ(factory.value(QLatin1String(graphWindowRows()[size_t(row)].frameKey)),
                  graphs->savedFrame(row))
            << row;

    mainWindow()->showGraphActions()[kHumidityRow]->trigger();
    const QRect opened = graphs->window(kHumidityRow).geometry();
    mainWindow()->restoreDefaultWindowSetAction()->trigger();
    EXPECT_EQ(graphs->window(kHumidityRow).geometry(), opened);
    mainWindow()->restoreWindowSetActions()[2]->trigger();
    EXPECT_EQ(graphs->window(kHumidityRow).geometry(), opened);
}
