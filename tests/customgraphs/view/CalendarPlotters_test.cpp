// The calendar custom graphs: the period window and labels from a driven clock, the
// minutes type 4 plots and its daily rain, and the statistics types 5 to 10 ask for
// and where each answer is placed.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

#include "customgraphs/view/CustomGraphPlotterAnchoredStats.h"
#include "customgraphs/view/CustomGraphPlotterRealTimeAnchored.h"
#include "customgraphs/view/CustomGraphPlotters.h"
#include "customgraphs/view/CustomGraphView.h"
#include "gauges/panel/GaugeCanvas.h"
#include "platform/Clock.h"
#include "support/FakeCustomGraphHost.h"
#include "support/ReferenceImage.h"
#include "support/ScopedTimeZone.h"

namespace {

using calendarplot::CalendarWindow;
using statsplot::Span;
using Query = FakeCustomGraphHost::StatsQuery;

constexpr const char* kZone = "Europe/Berlin";

// Turns a wall-clock time in Berlin into seconds since the epoch. The zone is given explicitly, so
// the result does not depend on the zone the process runs in.
double at(int y, int mo, int d, int h, int mi) {
    return static_cast<double>(
        QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone(QByteArray(kZone))).toSecsSinceEpoch());
}

// localNow() receives just an instant, without a zone. The tests that call this hold a
// ScopedTimeZone for Berlin, so that the hour and minute come back as they were given.
calendarplot::LocalNow localAt(int y, int mo, int d, int h, int mi) {
    return calendarplot::localNow(at(y, mo, d, h, mi));
}

// Minutes are counted back from now, so startIndex is both the minutes elapsed in the period and
// the index of its first minute. Day at 14:25: 14 * 60 + 25 = 865. Weeks start on Sunday, so
// Saturday 23:59 is 6 * 1440 + 1439 = 10079, the last index of a 10080-minute week. Slots are
// hours, days or, for the year, months. An unknown period gives zero for all three values.
TEST(CalendarWindowTest, LengthAndFirstMinuteOfEachPeriod) {
    qnd::test::ScopedTimeZone zone{kZone};
    struct Case {
        const char* what;
        int period;
        double when;
        CalendarWindow expected;
        int slots;
    } cases[] = {
        {"day at 00:00", 0, at(2026, 6, 10, 0, 0), {1440, 0}, 24},
        {"day at 14:25", 0, at(2026, 6, 10, 14, 25), {1440, 865}, 24},
        {"week from Sunday 00:00", 1, at(2026, 6, 7, 0, 0), {10080, 0}, 7},
        {"week at Saturday 23:59", 1, at(2026, 6, 13, 23, 59), {10080, 10079}, 7},
        {"month on its first at 00:00", 2, at(2026, 6, 1, 0, 0), {30 * 1440, 0}, 30},
        {"a leap February", 2, at(2028, 2, 29, 12, 0), {29 * 1440, 28 * 1440 + 720}, 29},
        {"a common February", 2, at(2026, 2, 28, 0, 1), {28 * 1440, 27 * 1440 + 1}, 28},
        {"year on 1 January 00:00", 3, at(2027, 1, 1, 0, 0), {365 * 1440, 0}, 12},
        {"a leap year's last minute",
         3,
         at(2028, 12, 31, 23, 59),
         {366 * 1440, 366 * 1440 - 1},
         12},
        {"an unknown period", 4, at(2026, 6, 10, 14, 25), {0, 0}, 0},
    };
    for (const Case& c : cases) {
        const calendarplot::LocalNow now = calendarplot::localNow(c.when);
        const CalendarWindow w = calendarplot::calendarWindow(c.period, now);
        EXPECT_EQ(w.length, c.expected.length) << c.what;
        EXPECT_EQ(w.startIndex, c.expected.startIndex) << c.what;
        EXPECT_EQ(calendarplot::slotCount(c.period, now), c.slots) << c.what;
    }
}

// Drops the x positions, so that the width cases compare wording and step alone.
QStringList texts(const std::vector<calendarplot::TimeLabel>& labels) {
    QStringList out;
    for (const calendarplot::TimeLabel& l : labels) out << l.text;
    return out;
}

// The widget's width picks the step and the form of the names. A day goes in steps of 6 hours at
// 240, 2 at 300 and 1 at 600; a month in steps of 6 days at 240 and 2 at 300. The week has full
// names from 500 on, the year from 900 on. In 12-hour form the hours 0 and 12 both read "12", so
// at 240 the hours 0, 6, 12 and 18 become 12, 6, 12, 6.
TEST(CalendarLabelsTest, StepsNamesAndClockByWidth) {
    qnd::test::ScopedTimeZone zone{kZone};
    QLocale saved;
    // Fixes the default locale so that the expected names do not depend on the machine. The checks
    // below are all EXPECTs, which do not leave the function, so the line that restores the saved
    // locale is reached even after a mismatch.
    QLocale::setDefault(QLocale::c());
    const calendarplot::LocalNow june = localAt(2026, 6, 10, 14, 25);
    struct Case {
        const char* what;
        int period;
        double width;
        bool twentyFour;
        QStringList expected;
    } cases[] = {
        {"day at 240, 24-hour", 0, 240, true, {"0", "6", "12", "18"}},
        {"day at 240, 12-hour", 0, 240, false, {"12", "6", "12", "6"}},
        {"day at 300, 12-hour",
         0,
         300,
         false,
         {"12", "2", "4", "6", "8", "10", "12", "2", "4", "6", "8", "10"}},
        {"day at 600, 12-hour", 0, 600, false, {"12", "1", "2",  "3",  "4",  "5", "6",  "7",
                                                "8",  "9", "10", "11", "12", "1", "2",  "3",
                                                "4",  "5", "6",  "7",  "8",  "9", "10", "11"}},
        {"week below 500", 1, 499, false, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
        {"week at 500",
         1,
         500,
         false,
         {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
        {"month at 240", 2, 240, false, {"1", "7", "13", "19", "25"}},
        {"month at 300",
         2,
         300,
         false,
         {"1", "3", "5", "7", "9", "11", "13", "15", "17", "19", "21", "23", "25", "27", "29"}},
        {"year below 350", 3, 340, false, {"Jan", "Mar", "May", "Jul", "Sep", "Nov"}},
        {"year below 900",
         3,
         899,
         false,
         {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
        {"year at 900",
         3,
         900,
         false,
         {"January", "February", "March", "April", "May", "June", "July", "August", "September",
          "October", "November", "December"}},
    };
    const QFont font;
    // Hands each name back unchanged, so the expected texts are the lookup keys themselves.
    auto key = [](const QString& k) { return k; };
    for (const Case& c : cases) {
        const auto labels = calendarplot::timeLabels(c.period, june, 32.0, c.width - 36.0, c.width,
                                                     c.twentyFour, false, font, key);
        EXPECT_EQ(texts(labels), c.expected) << c.what;
    }
    // The month at 500 labels every day of June; the day at 600 every hour in 24-hour form.
    EXPECT_EQ(calendarplot::timeLabels(2, june, 32, 464, 500, false, false, font, key).size(), 30u);
    EXPECT_EQ(texts(calendarplot::timeLabels(0, june, 32, 564, 600, true, false, font, key)).last(),
              "23");
    QLocale::setDefault(saved);
}

TEST(CalendarLabelsTest, NamesAreLookedUpAndCentredByTheirMeasuredWidths) {
    qnd::test::ScopedTimeZone zone{kZone};
    const calendarplot::LocalNow june = localAt(2026, 6, 10, 14, 25);
    QFont font;
    font.setPointSizeF(10.0);
    // Replaces a single name by one of another length. Were the label centred by the width of its
    // key and not of the text shown, week[0].x would be off.
    auto german = [](const QString& k) { return k == "Sunday" ? QStringLiteral("Sonntag") : k; };
    const double left = 64.0;
    const double plot = 700.0 - 64.0 - 64.0;
    // The plot is 700 - 64 - 64 = 572 wide, which makes a day about 81.7. The total width of 700
    // is above 500, so the lookup gets the full name "Sunday" and not "Sun".
    const auto week =
        calendarplot::timeLabels(1, june, left, plot, 700, false, false, font, german);
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(week[0].text, "Sonntag");
    for (size_t d = 0; d < week.size(); ++d) {
        const double slot = plot / 7.0;
        EXPECT_DOUBLE_EQ(
            week[d].x, left + d * slot + (slot - GaugeCanvas::textWidth(week[d].text, font)) / 2.0)
            << d;
    }
    // Hour numbers stand just left of their line; over bars they are centred in the hour.
    const double hour = plot / 24.0;
    // At width 700 the step is one hour, so entry 10 is the label of hour 10. An hour is 572 / 24,
    // about 23.83 wide. Over lines the label starts at 64 + 238.33 - 3 = 299.33; over bars, half
    // of the space the text leaves free in the hour is added to that.
    const auto line = calendarplot::timeLabels(0, june, left, plot, 700, true, false, font, german);
    const auto bars = calendarplot::timeLabels(0, june, left, plot, 700, true, true, font, german);
    ASSERT_EQ(line.size(), 24u);
    EXPECT_DOUBLE_EQ(line[10].x, left + 10 * hour - 3.0);
    EXPECT_DOUBLE_EQ(bars[10].x,
                     left + 10 * hour - 3.0 + (hour - GaugeCanvas::textWidth("10", font)) / 2.0);
}

// The host puts a tilde before each text it is asked for, which shows what went through the
// lookup. The last title of type 4 comes back bare, so it was never passed to localised().
TEST(CalendarPeriodTitles, TypeFourShowsYearAsItIsTheOthersLookUpCurrentYear) {
    struct Translating : FakeCustomGraphHost {
        QString localised(const QString& key) override { return "~" + key; }
    } host;
    const QStringList four = makeCustomGraphPlotter(4)->periodTitles(host);
    EXPECT_EQ(four, QStringList({"~Current Day", "~Current Week", "~Current Month", "Year"}));
    for (int type = 5; type <= 10; ++type)
        EXPECT_EQ(makeCustomGraphPlotter(type)->periodTitles(host).last(), "~Current Year") << type;
}

// ---- drawings through the recording host ----

class CalendarDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        host.clockSource = &clock;
        // Keyed by item code, not by position in the series list: 9 is the humidity code, which
        // settings() puts at position 2. Code 7, the rain rate, has no entry here.
        host.axes = {{1, {5.0f, 25.0f}}, {9, {0.0f, 100.0f}}, {8, {0.0f, 10.0f}}};
    }
    void TearDown() override { QLocale::setDefault(saved_); }

    // The entries of series are positions into seriesCodes and seriesNames, which run in parallel.
    // Position 1 is code 1, position 2 is code 9, position 3 is code 7 and position 4 is code 8;
    // position 0 is "None", so by default one series is drawn.
    CustomGraphSettings settings(int type, int period) const {
        CustomGraphSettings s;
        s.type = type;
        s.period = period;
        s.name = QStringLiteral("Garden");
        s.seriesCodes = {0, 1, 9, 7, 8};
        s.seriesNames = {"None", "Temperature", "Humidity", "Rain rate", "Rain today"};
        s.series = {1, 0, 0};
        s.lineWidths = {1.5f, 1.0f, 1.0f};
        return s;
    }
    /// Draws once and gives the statistics asked for.
    std::vector<Query> draw(const CustomGraphSettings& s, QSize size = {314, 232}) {
        // Clearing first means the returned queries belong to this drawing alone, in the order
        // they were asked. The view lives just for this call, while its picture stays in image for
        // tests that look at pixels.
        host.statsQueries.clear();
        CustomGraphView view(&host, size);
        view.setSettings(s);
        image = view.render();
        return host.statsQueries;
    }

    qnd::test::ScopedTimeZone zone{kZone};
    qnd::ManualClock clock{at(2026, 6, 10, 14, 25)};
    FakeCustomGraphHost host;
    QImage image;

private:
    // Constructed together with the fixture, before SetUp() changes the default, so it holds the
    // locale that TearDown() has to put back.
    QLocale saved_;
};

// Keeps the order of asking, so front() is the first range drawn and back() the last. Indices
// count minutes back from now, so in each pair the first number is the later moment.
std::vector<std::pair<int, int>> ranges(const std::vector<Query>& queries, Query::Kind kind) {
    std::vector<std::pair<int, int>> out;
    for (const Query& q : queries)
        if (q.kind == kind) out.emplace_back(q.startIndex, q.endIndex);
    return out;
}

// A span holds the newest index, the oldest index and its place in minutes from the start of the
// period. A start of 865 is rounded up to 900, so the first hour, 900 to 959, lies before midnight
// yet stands at 0. Steps of 60 then lead down to index 0. The final hour is not a full step on: it
// follows 840 by the 25 odd minutes and stands at 865.
TEST(StatisticsLineSpans, HourSpansAndWhereTheyStand) {
    auto always = [](int) { return true; };
    auto never = [](int) { return false; };
    struct Case {
        const char* what;
        int length;
        int start;
        int step;
        bool sampleAtLength;
        std::vector<Span> first;  ///< the first spans
        std::vector<Span> last;   ///< the last spans
        size_t count;
    } cases[] = {
        {"day at 14:25",
         1440,
         865,
         60,
         true,
         {{900, 959, 0}, {840, 899, 60}},
         {{60, 119, 840}, {0, 59, 865}},
         16},
        {"day at 00:25", 1440, 25, 60, true, {{60, 119, 0}}, {{0, 59, 25}}, 2},
        {"day at 00:00", 1440, 0, 60, true, {{0, 59, 0}}, {{0, 59, 0}}, 1},
        {"day at 23:01 with a sample a day back",
         1440,
         1381,
         60,
         true,
         {{1440, 1499, 0}},
         {{0, 59, 1381}},
         25},
        {"day at 23:01 without one",
         1440,
         1381,
         60,
         false,
         {{1380, 1439, 0}},
         {{60, 119, 1320}, {0, 59, 1321}},
         24},
        {"year of averages, a day apart",
         525600,
         1440 * 40 + 25,
         1440,
         true,
         {{57660, 57719, 0}, {56220, 56279, 1440}},
         {{60, 119, 1440 * 40}, {0, 59, 1440 * 40 + 25}},
         42},
        {"year of averages, the hour at 0 never reached",
         525600,
         1440 * 40 + 600,
         1440,
         true,
         {{58200, 58259, 0}},
         {{600, 659, 1440 * 40}},
         41},
        {"year of extremes, 59 apart",
         525600,
         120,
         59,
         true,
         {{120, 179, 0}, {61, 120, 59}},
         {{2, 61, 118}, {0, 59, 178}},
         4},
    };
    for (const Case& c : cases) {
        // The callback tells whether a given minute holds a sample. It matters at 23:01: 1381
        // rounds up to 1440, a whole day back. With a sample there the spans start at 1440 and
        // number 25; without one they start at 1380 and number 24.
        const std::vector<Span> spans =
            statsplot::lineSpans(c.length, c.start, c.step, c.sampleAtLength ? always : never);
        // Must stop the test on a mismatch: the loops below index spans from both ends, and the
        // subtraction for the last ones would wrap around if there were too few.
        ASSERT_EQ(spans.size(), c.count) << c.what;
        for (size_t k = 0; k < c.first.size(); ++k) EXPECT_EQ(spans[k], c.first[k]) << c.what;
        for (size_t k = 0; k < c.last.size(); ++k)
            EXPECT_EQ(spans[spans.size() - c.last.size() + k], c.last[k]) << c.what;
    }
}

TEST_F(CalendarDrawingTest, LineTypesAskForTheirStatisticsOfEachHourInDrawingOrder) {
    // Type 7 at 14:25: highest, average, lowest of each hour, the current hour last.
    const std::vector<Query> q = draw(settings(7, 0));
    // Start 865 rounds up to 900, and 900 down to 0 in steps of 60 makes 16 hours. The three kinds
    // are asked together for each hour, so q[0] to q[2] all concern the range 900 to 959.
    ASSERT_EQ(q.size(), 16u * 3u);
    EXPECT_EQ(q[0].kind, Query::Kind::Highest);
    EXPECT_EQ(q[1].kind, Query::Kind::Average);
    EXPECT_EQ(q[2].kind, Query::Kind::Lowest);
    for (const Query& one : q) EXPECT_EQ(one.code, 1);
    const auto averages = ranges(q, Query::Kind::Average);
    EXPECT_EQ(averages.front(), std::make_pair(900, 959));
    EXPECT_EQ(averages.back(), std::make_pair(0, 59));
    // Type 5 asks only for averages, type 6 only for extremes.
    EXPECT_EQ(ranges(draw(settings(5, 0)), Query::Kind::Average).size(), 16u);
    const std::vector<Query> six = draw(settings(6, 0));
    EXPECT_TRUE(ranges(six, Query::Kind::Average).empty());
    EXPECT_EQ(ranges(six, Query::Kind::Highest), ranges(six, Query::Kind::Lowest));
    // The day at 23:01 without a stored minute a day back starts an hour later.
    clock.setNow(at(2026, 6, 10, 23, 1));
    // Takes away just the stored minute at index 1440. At 23:01 the spans would have begun there,
    // so the first range becomes 1380 to 1439.
    host.station.validation = [](int i) { return i == 1440 ? 0 : 4; };
    EXPECT_EQ(ranges(draw(settings(5, 0)), Query::Kind::Average).front(),
              std::make_pair(1380, 1439));
}

TEST_F(CalendarDrawingTest, TheYearStepsByItsType) {
    clock.setNow(at(2026, 1, 1, 2, 0));  // start index 120
    // Extremes step by 59 minutes, so neighbouring ranges share a minute: 120 closes the second
    // range and opens the first. After 120, 61 and 2 another step would go below zero, and the
    // hour at 0 finishes the list. Type 7 also gives four ranges here, so its averages follow the
    // same short step and not the daily one of type 5.
    EXPECT_EQ(ranges(draw(settings(6, 3)), Query::Kind::Lowest),
              (std::vector<std::pair<int, int>>{{120, 179}, {61, 120}, {2, 61}, {0, 59}}));
    EXPECT_EQ(ranges(draw(settings(7, 3)), Query::Kind::Average).size(), 4u);
    // Averages a day apart: at 00:40 on 2 January the hour at 0 is reached, at 02:00
    // on the 3rd (the remainder over a day is 120) it is not.
    clock.setNow(at(2026, 1, 2, 0, 40));
    // At 00:40 on 2 January the start is 1480, rounded up to 1500. One day on is 60, and from
    // there the current hour at 0 is added. On the 3rd at 02:00 the steps are 3000, 1560 and 120,
    // and the list ends at 120.
    EXPECT_EQ(ranges(draw(settings(5, 3)), Query::Kind::Average),
              (std::vector<std::pair<int, int>>{{1500, 1559}, {60, 119}, {0, 59}}));
    clock.setNow(at(2026, 1, 3, 2, 0));
    EXPECT_EQ(ranges(draw(settings(5, 3)), Query::Kind::Average),
              (std::vector<std::pair<int, int>>{{3000, 3059}, {1560, 1619}, {120, 179}}));
}

// Bars are cut from the start of the period and not at multiples of 60 from now, the oldest slot
// first. At 02:00 the start is 120: the first hour is 60 to 119 at place 0, the second 0 to 59 at
// place 60. On Wednesday at 10:00 Sunday is 4920 - 1440 = 3480 to 4919, and today is the shorter
// rest, 0 to 599. Year slots have the lengths of their months, so the year decides whether
// February takes 40320 or 41760 minutes.
TEST(StatisticsBarSpans, SlotsOfEachPeriod) {
    using V = std::vector<Span>;
    struct Case {
        const char* what;
        int length;
        int start;
        int year;
        V expected;
    } cases[] = {
        {"day at 00:25: the hour so far", 1440, 25, 2026, {{0, 24, 0}}},
        {"day at 01:00: the first hour", 1440, 60, 2026, {{0, 59, 0}}},
        {"day at 02:00: both completed hours", 1440, 120, 2026, {{60, 119, 0}, {0, 59, 60}}},
        {"day at 00:00: the hour before", 1440, 0, 2026, {{0, 59, 0}}},
        {"week on Wednesday 10:00",
         10080,
         3 * 1440 + 600,
         2026,
         {{3480, 4919, 0}, {2040, 3479, 1440}, {600, 2039, 2880}, {0, 599, 4320}}},
        {"week on Wednesday 00:00",
         10080,
         3 * 1440,
         2026,
         {{2880, 4319, 0}, {1440, 2879, 1440}, {0, 1439, 2880}}},
        {"year on 10 March",
         525600,
         1440 * 68 + 600,
         2026,
         {{1440 * 68 + 600 - 44640, 1440 * 68 + 599, 0},
          {1440 * 9 + 600, 1440 * 37 + 599, 44640},
          {0, 1440 * 9 + 599, 44640 + 40320}}},
        {"leap year on 10 March",
         527040,
         1440 * 69 + 600,
         2028,
         {{1440 * 69 + 600 - 44640, 1440 * 69 + 599, 0},
          {1440 * 9 + 600, 1440 * 38 + 599, 44640},
          {0, 1440 * 9 + 599, 44640 + 41760}}},
        {"year on 1 March 00:00: February whole",
         525600,
         1440 * 59,
         2026,
         {{40320, 84959, 0}, {0, 40319, 44640}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statsplot::barSpans(c.length, c.start, c.year), c.expected) << c.what;
    // Slot by slot through a day, never an empty range.
    for (int start = 0; start < 1440; ++start)
        for (const Span& s : statsplot::barSpans(1440, start, 2026))
            ASSERT_LE(s.from, s.to) << start;
}

TEST_F(CalendarDrawingTest, BarsAskForEachSlotAndTheHourInProgress) {
    const std::vector<Query> q = draw(settings(10, 0));
    const auto highest = ranges(q, Query::Kind::Highest);
    // At 14:25 there are 14 completed hours and one in progress. The first is 865 - 60 = 805 to
    // 864, the fourteenth 865 - 14 * 60 = 25 to 84, and the last holds the 25 minutes since 14:00.
    // The line types cut the same day differently, beginning with 900 to 959.
    ASSERT_EQ(highest.size(), 15u);
    EXPECT_EQ(highest.front(), std::make_pair(805, 864));
    EXPECT_EQ(highest[13], std::make_pair(25, 84));
    EXPECT_EQ(highest.back(), std::make_pair(0, 24));
    EXPECT_EQ(ranges(q, Query::Kind::Average), highest);
    EXPECT_EQ(ranges(q, Query::Kind::Lowest), highest);
    EXPECT_EQ(ranges(draw(settings(8, 0)), Query::Kind::Average).size(), 15u);
    // On the full hour no part of an hour is left over, so two completed hours give two ranges and
    // no empty third one.
    clock.setNow(at(2026, 6, 10, 2, 0));
    EXPECT_EQ(ranges(draw(settings(9, 0)), Query::Kind::Lowest),
              (std::vector<std::pair<int, int>>{{60, 119}, {0, 59}}));
}

// Without a usable scale or series the plotters give up before they ask the host for statistics,
// but a picture is still produced. The last case puts a good scale back, so there the position 9,
// beyond the five items, is the sole reason for the silence.
TEST_F(CalendarDrawingTest, NothingIsAskedOrDrawnWithoutAScaleOrASeries) {
    struct Case {
        const char* what;
        CustomAxis axis;
        int position;
    } cases[] = {
        {"equal scale ends", {5.0f, 5.0f}, 1},
        {"a scale that is not a number", {NAN, 20.0f}, 1},
        {"a position past the list", {5.0f, 25.0f}, 9},
    };
    for (const Case& c : cases) {
        host.axes[1] = c.axis;
        for (int type = 5; type <= 10; ++type) {
            CustomGraphSettings s = settings(type, 0);
            s.series = {c.position, 0, 0};
            EXPECT_TRUE(draw(s).empty()) << c.what << ", type " << type;
            ASSERT_FALSE(image.isNull());
        }
    }
}

TEST_F(CalendarDrawingTest, KeyTextPastTheListIsEmptyAndTheBuildIsTraced) {
    const auto plotter = makeCustomGraphPlotter(5);
    CustomGraphSettings s = settings(5, 0);
    QImage scratch(10, 10, QImage::Format_ARGB32);
    QPainter painter(&scratch);
    GaugeCanvas canvas(painter, QRectF(0, 0, 10, 10));
    // The key text is asked from the plotter directly, so the pass is put together by hand. Its
    // host has to be set separately before the call.
    PlotPass pass(canvas, painter, QRectF(0, 0, 10, 10), s);
    pass.host = &host;
    EXPECT_EQ(plotter->seriesMenuIndexToString(pass, 1), "Temperature u");
    // Position 5 is one past the last of the five items. The text is then empty and the code 0,
    // the same code as "None".
    EXPECT_EQ(plotter->seriesMenuIndexToString(pass, 5), QString());
    EXPECT_EQ(plotter->translateMenuSelectionToDataSel(s, 5), 0);

    host.traceLines.clear();
    draw(s);
    // One drawing leaves exactly one trace line, though the view goes through several steps. The
    // pattern fixes its wording and the five decimals, while the time itself may vary.
    ASSERT_EQ(host.traceLines.size(), 1);
    EXPECT_TRUE(QRegularExpression("^DM: Init min max time = \\d+\\.\\d{5}$")
                    .match(host.traceLines[0])
                    .hasMatch())
        << host.traceLines[0].toStdString();
    // The period so far, in hours, from now.
    EXPECT_FLOAT_EQ(host.station.lastHours, 865.0f / 60.0f);
    EXPECT_EQ(host.station.lastStart, 0);
}

// ---- type 4 ----

TEST(AnchoredRealTimeSteps, MinutesPlottedByPeriodStyleAndResize) {
    // Resizing takes precedence: it sets the step by length alone, so a year of rain rate goes
    // from 2 to 720, while a day stays at 1. Otherwise style 3 widens the month to 8, except for
    // code 7, and the year uses 30, or 2 for code 7.
    struct Case {
        const char* what;
        int length;
        DataTypeCode code;
        int style;
        bool resizing;
        int step;
    } cases[] = {
        {"day", 1440, 1, 0, false, 1},
        {"day, resizing", 1440, 1, 0, true, 1},
        {"week", 10080, 1, 3, false, 1},
        {"week, resizing", 10080, 1, 0, true, 32},
        {"month, line", 44640, 1, 0, false, 1},
        {"month, filled", 44640, 1, 3, false, 8},
        {"month, filled rain rate", 44640, 7, 3, false, 1},
        {"month, resizing", 44640, 1, 0, true, 48},
        {"year", 525600, 1, 0, false, 30},
        {"year, rain rate", 525600, 7, 0, false, 2},
        {"year, resizing", 525600, 7, 0, true, 720},
    };
    for (const Case& c : cases)
        EXPECT_EQ(anchoredplot::sampleStep(c.length, c.code, c.style, c.resizing), c.step)
            << c.what;
}

// The first minute is the start index less the remainder of the minute of the hour by the step. In
// the filled month at 14:37 the start is 13837 and 37 % 8 = 5, which gives 13832. With step 48 the
// whole 37 is taken off, leaving 13800, which is no multiple of 48. The last minute lies between 1
// and the step, here (13800 - 1) % 48 + 1 = 24, so index 0 is not read.
TEST_F(CalendarDrawingTest, TypeFourPlotsWholeStepsBackFromNow) {
    struct Case {
        const char* what;
        double when;
        int period;
        int position;  ///< 1 temperature, 3 rain rate
        int style;
        bool resizing;
        int first;
        int step;
    } cases[] = {
        {"day at 14:37", at(2026, 6, 10, 14, 37), 0, 1, 0, false, 877, 1},
        {"year at minute 45", at(2026, 3, 10, 9, 45), 3, 1, 0, false, 1440 * 68 + 585 - 15, 30},
        {"year, rain rate", at(2026, 3, 10, 9, 45), 3, 3, 0, false, 1440 * 68 + 585 - 1, 2},
        {"month, filled", at(2026, 6, 10, 14, 37), 2, 1, 3, false, 1440 * 9 + 877 - 5, 8},
        {"month, line", at(2026, 6, 10, 14, 37), 2, 1, 0, false, 1440 * 9 + 877, 1},
        {"month, resizing", at(2026, 6, 10, 14, 37), 2, 1, 0, true, 1440 * 9 + 877 - 37, 48},
    };
    for (const Case& c : cases) {
        clock.setNow(c.when);
        std::vector<int> asked;
        // Records each index the plotter reads. The lambda refers to the vector of this round, so
        // it has to be replaced before anything is drawn after the loop.
        host.station.value = [&asked](DataTypeCode, int i) {
            asked.push_back(i);
            return 15.0f;
        };
        CustomGraphSettings s = settings(4, c.period);
        s.series = {c.position, 0, 0};
        s.styles = {c.style, 0, 0};
        s.resizing = c.resizing;
        draw(s);
        ASSERT_FALSE(asked.empty()) << c.what;
        EXPECT_EQ(asked.front(), c.first) << c.what;
        EXPECT_EQ(asked.back(), (c.first - 1) % c.step + 1) << c.what;
        for (size_t k = 1; k < asked.size(); ++k)
            ASSERT_EQ(asked[k - 1] - asked[k], c.step) << c.what;
    }
    // At 00:00 on the period's first day nothing is plotted.
    clock.setNow(at(2026, 6, 1, 0, 0));
    int reads = 0;
    host.station.value = [&reads](DataTypeCode, int) { return ++reads, 1.0f; };
    draw(settings(4, 2));
    EXPECT_EQ(reads, 0);
}

// Type 4 reads values only at readings: none over minutes with nothing stored or
// without the quantity, and of a run of copies only the readings they copy.
TEST_F(CalendarDrawingTest, TypeFourReadsValuesOnlyAtReadings) {
    clock.setNow(at(2026, 6, 10, 14, 37));
    // Three kinds of minute: 0 means nothing stored, 16 a copy and 4 a reading. From 500 to 599
    // just the multiples of 10 are readings, which leaves 90 copies.
    host.station.validation = [](int i) {
        if (i >= 100 && i < 200) return 0;
        if (i >= 500 && i < 600 && i % 10 != 0) return 16;
        return 4;
    };
    // Index 300 to 399 have valid minutes that lack the quantity. They must be skipped as well,
    // although their validation is 4.
    host.station.held = [](DataTypeCode, int i) { return i < 300 || i >= 400; };
    std::vector<int> asked;
    host.station.value = [&asked](DataTypeCode, int i) {
        asked.push_back(i);
        return 15.0f;
    };
    (void)draw(settings(4, 0));
    ASSERT_FALSE(asked.empty());
    for (int i : asked) {
        EXPECT_FALSE(i >= 100 && i < 200) << i;
        EXPECT_FALSE(i >= 300 && i < 400) << i;
        if (i >= 500 && i < 600) {
            EXPECT_EQ(i % 10, 0) << i;
        }
    }
    // Every reading of the day up to now is asked once: 877 minutes from midnight,
    // less 100 empty, 100 without the quantity and 90 copies.
    EXPECT_EQ(asked.size(), 877u - 290u);
}

// The day's rain curve has points at readings only.
TEST(AnchoredDailyRain, KindsOfTheMinutesShown) {
    FakeCustomGraphData data;
    // Entry k of the result belongs to index 8 - k, so index 5 turns up as kinds[3], index 4 as
    // kinds[4] and index 3 as kinds[5]. A validation of 2 counts as nothing stored, just like 0.
    data.validation = [](int i) { return i == 5 ? 0 : i == 4 ? 16 : i == 3 ? 2 : 4; };
    std::vector<graphminutes::Kind> kinds;
    const std::vector<float> totals = anchoredplot::dailyRain(data, 8, 50.0f, &kinds);
    using K = graphminutes::Kind;
    // Minutes 8 down to now (0).
    const std::vector<K> expected = {K::Reading, K::Reading, K::Reading, K::None,   K::Copy,
                                     K::None,    K::Reading, K::Reading, K::Reading};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(kinds.size(), totals.size());
}

TEST(AnchoredDailyRain, RestartsAtEachMidnightAndIgnoresResetsAndSpikes) {
    FakeCustomGraphData data;
    // Start is 3480, and totals[k] belongs to index 3480 - k. Midnights therefore fall at k = 1440
    // and k = 2880.
    const int start = 2 * 1440 + 600;  // Tuesday 10:00 in a week graph
    // 0.01 a minute, a counter reset at index 2000 and a 50 mm jump at index 1000.
    data.rainCounter = [](int i) {
        // The offsets apply to all later minutes, so each shows up as a single odd step. At index
        // 2000 the counter falls by 19.99; at index 1000 it rises by 50.01, just over the limit of
        // 50 passed in.
        float counter = 0.01f * (start - i);
        if (i <= 2000) counter -= 20.0f;
        if (i <= 1000) counter += 50.0f;
        return counter;
    };
    data.validation = [](int i) { return i == 500 ? 0 : (i == 300 ? 16 : 4); };
    const std::vector<float> totals = anchoredplot::dailyRain(data, start, 50.0f);
    ASSERT_EQ(totals.size(), static_cast<size_t>(start + 1));
    EXPECT_FLOAT_EQ(totals[0], 0.0f);
    EXPECT_NEAR(totals[1439], 14.39f, 1e-3);
    // The new day opens at 0.01 and not at 0, because the rise from the last minute of Sunday into
    // midnight is counted for Monday.
    EXPECT_NEAR(totals[1440], 0.01f, 1e-4);  // Monday 00:00
    // The reset (index 2000, minute 880 of Monday) adds nothing and the day goes on.
    const size_t reset = static_cast<size_t>(start - 2000);
    EXPECT_NEAR(totals[reset] - totals[reset - 1], 0.0f, 1e-4);
    EXPECT_NEAR(totals[reset + 1] - totals[reset], 0.01f, 1e-4);
    // Monday has 1440 steps of 0.01, or 14.40. The reset at k = 1480 and the jump at k = 2480 both
    // fall on Monday and each cost one step, which leaves 14.38.
    EXPECT_NEAR(totals[2879], 14.38f, 1e-3);
    EXPECT_NEAR(totals[2880], 0.01f, 1e-4);  // Tuesday 00:00
    const size_t jump = static_cast<size_t>(start - 1000);
    EXPECT_NEAR(totals[jump] - totals[jump - 1], 0.0f, 1e-4);
    // A minute without a sample carries the total; the rise is counted at the next.
    const size_t gap = static_cast<size_t>(start - 500);
    EXPECT_NEAR(totals[gap] - totals[gap - 1], 0.0f, 1e-4);
    // The rise over the minute without a sample is not lost. The next reading is compared with the
    // last one before the gap, so two minutes are added at once.
    EXPECT_NEAR(totals[gap + 1] - totals[gap], 0.02f, 1e-4);
    // In inches a jump of 2 is a spike.
    const std::vector<float> inches = anchoredplot::dailyRain(data, 100, 2.0f);
    // Both offsets are already in force for every index up to 100, so they cancel out. What
    // remains is 100 minutes of 0.01 each.
    EXPECT_NEAR(inches.back(), 1.0f, 1e-3);
}

// ---- bars ----

TEST(StatisticsBarLook, OutlineAndFillByStyleAndGradients) {
    using Fill = statsplot::BarLook::Fill;
    // Gradients override the style: styles 0, 3 and 5 all come out closed with a gradient fill.
    // Without gradients style 3 alone is closed and solid, and the others tested stay open
    // outlines with no fill.
    struct Case {
        int style;
        bool gradients;
        bool closed;
        Fill fill;
    } cases[] = {
        {0, false, false, Fill::None},   {1, false, false, Fill::None},
        {2, false, false, Fill::None},   {3, false, true, Fill::Solid},
        {4, false, false, Fill::None},   {0, true, true, Fill::Gradient},
        {3, true, true, Fill::Gradient}, {5, true, true, Fill::Gradient},
    };
    for (const Case& c : cases) {
        const statsplot::BarLook look = statsplot::barLook(c.style, c.gradients);
        EXPECT_EQ(look.closed, c.closed) << c.style << c.gradients;
        EXPECT_EQ(look.fill, c.fill) << c.style << c.gradients;
        // The open and the closed outline both have five elements and go through the same points.
        // What differs is the type of element 3, at the bottom left corner, so the count alone
        // could not tell them apart.
        const QPainterPath bar = statsplot::barOutline(10, 80, 20, 36, look.closed);
        ASSERT_EQ(bar.elementCount(), 5) << c.style;
        // Along the bottom a line when closed, a move when open.
        EXPECT_EQ(bar.elementAt(3).type == QPainterPath::LineToElement, c.closed) << c.style;
        EXPECT_EQ(QPointF(bar.elementAt(3)), QPointF(10, 36));
        EXPECT_EQ(QPointF(bar.elementAt(4)), QPointF(10, 80));
    }
}

TEST_F(CalendarDrawingTest, FilledBarsAreTranslucentAndOpenBarsAreNotFilled) {
    // The same answer for each slot makes all bars equally high. On the scale from 5 to 25 a value
    // of 20 reaches (20 - 5) / 20 = 0.75 of the way up, well above the pixel that is probed.
    host.statsAnswer = [](const Query&) { return 20.0f; };
    CustomGraphSettings s = settings(8, 0);
    s.colours[0] = QColor::fromRgbF(1.0f, 0.0f, 0.0f);
    const QSize size(600, 400);  // hour slots 17 wide, bars 1 wide: use the week
    s.period = 1;
    struct Case {
        int style;
        bool gradients;
        bool filled;
    } cases[] = {{0, false, false}, {3, false, true}, {4, false, false}, {1, true, true}};
    for (const Case& c : cases) {
        s.styles = {c.style, 0, 0};
        s.useGradients = c.gradients;
        draw(s, size);
        // Inside Sunday's bar, half way up: red at 0.7 over white, or white.
        const double slot = (600.0 - 32.0 - 32.0) / 7.0;
        const int x = static_cast<int>(32.0 + 6.0 + (slot - 16.0) / 2.0);
        const int y = 400 - 36 - 50;
        const QColor pixel = image.pixelColor(x, y);
        if (c.filled) {
            EXPECT_GT(pixel.red(), 200) << c.style;
            // Pure red at 0.7 over white leaves 0.3 * 255, about 77, in the green channel, so 100
            // is a close limit for the solid fill. A gradient varies with the height, hence the
            // looser 200.
            EXPECT_LT(pixel.green(), c.gradients ? 200 : 100) << c.style;
        } else {
            EXPECT_EQ(pixel, QColor(Qt::white)) << c.style;
        }
    }
}

// ---- pictures ----

::testing::AssertionResult matchesReference(const QImage& image, const QString& name) {
    return qnd::test::matchesReferenceImage(image,
                                            QStringLiteral("tests/customgraphs/view/reference"),
                                            name, QStringLiteral("customgraph-actual-"));
}

class CalendarReferenceTest : public CalendarDrawingTest {
protected:
    // The base set-up has to run first for the locale, clock and axes. The data after it are
    // formulas of the minute index alone, so the same settings give the same picture on each run.
    void SetUp() override {
        CalendarDrawingTest::SetUp();
        host.station.value = [](DataTypeCode code, int i) {
            const double t = i / 240.0;
            if (code == 1) return static_cast<float>(15.0 + 6.0 * std::sin(t));
            return static_cast<float>(60.0 + 25.0 * std::sin(t / 2.0));
        };
        // The index grows into the past, so the counter rises by 0.002 a minute towards now. By
        // 14:25 the day has gathered 865 * 0.002 = 1.73, which fits the rain axis of 0 to 10.
        host.station.rainCounter = [](int i) { return 40.0f - 0.002f * i; };
        // Highest and lowest lie 3 above and below the average, so the curves run in parallel.
        // Code 1 swings between 10 and 20, or 7 and 23 with the extremes, and stays within its
        // axis of 5 to 25.
        host.statsAnswer = [](const Query& q) {
            const double t = q.startIndex / 300.0;
            const double base = q.code == 1 ? 15.0 + 5.0 * std::sin(t) : 60.0 + 20.0 * std::cos(t);
            switch (q.kind) {
                case Query::Kind::Highest:
                    return static_cast<float>(base + 3.0);
                case Query::Kind::Lowest:
                    return static_cast<float>(base - 3.0);
                default:
                    return static_cast<float>(base);
            }
        };
        clock.setNow(at(2026, 6, 10, 14, 25));
    }
    CustomGraphSettings styled(int type, int period) const {
        CustomGraphSettings s = settings(type, period);
        s.series = {1, 2, 0};
        s.lightDistance = 4.0f;
        s.shadowAngle = 0.785398f;
        return s;
    }
};

TEST_F(CalendarReferenceTest, TypeFourDayWithShadowAndDashesAndMonthFilled) {
    CustomGraphSettings s = styled(4, 0);
    // The third series is position 4, which is code 8, the daily rain. It stays in both pictures,
    // as do the shadows, because the second one changes just the fields named below.
    s.series = {1, 2, 4};
    s.styles = {0, 1, 0};
    s.shadows = {true, false, false};
    CustomGraphView view(&host, QSize(314, 232));
    view.setSettings(s);
    EXPECT_TRUE(matchesReference(view.render(), QStringLiteral("calendar-type4-day")));
    s.period = 2;
    s.styles = {3, 2, 0};
    s.useGradients = true;
    view.setSettings(s);
    EXPECT_TRUE(matchesReference(view.render(), QStringLiteral("calendar-type4-month-filled")));
}

TEST_F(CalendarReferenceTest, TypeFiveDayDottedAndTypeSevenYearWithGradient) {
    CustomGraphSettings s = styled(5, 0);
    s.styles = {2, 3, 0};
    CustomGraphView view(&host, QSize(314, 232));
    view.setSettings(s);
    EXPECT_TRUE(matchesReference(view.render(), QStringLiteral("calendar-type5-day")));
    // Starts from fresh settings, so the dotted style of the first picture does not carry over. A
    // second view is needed because the size is fixed when a view is made.
    s = styled(7, 3);
    s.styles = {3, 0, 0};
    s.useGradients = true;
    s.shadows = {true, true, false};
    CustomGraphView wide(&host, QSize(600, 400));
    wide.setSettings(s);
    EXPECT_TRUE(matchesReference(wide.render(), QStringLiteral("calendar-type7-year-dual")));
}

TEST_F(CalendarReferenceTest, TypeSixMonthDashedAndTypeNineYearBars) {
    CustomGraphSettings s = styled(6, 2);
    s.styles = {1, 0, 0};
    s.shadows = {true, false, false};
    CustomGraphView view(&host, QSize(314, 232));
    view.setSettings(s);
    EXPECT_TRUE(matchesReference(view.render(), QStringLiteral("calendar-type6-month")));
    // Replacing all the settings also switches off the shadow of the line picture, so the year's
    // bars are drawn without one in the same view.
    s = styled(9, 3);
    s.styles = {3, 2, 0};
    s.useGradients = true;
    view.setSettings(s);
    EXPECT_TRUE(matchesReference(view.render(), QStringLiteral("calendar-type9-year")));
}

// Hours the statistics hold nothing for (the answer "no statistics") are no points
// of the lines, which break there, and no bars.
TEST_F(CalendarReferenceTest, HoursWithoutStatisticsAreNoPointsAndNoBars) {
    // Copies the answering function before it is replaced, and the new lambda keeps that copy.
    // Calling host.statsAnswer from inside instead would make the lambda call itself without end.
    const auto answer = host.statsAnswer;
    host.statsAnswer = [answer](const Query& q) {
        // Takes out five hours of either kind of graph. Line ranges begin at multiples of 60, here
        // 300 to 540; bar ranges at 14:25 begin 25 minutes off them, here 325 to 565.
        if (q.startIndex >= 300 && q.startIndex < 600) return CustomGraphHost::kNoStatistics;
        return answer(q);
    };
    CustomGraphSettings s = styled(5, 0);
    s.styles = {2, 3, 0};
    CustomGraphView view(&host, QSize(314, 232));
    view.setSettings(s);
    EXPECT_TRUE(matchesReference(view.render(), QStringLiteral("calendar-type5-day-gap")));
    s = styled(8, 0);
    s.styles = {3, 1, 0};
    view.setSettings(s);
    EXPECT_TRUE(matchesReference(view.render(), QStringLiteral("calendar-type8-day-gap")));
}

TEST_F(CalendarReferenceTest, BarsOfTheDayAndTheWeek) {
    CustomGraphSettings s = styled(8, 0);
    s.styles = {3, 1, 0};
    CustomGraphView view(&host, QSize(314, 232));
    view.setSettings(s);
    EXPECT_TRUE(matchesReference(view.render(), QStringLiteral("calendar-type8-day")));
    s = styled(10, 1);
    // With gradients on, style 0 is filled as well as style 3, so both series of the wide picture
    // have filled bars. In the day picture above, style 1 without gradients leaves the second
    // series as open outlines.
    s.styles = {0, 3, 0};
    s.useGradients = true;
    s.shadows = {true, false, false};
    CustomGraphView wide(&host, QSize(600, 400));
    wide.setSettings(s);
    EXPECT_TRUE(matchesReference(wide.render(), QStringLiteral("calendar-type10-week-dual")));
}

}  // namespace
