// The controller's graph windows: start-up reopens those recorded open and makes
// the first start's window sets, the Window menu opens a graph and records it, and
// a window the user closes is recorded closed for the next start.

#include <gtest/gtest.h>

#include <QAction>

#include "core/controller/GraphWindowSets.h"
#include "core/controller_fixture.h"
#include "core/windows/GraphWindows.h"
#include "core/windows/QNDMainWindow.h"
#include "gauges/graphs/GraphWidget.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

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
