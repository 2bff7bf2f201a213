// The panel on screen: the widget shows the panel's image and follows its size.

#include "gauges/panel/GaugePanelWidget.h"

#include <gtest/gtest.h>

#include <QImage>

#include "gauges/panel_fixture.h"
#include "support/TestSupport.h"

namespace {

// The tests hold a widget against the panel it was built on: it shows the panel's image, follows
// its size and tells it whether it is on screen. The rig outlives the widget, so the panel can be
// checked after the widget is destroyed. The new size is waited for, as it need not be in place
// when setShowSolar() returns.
TEST(GaugePanelWidgetTest, ShowsThePanelsImageAndFollowsItsSize) {
    paneltest::PanelRig rig(true, QStringLiteral("widget"));
    rig.panel->updateData(paneltest::fullReading());
    auto widget = std::make_unique<GaugePanelWidget>(*rig.panel);
    EXPECT_EQ(widget->size(), QSize(720, 400));
    rig.panel->force_redraw(0);
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, rig.panel->image().convertToFormat(QImage::Format_RGB32));

    rig.panel->setShowSolar(true);
    EXPECT_TRUE(qnd::test::waitUntil([&] { return widget->size() == QSize(860, 400); }));

    // Once the widget is gone the panel draws on without it.
    widget.reset();
    rig.panel->integrationTick();
    EXPECT_EQ(rig.panel->drawCount(), 1);
}

TEST(GaugePanelWidgetTest, ThePanelIsOnScreenWhileTheWidgetIsShown) {
    paneltest::PanelRig rig(true, QStringLiteral("widget-shown"));
    rig.panel->setOnScreen(false);
    auto widget = std::make_unique<GaugePanelWidget>(*rig.panel);
    EXPECT_FALSE(rig.panel->onScreen());
    widget->show();
    EXPECT_TRUE(rig.panel->onScreen());
    widget->hide();
    EXPECT_FALSE(rig.panel->onScreen());
    widget->show();
    // Destroyed while still shown, so its end alone must take the panel off screen.
    widget.reset();
    EXPECT_FALSE(rig.panel->onScreen());
}

}  // namespace
