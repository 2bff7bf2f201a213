// The data viewer, the print dialog and the database management window reached from
// the main window's menus: the viewer is made at start-up, enabled when no station
// is connected, and brought forward by its item; the others are made on first use.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>

#include "core/controller_fixture.h"
#include "core/windows/DBManagementWindow.h"
#include "core/windows/DataViewerHolder.h"
#include "core/windows/PrintSelectionHolder.h"
#include "core/windows/QNDMainWindow.h"
#include "gauges/graphs/control/windows/PrintSelectionDialog.h"
#include "platform/Paths.h"
#include "store/windows/DataViewerWindow.h"

using namespace controller_test;

namespace {

class DataToolsMenusTest : public ControllerTest {
protected:
    QAction* item(LaunchedWindowId id) const {
        for (QAction* action : mainWindow()->launchedWindowActions())
            if (static_cast<LaunchedWindowId>(action->data().toInt()) == id) return action;
        return nullptr;
    }
};

TEST_F(DataToolsMenusTest, TheViewerIsMadeAtStartUpAndThePrintDialogOnFirstUse) {
    ASSERT_TRUE(bootToRunning());
    EXPECT_EQ(count(QStringLiteral("Loading Data Viewer")), 1);
    DataViewerHolder* viewer = windows_.dataViewer();
    ASSERT_NE(viewer, nullptr);
    // No station answered: nothing to wait for.
    EXPECT_FALSE(viewer->window().model().isDisabled());
    EXPECT_FALSE(viewer->window().isVisible());

    ASSERT_NE(item(LaunchedWindowId::DataViewer), nullptr);
    item(LaunchedWindowId::DataViewer)->trigger();
    EXPECT_TRUE(viewer->window().isVisible());

    EXPECT_EQ(windows_.printSelection(), nullptr);
    item(LaunchedWindowId::PrintSelection)->trigger();
    ASSERT_NE(windows_.printSelection(), nullptr);
    EXPECT_TRUE(windows_.printSelection()->dialog().isVisible());
}

TEST_F(DataToolsMenusTest, DatabaseManagementOpensItsWindowMadeOnFirstUse) {
    startUp();
    QAction* database = item(LaunchedWindowId::DBManagement);
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(database->isEnabled());
    EXPECT_EQ(windows_.dbManagement(), nullptr);

    database->trigger();
    DBManagementWindow* window = windows_.dbManagement();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Database Management"));
    EXPECT_TRUE(window->description()->text().contains(qnd::paths::dataFolder()));

    // Closed and chosen again, the same window comes back.
    window->close();
    database->trigger();
    EXPECT_EQ(windows_.dbManagement(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(count(QStringLiteral("Loading Database management")), 1);
}

}  // namespace
