// The journal window as the controller keeps it comes back where the user left it.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include "core/windows/DataToolWindows.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/windows/WindowFrameMemory.h"
#include "store/journal/JournalModel.h"
#include "store/windows/JournalWindow.h"
#include "support/RecordingStoreHost.h"
#include "support/TestSupport.h"

namespace {

// Opens the journal through its holder, moves the window, closes it, and checks that a second
// holder on the same settings puts it in the same place. The first holder lives in an inner block,
// so it is gone before the second is built and the frame can come only from the settings.
TEST(JournalWindowFrameTest, TheJournalOpensWhereItWasLeft) {
    qnd::Defaults settings(qnd::test::makeScratchFolder(QStringLiteral("journal-frame")) +
                           QStringLiteral("/QND2.conf"));
    qnd::test::RecordingStoreHost host;
    qnd::ManualClock clock(1.7e9);
    JournalModel model(settings, host);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The offsets start from the screen's available area, whose corner need not be at 0,0 when a
    // panel takes up an edge.
    const QRect placed(screen.left() + 30, screen.top() + 40, 420, 300);
    {
        JournalWindowHolder journal(model, settings, clock, {});
        journal.bringForward();
        journal.window().setGeometry(placed);
        journal.window().close();
    }
    EXPECT_FALSE(WindowFrameMemory::savedFrame(settings, QStringLiteral("QNDJournal")).isEmpty());
    JournalWindowHolder journal(model, settings, clock, {});
    EXPECT_EQ(journal.window().geometry(), placed);
}

}  // namespace
