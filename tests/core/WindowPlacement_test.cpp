// Where windows go: a saved frame brought back onto the screens present, the graph
// windows' factory layout on a 1000-pixel screen, and a window's frame kept from one
// start to the next (offscreen).

#include "platform/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/controller/GraphWindowSets.h"
#include "core/windows/WindowFrameMemory.h"
#include "platform/Defaults.h"
#include "support/TestSupport.h"

namespace {

TEST(WindowPlacementTest, ASavedFrameIsBroughtOntoTheScreensPresent) {
    const QRect left(0, 0, 1280, 1000);
    const QRect right(1280, 0, 1920, 1080);
    struct Case {
        const char* name;
        QRect frame;
        QList<QRect> screens;
        QRect placed;
    };
    const Case cases[] = {
        {"on a screen, unchanged", {100, 100, 600, 240}, {left, right}, {100, 100, 600, 240}},
        {"on the second screen", {1400, 50, 600, 240}, {left, right}, {1400, 50, 600, 240}},
        {"that screen is gone", {1400, 50, 600, 240}, {left}, {680, 50, 600, 240}},
        {"far off every screen", {-5000, -5000, 300, 200}, {left, right}, {0, 0, 300, 200}},
        {"across the bottom edge", {100, 900, 600, 240}, {left}, {100, 760, 600, 240}},
        {"taller than the screen", {10, 10, 838, 1227}, {left}, {10, 0, 838, 1000}},
        {"mostly on the second", {1200, 10, 600, 240}, {left, right}, {1280, 10, 600, 240}},
        {"no screens", {-5000, 0, 10, 10}, {}, {-5000, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placement::clampToScreens(c.frame, c.screens), c.placed);
    }
}

TEST(WindowPlacementTest, TheFactoryGraphFramesTileA1000PixelScreenWithoutOverlap) {
    const QRect screen(0, 0, 1280, 1000);
    QList<QRect> frames;
    for (int row = 0; row < kGraphWindowCount; ++row) {
        const QRect content = placement::factoryGraphFrame(row, screen);
        // With the window manager's title bar and borders around it.
        const QRect outer =
            content.adjusted(-placement::kBorderAllowance, -placement::kTitleBarAllowance,
                             placement::kBorderAllowance, placement::kBorderAllowance);
        EXPECT_TRUE(screen.contains(outer)) << row;
        EXPECT_GE(content.width(), 400) << row;
        EXPECT_GE(content.height(), 150) << row;
        for (const QRect& other : frames) EXPECT_FALSE(other.intersects(outer)) << row;
        frames.append(outer);
    }
}

TEST(WindowFrameMemoryTest, AWindowComesBackWhereItWasAndOnAScreen) {
    qnd::Defaults settings(qnd::test::makeScratchFolder(QStringLiteral("window-frames")) +
                           QStringLiteral("/QND2.conf"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed(screen.left() + 40, screen.top() + 30, 200, 120);
    {
        QWidget window;
        WindowFrameMemory::keep(window, QStringLiteral("logWin"), settings);
        window.show();
        window.setGeometry(placed);
        window.hide();
    }
    EXPECT_FALSE(WindowFrameMemory::savedFrame(settings, QStringLiteral("logWin")).isEmpty());
    EXPECT_TRUE(WindowFrameMemory::savedFrame(settings, QStringLiteral("CCWin")).isEmpty());
    {
        QWidget window;
        WindowFrameMemory::keep(window, QStringLiteral("logWin"), settings);
        EXPECT_EQ(window.geometry(), placed);
        // Moved off every screen (the screen it was on is gone), it comes back on one.
        window.show();
        window.move(screen.right() + 5000, screen.bottom() + 5000);
        window.hide();
    }
    QWidget window;
    WindowFrameMemory::keep(window, QStringLiteral("logWin"), settings);
    EXPECT_TRUE(screen.contains(window.geometry())) << window.geometry().x();
    // A text that is no frame changes nothing.
    const QRect before = window.geometry();
    EXPECT_FALSE(WindowFrameMemory::restoreFrame(window, QStringLiteral("no frame")));
    EXPECT_EQ(window.geometry(), before);
}

}  // namespace
