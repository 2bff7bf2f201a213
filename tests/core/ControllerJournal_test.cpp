// The controller's journal and data export: the menu items that show their windows,
// the journal saved by the clock service's 30-second timer and at quit, and its
// entries on the web pages.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QWidget>

#include "core/controller/LaunchedWindow.h"
#include "core/controller/WindowLaunchers.h"
#include "core/controller_fixture.h"
#include "core/windows/QNDMainWindow.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/DataPaths.h"
#include "store/journal/JournalModel.h"
#include "support/TestSupport.h"

using namespace controller_test;

namespace {

// Fixture for a start with an empty data folder and locations 2 and 3 switched off. The
// constructor does this before a test boots the controller, so what the tests read back from disk
// comes from their own run.
class JournalControllerTest : public ControllerTest {
protected:
    JournalControllerTest() {
        // A journal saved by an earlier test would otherwise still be here, and the checks for
        // "Calm" could pass on its text.
        QDir(DataPaths::dataFolder()).removeRecursively();
        setting("Location2InUse", "NO");
        setting("Location3InUse", "NO");
        setting("timeUnitsMenu", "1");
    }
    static QByteArray journalFile() { return qnd::test::readFile(JournalModel::pathOf(0)); }
    // Finds an item by the window id stored in the action's data, so the tests don't depend on
    // menu wording. Gives null when no item carries the id.
    QAction* menuItem(LaunchedWindowId id) const {
        for (QAction* action : mainWindow()->launchedWindowActions())
            if (action->data().toInt() == static_cast<int>(id)) return action;
        return nullptr;
    }
};

TEST_F(JournalControllerTest, SavedEvery30SecondsAndAtQuitAndShownOnThePages) {
    ASSERT_TRUE(bootToRunning());
    JournalModel* journal = controller().getJournal();
    ASSERT_NE(journal, nullptr);

    journal->editorTextChanged(QStringLiteral("Calm"), clock_.now());
    clock_.advance(10);
    EXPECT_FALSE(journalFile().contains("Calm"));
    // 40 s after typing, at least one 30-second tick has passed wherever in its period the text
    // was typed.
    clock_.advance(30);
    EXPECT_TRUE(journalFile().contains("Calm"));

    // Typed after the last autosave: kept by the quit.
    journal->editorTextChanged(QStringLiteral("Calm, then rain"), clock_.now());
    // The clock has not moved since the last edit, so only the quit can have written this text.
    controller().applicationShouldTerminate();
    EXPECT_TRUE(journalFile().contains("Calm, then rain"));
    EXPECT_TRUE(journal->generateHTMLForLocation(0, 1).endsWith(
        QStringLiteral("<BR>Calm, then rain <BR><BR>")));
}

TEST_F(JournalControllerTest, TheWindowMenuShowsTheJournalAndTheDataExport) {
    ASSERT_TRUE(bootToRunning());
    ASSERT_NE(mainWindow(), nullptr);
    for (const LaunchedWindowId id : {LaunchedWindowId::Journal, LaunchedWindowId::DataExport}) {
        SCOPED_TRACE(static_cast<int>(id));
        QAction* item = menuItem(id);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        LaunchedWindow* made = controller().windowLaunchers().window(id);
        ASSERT_NE(made, nullptr);
    }
    EXPECT_TRUE(qnd::Defaults::standard().get(qnd::setting::JournalWinOpen));
}

}  // namespace
