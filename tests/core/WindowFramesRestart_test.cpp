// The frames of the windows that are made again at every start, kept from one run
// of the program to the next as the user left them: the graph control panels, the
// imagery viewer and the data viewer, with the frames an earlier version kept
// elsewhere taken up once.

#include <gtest/gtest.h>

#include <QAction>

#include "core/controller_fixture.h"
#include "core/windows/DataViewerHolder.h"
#include "core/windows/GraphPanelWindows.h"
#include "core/windows/ImageViewerHolder.h"
#include "core/windows/QNDMainWindow.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WindowPlacement.h"
#include "platform/windows/WindowFrameMemory.h"
#include "store/windows/DataViewerWindow.h"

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
    /// The data viewer's window, made at start-up, shown or not.
    QWidget& dataViewerWindow() const { return windows_.dataViewer()->window(); }
    QWidget& dataViewer() {
        controller().showWindow(LaunchedWindowId::DataViewer);
        return dataViewerWindow();
    }
    /// A frame at `at` as an earlier version kept it, under a key of the window's own.
    static QString earlierFrameAt(QPoint at, QSize size = {300, 200}) {
        QWidget window;
        window.move(at);
        window.resize(size);
        return QString::fromLatin1(window.saveGeometry().toBase64());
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

TEST_F(WindowFramesRestartTest, TheDataViewerOpensWhereItWasLeftOnlyWhenChosen) {
    enum class Left { OpenAtQuit, ClosedByTheUser, ByAnEarlierVersion };
    const struct {
        const char* name;
        Left left;
        QPoint at;
    } cases[] = {
        {"open at quit", Left::OpenAtQuit, {200, 150}},
        {"closed by the user", Left::ClosedByTheUser, {240, 170}},
        {"kept by an earlier version", Left::ByAnEarlierVersion, {180, 140}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QRect left;
        if (c.left == Left::ByAnEarlierVersion) {
            // Its own key, and nothing in the window frames.
            qnd::Defaults& settings = qnd::Defaults::standard();
            left = QRect(c.at, QSize(500, 300));
            settings.set(qnd::setting::DataBrowserFrame,
                         earlierFrameAt(left.topLeft(), left.size()));
            QMap<QString, QString> frames = settings.group(qnd::setting::WindowFrames);
            frames.remove(QStringLiteral("DataBrowserFrame"));
            settings.setGroup(qnd::setting::WindowFrames, frames);
        } else {
            ASSERT_TRUE(bootToRunning());
            QWidget& shown = dataViewer();
            ASSERT_TRUE(shown.isVisible());
            // Within the test's small screen, which the first place fills.
            shown.setGeometry(QRect(c.at, QSize(500, 300)));
            left = shown.geometry();
            if (c.left == Left::ClosedByTheUser) shown.close();
            relaunch();
        }

        ASSERT_TRUE(bootToRunning());
        ASSERT_NE(windows_.dataViewer(), nullptr);
        // Made again at the start, but shown only from its menu item.
        EXPECT_FALSE(dataViewerWindow().isVisible());
        QWidget& again = dataViewer();
        EXPECT_TRUE(again.isVisible());
        EXPECT_EQ(again.geometry(), left);
        EXPECT_EQ(qnd::Defaults::standard()
                      .group(qnd::setting::WindowFrames)
                      .value(QStringLiteral("DataBrowserFrame")),
                  placement::frameText(left));
        relaunch();
    }
}

TEST_F(WindowFramesRestartTest, FramesAnEarlierVersionKeptAreTakenUpOnce) {
    using Layout = QNDControlPanel::Layout;
    // Frames as an earlier version stored them, under keys of their own.
    qnd::Defaults& settings = qnd::Defaults::standard();
    settings.set(qnd::setting::vControllerWin, earlierFrameAt({15, 25}));
    settings.set(qnd::setting::ImageViewerFrame, earlierFrameAt({200, 100}));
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
