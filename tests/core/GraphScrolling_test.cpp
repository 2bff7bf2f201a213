// The controller's side of the graph control panels: the scroll limit over the
// locations in use, what a scroll or a typed date redraws, and the date and title
// the panels show for the position.

#include "core/controller/GraphScrolling.h"

#include <gtest/gtest.h>

#include <array>

#include "core/clocklog_fixture.h"
#include "core/controller/ControllerWindows.h"
#include "platform/Defaults.h"

namespace {

/// The panels as the controller sees them: what they were told, recorded.
class RecordingPanels final : public GraphPanelsView {
public:
    void showHControlPanel() override {}
    void showVControlPanel() override {}
    void showHController() override {}
    void showVController() override {}
    // Starts out true below, so a test that finds it false knows the scrolling code made the call.
    void changeFwdButtonsStatus(bool enabled) override { fwd = enabled; }
    void changeBackButtonsStatus(bool enabled) override { back = enabled; }
    void showScrolledDate(const QString& text, bool past) override {
        date = text;
        historical = past;
    }
    void viewDate(const QString&) override {}
    void setStatusText(const QString&) override {}
    void setLookupBusy(int, bool) override {}
    // Counted apart from the graph redraws, because a scroll reaches the keys through the panels
    // and the graphs through a callback.
    void forceKeyRedraw() override { ++keyRedraws; }

    bool fwd = true;
    bool back = true;
    QString date;
    bool historical = false;
    int keyRedraws = 0;
};

// 14 December 2026 12:00 UTC.
constexpr double kNewest_s = 1797249600.0;

// Builds a GraphScrolling whose collaborators read the fixture's own members at each call, so a
// test can change a location, a date or the station after construction and see the effect at once.
class GraphScrollingTest : public ::testing::Test {
protected:
    GraphScrollingTest() {
        GraphScrolling::Collaborators with;
        with.isLocationInUse = [this](int l) { return inUse[size_t(l)]; };
        with.oldestIndex = [this](int l) { return oldest[size_t(l)]; };
        with.dateOfLastSample = [this](int l) { return newest[size_t(l)]; };
        // One index step is one minute back from the location's newest sample: index 60 is 3,600 s
        // earlier.
        with.dateFromIndex = [this](int l, int index) { return newest[size_t(l)] - 60.0 * index; };
        // The inverse of dateFromIndex for a location whose newest sample is kNewest_s; an empty
        // result stands for having no station to look the date up in.
        with.indexFromDate = [this](double date) -> std::optional<int> {
            if (!haveStation) return std::nullopt;
            return static_cast<int>((kNewest_s - date) / 60.0);
        };
        with.redrawGraphs = [this] { ++graphRedraws; };
        with.redrawAll = [this] { ++fullRedraws; };
        scrolling = std::make_unique<GraphScrolling>(std::move(with), qnd::Defaults::standard());
        scrolling->setPanels(&panels);
    }

    // The scoped zone and settings are member initialisers, so they are in place before the
    // constructor body creates the GraphScrolling. The expected date texts hold only in UTC.
    clocklog_test::ScopedTimeZone zone{"UTC"};
    clocklog_test::ScopedSetting scale{QStringLiteral("Scale"), "1"};
    clocklog_test::ScopedSetting hours{QStringLiteral("timeUnitsMenu"), "1"};
    clocklog_test::ScopedSetting station{QStringLiteral("Location1InUse"), "YES"};
    std::array<bool, 3> inUse{true, false, false};
    // Location 1 reaches further back than location 0 but starts out of use, so a limit that
    // ignored the in-use flags would show as 90000.
    std::array<int, 3> oldest{5000, 90000, 0};
    std::array<double, 3> newest{kNewest_s, kNewest_s, 0.0};
    bool haveStation = true;
    int graphRedraws = 0;
    int fullRedraws = 0;
    RecordingPanels panels;
    // Declared last, so it is destroyed first, while the panels and the members its callbacks use
    // still exist.
    std::unique_ptr<GraphScrolling> scrolling;
};

}  // namespace

TEST_F(GraphScrollingTest, TheScrollLimitCountsOnlyTheLocationsInUse) {
    EXPECT_EQ(scrolling->getOldestindex(), 5000);
    inUse[1] = true;
    // The limit is the larger of 5000 and 90000, the furthest any location in use goes back.
    EXPECT_EQ(scrolling->getOldestindex(), 90000);
    inUse = {false, false, false};
    EXPECT_EQ(scrolling->getOldestindex(), 0);
}

TEST_F(GraphScrollingTest, AScrollMovesTheGraphsAndKeysAndShowsThePastDate) {
    // Goes straight to the scroll limit, 5000, where there is nothing older to go back to: the
    // back buttons go off and the forward ones stay on.
    scrolling->scrollAction(GraphControl::Oldest);
    EXPECT_EQ(scrolling->scrollIndex(), 5000u);
    EXPECT_EQ(graphRedraws, 1);
    EXPECT_EQ(fullRedraws, 0);
    EXPECT_EQ(panels.keyRedraws, 1);
    EXPECT_FALSE(panels.back);
    EXPECT_TRUE(panels.fwd);
    // 5000 minutes before 14 Dec 12:00 is 11 Dec 00:40.
    EXPECT_EQ(panels.date, QStringLiteral("11 Dec 2026 00:40"));
    EXPECT_TRUE(panels.historical);

    // Index 0 is the newest sample, so the date no longer counts as past and the forward buttons
    // go off.
    scrolling->scrollAction(GraphControl::Newest);
    EXPECT_EQ(scrolling->scrollIndex(), 0u);
    EXPECT_EQ(panels.date, QStringLiteral("14 Dec 2026 12:00"));
    EXPECT_FALSE(panels.historical);
    EXPECT_FALSE(panels.fwd);
}

TEST_F(GraphScrollingTest, TwelveHourTimesUnlessTheUserChoseTwentyFour) {
    clocklog_test::ScopedSetting twelve{QStringLiteral("timeUnitsMenu"), "0"};
    EXPECT_EQ(scrolling->scrolledDateText(), QStringLiteral("14 Dec 2026 12:00 PM"));
    // With no newest sample date at any location there is no date to show, and the text is empty
    // rather than one from 1970.
    newest = {0.0, 0.0, 0.0};
    EXPECT_EQ(scrolling->scrolledDateText(), QString());
}

TEST_F(GraphScrollingTest, ATypedDateMovesTheGraphsWithoutTheStationStoreItStays) {
    // An hour before the newest sample is 3600 / 60 = 60 minutes back.
    scrolling->viewDate(kNewest_s - 3600.0);
    EXPECT_EQ(scrolling->scrollIndex(), 60u);
    EXPECT_EQ(graphRedraws, 1);

    // Without an index for the typed date, the position stays at 60 instead of moving to 120, and
    // nothing is redrawn.
    haveStation = false;
    scrolling->viewDate(kNewest_s - 7200.0);
    EXPECT_EQ(scrolling->scrollIndex(), 60u);
    EXPECT_EQ(graphRedraws, 1);
}

TEST_F(GraphScrollingTest, ScaleSmoothingAndLocationsRedrawEverythingButAPanelOpeningDoesNot) {
    clocklog_test::ScopedSetting week{QStringLiteral("Scale"), "7"};
    scrolling->scaleChanged(false);
    // Seven days of minutes less one, 10,079: the new scale is taken up even when the call asks
    // for no redraw.
    EXPECT_EQ(scrolling->control().get_display_length(), 7u * 1440u - 1u);
    EXPECT_EQ(fullRedraws, 0);
    scrolling->scaleChanged(true);
    scrolling->filterChanged();
    scrolling->graphsShownChanged();
    // One full redraw each from the scale, the filter and the choice of graphs; the earlier call
    // with false added none.
    EXPECT_EQ(fullRedraws, 3);
}
