// Moving banner items: the four nudges with their clamps to the canvas, a mouse drag
// that lands on whole points, and every move in the settings file at once.

#include <gtest/gtest.h>

#include <QDir>

#include "plugins/stripcomposer/BannerSettingsFile.h"
#include "plugins/stripcomposer/stripcomposer_fixture.h"
#include "support/CaseNames.h"

namespace qnd::test {
namespace {

using qnd::test::PrintTo;

// Directions as seen on the canvas, where y counts upwards: Down lowers y and Up raises it.
enum class Nudge { Down, Up, Right, Left };

// frame is x, y, width and height in canvas points. Because y counts upwards, topLeft() of such a
// frame is the corner with the smallest x and y, and expected is that corner after one nudge.
struct NudgeCase {
    const char* name;
    QRectF frame;
    Nudge nudge;
    QPointF expected;
};

class BannerNudges : public StripComposerFixture,
                     public ::testing::WithParamInterface<NudgeCase> {};

TEST_P(BannerNudges, MoveOnePointWithinTheCanvasAndAreSaved) {
    const NudgeCase& c = GetParam();
    // The item has to be in the settings file before start(), because the model loads its items
    // from there. The folder is made first so that the write can succeed.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(BannerSettingsFile::write(settingsPath(),
                                          {{c.frame, 0, {{QStringLiteral("Hi"), TextStyle{}}}, {}}})
                    .ok());
    start();
    // With the flag on, the model shows the item's coordinates. The check of coords() below
    // depends on it.
    model().flagsChanged(0, true);
    // The moves bear the names of text-editing commands: moveForward lowers y,
    // moveToBeginningOfParagraph raises it, and the two word moves change x.
    switch (c.nudge) {
        case Nudge::Down:
            model().moveForward(0);
            break;
        case Nudge::Up:
            model().moveToBeginningOfParagraph(0);
            break;
        case Nudge::Right:
            model().moveWordRight(0);
            break;
        case Nudge::Left:
            model().moveWordLeft(0);
            break;
    }
    EXPECT_EQ(model().items()[0].frame.topLeft(), c.expected);
    EXPECT_EQ(model().items()[0].frame.size(), c.frame.size());
    // value(0) gives a default item when the file holds none. Its corner is (0, 0), which no case
    // expects, so an empty file fails here instead of passing by chance.
    EXPECT_EQ(BannerSettingsFile::read(settingsPath()).value.value(0).frame.topLeft(), c.expected);
    EXPECT_EQ(model().coords(), QStringLiteral("X:%1 Y:%2")
                                    .arg(static_cast<int>(c.expected.x()))
                                    .arg(static_cast<int>(c.expected.y())));
    model().flagsChanged(0, false);
    EXPECT_EQ(model().coords(), QString());
}

// The limits follow from the 500 by 80 canvas: an item 20 high can rise to y = 80 - 20 = 60, and
// one 100 wide can go right to x = 500 - 100 = 400. Fractions are dropped: 10.6 less one point is
// 9.6 and lands on 9, while 0.7 plus one is 1.7 and lands on 1.
INSTANTIATE_TEST_SUITE_P(
    Nudges, BannerNudges,
    ::testing::Values(
        NudgeCase{"DownFromFractionStopsAtZero", {10, 0.7, 50, 20}, Nudge::Down, {10, 0}},
        NudgeCase{"DownAtZeroStays", {10, 0, 50, 20}, Nudge::Down, {10, 0}},
        NudgeCase{"UpFromFraction", {10, 0.7, 50, 20}, Nudge::Up, {10, 1}},
        NudgeCase{"UpToTheTop", {10, 59.5, 50, 20}, Nudge::Up, {10, 60}},
        NudgeCase{"UpAtTheTopStays", {10, 60, 50, 20}, Nudge::Up, {10, 60}},
        NudgeCase{"RightAtTheEdgeStays", {400, 5, 100, 20}, Nudge::Right, {400, 5}},
        NudgeCase{"RightToTheEdge", {399, 5, 100, 20}, Nudge::Right, {400, 5}},
        NudgeCase{"LeftFromFraction", {10.6, 5, 50, 20}, Nudge::Left, {9, 5}},
        NudgeCase{"LeftAtZeroStays", {0.4, 5, 50, 20}, Nudge::Left, {0, 5}}),
    [](const ::testing::TestParamInfo<NudgeCase>& p) { return std::string(p.param.name); });

TEST_F(StripComposerFixture, ADragLandsOnWholePointsAndIsSavedAtOnce) {
    start();
    const int item = model().addCustomTextItem();
    const QPointF from = model().items()[item].frame.topLeft();  // 210, 30
    model().mouseDown(item);
    EXPECT_TRUE(model().updateDisabled());
    EXPECT_EQ(model().coords(), QStringLiteral("X:210 Y:30"));
    // 15.6 to the right and 3.2 up (pointer events count downward).
    model().mouseDragged(item, 10.0, -2.0);
    // The two steps add up: x goes from 210 to 225.6 and shows as 225, y from 30 to 33.2 and shows
    // as 33.
    model().mouseDragged(item, 5.6, -1.2);
    EXPECT_EQ(model().coords(), QStringLiteral("X:225 Y:33"));
    model().mouseUp(item);
    EXPECT_FALSE(model().updateDisabled());
    const QPointF landed = from + QPointF(15, 3);
    EXPECT_EQ(model().items()[item].frame.topLeft(), landed);
    EXPECT_EQ(BannerSettingsFile::read(settingsPath()).value.value(0).frame.topLeft(), landed);
    EXPECT_EQ(model().coords(), QString()) << "cleared after a drag";

    // Dragged outside the canvas it stays where it was dropped.
    model().mouseDown(item);
    // From x = 225 this leads to 625, past the 500-point canvas. The nudges are clamped, a drag is
    // not.
    model().mouseDragged(item, 400.0, 0.0);
    model().mouseUp(item);
    EXPECT_EQ(model().items()[item].frame.x(), landed.x() + 400);
}

TEST_F(StripComposerFixture, DeletingRemovesTheItemBeingEditedFromTheFile) {
    start();
    model().addCustomTextItem();
    // The argument is a channel type, the result is the item's index in items(), here 1 after the
    // custom text at 0.
    const int wind = model().addDataItem(static_cast<int>(ChannelType::WindSpeed));
    model().deleteObjectBeingEdited();  // none: nothing goes, the items are saved
    EXPECT_EQ(BannerSettingsFile::read(settingsPath()).value.size(), 2);
    model().setObjectBeingEdited(wind);
    model().deleteObjectBeingEdited();
    const BannerItems saved = BannerSettingsFile::read(settingsPath()).value;
    ASSERT_EQ(saved.size(), 1);
    // View type 0 is a custom text, so the wind-speed item is the one that went.
    EXPECT_EQ(saved[0].viewType, 0);
    // -1 means that no item is being edited. Keeping the old index would aim the next deletion at
    // an item that is gone.
    EXPECT_EQ(model().objectBeingEdited(), -1);
}

}  // namespace
}  // namespace qnd::test
