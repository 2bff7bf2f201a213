// The floating window offscreen: its kind, what it shows, and dragging it by its
// content with the top edge kept on the screen.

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

TEST_F(FloaterWindowTest, AFramelessToolWindowAboveTheOthersWithAClearBackground) {
    FloaterWindow window(view);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(window.size(), FloaterView::kSize);
    EXPECT_EQ(window.shownImage(), view.draw());

    // A redraw shows what changed since.
    host.locations[0].conditions = QStringLiteral("Snow");
    const QImage before = window.shownImage();
    window.forceRedraw();
    EXPECT_NE(window.shownImage(), before);
    EXPECT_EQ(window.shownImage(), view.draw());
}

TEST_F(FloaterWindowTest, DraggedByItsContentWithTheTopEdgeKeptOnTheScreen) {
    FloaterWindow window(view);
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
