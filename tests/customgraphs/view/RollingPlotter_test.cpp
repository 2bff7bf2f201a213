// The rolling plotters of types 1 to 3: the shared time axis, the points each hour
// gives and the statistics they ask for, the step between points, and the ranges
// the lines are drawn against.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <map>
#include <memory>

#include "customgraphs/view/CustomGraphPlotterRolling.h"
#include "customgraphs/view/CustomGraphPlotters.h"
#include "gauges/graphs/GraphTexts.h"
#include "gauges/panel/GaugeCanvas.h"
#include "support/FakeCustomGraphHost.h"
#include "support/ScopedTimeZone.h"

namespace {

using Query = FakeCustomGraphHost::StatsQuery;

// Local times in Europe/Berlin (summer time) of Wednesday 10 June 2026.
constexpr double k1430 = 1781094600.0;
// Seven minutes (420 s) after k1430, so the end falls off the hour and off the ten-minute marks,
// which shows how labels round down.
constexpr double k1437 = 1781095020.0;
// 12600 s, or three and a half hours, after k1430.
constexpr double k1800 = 1781107200.0;

/// A host whose string table has a few entries.
class TranslatingHost : public FakeCustomGraphHost {
public:
    // Tests may add entries before they draw. The language code is answered from here as "en".
    std::map<QString, QString> table{{QStringLiteral("ISO_639-1Language_code"), "en"}};
    // A key without an entry comes back unchanged, so an untranslated text shows up in an
    // expectation as its own key.
    QString localised(const QString& key) override {
        const auto it = table.find(key);
        return it == table.end() ? key : it->second;
    }
};

// Builds a plotter through the factory and hands it over as its rolling type, so that tests can
// reach traits() and the range methods. A type whose plotter is not a rolling one gives null, and
// p then still owns the object and deletes it.
std::unique_ptr<CustomGraphPlotterRolling> rolling(int type) {
    std::unique_ptr<CustomGraphPlotter> p = makeCustomGraphPlotter(type);
    auto* r = dynamic_cast<CustomGraphPlotterRolling*>(p.get());
    if (!r) return nullptr;
    // Ownership moves only after the cast has succeeded. Releasing before the null check would
    // leak the object on the early return.
    p.release();
    return std::unique_ptr<CustomGraphPlotterRolling>(r);
}

/// The statistics list of these types: none, temperature, dew point, pressure,
/// wind speed, gust, solar radiation, UV index.
CustomGraphSettings statisticsSettings() {
    // The codes and the names run in parallel, and a setting's series holds positions in these
    // lists, not codes. Position 3, for example, is code 4, the pressure, and position 0 stands
    // for no series.
    CustomGraphSettings s;
    s.seriesCodes = {0, 1, 2, 4, 5, 12, 17, 18};
    s.seriesNames = {"None",       "Ext. Temperature", "Dew Point",       "Pressure",
                     "Wind Speed", "Wind Gust",        "Solar Radiation", "U.V. Index"};
    s.lineWidths = {1.0f, 1.0f, 1.0f};
    return s;
}

/// One drawing on a picture, its pass kept for inspection.
struct Drawing {
    // Members are destroyed in reverse order: the pass, the canvas, the painter and last the
    // image. The painter must end before the image it paints on goes away, so the image has to
    // stay declared first.
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<GaugeCanvas> canvas;
    std::unique_ptr<PlotPass> pass;

    // Prepares a pass but draws nothing. The caller runs drawGrid and then drawData on it, as the
    // grid fills in the margins and day lines that are inspected afterwards.
    Drawing(CustomGraphHost& host, const CustomGraphSettings& settings, QSize size)
        : image(size, QImage::Format_RGB32) {
        // A new QImage of a given size holds uninitialised pixels until it is filled.
        image.fill(Qt::white);
        // The painter keeps the address of the image member, so a Drawing has to stay where it was
        // constructed.
        painter = std::make_unique<QPainter>(&image);
        const QRectF bounds(QPointF(0, 0), QSizeF(size));
        canvas = std::make_unique<GaugeCanvas>(*painter, bounds);
        pass = std::make_unique<PlotPass>(*canvas, *painter, bounds, settings);
        // The constructor is not given the host, so the host, its station data and its units are
        // set here, before a plotter gets the pass.
        pass->host = &host;
        pass->data = host.stationData();
        pass->units = host.units();
    }
};

// Counts the logged queries of one kind. The log grows with each drawing, so loops clear it before
// a case whose counts matter.
size_t countOf(const std::vector<Query>& queries, Query::Kind kind) {
    return static_cast<size_t>(std::count_if(queries.begin(), queries.end(),
                                             [kind](const Query& q) { return q.kind == kind; }));
}

// GoogleTest builds a new fixture for each test, so changes to the host end with the test. Within
// one test the cases of a loop share the host and see what earlier cases left in it.
class RollingTest : public ::testing::Test {
protected:
    // Hours and midnights are worked out in local time, so the expected labels and day lines hold
    // in this zone. It is declared before the host so that it is already in force when the host is
    // built.
    qnd::test::ScopedTimeZone zone{"Europe/Berlin"};
    TranslatingHost host;
};

// The left margin is 32 for each series chosen: none gives 0, two give 64. Above a width of 500
// the right margin equals the left one and the scale is dual; up to 500 the right margin is a
// fixed 4.
TEST_F(RollingTest, MarginsAndTheRightHandScale) {
    struct Case {
        const char* what;
        double width;
        std::array<int, 3> series;
        int left;
        int right;
        bool dual;
    } cases[] = {
        {"no series", 300, {0, 0, 0}, 0, 4, false},
        {"no series, wide", 600, {0, 0, 0}, 0, 0, true},
        {"two series at 500: no right scale", 500, {1, 0, 3}, 64, 4, false},
        {"two series at 501: right scale", 501, {1, 0, 3}, 64, 64, true},
        {"a position past the list is no series", 300, {1, 40, 0}, 32, 4, false},
    };
    host.station.lastSample = k1430;
    for (const Case& c : cases) {
        // The list has eight entries, so position 40 in the last case names nothing and adds no
        // margin: {1, 40, 0} counts as one series and gives 32.
        CustomGraphSettings s = statisticsSettings();
        s.series = c.series;
        for (int type : {1, 2, 3}) {
            Drawing d(host, s, QSize(static_cast<int>(c.width), 232));
            rolling(type)->drawGrid(*d.pass);
            EXPECT_EQ(d.pass->leftMargin, c.left) << c.what << ", type " << type;
            EXPECT_EQ(d.pass->rightMargin, c.right) << c.what << ", type " << type;
            EXPECT_EQ(d.pass->dualScale, c.dual) << c.what << ", type " << type;
        }
    }
}

// The spacing of the labels depends on the period, the width and the plotter's own threshold. The
// width of 420 is chosen to tell the types apart: types 1 and 2 still label every sixth hour
// there, while type 3 already labels every fourth.
TEST_F(RollingTest, HourLabelsByWidthAndType) {
    // Ending at 14:37: the labels count back from 14:00.
    struct Case {
        const char* what;
        int type;
        int period;
        double width;
        std::vector<QString> texts;
    } cases[] = {
        {"1 hour at 399: every second ten minutes", 1, 0, 399, {"14:00", "13:40", "13:20"}},
        {"1 hour at 400: every ten minutes",
         2,
         0,
         400,
         {"14:00", "13:50", "13:40", "13:30", "13:20", "13:10"}},
        {"24 hours at 420, type 1: every sixth hour",
         1,
         4,
         420,
         {"14:00", "08:00", "02:00", "20:00"}},
        {"24 hours at 420, type 2: every sixth hour",
         2,
         4,
         420,
         {"14:00", "08:00", "02:00", "20:00"}},
        {"24 hours at 420, type 3: every fourth hour",
         3,
         4,
         420,
         {"14:00", "10:00", "06:00", "02:00", "22:00", "18:00"}},
        {"24 hours at 399, type 3: every sixth hour",
         3,
         4,
         399,
         {"14:00", "08:00", "02:00", "20:00"}},
        {"3 hours", 3, 1, 314, {"14:00", "13:00", "12:00"}},
    };
    const graphtext::GraphDateFormats formats(QStringLiteral("en"));
    for (const Case& c : cases) {
        // The threshold is taken from the plotter, not written here. For type 3 it must lie
        // between 399 and 420, since the two widths give different spacings.
        const double threshold = rolling(c.type)->traits().dayLabelThreshold;
        // The left edge of 32 and the plot width of 300 stay the same in all cases because they
        // affect where a label stands, not which hours are chosen. Only the texts are compared.
        const auto labels = rollingplot::hourLabels(c.period, c.width, threshold, 32.0, 300.0,
                                                    k1437, true, formats);
        std::vector<QString> texts;
        for (const auto& l : labels) texts.push_back(l.text);
        EXPECT_EQ(texts, c.texts) << c.what;
    }
}

// On a wide day there is a label every two hours, counted back from 14:00. With a plot of 936
// points an hour is 39 wide, so the first label stands at 32 + 936 - 26 = 942, as if the graph
// ended on the full hour.
TEST_F(RollingTest, TwelveLabelsOnAThousandPointDayEndingAt1437) {
    const graphtext::GraphDateFormats formats(QStringLiteral("en"));
    const double x0 = 32.0;
    const double pw = 1000.0 - 64.0;
    for (int type : {1, 2, 3}) {
        const auto labels = rollingplot::hourLabels(
            4, 1000.0, rolling(type)->traits().dayLabelThreshold, x0, pw, k1437, true, formats);
        ASSERT_EQ(labels.size(), 12u) << type;
        for (size_t j = 0; j < labels.size(); ++j) {
            // Adding 24 keeps the remainder positive, since % keeps the sign in C++: for j = 11,
            // 14 - 22 is -8, which becomes 16, the afternoon of the day before.
            const int hour = (14 - 2 * static_cast<int>(j) + 24) % 24;
            EXPECT_EQ(labels[j].text, QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')));
            EXPECT_DOUBLE_EQ(labels[j].x, x0 + (24 - 2.0 * j) * pw / 24 - 26.0) << j;
        }
        EXPECT_EQ(labels.back().text, "16:00");  // the day before, at 2/24 of the width
        EXPECT_DOUBLE_EQ(labels.back().x, x0 + 2 * pw / 24 - 26.0);
    }
}

// The end times are picked so that the three labels pass from two digits to one, or cross noon or
// midnight. Hours 0 and 12 are both written as 12 and so take the wider shift.
TEST_F(RollingTest, TwelveHourLabelsMoveLeftByTheirDigits) {
    // A 3-hour graph labels every hour; the label at k hours from the end stands at
    // x0 + k·pw/3 less 38 (one-digit hour) or 44 (10, 11, 12).
    struct Case {
        double end;
        std::vector<double> shifts;
    } cases[] = {
        {k1430 - 4 * 3600.0, {44, 38, 38}},   // 10:30: 10 AM, 9 AM, 8 AM
        {k1430 - 2 * 3600.0, {44, 44, 44}},   // 12:30: 12 PM, 11 AM, 10 AM
        {k1430 + 9 * 3600.0, {44, 44, 38}},   // 23:30: 11 PM, 10 PM, 9 PM
        {k1430 + 10 * 3600.0, {44, 44, 44}},  // 00:30: 12 AM, 11 PM, 10 PM
        {k1430 - 1 * 3600.0, {38, 44, 44}},   // 13:30: 1 PM, 12 PM, 11 AM
    };
    const graphtext::GraphDateFormats formats(QStringLiteral("en"));
    for (const Case& c : cases) {
        // The plot is 300 wide and holds three hours, so an hour takes 100. For an end at 10:30
        // the labels stand at 300 - 44 = 256, 200 - 38 = 162 and 100 - 38 = 62.
        const auto labels =
            rollingplot::hourLabels(1, 314.0, 450.0, 0.0, 300.0, c.end, false, formats);
        ASSERT_EQ(labels.size(), 3u);
        for (size_t j = 0; j < 3; ++j)
            EXPECT_DOUBLE_EQ(labels[j].x, (3.0 - j) * 100.0 - c.shifts[j])
                << labels[j].text.toStdString();
    }
    const auto labels =
        rollingplot::hourLabels(1, 314.0, 450.0, 0.0, 300.0, k1430 - 4 * 3600.0, false, formats);
    // Ties the two shifts to their texts: the hour is written without a leading zero, so 9:00 AM
    // is one digit shorter than 10:00 AM.
    EXPECT_EQ(labels[0].text, "10:00 AM");
    EXPECT_EQ(labels[1].text, "9:00 AM");
}

// The scroll index counts minutes back from the last sample, and the three days end at that
// scrolled time. With an end at 18:00 the latest midnight is 18 hours back, at 54 of 72 hours, and
// the other two lie 24 hours apart before it.
TEST_F(RollingTest, DayLinesStandAtTheMidnightsBeforeTheScrolledEnd) {
    CustomGraphSettings s = statisticsSettings();
    s.period = 5;
    s.series = {1, 0, 0};
    s.scrollIndex = 30;
    host.station.lastSample = k1800 + 30 * 60.0;  // scrolled back to 18:00
    // One series takes 32 on the left and the narrow graph 4 on the right, which leaves 436 - 36 =
    // 400 for the plot.
    Drawing d(host, s, QSize(436, 232));          // plot 400 wide
    rolling(1)->drawGrid(*d.pass);
    ASSERT_EQ(d.pass->dayLines.size(), 3u);
    const double pw = 400.0;
    EXPECT_DOUBLE_EQ(d.pass->dayLines[0], 32.0 + 6.0 / 72.0 * pw);
    EXPECT_DOUBLE_EQ(d.pass->dayLines[1], 32.0 + 30.0 / 72.0 * pw);
    EXPECT_DOUBLE_EQ(d.pass->dayLines[2], 32.0 + 54.0 / 72.0 * pw);

    // Hour periods divide the plot evenly whatever the time.
    EXPECT_EQ(rollingplot::verticalLines(4, 0.0, 240.0, k1437),
              (std::vector<double>{10,  20,  30,  40,  50,  60,  70,  80,  90,  100, 110, 120,
                                   130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230}));
}

// Without a last sample there is no end time to count midnights from. The plot is then split
// evenly from its left edge: 350 over seven days gives a line every 50 points, the first one at
// 32.
TEST_F(RollingTest, WithoutAStoredSampleDaysAreEvenAndUndated) {
    host.station.lastSample.reset();
    CustomGraphSettings s = statisticsSettings();
    s.period = 6;
    s.series = {1, 0, 0};
    for (int type : {1, 2, 3}) {
        Drawing d(host, s, QSize(386, 232));  // plot 350 wide
        const std::unique_ptr<CustomGraphPlotterRolling> p = rolling(type);
        EXPECT_FALSE(p->getScrolledDateFromSampleDate(*d.pass));
        p->drawGrid(*d.pass);
        ASSERT_EQ(d.pass->dayLines.size(), 7u);
        for (size_t i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(d.pass->dayLines[i], 32.0 + 50.0 * i);
        // No expectation follows: the curves only have to get through a station without a last
        // sample.
        p->drawData(*d.pass);
    }
}

TEST_F(RollingTest, DayLabelsBySpacing) {
    struct Case {
        const char* what;
        int period;
        double width;
        int series;
        std::vector<QString> texts;
    } cases[] = {
        {"7 days, 600 wide, two series: every day's weekday",
         6,
         600,
         2,
         {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"}},
        {"7 days, 250 wide: every second day, weekday", 6, 250, 2, {"Thu", "Sat", "Mon", "Wed"}},
        {"3 days, 200 wide: day and month", 5, 200, 1, {"8 Jun", "9 Jun", "10 Jun"}},
        {"3 days, 600 wide: weekday, day and month",
         5,
         600,
         1,
         {"Mon 8 Jun", "Tue 9 Jun", "Wed 10 Jun"}},
        {"14 days, 314 wide: every second day, day and month",
         7,
         314,
         1,
         {"28 May", "30 May", "1 Jun", "3 Jun", "5 Jun", "7 Jun", "9 Jun"}},
        {"28 days, 600 wide: every second day of the month",
         8,
         600,
         2,
         {"14", "16", "18", "20", "22", "24", "26", "28", "30", "01", "03", "05", "07", "09"}},
        {"28 days, 314 wide: every fourth day",
         8,
         314,
         1,
         {"14 May", "18 May", "22 May", "26 May", "30 May", "3 Jun", "7 Jun"}},
    };
    host.station.lastSample = k1430;
    for (const Case& c : cases) {
        CustomGraphSettings s = statisticsSettings();
        s.period = c.period;
        // The second series is there to widen the margins, so that the labels are also checked
        // with the lines moved.
        s.series = {1, c.series > 1 ? 3 : 0, 0};
        Drawing d(host, s, QSize(static_cast<int>(c.width), 232));
        // Must come before dayLabels, which places its texts on the day lines and left margin that
        // the grid stores in the pass.
        rolling(1)->drawGrid(*d.pass);
        const graphtext::GraphDateFormats formats(QStringLiteral("en"));
        const auto labels = rollingplot::dayLabels(c.period, c.width, d.pass->leftMargin,
                                                   d.pass->dayLines, k1430, formats);
        std::vector<QString> texts;
        for (const auto& l : labels) texts.push_back(l.text);
        EXPECT_EQ(texts, c.texts) << c.what;
        const int n = rollingplot::divisions(c.period);
        // Repeats the rule for skipping days from the whole width and the number of days. For 28
        // days, 600 is not above 1120 but is at least 560, so every second day is labelled; 314 is
        // below 560 and gives every fourth.
        const int step = c.width > 40.0 * n ? 1 : c.width >= 20.0 * n ? 2 : 4;
        // Label k belongs to day line k times the step. With 28 days at a width of 314, the second
        // label stands on the fifth line.
        for (size_t k = 0; k < labels.size(); ++k)
            EXPECT_DOUBLE_EQ(labels[k].x, d.pass->dayLines[k * static_cast<size_t>(step)])
                << c.what;
    }
}

// Type 3 looks its titles up in the host's table, while types 1 and 2 keep the English text even
// when a translation exists. The position of a title in the list is the period's number.
TEST_F(RollingTest, PeriodTitlesAndKeyTexts) {
    host.table[QStringLiteral("3 Days")] = QStringLiteral("Drei Tage");
    struct Case {
        int type;
        QString third;
    } cases[] = {{1, "3 Days"}, {2, "3 Days"}, {3, "Drei Tage"}};
    for (const Case& c : cases) {
        const QStringList titles = rolling(c.type)->periodTitles(host);
        ASSERT_EQ(titles.size(), 9) << c.type;
        EXPECT_EQ(titles[0], "1 Hour") << c.type;
        EXPECT_EQ(titles[5], c.third) << c.type;
        EXPECT_EQ(titles[8], "28 Days") << c.type;
        Drawing d(host, statisticsSettings(), QSize(314, 232));
        EXPECT_EQ(rolling(c.type)->seriesMenuIndexToString(*d.pass, 1), "Ext. Temperature u");
        // 99 lies past the eight entries, and a selection outside the list falls back to 0.
        EXPECT_EQ(rolling(c.type)->translateMenuSelectionToDataSel(d.pass->settings, 99), 0);
    }
}

// Type 1 keeps to 60 minutes throughout. The others widen their step with the period, so 7, 14 and
// 28 days each give 336 points; while resizing, the step doubles and leaves 168.
TEST_F(RollingTest, StepsByPeriodTypeAndResize) {
    struct Case {
        int period;
        int type2;
        int type3;
        int resizing;
    } cases[] = {
        {0, 60, 60, 60}, {4, 60, 60, 60},  {5, 1, 60, 8},
        {6, 30, 30, 60}, {7, 60, 60, 120}, {8, 120, 120, 240},
    };
    const auto p1 = rolling(1);
    const auto p2 = rolling(2);
    const auto p3 = rolling(3);
    // The step follows from the plotter's traits alone. The trait for drawing each minute over
    // three days separates type 2, with a step of 1, from type 3, with 60; during a resize both
    // use 8.
    auto step = [](const CustomGraphPlotterRolling& p, int period, bool resizing) {
        return rollingplot::stepMinutes(p.traits().statistics, rollingplot::periodLength(period),
                                        resizing, p.traits().everyMinuteOverThreeDays);
    };
    for (const Case& c : cases) {
        EXPECT_EQ(step(*p1, c.period, false), 60) << c.period;
        EXPECT_EQ(step(*p1, c.period, true), 60) << c.period;
        EXPECT_EQ(step(*p2, c.period, false), c.type2) << c.period;
        EXPECT_EQ(step(*p3, c.period, false), c.type3) << c.period;
        EXPECT_EQ(step(*p2, c.period, true), c.resizing) << c.period;
        EXPECT_EQ(step(*p3, c.period, true), c.resizing) << c.period;
    }
}

// The counts are the period divided by the step: three days are 4320 minutes, which gives 4320
// queries at a step of 1 and 540 at 8. Type 1 asks for averages, type 2 for lowest and highest,
// and type 3 for all three.
TEST_F(RollingTest, PointsAndStatisticsAskedPerDrawing) {
    // Each drawing of one series, as the statistics see it.
    struct Case {
        const char* what;
        int type;
        int period;
        bool resizing;
        size_t average;
        size_t extremes;  // lowest, and as many highest
        int step;
    } cases[] = {
        {"type 1, 24 hours", 1, 4, false, 24, 0, 60},
        {"type 1, 28 days", 1, 8, false, 672, 0, 60},
        {"type 2, 3 days: every minute", 2, 5, false, 0, 4320, 1},
        {"type 3, 3 days: every hour", 3, 5, false, 72, 72, 60},
        {"type 2, 3 days, resizing", 2, 5, true, 0, 540, 8},
        {"type 2, 7 days", 2, 6, false, 0, 336, 30},
        {"type 2, 7 days, resizing", 2, 6, true, 0, 168, 60},
        {"type 3, 7 days, resizing", 3, 6, true, 168, 168, 60},
        {"type 2, 28 days", 2, 8, false, 0, 336, 120},
        {"type 3, 1 hour", 3, 0, false, 1, 1, 60},
    };
    host.station.lastSample = k1430;
    // The axis needs two different ends, because a series whose axis has equal ends asks for no
    // statistics at all.
    host.axes[4] = {990.0f, 1030.0f};
    host.statsAnswer = [](const Query&) { return 1010.0f; };
    for (const Case& c : cases) {
        CustomGraphSettings s = statisticsSettings();
        s.period = c.period;
        s.series = {3, 0, 0};
        s.scrollIndex = 5;
        s.resizing = c.resizing;
        // The host is shared by the cases, so queries of the previous one would otherwise be
        // counted again.
        host.statsQueries.clear();
        Drawing d(host, s, QSize(600, 400));
        const auto p = rolling(c.type);
        p->drawGrid(*d.pass);
        p->drawData(*d.pass);
        const auto& q = host.statsQueries;
        EXPECT_EQ(countOf(q, Query::Kind::Average), c.average) << c.what;
        EXPECT_EQ(countOf(q, Query::Kind::Lowest), c.extremes) << c.what;
        EXPECT_EQ(countOf(q, Query::Kind::Highest), c.extremes) << c.what;
        // Every window is the hour ending at its point, whatever the step.
        for (const Query& query : q) {
            // The window stays one hour while the step varies. At a step of 1 neighbouring windows
            // overlap by 59 minutes; at 120 they run from 5 to 65 and from 125 to 185, and the
            // hour between is not read.
            ASSERT_EQ(query.endIndex - query.startIndex, 60) << c.what;
            // Windows start at the scroll index of 5 plus whole steps, so they follow the scrolled
            // end and not the clock.
            ASSERT_EQ((query.startIndex - 5) % c.step, 0) << c.what;
            ASSERT_EQ(query.code, 4) << c.what;
        }
        // Has to stop the test here, since front() on an empty vector is undefined. The first
        // query is the newest hour, which begins at the scroll index.
        ASSERT_FALSE(q.empty()) << c.what;
        EXPECT_EQ(q.front().startIndex, 5) << c.what;
    }
}

/// A minute series and the statistics of it the host answers, as the store would:
/// sample indexes from start up to (not including) end.
struct MinuteSeries {
    // A slow wave makes the hours differ from one another, and a tooth of 13 minutes, which does
    // not divide 60, changes the minutes within them. A window shifted by a minute therefore tends
    // to give other statistics.
    static float at(int index) {
        return static_cast<float>(10.0 + 8.0 * std::sin(index / 97.0) + (index % 13) * 0.25);
    }
    // Expects a window with at least one minute, as the average divides by its length. The end
    // index is left out, so a query from 17 to 77 covers exactly 60 readings.
    static float answer(const Query& q) {
        // Both start far outside the series, which stays between 2 and 21, so the first reading
        // replaces them.
        float lo = 1e9f, hi = -1e9f;
        double sum = 0.0;
        for (int i = q.startIndex; i < q.endIndex; ++i) {
            lo = std::min(lo, at(i));
            hi = std::max(hi, at(i));
            sum += at(i);
        }
        switch (q.kind) {
            case Query::Kind::Lowest:
                return lo;
            case Query::Kind::Highest:
                return hi;
            default:
                return static_cast<float>(sum / (q.endIndex - q.startIndex));
        }
    }
};

TEST_F(RollingTest, EachPointHoldsTheStatisticsOfTheHourEndingAtIt) {
    host.statsAnswer = MinuteSeries::answer;
    // A scroll that is no multiple of 60 shows that the hours are counted from the scrolled end,
    // not from index 0.
    const int scroll = 17;
    const int length = 1440;
    // Directly: the minutes of hour h (h = 0 the newest) are those whose sample index
    // lies h·60 to h·60 + 59 minutes behind the scrolled end.
    struct Hour {
        float lowest = 1e9f, highest = -1e9f;
        double sum = 0.0;
        int count = 0;
    };
    std::vector<Hour> hours(24);
    for (int index = scroll; index < scroll + length; ++index) {
        // Index 17 to 76 falls in hour 0 and 77 opens hour 1; the last index, 1456, gives 1439 /
        // 60 = 23, so the 24 entries are enough.
        Hour& h = hours[static_cast<size_t>((index - scroll) / 60)];
        h.lowest = std::min(h.lowest, MinuteSeries::at(index));
        h.highest = std::max(h.highest, MinuteSeries::at(index));
        h.sum += MinuteSeries::at(index);
        ++h.count;
    }
    for (auto statistics : {rollingplot::Statistics::Average, rollingplot::Statistics::Extremes,
                            rollingplot::Statistics::ExtremesAndAverage}) {
        host.statsQueries.clear();
        const auto points =
            rollingplot::statPoints(host, host.station, statistics, 1, scroll, length, 60);
        ASSERT_EQ(points.size(), 24u);
        for (size_t h = 0; h < 24; ++h) {
            const auto& p = points[h];
            // A point stands at the end of its hour: the newest at 1440, the right edge, and the
            // oldest at 60. No point stands at 0.
            EXPECT_EQ(p.minutesFromLeft, length - 60 * static_cast<int>(h));
            // A point carries meaningful values just for the statistics that were asked for, so
            // the average is compared only where it was requested, and the extremes likewise
            // below.
            if (statistics != rollingplot::Statistics::Extremes) {
                // The tolerance allows for the average being rounded to float while the direct sum
                // is kept in double.
                EXPECT_NEAR(p.average, hours[h].sum / hours[h].count, 1e-4) << h;
            }
            if (statistics != rollingplot::Statistics::Average) {
                EXPECT_FLOAT_EQ(p.lowest, hours[h].lowest) << h;
                EXPECT_FLOAT_EQ(p.highest, hours[h].highest) << h;
            }
        }
    }
}

// A validation of 0 marks a minute with nothing stored. Here it is minute 5, the scrolled end
// itself, so the window from 5 to 65 gives no point and 23 of 24 remain.
TEST_F(RollingTest, AnEmptyNewestMinuteDropsOnlyTheNewestPoint) {
    host.station.validation = [](int index) { return index == 5 ? 0 : 4; };
    const auto points = rollingplot::statPoints(host, host.station,
                                                rollingplot::Statistics::Average, 1, 5, 1440, 60);
    ASSERT_EQ(points.size(), 23u);
    // The next hour takes the right edge: every later point moves one hour right.
    EXPECT_EQ(points.front().index, 65);
    EXPECT_EQ(points.front().minutesFromLeft, 1440);
    // The 23rd point lies 22 hours left of the edge: 1440 - 1320 = 120. Without the dropped point
    // the oldest would stand at 60.
    EXPECT_EQ(points.back().minutesFromLeft, 60 + 60);
    // An empty minute further back is asked about like any other.
    host.station.validation = [](int index) { return index == 65 ? 0 : 4; };
    EXPECT_EQ(rollingplot::statPoints(host, host.station, rollingplot::Statistics::Average, 1, 5,
                                      1440, 60)
                  .size(),
              24u);
}

// Heights grow upwards here. A value of -1 gives 36 - 5 = 31, below the plot but still inside the
// view, and is left there; -8 would give -4, outside the view, and is put on the plot's bottom
// line at 36.
TEST_F(RollingTest, ValuesBelowTheViewLandOnTheBottomLine) {
    struct Case {
        const char* what;
        float value;
        double y;
    } cases[] = {
        {"in range", 10.0f, 36.0 + 50.0},
        {"between the view's bottom and the plot's: where it falls", -1.0f, 36.0 - 5.0},
        {"below the view", -8.0f, 36.0},
        {"no statistics", CustomGraphHost::kNoStatistics, 36.0},
        {"not a number", std::nanf(""), 36.0},
    };
    // From 0, five points a unit, the view's bottom edge at 0.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(rollingplot::placeValue(c.value, 0.0f, 5.0, 36.0, 0.0), c.y) << c.what;
}

TEST_F(RollingTest, AxisRanges) {
    host.station.lastSample = k1430;
    // The pairs that share a scale get ranges that differ at both ends, so the joined range shows
    // where each end came from: temperature and dew point join to -3 and 25.
    host.axes = {{1, {5.0f, 25.0f}}, {2, {-3.0f, 15.0f}}, {4, {990.0f, 1030.0f}},
                 {5, {2.0f, 30.0f}}, {12, {3.0f, 45.0f}}, {17, {-5.0f, 3.0f}},
                 {18, {1.0f, 12.0f}}};
    // The location's statistics of the period, which type 3 rounds for itself.
    host.locationAxes = {
        {4, {1000.0f, 1020.0f}}, {5, {0.0f, 20.0f}}, {12, {0.0f, 35.0f}}, {17, {-2.0f, 2.0f}}};
    struct Case {
        const char* what;
        int type;
        DataTypeCode code;
        CustomAxis expected;
    } cases[] = {
        {"temperature: shared with the dew point", 1, 1, {-3.0f, 25.0f}},
        {"dew point: shared with the temperature", 2, 2, {-3.0f, 25.0f}},
        {"dew point, type 3: shared too", 3, 2, {-3.0f, 25.0f}},
        {"wind speed: from 0 to the larger maximum", 1, 5, {0.0f, 45.0f}},
        {"gust: the same scale", 2, 12, {0.0f, 45.0f}},
        {"solar radiation: floored at 0 and 5", 1, 17, {0.0f, 5.0f}},
        {"UV index above its floors", 2, 18, {1.0f, 12.0f}},
        {"pressure", 2, 4, {990.0f, 1030.0f}},
        {"pressure, type 3: its own range", 3, 4, {1000.0f, 1020.0f}},
        {"wind speed, type 3: its own ranges", 3, 5, {0.0f, 35.0f}},
        {"solar radiation, type 3: its own, floored", 3, 17, {0.0f, 5.0f}},
    };
    for (const Case& c : cases) {
        CustomGraphSettings s = statisticsSettings();
        // Wind, solar radiation, UV index and pressure are not chosen here, yet valueRange still
        // answers for their codes. The gust's 45 sets the top of the wind scale without either
        // being drawn.
        s.series = {1, 2, 0};  // two temperature series
        Drawing d(host, s, QSize(314, 232));
        const auto p = rolling(c.type);
        // Neither drawGrid nor drawData runs in this test, so the record that the ranges are read
        // from is built by hand first.
        d.pass->record = host.station.initMinMaxRecords(24.0f, 0, false, false);
        // The joined ranges are worked out once from the chosen series and then passed to
        // valueRange, which uses them for the codes that share a scale.
        const auto shared = p->sharedRanges(*d.pass);
        const CustomAxis a = p->valueRange(*d.pass, c.code, shared.temperature, shared.rain);
        EXPECT_FLOAT_EQ(a.min, c.expected.min) << c.what;
        EXPECT_FLOAT_EQ(a.max, c.expected.max) << c.what;
        // With no rain series chosen, the shared rain range keeps its inverted start, a maximum
        // far below its minimum, so it must not be used as an axis.
        EXPECT_FLOAT_EQ(shared.rain.max, -100000.0f) << c.what;
        EXPECT_FLOAT_EQ(shared.rain.min, 100000.0f) << c.what;
    }
}

// The fake host tags each axis it hands out with the number of the record build it came from.
// Comparing the tags with the build count shows whether an axis was read from an older record.
TEST_F(RollingTest, EveryAxisComesFromTheDrawingsOwnBuild) {
    host.station.lastSample = k1430;
    host.locationAxes = {{4, {1000.0f, 1020.0f}}};
    CustomGraphSettings s = statisticsSettings();
    s.series = {1, 3, 4};
    for (int type : {1, 2, 3}) {
        const auto p = rolling(type);
        // The same plotter draws twice, so a record kept from the first drawing would show up in
        // the second as a smaller tag.
        for (int drawing = 0; drawing < 2; ++drawing) {
            host.axisRecordTags.clear();
            Drawing d(host, s, QSize(600, 400));
            p->drawGrid(*d.pass);
            p->drawData(*d.pass);
            // Read after both calls: had drawData built a new record, axes already read for the
            // grid would carry the lower number and fail.
            const float build = static_cast<float>(host.station.builds);
            // Without this check the loop below would pass when no axis was read.
            ASSERT_FALSE(host.axisRecordTags.empty());
            for (float tag : host.axisRecordTags) EXPECT_EQ(tag, build) << type;
            EXPECT_EQ(host.station.lastHours, 1.0f);  // the hour period's own build
        }
    }
}

// Equal ends leave no span to scale by, as 1013 - 1013 is 0. The series is given up before its
// statistics are asked for, even with style 3 and a shadow switched on.
TEST_F(RollingTest, AnAxisWithEqualEndsDrawsNoLine) {
    host.station.lastSample = k1430;
    host.axes[4] = {1013.0f, 1013.0f};
    // The answer lies exactly on the axis, so a value out of range cannot be the reason that
    // nothing is asked.
    host.statsAnswer = [](const Query&) { return 1013.0f; };
    CustomGraphSettings s = statisticsSettings();
    s.series = {3, 0, 0};
    s.styles = {3, 0, 0};
    s.shadows = {true, false, false};
    for (int type : {1, 2, 3}) {
        host.statsQueries.clear();
        Drawing d(host, s, QSize(314, 232));
        const auto p = rolling(type);
        p->drawGrid(*d.pass);
        p->drawData(*d.pass);
        EXPECT_TRUE(host.statsQueries.empty()) << type;
    }
}

}  // namespace
