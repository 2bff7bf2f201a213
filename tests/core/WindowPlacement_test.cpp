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
#include "platform/Defaults.h"
#include "platform/windows/WindowFrameMemory.h"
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

TEST(WindowPlacementTest, AFrameTextKeepsTheContentsPlaceAndEarlierTextsAreRead) {
    for (const QRect& content :
         {QRect(0, 0, 424, 175), QRect(-300, 20, 1, 1), QRect(1285, 840, 418, 156)}) {
        EXPECT_EQ(placement::contentFromFrameText(placement::frameText(content)), content);
    }
    // Qt's saved geometry, as earlier versions kept it: its content's place.
    QWidget window;
    window.setGeometry(30, 45, 300, 200);
    EXPECT_EQ(
        placement::contentFromFrameText(QString::fromLatin1(window.saveGeometry().toBase64())),
        QRect(30, 45, 300, 200));
    for (const char* text : {"", "no frame", "1 2 3", "1 2 3 x", "1 2 0 -5", "AdnQyw=="})
        EXPECT_EQ(placement::contentFromFrameText(QString::fromLatin1(text)), std::nullopt) << text;
}

// A window comes back exactly where it was left, at an edge of the screen too (Qt's
// own restoring moved those a little at every start); only a place off the screens
// present is moved, with its title bar in sight.
TEST(WindowPlacementTest, AKeptPlaceComesBackExactlyWhileItIsOnAScreen) {
    const QRect screen(0, 0, 1280, 1000);
    const QRect belowPanel(0, 28, 1280, 972);
    const struct {
        const char* name;
        QRect content;
        QRect screen;
        QRect placed;
    } cases[] = {
        {"top left corner", {1, 20, 424, 175}, screen, {1, 20, 424, 175}},
        {"touching the bottom", {853, 820, 424, 180}, screen, {853, 820, 424, 180}},
        {"the whole area", screen, screen, screen},
        {"off the bottom", {10, 900, 400, 200}, screen, {10, 796, 400, 200}},
        {"under a panel that came since", {1, 20, 424, 175}, belowPanel, {4, 68, 424, 175}},
        {"screen gone", {1400, 100, 400, 200}, screen, {876, 100, 400, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placement::restoredPlace(c.content, {c.screen}), c.placed);
    }
}

// A window with no place kept first opens within the screen's area for windows, with
// room for its title bar: at its side or corner, shrunk where it is larger.
TEST(WindowPlacementTest, FirstPlacesLieWithinA1280By1000Area) {
    const QRect available(0, 0, 1280, 1000);
    const QMargins frame = placement::kFrameAllowance;
    const struct {
        const char* name;
        QSize size;
        Qt::Alignment where;
        QPoint at;
    } cases[] = {
        {"graph controls, bottom left", {532, 610}, Qt::AlignLeft | Qt::AlignBottom, {4, 386}},
        {"log, top right", {640, 400}, Qt::AlignRight | Qt::AlignTop, {636, 40}},
        {"centred", {600, 300}, Qt::AlignCenter, {340, 368}},
        {"no alignment: centred", {600, 300}, {}, {340, 368}},
        {"taller than the screen", {838, 1227}, Qt::AlignLeft | Qt::AlignTop, {4, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = placement::firstPlace(c.size, available, c.where);
        EXPECT_TRUE(available.contains(placed.marginsAdded(frame)));
        EXPECT_EQ(placed.topLeft(), c.at);
        EXPECT_EQ(placed.size(), c.size.boundedTo(available.marginsRemoved(frame).size()));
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

// The graph windows are put in place while hidden (a window set restored) and shown
// after: the place they are shown at is kept, exactly, also at the screen's edge.
TEST(WindowFrameMemoryTest, APlaceGivenWhileHiddenIsKeptOnceShownAndComesBackExactly) {
    qnd::Defaults settings(qnd::test::makeScratchFolder(QStringLiteral("window-frames-hidden")) +
                           QStringLiteral("/QND2.conf"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Touching the bottom right corner, where Qt's own restoring moved a window up.
    const QRect corner(screen.right() - 199, screen.bottom() - 119, 200, 120);
    {
        QWidget window;
        window.setGeometry(screen.left() + 50, screen.top() + 50, 100, 100);
        WindowFrameMemory::keep(window, QStringLiteral("tempWinPos"), settings, {}, std::nullopt);
        ASSERT_TRUE(WindowFrameMemory::restoreFrame(window, placement::frameText(corner)));
        window.show();
        // Left on screen when the program ends: no hide, no move after the show.
    }
    EXPECT_EQ(WindowFrameMemory::savedFrame(settings, QStringLiteral("tempWinPos")),
              placement::frameText(corner));
    QWidget window;
    WindowFrameMemory::keep(window, QStringLiteral("tempWinPos"), settings);
    EXPECT_EQ(window.geometry(), corner);
}

// A window with nothing kept opens at its first place, within the screen; one that was
// given its place keeps it.
TEST(WindowFrameMemoryTest, AWindowWithNothingKeptOpensAtItsFirstPlaceOnTheScreen) {
    qnd::Defaults settings(qnd::test::makeScratchFolder(QStringLiteral("window-frames-first")) +
                           QStringLiteral("/QND2.conf"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget tall;
    tall.resize(300, screen.height() + 400);
    WindowFrameMemory::keep(tall, QStringLiteral("vControllerWin"), settings, {},
                            Qt::AlignLeft | Qt::AlignBottom);
    tall.show();
    EXPECT_EQ(tall.geometry(), placement::firstPlace({300, screen.height() + 400}, screen,
                                                     Qt::AlignLeft | Qt::AlignBottom));
    EXPECT_TRUE(screen.contains(tall.geometry().marginsAdded(placement::kFrameAllowance)));

    QWidget placed;
    placed.setGeometry(screen.left() + 7, screen.top() + 9, 100, 80);
    WindowFrameMemory::keep(placed, QStringLiteral("UVWinPos"), settings, {}, std::nullopt);
    placed.show();
    EXPECT_EQ(placed.geometry(), QRect(screen.left() + 7, screen.top() + 9, 100, 80));
}

}  // namespace
