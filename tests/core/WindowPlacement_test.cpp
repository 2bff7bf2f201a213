// Where windows go: a saved frame brought back onto the screens present, the graph
// windows' factory layout on a 1000-pixel screen with the frames window managers draw
// (every title bar in sight), and a window's frame kept from one start to the next
// (offscreen).

#include "platform/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <functional>

#include "core/controller/GraphWindowSets.h"
#include "core/windows/GraphWindows.h"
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

// The window managers' frames: left, title bar, right, bottom.
const struct WindowManagerCase {
    const char* name;
    QMargins frame;
} kWindowManagers[] = {
    {"not known yet: the allowance", placement::kFrameAllowance},
    {"a thin title bar and a grip below", {1, 20, 1, 5}},
    {"a tall title bar without borders", {0, 37, 0, 0}},
    {"wide borders all round", {4, 30, 4, 4}},
};

TEST(WindowPlacementTest, TheFactoryGraphFramesTileA1000PixelScreenWithoutOverlap) {
    const QRect screen(0, 0, 1280, 1000);
    for (const WindowManagerCase& wm : kWindowManagers) {
        SCOPED_TRACE(wm.name);
        QList<QRect> frames;
        for (int row = 0; row < kGraphWindowCount; ++row) {
            const QRect content = placement::factoryGraphFrame(row, screen, wm.frame);
            // With the window manager's title bar and borders around it.
            const QRect outer = content.marginsAdded(wm.frame);
            EXPECT_TRUE(screen.contains(outer)) << row;
            EXPECT_GE(content.width(), 400) << row;
            EXPECT_GE(content.height(), 150) << row;
            for (const QRect& other : frames) EXPECT_FALSE(other.intersects(outer)) << row;
            frames.append(outer);
        }
    }
}

/// The frame text of a window never shown, placed as `place` says.
QString frameOfHiddenWindow(const std::function<void(QWidget&)>& place) {
    QWidget window;
    place(window);
    return QString::fromLatin1(window.saveGeometry().toBase64());
}

TEST(WindowPlacementTest, TheFactoryFramesLeaveEveryTitleBarInSight) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const WindowManagerCase& wm : kWindowManagers) {
        SCOPED_TRACE(wm.name);
        QStringList factory;
        QStringList earlier;
        for (int row = 0; row < kGraphWindowCount; ++row) {
            const QRect content = placement::factoryGraphFrame(row, screen, wm.frame);
            factory.append(frameOfHiddenWindow([&](QWidget& w) { w.setGeometry(content); }));
            // As earlier versions made them: the window's frame put at the cell's corner
            // before the window had a frame, which comes back as the content's place,
            // with the title bar above it over the window of the row above.
            const QRect cell = content.marginsAdded(wm.frame);
            earlier.append(frameOfHiddenWindow([&](QWidget& w) {
                w.resize(content.size());
                w.move(cell.topLeft());
            }));
        }
        EXPECT_TRUE(GraphWindows::leaveTitleBarsVisible(factory, wm.frame, {screen}));
        EXPECT_FALSE(GraphWindows::leaveTitleBarsVisible(earlier, wm.frame, {screen}));
    }
    // A set with a frame that is none cannot be told to show anything.
    EXPECT_FALSE(
        GraphWindows::leaveTitleBarsVisible({QStringLiteral("no frame")}, {1, 20, 1, 5}, {screen}));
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
