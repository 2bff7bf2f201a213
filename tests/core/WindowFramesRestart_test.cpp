// The frames of the windows that are made again at every start, kept from one run
// of the program to the next as the user left them: the graph control panels and the
// imagery viewer, with the frames an earlier version kept elsewhere taken up once.

#include <gtest/gtest.h>

#include <QAction>

#include "core/controller_fixture.h"
#include "core/windows/GraphPanelWindows.h"
#include "core/windows/ImageViewerHolder.h"
#include "core/windows/QNDMainWindow.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WindowPlacement.h"
#include "platform/windows/WindowFrameMemory.h"

using namespace controller_test;

namespace {

class WindowFramesRestartTest : public ControllerTest {
protected:
    QNDControlPanel& panel(QNDControlPanel::Layout layout) const {
        ControlPanels& panels = windows_.graphPanels()->panels();
        return layout == QNDControlPanel::Layout::Horizontal ? *panels.horizontal()
                                                             : *panels.vertical();
    }
    QWidget& viewer() {
        controller().showWindow(LaunchedWindowId::ImageViewer);
        return windows_.imageViewer()->window();
    }
    /// Moves a shown window as the user would, keeping its size.
    static QRect moveTo(QWidget& window, QPoint to) {
        window.move(to);
        return window.geometry();
    }
};

TEST_F(WindowFramesRestartTest, GraphControlsAndTheImageryViewerComeBackWhereTheyWereLeft) {
    using Layout = QNDControlPanel::Layout;
    startUp();
    windows_.graphPanels()->showHControlPanel();
    windows_.graphPanels()->showVControlPanel();
    const QRect horizontal = moveTo(panel(Layout::Horizontal), {30, 40});
    const QRect vertical = moveTo(panel(Layout::Vertical), {20, 30});
    QWidget& imagery = viewer();
    ASSERT_TRUE(imagery.isVisible());
    const QRect shownImagery = moveTo(imagery, {120, 90});
    // Still open when the program ends.
    relaunch();

    startUp();
    // The horizontal panel is wider than the test's screen: it comes back onto it.
    EXPECT_EQ(panel(Layout::Horizontal).geometry(),
              placement::restoredPlace(horizontal, WindowFrameMemory::screensPresent()));
    EXPECT_EQ(panel(Layout::Vertical).geometry(), vertical);
    EXPECT_EQ(viewer().geometry(), shownImagery);
    const QMap<QString, QString> frames =
        qnd::Defaults::standard().group(qnd::setting::WindowFrames);
    for (const char* name : {"hControllerWin", "vControllerWin", "QNDImagery"})
        EXPECT_TRUE(frames.contains(QLatin1String(name))) << name;
}

TEST_F(WindowFramesRestartTest, FramesAnEarlierVersionKeptAreTakenUpOnce) {
    using Layout = QNDControlPanel::Layout;
    // Frames as an earlier version stored them, under keys of their own.
    const auto frameAt = [](QPoint at) {
        QWidget window;
        window.move(at);
        window.resize(300, 200);
        return QString::fromLatin1(window.saveGeometry().toBase64());
    };
    qnd::Defaults& settings = qnd::Defaults::standard();
    settings.set(qnd::setting::vControllerWin, frameAt({15, 25}));
    settings.set(qnd::setting::ImageViewerFrame, frameAt({200, 100}));
    startUp();
    EXPECT_EQ(panel(Layout::Vertical).geometry().topLeft(), QPoint(15, 25));
    EXPECT_EQ(viewer().geometry().topLeft(), QPoint(200, 100));

    // From then on the window frames decide.
    windows_.graphPanels()->showVControlPanel();
    const QRect moved = moveTo(panel(Layout::Vertical), {60, 70});
    relaunch();
    startUp();
    EXPECT_EQ(panel(Layout::Vertical).geometry(), moved);
}

}  // namespace
