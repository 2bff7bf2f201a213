// The imagery viewer without its window: the animation's positions and frame times
// on a ManualClock, the colour-bars rule, and how it follows the graphs' scroll
// position and the location buttons.

#include "imaging/viewer/ImageryViewer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakeImageryViewerHost.h"
#include "support/TestSupport.h"

namespace {

namespace setting = qnd::setting;
using qnd::test::FakeImageryViewerHost;

// One flat colour, handed to the viewer as its bars, so that picture() can be compared with it
// exactly.
QImage colourBars() {
    QImage bars(8, 2, QImage::Format_RGB32);
    bars.fill(Qt::magenta);
    return bars;
}

/// 180, 165, ..., 15: a 3-hour span down to its last step before the present.
std::vector<int> spanDownTo15() {
    std::vector<int> positions;
    // Gives 12 positions; the present, 0, is left out because its repeats depend on the speed.
    for (int p = 180; p >= 15; p -= 15) positions.push_back(p);
    return positions;
}

// Ties a viewer to a fake host whose timer runs on the manual clock: a tick calls
// animationUpdate(), and the host records which location and minute the viewer then asks for.
// Tests read that record rather than a window.
class ImageryViewerTest : public ::testing::Test {
protected:
    ImageryViewerTest()
        : settings_(qnd::test::makeScratchFolder(QStringLiteral("viewer")) +
                    QStringLiteral("/QND2.conf")) {
        settings_.set(setting::showColourBars, true);
        settings_.set(setting::animationspeed, 2.0);
        // Looks up viewer_ at each tick, so it keeps working when make() replaces the viewer. No
        // tick may come before the first make().
        host_.onTick = [this] { viewer_->animationUpdate(); };
    }

    ImageryViewer& make() {
        // Replaces any earlier viewer, so references from a former make() are no longer valid.
        viewer_ = std::make_unique<ImageryViewer>(host_, settings_, colourBars());
        return *viewer_;
    }

    /// The positions asked for by the next `ticks` ticks of the animation timer.
    std::vector<FakeImageryViewerHost::Request> ticks(int count) {
        // Cleared first, so that requests from starting or redrawing do not mix with those of the
        // ticks.
        host_.requests.clear();
        // A negative fire time means that no timer is pending. The loop then ends early, and a
        // stopped animation yields an empty list instead of hanging the test.
        for (int i = 0; i < count && clock_.nextFireTime() >= 0; ++i)
            clock_.advanceTo(clock_.nextFireTime());
        return host_.requests;
    }

    qnd::ManualClock clock_{1781532000.0};
    qnd::Defaults settings_;
    FakeImageryViewerHost host_{clock_};
    // Declared last and so destroyed first, while the host and the settings it refers to still
    // exist.
    std::unique_ptr<ImageryViewer> viewer_;
};

// The values sit on both sides of each boundary: 1.24 still gives 1 second, while 1.25 already
// gives 0.4. The boundary itself belongs to the faster speed.
TEST_F(ImageryViewerTest, SpeedValueChoosesTheFrameInterval) {
    const struct {
        double value;
        double interval_s;
    } cases[] = {{1.0, 1.0},  {1.24, 1.0},  {1.25, 0.4},  {2.24, 0.4},  {2.25, 0.1},
                 {3.24, 0.1}, {3.25, 0.05}, {4.24, 0.05}, {4.25, 0.02}, {5.0, 0.02}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(qnd::imagery::animationInterval(c.value), c.interval_s) << c.value;
    }
}

// The index drops by 15 a tick and goes on below 0 until it passes the hold limit, which makes the
// newest picture stay longer at high speeds. At limit -20 the loop holds 0 and -15, and -30 would
// be past it, so 180 follows.
TEST_F(ImageryViewerTest, ThreeHourSpanLoopsThroughItsPositionsAtEachSpeed) {
    struct Case {
        double speed;
        double interval_s;
        std::vector<int> heldAtPresent;  // positions 0 and below, each showing the newest
    };
    const Case cases[] = {
        {1.0, 1.0, {0}},            // hold limit -1
        {2.0, 0.4, {0}},            // hold limit -2: 13 frames a loop
        {3.0, 0.1, {0}},            // hold limit -10
        {4.0, 0.05, {0, 0}},        // hold limit -20: 0 and -15
        {5.0, 0.02, {0, 0, 0, 0}},  // hold limit -50: 0, -15, -30 and -45
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // Span 1 is the 3 hours, or 180 minutes, at which the expected positions begin.
        settings_.set(setting::animationlength, 1);
        settings_.set(setting::animationspeed, c.speed);
        ImageryViewer& viewer = make();
        viewer.startAnimationOnWindowOpen();
        ASSERT_TRUE(host_.timerRunning());
        EXPECT_DOUBLE_EQ(host_.timerInterval_s, c.interval_s);

        // At speed 5 this makes 12 + 4 = 16 frames a loop, against 13 at speed 2.
        std::vector<int> loop = spanDownTo15();
        loop.insert(loop.end(), c.heldAtPresent.begin(), c.heldAtPresent.end());
        std::vector<int> expected = loop;
        expected.push_back(180);  // and round again
        const double start = clock_.now();
        const auto shown = ticks(static_cast<int>(expected.size()));
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            // The positions below 0 are asked for as 0, never as a negative minute.
            EXPECT_EQ(shown[i].minutesBack, expected[i]);
            // The first frame comes one interval after the start, not at once, hence i + 1.
            EXPECT_NEAR(shown[i].at_s - start, (double(i) + 1) * c.interval_s, 1e-4);
            EXPECT_EQ(shown[i].location, 0);
        }
        // The last tick checked was the 180 that begins the second round.
        EXPECT_EQ(viewer.picture(), FakeImageryViewerHost::pictureFor(0, 180));
        // The cases share one host and clock, so the timer must be stopped before the next viewer
        // is made.
        viewer.stopAnimation();
        EXPECT_FALSE(host_.timerRunning());
    }
}

TEST_F(ImageryViewerTest, CaptionNamesTheLocationAndThePositionTheNextFrameShows) {
    settings_.set(setting::animationlength, 1);
    // The top speed is needed here because its hold limit lets the index go below 0; at speed 2
    // the position after 0 would be 180 again.
    settings_.set(setting::animationspeed, 5.0);
    ImageryViewer& viewer = make();
    viewer.startAnimationOnWindowOpen();
    (void)ticks(1);
    // The tick showed 180 and moved the index on to 165, which is what the caption names.
    EXPECT_EQ(viewer.caption(), QStringLiteral("Local, sample 165 of 0"));
    (void)ticks(12);  // shown 0, next -15: captioned as the present
    // Thirteen ticks in all have shown 180 down to 0.
    EXPECT_EQ(viewer.loop().index, -15);
    EXPECT_EQ(viewer.caption(), QStringLiteral("Local, sample 0 of 0"));
    // A frame without a picture gives no time.
    host_.hasPicture = [](int, int) { return false; };
    (void)ticks(1);
    EXPECT_EQ(viewer.caption(), QStringLiteral("Local"));
}

TEST_F(ImageryViewerTest, WithoutAPictureColourBarsShowOnlyWhenAllowed) {
    struct Case {
        const char* name;
        bool bars;
        bool corrupt;  // a file is there, but it is not a picture
        bool colourBarsShown;
    };
    const Case cases[] = {
        {"no picture, colour bars on", true, false, true},
        {"no picture, colour bars off: the last picture stays", false, false, false},
        {"a file that is no picture counts as none", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.set(setting::showColourBars, c.bars);
        ImageryViewer& viewer = make();
        host_.scroll = 0;
        host_.hasPicture = [](int, int) { return true; };
        host_.corrupt = false;
        viewer.forceRedraw();
        // Puts a known picture on show first, so that "the last picture stays" has something
        // definite to compare with.
        ASSERT_EQ(viewer.picture(), FakeImageryViewerHost::pictureFor(0, 0));

        host_.scroll = 600;
        // In the corrupt case the host claims a picture for each minute and the fault lies in its
        // content. Otherwise minute 600 is the first one missing.
        host_.hasPicture = [&c](int, int minutesBack) { return c.corrupt || minutesBack < 600; };
        host_.corrupt = c.corrupt;
        viewer.forceRedraw();
        EXPECT_EQ(viewer.showingColourBars(), c.colourBarsShown);
        EXPECT_EQ(viewer.picture(),
                  c.colourBarsShown ? colourBars() : FakeImageryViewerHost::pictureFor(0, 0));
        // No picture of that minute: the caption gives no time for it.
        EXPECT_EQ(viewer.caption(), QStringLiteral("Local"));
    }
}

// Setting the span to 0 must do three things at once: stop the timer, store the 0, and redraw from
// the graphs' position instead of the loop's.
TEST_F(ImageryViewerTest, SpanZeroStopsTheLoopAndFollowsTheGraphsScrollIndex) {
    settings_.set(setting::animationlength, 3);
    ImageryViewer& viewer = make();
    viewer.startAnimationOnWindowOpen();
    (void)ticks(4);
    ASSERT_TRUE(viewer.animating());

    host_.scroll = 600;
    host_.requests.clear();
    viewer.setAnimationLength(0);
    EXPECT_FALSE(host_.timerRunning());
    EXPECT_FALSE(viewer.animating());
    EXPECT_EQ(settings_.get(setting::animationlength), 0);
    // Exactly one request: the redraw happens within the call, without waiting for a tick.
    ASSERT_EQ(host_.requests.size(), 1u);
    EXPECT_EQ(host_.requests[0].minutesBack, 600);
    EXPECT_EQ(viewer.picture(), FakeImageryViewerHost::pictureFor(0, 600));
    EXPECT_EQ(viewer.caption(), QStringLiteral("Local, sample 600 of 0"));

    // The graphs scroll on: the viewer follows; the clock alone shows nothing new.
    host_.scroll = 45;
    viewer.forceRedraw();
    EXPECT_EQ(viewer.picture(), FakeImageryViewerHost::pictureFor(0, 45));
    // No timer is pending, so the clock cannot cause a request; new pictures come through
    // forceRedraw() alone.
    EXPECT_TRUE(ticks(50).empty());
}

TEST_F(ImageryViewerTest, ChangingTheSpeedWhileAnimatingKeepsTheLoopPosition) {
    settings_.set(setting::animationlength, 1);
    ImageryViewer& viewer = make();
    viewer.startAnimationOnWindowOpen();
    (void)ticks(3);
    // The three ticks showed 180, 165 and 150, so 135 is next.
    ASSERT_EQ(viewer.loop().index, 135);

    viewer.setAnimationSpeed(5.0);
    // The timer is set anew with the shorter interval, but the loop does not jump back to 180; the
    // next tick shows 135 as it would have before.
    EXPECT_EQ(viewer.loop().index, 135);
    EXPECT_DOUBLE_EQ(host_.timerInterval_s, 0.02);
    EXPECT_DOUBLE_EQ(settings_.get(setting::animationspeed), 5.0);
    const auto shown = ticks(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].minutesBack, 135);
}

TEST_F(ImageryViewerTest, LocationButtonsChooseWhatRedrawAndTheLoopShow) {
    settings_.set(setting::animationlength, 1);
    ImageryViewer& viewer = make();
    viewer.startAnimationOnWindowOpen();
    // Differs from the loop's start at 180, so the request below reveals that a button press draws
    // the graphs' position even while the loop runs.
    host_.scroll = 30;
    host_.requests.clear();
    viewer.changeImage(2);
    EXPECT_EQ(settings_.get(setting::imageryLocation), 2);
    ASSERT_EQ(host_.requests.size(), 1u);
    EXPECT_EQ(host_.requests[0].location, 2);
    EXPECT_EQ(host_.requests[0].minutesBack, 30);
    EXPECT_EQ(viewer.caption(), QStringLiteral("Sydney, New South Wales, sample 30 of 2"));

    const auto shown = ticks(1);
    ASSERT_EQ(shown.size(), 1u);
    // The loop takes over the new location at its next frame and needs no restart.
    EXPECT_EQ(shown[0].location, 2);

    // A redraw shows the stored location, whatever was selected since.
    settings_.set(setting::imageryLocation, 1);
    // The location was changed in the settings behind the viewer's back, so the redraw has to read
    // it again.
    viewer.forceRedraw();
    EXPECT_EQ(viewer.selectedLocation(), 1);
    EXPECT_EQ(viewer.picture(), FakeImageryViewerHost::pictureFor(1, 30));
}

// Five ticks leave the loop partway, with 105 due next. Seeing 180 after reopening shows that it
// starts over instead of resuming.
TEST_F(ImageryViewerTest, ClosingStopsTheLoopAndShowingAgainStartsItFromItsSpan) {
    settings_.set(setting::animationlength, 1);
    settings_.set(setting::ImageViewerWinOpen, true);
    ImageryViewer& viewer = make();
    viewer.startAnimationOnWindowOpen();
    (void)ticks(5);

    viewer.windowClosing();
    EXPECT_FALSE(settings_.get(setting::ImageViewerWinOpen));
    EXPECT_FALSE(host_.timerRunning());
    // The clock is driven on after closing to show that no tick is left over.
    EXPECT_TRUE(ticks(10).empty());

    viewer.startAnimationOnWindowOpen();
    const auto shown = ticks(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].minutesBack, 180);
}

}  // namespace
