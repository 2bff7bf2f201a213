// The floating window offscreen: its kind on desktops with and without
// translucency, its picture's shape, hiding with no picture, the user's close, and
// dragging it by its content with the top edge kept on the screen.

#include "gauges/extras/windows/FloaterWindow.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include "gauges/extras/FloaterView.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakeExtrasHost.h"
#include "support/TestSupport.h"

namespace {

class FloaterWindowTest : public ::testing::Test {
protected:
    FloaterWindowTest()
        : defaults(qnd::test::makeScratchFolder(QStringLiteral("floaterwin")) +
                   QStringLiteral("/QND2.conf")),
          view(host, defaults, clock) {
        defaults.set(qnd::setting::floaterLocation, 1);
        defaults.set(qnd::setting::Location(1), QStringLiteral("Home"));
        host.locations[0].conditions = QStringLiteral("Rain");
        host.locations[0].values[1] = 8.0f;
    }

    void mouse(QWidget& w, QEvent::Type type, QPoint local, QPoint global,
               Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &event);
    }

    qnd::test::FakeExtrasHost host;
    qnd::ManualClock clock{1.7e9};
    qnd::Defaults defaults;
    FloaterView view;
};

TEST_F(FloaterWindowTest, AFramelessToolWindowInThePicturesShape) {
    for (const bool translucent : {true, false}) {
        SCOPED_TRACE(translucent);
        FloaterWindow window(view, translucent);
        const Qt::WindowFlags flags = window.windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_EQ(window.testAttribute(Qt::WA_TranslucentBackground), translucent);
        EXPECT_EQ(window.size(), FloaterView::kSize);
        window.open();
        ASSERT_TRUE(window.isVisible());
        EXPECT_EQ(window.shownImage(), view.draw());

        // The window is where the picture is: a click on a clear corner reaches what
        // lies below, and nothing there hides it.
        const QImage& image = window.shownImage();
        const QRegion shape = window.mask();
        EXPECT_FALSE(shape.isEmpty());
        int outside = 0;
        int mismatched = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool drawn = image.pixelColor(x, y).alpha() > 0;
                outside += drawn ? 0 : 1;
                mismatched += shape.contains(QPoint(x, y)) == drawn ? 0 : 1;
            }
        }
        EXPECT_GT(outside, 0);
        EXPECT_EQ(mismatched, 0);
        if (!translucent) {
            // Without translucency the picture's soft edges sit on the window's own
            // background: nothing drawn there is see-through (so nothing comes out black).
            const QImage shown = window.grab().toImage();
            for (const QRect& r : shape) EXPECT_EQ(shown.pixelColor(r.center()).alpha(), 255);
        }
    }
}

TEST_F(FloaterWindowTest, ShowsNothingWithoutAChosenLocationAndStaysClosedOnceClosed) {
    FloaterWindow window(view, false);
    int closes = 0;
    window.setClosedByUser([&] { ++closes; });
    defaults.set(qnd::setting::floaterLocation, 0);
    window.open();
    EXPECT_FALSE(window.isVisible());
    // A location chosen later shows at the next redraw, and "None" hides it again.
    defaults.set(qnd::setting::floaterLocation, 1);
    window.forceRedraw();
    EXPECT_TRUE(window.isVisible());
    defaults.set(qnd::setting::floaterLocation, 0);
    window.forceRedraw();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closes, 0);

    defaults.set(qnd::setting::floaterLocation, 1);
    window.forceRedraw();
    window.close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window.isOpen());
    window.forceRedraw();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(FloaterWindowTest, ARedrawShowsWhatChanged) {
    FloaterWindow window(view, true);
    window.open();
    // A redraw shows what changed since.
    host.locations[0].conditions = QStringLiteral("Snow");
    const QImage before = window.shownImage();
    window.forceRedraw();
    EXPECT_NE(window.shownImage(), before);
    EXPECT_EQ(window.shownImage(), view.draw());
}

TEST_F(FloaterWindowTest, DraggedByItsContentWithTheTopEdgeKeptOnTheScreen) {
    FloaterWindow window(view, true);
    window.move(300, 200);
    window.show();
    const int top = QGuiApplication::primaryScreen()->availableGeometry().top();

    const QPoint press(20, 30);
    mouse(window, QEvent::MouseButtonPress, press, window.pos() + press, Qt::LeftButton);
    mouse(window, QEvent::MouseMove, press, QPoint(420, 260), Qt::LeftButton);
    EXPECT_EQ(window.pos(), QPoint(400, 230));
    mouse(window, QEvent::MouseMove, press, QPoint(100, top + 10), Qt::LeftButton);
    EXPECT_EQ(window.pos(), QPoint(80, top));
    // Moves without the button held do not drag.
    mouse(window, QEvent::MouseButtonRelease, press, QPoint(100, top + 10), Qt::NoButton);
    mouse(window, QEvent::MouseMove, press, QPoint(600, 600), Qt::NoButton);
    EXPECT_EQ(window.pos(), QPoint(80, top));
}

}  // namespace
