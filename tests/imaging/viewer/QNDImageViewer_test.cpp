// The imagery viewer's window offscreen: its controls as the user meets them, each
// driving the viewer behind it.

#include "imaging/windows/QNDImageViewer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakeImageryViewerHost.h"
#include "support/TestSupport.h"

namespace {

namespace setting = qnd::setting;
using qnd::test::FakeImageryViewerHost;

// Works the real widgets, found by object name, and checks the effect in the settings, the fake
// host and the viewer behind the window.
class QNDImageViewerTest : public ::testing::Test {
protected:
    QNDImageViewerTest()
        : settings_(qnd::test::makeScratchFolder(QStringLiteral("viewer-window")) +
                    QStringLiteral("/QND2.conf")) {
        settings_.set(setting::showColourBars, true);
        settings_.set(setting::animationspeed, 2.0);
        // Span 0 keeps the loop still, so a test that wants it running sets another span before
        // open() or picks one in the menu.
        settings_.set(setting::animationlength, 0);
        // Finds window_ at each tick, so it also serves a window opened later in the same test.
        host_.onTick = [this] { window_->animationUpdate(); };
    }

    QNDImageViewer& open() {
        // A second open() makes a new window from the same settings, which is how the tests check
        // what is remembered.
        window_ = std::make_unique<QNDImageViewer>(host_, settings_);
        window_->bringForward();
        window_->forceRedraw();
        // Follows the redraw, so a picture is asked for even when the span is 0 and no loop
        // starts.
        window_->startAnimationOnWindowOpen();
        return *window_;
    }

    template <class W>
    W* control(const char* name) {
        W* w = window_->findChild<W*>(QString::fromLatin1(name));
        // A control that is missing or of another type is reported by its name. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    qnd::ManualClock clock_{1781532000.0};
    qnd::Defaults settings_;
    FakeImageryViewerHost host_{clock_};
    // Comes last so that the window is destroyed before the host and settings it was given.
    std::unique_ptr<QNDImageViewer> window_;
};

TEST_F(QNDImageViewerTest, SpanMenuOffersSixteenPositionsAndStartsTheLoop) {
    open();
    auto* spans = control<QComboBox>("animationLengthMenu");
    ASSERT_EQ(spans->count(), 16);
    EXPECT_EQ(spans->itemText(0), QStringLiteral("No animation"));
    EXPECT_EQ(spans->itemText(1), QStringLiteral("3 hours"));
    EXPECT_EQ(spans->itemText(14), QStringLiteral("5 years"));
    // The first and the last entry carry the same text, so entries must be told apart by index.
    EXPECT_EQ(spans->itemText(15), QStringLiteral("No animation"));
    EXPECT_FALSE(host_.timerRunning());

    spans->setCurrentIndex(14);
    // Qt sends activated() when a user picks an entry, not when setCurrentIndex() is called, so
    // the test sends it itself.
    Q_EMIT spans->activated(14);
    EXPECT_TRUE(host_.timerRunning());
    EXPECT_EQ(settings_.get(setting::animationlength), 14);
    host_.requests.clear();
    clock_.advanceTo(clock_.nextFireTime());
    ASSERT_EQ(host_.requests.size(), 1u);
    // Five years of 365 days are 1825 days, and 1825 * 1440 minutes = 2628000, the oldest position
    // and so the first frame.
    EXPECT_EQ(host_.requests[0].minutesBack, 2628000);
}

TEST_F(QNDImageViewerTest, LocationButtonsSwitchTheLocationShown) {
    // Set before open(), whose redraw already uses it.
    host_.scroll = 90;
    open();
    auto* first = control<QRadioButton>("location1");
    auto* third = control<QRadioButton>("location3");
    EXPECT_TRUE(first->isChecked());
    EXPECT_EQ(third->text(), QStringLiteral("Sydney, New South Wales"));

    third->click();
    EXPECT_TRUE(third->isChecked());
    EXPECT_EQ(settings_.get(setting::imageryLocation), 2);
    // The click alone changes the picture, with no tick or further redraw, and keeps the scroll
    // position 90.
    EXPECT_EQ(window_->viewer().picture(), FakeImageryViewerHost::pictureFor(2, 90));
    EXPECT_EQ(control<QLabel>("locationDetails")->text(),
              QStringLiteral("Sydney, New South Wales, sample 90 of 2"));
    EXPECT_FALSE(control<QLabel>("imageViewerOutlet")->pixmap().isNull());

    // Reopened later, the window comes back on that location.
    window_.reset();
    // The old window is already gone, so the checked button can come from nothing but the stored
    // location.
    open();
    EXPECT_TRUE(control<QRadioButton>("location3")->isChecked());
}

TEST_F(QNDImageViewerTest, SpeedControlRangesOverFiveSpeedsAndRetimesTheLoop) {
    settings_.set(setting::animationlength, 1);
    open();
    auto* speed = control<QSlider>("animationSpeedControl");
    // The slider holds whole numbers, the speed times 100: 200 stands for 2.0, and the ends 100
    // and 500 for 1.0 and 5.0.
    EXPECT_EQ(speed->minimum(), 100);
    EXPECT_EQ(speed->maximum(), 500);
    EXPECT_EQ(speed->value(), 200);
    EXPECT_DOUBLE_EQ(host_.timerInterval_s, 0.4);

    // Moving the slider while the loop runs must change the timer at once, from 0.4 to 0.02
    // seconds, and store the speed.
    speed->setValue(speed->maximum());
    EXPECT_DOUBLE_EQ(host_.timerInterval_s, 0.02);
    EXPECT_DOUBLE_EQ(settings_.get(setting::animationspeed), 5.0);
    speed->setValue(speed->minimum());
    EXPECT_DOUBLE_EQ(host_.timerInterval_s, 1.0);
}

TEST_F(QNDImageViewerTest, ColourBarsBoxIsTheSettingReadAtTheNextPicture) {
    // Only the present has a picture, so scrolling to 300 later leads to a minute without one.
    host_.hasPicture = [](int, int minutesBack) { return minutesBack == 0; };
    open();
    auto* bars = control<QCheckBox>("showColourBars");
    EXPECT_TRUE(bars->isChecked());
    bars->click();
    EXPECT_FALSE(settings_.get(setting::showColourBars));

    host_.scroll = 300;
    window_->forceRedraw();
    // With the box off the picture drawn at opening, for minute 0, remains.
    EXPECT_EQ(window_->viewer().picture(), FakeImageryViewerHost::pictureFor(0, 0));
    bars->click();
    // The box changes the setting; this redraw is what reads it and brings up the bars.
    window_->forceRedraw();
    EXPECT_TRUE(window_->viewer().showingColourBars());
    EXPECT_EQ(window_->viewer().picture(), QNDImageViewer::colourBarsPicture());
    EXPECT_FALSE(QNDImageViewer::colourBarsPicture().isNull());
}

TEST_F(QNDImageViewerTest, BusyBarTurnsUntilThePicturesAreIndexed) {
    open();
    auto* spinner = control<QProgressBar>("spinner");
    // isVisible() is true only when the window itself is shown too, which open() has seen to.
    EXPECT_TRUE(spinner->isVisible());
    window_->stopSpinner();
    EXPECT_FALSE(spinner->isVisible());
}

// A running loop and a stored "open" are set up first, so that both the stopped timer and the
// false setting must come from closing the window.
TEST_F(QNDImageViewerTest, ClosingStopsTheLoopAndRecordsTheWindowClosed) {
    settings_.set(setting::animationlength, 2);
    settings_.set(setting::ImageViewerWinOpen, true);
    open();
    ASSERT_TRUE(host_.timerRunning());
    window_->close();
    EXPECT_FALSE(host_.timerRunning());
    EXPECT_FALSE(settings_.get(setting::ImageViewerWinOpen));
}

}  // namespace
