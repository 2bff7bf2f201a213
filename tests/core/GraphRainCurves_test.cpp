// The daily rain curves of the history graph and of the custom graphs (rolling and
// calendar), drawn from the station's month files through the controller's graph hosts
// on days the clock moves. The station's counter rises 0.01 mm with every minute that
// passes; whichever pass of the minutes the clock repeats each slot holds, a curve
// rises with the counter and never falls within a day.

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/controller/ControllerCustomGraphHost.h"
#include "core/controller/ControllerGraphHost.h"
#include "customgraphs/view/CustomGraphPlotterRealTime.h"
#include "customgraphs/view/CustomGraphPlotterRealTimeAnchored.h"
#include "gauges/graphs/GraphPlot.h"
#include "platform/ClockChanges.h"
#include "store/StatsData_fixture.h"

namespace {

/// A curve's total at each sample index it draws.
using Curve = std::map<int, float, std::greater<>>;

class GraphRainCurvesTest : public statstest::StatsDataTest {
protected:
    /// The station's data manager, set up at `t` over the month files written.
    void start(double t) {
        dm_ = startAt(0, t);
        QNDDataManager* dm = dm_.get();
        graphs_ = std::make_unique<ControllerGraphHost>(ControllerGraphHost::Collaborators{
            [dm](int location) { return location == 0 ? dm : nullptr; }, [] { return 0u; },
            [](DataTypeCode) { return 0; }});
        ControllerCustomGraphHost::Collaborators with;
        with.station = [dm] { return dm; };
        with.units = [](DataTypeCode) { return 0; };
        with.unitsString = [](DataTypeCode) { return QString(); };
        with.stats = [] { return nullptr; };
        with.log = [](const QString&) {};
        with.trace = [](const QString&) {};
        with.clock = &clock_;
        custom_ = std::make_unique<ControllerCustomGraphHost>(std::move(with));
    }
    /// A fresh data folder for the next case.
    void clear() {
        graphs_.reset();
        custom_.reset();
        dm_.reset();
        QDir(DataPaths::dataFolder()).removeRecursively();
    }

    /// The history graph's curve of one day's window whose newest minute is `scroll`.
    Curve historyCurve(int scroll) {
        graphplot::PlotRequest request;
        request.code = DataType::RainTotal;
        request.web = true;
        request.displayLength = 1439;
        request.scrollIndex = scroll;
        // One point per minute, one unit per millimetre: x counts the minutes from the
        // window's oldest, y is the total.
        const graphplot::PlotFrame frame{0.0, 0.0, 1.0, 1.0, 0.0f};
        Curve curve;
        for (const graphplot::PlotStroke& stroke :
             graphplot::plotCumulativeRain(*graphs_->location(0), request, frame)) {
            for (const std::vector<QPointF>& line : stroke.polylines) {
                for (const QPointF& p : line)
                    curve[1439 + scroll - static_cast<int>(p.x())] = static_cast<float>(p.y());
            }
        }
        return curve;
    }
    /// The rolling custom graph's curve of 24 hours whose newest minute is `scroll`.
    Curve rollingCurve(int scroll) {
        Curve curve;
        for (const realtimeplot::CumulativePoint& p :
             realtimeplot::cumulativeRain(*custom_->stationData(), scroll, 1440, 50.0f))
            curve[scroll + 1440 - p.drawn] = p.total;
        return curve;
    }
    /// The calendar custom graph's curve from the minute of index `first` to now.
    Curve calendarCurve(int first) {
        Curve curve;
        const std::vector<float> totals =
            anchoredplot::dailyRain(*custom_->stationData(), first, 50.0f);
        for (std::size_t k = 0; k < totals.size(); ++k)
            curve[first - static_cast<int>(k)] = totals[k];
        return curve;
    }

    int indexOf(int year, int month, int day, int hour, int minute) const {
        return dm_->indexOfMinute({year, month, slotOf(day, hour, minute)});
    }

    std::unique_ptr<QNDDataManager> dm_;
    std::unique_ptr<ControllerGraphHost> graphs_;
    std::unique_ptr<ControllerCustomGraphHost> custom_;
};

/// Where a curve falls between two of its points newer than `from` and older than
/// `to`, as text; empty when it never does.
std::string fallsBetween(const Curve& curve, int from, int to) {
    const float* before = nullptr;
    for (const auto& [index, total] : curve) {
        if (index > from || index < to) continue;
        if (before && total < *before - 1e-4f)
            return "falls to " + std::to_string(total) + " at index " + std::to_string(index);
        before = &total;
    }
    return {};
}

// Every curve follows the counter through the day: at its last minute it shows the
// counter's rise over the day (minutes of 0.01 mm, 1,500 less one on London's 25-hour
// 31 October, 1,380 less one on its 23-hour 31 March, 1,470 less one where Lord Howe
// repeats half an hour), never falling on the way, and the next day starts again from 0.
// Walked in wall-clock order, a second pass held before a first fell back to the first
// pass's counter and counted its rain again: 1.80 mm for London's repeated hour instead
// of 1.21 where the second pass is held up to half-way.
TEST_F(GraphRainCurvesTest, EachCurveRisesWithTheCounterWhateverTheClockDoes) {
    const std::vector<statstest::RepeatedHourMix> mixes = statstest::repeatedHourMixes();
    for (const statstest::ClockChangeDay& d : statstest::clockChangeDays()) {
        // A spring day repeats nothing: one mix is as good as another.
        for (std::size_t m = 0; m < (d.autumn ? mixes.size() : 1); ++m) {
            SCOPED_TRACE(std::string(d.name) + ", " + mixes[m].name);
            clear();
            writeClockChangeMonth(d, mixes[m]);
            const double taken = clockChangeStatsTaken(d);
            start(taken);
            const double dayStart = at(d.year, d.month, d.day, 0, 0);
            const double dayEnd = at(d.year, d.month, d.day, 23, 59);
            const float dayRise = clockChangeCounter(d, dayEnd) - clockChangeCounter(d, dayStart);
            const float nextRise = clockChangeCounter(d, taken) - clockChangeCounter(d, dayEnd);
            const int last = indexOf(d.year, d.month, d.day, 23, 59);
            const int first = indexOf(d.year, d.month, d.day, 0, 0);
            ASSERT_GT(last, 0);

            const std::vector<std::pair<const char*, Curve>> curves = {
                {"history graph", historyCurve(0)},
                {"rolling custom graph", rollingCurve(0)},
                {"calendar custom graph", calendarCurve(first)},
            };
            for (const auto& [name, curve] : curves) {
                SCOPED_TRACE(name);
                ASSERT_TRUE(curve.contains(last) && curve.contains(0));
                EXPECT_NEAR(curve.at(last), dayRise, 0.002f);
                EXPECT_NEAR(curve.at(0), nextRise, 0.002f);
                EXPECT_EQ(fallsBetween(curve, first, last), "");
                EXPECT_EQ(fallsBetween(curve, last - 1, 0), "");
            }
        }
    }
}

// A window whose newest minute lies inside the repeated hour ends with the rain of the
// minutes it shows: the counter's rise to the latest of them to pass, whichever slots
// hold the second pass.
TEST_F(GraphRainCurvesTest, AWindowEndingInsideTheRepeatedHourEndsOnTheLatestMinuteToPass) {
    const statstest::ClockChangeDay london = statstest::clockChangeDays().front();
    ASSERT_EQ(std::string(london.zone), "Europe/London");
    ASSERT_TRUE(london.autumn);
    for (const statstest::RepeatedHourMix& mix : statstest::repeatedHourMixes()) {
        clear();
        writeClockChangeMonth(london, mix);
        start(clockChangeStatsTaken(london));
        for (const int minute : {15, 45}) {
            SCOPED_TRACE(std::string(mix.name) + ", window ending at 01:" + std::to_string(minute));
            // The minute each slot of the hour up to the window's end holds.
            double latest = 0.0;
            for (int k = 0; k <= minute; ++k) {
                const double first = at(2027, 10, 31, 1, k);
                latest = std::max(latest, mix.secondPass(k, 60) ? *qnd::laterPassOf(first) : first);
            }
            const float rise = clockChangeCounter(london, latest) -
                               clockChangeCounter(london, at(2027, 10, 31, 0, 0));
            const int scroll = indexOf(2027, 10, 31, 1, minute);
            const int dayStart = indexOf(2027, 10, 31, 0, 0);
            for (const auto& [name, curve] :
                 {std::pair{"history graph", historyCurve(scroll)},
                  std::pair{"rolling custom graph", rollingCurve(scroll)}}) {
                SCOPED_TRACE(name);
                ASSERT_TRUE(curve.contains(scroll));
                EXPECT_NEAR(curve.at(scroll), rise, 0.002f);
                EXPECT_EQ(fallsBetween(curve, dayStart, scroll), "");
            }
        }
    }
}

}  // namespace
