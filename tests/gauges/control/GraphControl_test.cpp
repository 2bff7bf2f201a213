// The shared scroll position of the graphs: the steps of each length shown, the
// six buttons at the edges of the stored data, the buttons' enabling, and the date
// the panels show for a position.

#include "gauges/graphs/control/GraphControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "gauges/control/control_fixture.h"
#include "platform/SettingsCatalogue.h"
#include "support/CaseNames.h"

namespace {

using qnd::test::PrintTo;

// The tests build their GraphControl themselves, after writing the settings it needs, because the
// control takes the Scale when it is made and keeps it until set_display_length is called.
class GraphControlTest : public ::testing::Test {
protected:
    GraphControlTest() : defaults(controltest::catalogueDefaults(QStringLiteral("graphcontrol"))) {}

    std::unique_ptr<qnd::Defaults> defaults;
    controltest::RecordingGraphControlHost host;
};

TEST_F(GraphControlTest, LengthAndStepFollowTheScale) {
    struct Case {
        const char* name;
        int scale;
        unsigned length;
        int step;
    };
    // The length is the days times 1440, less one: a week is 7 * 1440 - 1 = 10079. Zero days would
    // give -1, which as an unsigned number is over four billion, so a scale below one counts as
    // one day.
    const std::vector<Case> cases = {
        {"one day", 1, 1439, 10},
        {"a week", 7, 10079, 40},
        {"two weeks", 14, 20159, 70},
        {"four weeks", 28, 40319, 140},
        {"fifty days", 50, 71999, 240},
        {"three days written by hand", 3, 4319, 20},
        {"zero is one day, not a wrapped length", 0, 1439, 10},
        {"a negative scale is one day", -5, 1439, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults->set(qnd::setting::Scale, c.scale);
        GraphControl control(host, *defaults);
        EXPECT_EQ(control.get_display_length(), c.length);
        // The recorder's oldest index starts at 0, which would clamp the step back to 0; 100000
        // lies far beyond the largest step here, 240.
        host.oldest = 100000;
        control.do_scroll(GraphControl::OlderOne);
        EXPECT_EQ(control.drawStep(), c.step);
        // A new control stands at index 0, so one step older leaves the index equal to the step.
        EXPECT_EQ(control.getScrollIndex(), static_cast<unsigned>(c.step));
    }
}

TEST_F(GraphControlTest, ShortLengthsStepByOneMinute) {
    struct Case {
        const char* name;
        unsigned length;
        int step;
    };
    // Below 300 the step is a single minute. From there the rows, like those of the test above,
    // fit ten minutes plus ten more for each full 3000 of length: 2999 gives 10, 3000 gives 20 and
    // 6000 gives 30.
    const std::vector<Case> cases = {
        {"shortest", 0, 1},        {"below five hours", 299, 1},     {"five hours", 300, 10},
        {"top of tens", 2999, 10}, {"first rounded step", 3000, 20}, {"top of twenties", 5999, 20},
        {"thirties", 6000, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GraphControl::drawStepFor(c.length), c.step);
    }
}

TEST_F(GraphControlTest, TheSixButtons) {
    struct Case {
        const char* name;
        int scale;
        int oldest;
        unsigned start;
        std::vector<int> tags;
        unsigned index;
        bool fwd;
        bool back;
    };
    // Tags 1 and 2 go one and two steps older, 3 to the oldest; 4 and 5 go one and two steps
    // newer, 6 to the newest. For a week the step is 40, so {1, 2} ends at 40 + 80 = 120. From
    // 9000 with an oldest index of 500, tag 4 reaches 8990 and is cut to 500. At index 0 forward
    // is off and back stays on, even when there is no data.
    const std::vector<Case> cases = {
        {"one step back", 1, 5000, 0, {1}, 10, true, true},
        {"two steps back", 1, 5000, 0, {2}, 20, true, true},
        {"a week, one and two steps", 7, 5000, 0, {1, 2}, 120, true, true},
        {"one step forward at the present stays", 1, 5000, 0, {4}, 0, false, true},
        {"forward past the present clamps", 1, 5000, 15, {5}, 0, false, true},
        {"back past the oldest clamps", 1, 25, 0, {2, 2}, 25, true, false},
        {"oldest", 7, 5000, 100, {3}, 5000, true, false},
        {"newest", 7, 5000, 3000, {6}, 0, false, true},
        {"newest after a step keeps the step and lands on 0", 1, 5000, 0, {1, 6}, 0, false, true},
        {"oldest then one step forward", 1, 5000, 0, {3, 4}, 4990, true, true},
        {"no data: every button ends at 0", 1, 0, 0, {1, 3}, 0, false, true},
        {"a typed date beyond the data is clamped by the next press",
         1,
         500,
         9000,
         {4},
         500,
         true,
         false},
        {"a negative oldest index counts as none", 1, -7, 0, {2}, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults->set(qnd::setting::Scale, c.scale);
        // A fresh recorder per case: both button flags start as true, so a false must come from
        // the control, and the count of date updates starts at 0.
        host = {};
        host.oldest = c.oldest;
        GraphControl control(host, *defaults);
        control.setScrollIndex(static_cast<int>(c.start));
        for (int tag : c.tags) control.do_scroll(tag);
        EXPECT_EQ(control.getScrollIndex(), c.index);
        EXPECT_EQ(host.fwdEnabled, c.fwd);
        EXPECT_EQ(host.backEnabled, c.back);
        // One date update per press, clamped or not; placing the index with setScrollIndex adds
        // none.
        EXPECT_EQ(host.dateUpdates, static_cast<int>(c.tags.size()));
    }
}

TEST_F(GraphControlTest, TheScaleIsReadAgainOnlyWhenAsked) {
    GraphControl control(host, *defaults);
    defaults->set(qnd::setting::Scale, 50);
    // A Scale written after construction has no effect yet: the length is still that of the
    // registered one day.
    EXPECT_EQ(control.get_display_length(), 1439u);
    control.set_display_length();
    EXPECT_EQ(control.get_display_length(), 71999u);
}

TEST_F(GraphControlTest, ATypedIndexIsStoredAsItIsAndNegativeMeansThePresent) {
    GraphControl control(host, *defaults);
    host.oldest = 10;
    // Nothing is clamped to the oldest index here: 12345 stays although the data ends at 10. The
    // next button press brings it into range.
    control.setScrollIndex(12345);
    EXPECT_EQ(control.getScrollIndex(), 12345u);
    EXPECT_EQ(host.dateUpdates, 0);
    control.setScrollIndex(-3);
    EXPECT_EQ(control.getScrollIndex(), 0u);
}

TEST_F(GraphControlTest, TheScrolledDateComesFromTheFirstLocationInUse) {
    struct Case {
        const char* name;
        std::array<bool, 3> inUse;
        std::array<double, 3> last;
        int index;
        std::optional<double> date;
    };
    const double t = 1.7e9;
    // The date is the last sample's less 60 seconds per index: at index 1, location 2 gives t +
    // 600 - 60 = t + 540. A last sample of 0 means none, and the answer is then empty; the search
    // does not go on to the next location in use, though that one has a sample.
    const std::vector<Case> cases = {
        {"location 1", {true, true, true}, {t, t + 600, t + 1200}, 0, t},
        {"scrolled back an hour", {true, true, true}, {t, 0, 0}, 60, t - 3600},
        {"location 1 not in use", {false, true, true}, {t, t + 600, t + 1200}, 1, t + 540},
        {"only location 3", {false, false, true}, {t, t + 600, t + 1200}, 0, t + 1200},
        {"the first in use has no sample", {true, true, true}, {0, t, t}, 0, std::nullopt},
        {"none in use", {false, false, false}, {t, t, t}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int n = 1; n <= 3; ++n) {
            // The settings number the locations from 1, the arrays of the case from 0.
            defaults->set(qnd::setting::LocationInUse(n), c.inUse[static_cast<std::size_t>(n - 1)]);
        }
        host.lastSample = c.last;
        GraphControl control(host, *defaults);
        control.setScrollIndex(c.index);
        EXPECT_EQ(control.getScrolledDateFromSampleDate(), c.date);
    }
}

}  // namespace
