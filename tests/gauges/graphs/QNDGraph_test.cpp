// Whole graph drawings over fake locations: the decorations against reference
// pictures of our own, the time labels against ICU and the C library, the JPEG's
// quality, drawings that keep nothing of one another, and web pictures from several
// threads at once.

#include "gauges/graphs/QNDGraph.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <ctime>
#include <functional>
#include <thread>

#include "gauges/graphs/GraphTexts.h"
#include "gauges/graphs/WebGraphView.h"
#include "gauges/graphs/graphs_fixture.h"
#include "support/ScopedTimeZone.h"

namespace {

using graphtest::FakeHost;
using graphtest::FakeLocation;

// 14 March 2024, 15:37 in Berlin (14:37 UTC).
constexpr double kNewest = 1710427020.0;

/// A station with a diurnal temperature, wind with gusts, a turning direction and
/// some rain; every minute a station reading.
void fillWeather(FakeLocation& loc, float offset = 0.0f) {
    loc.lastSample = kNewest;
    loc.minuteOfDayAtNewest = 15 * 60 + 37;
    loc.values[GraphQuantity::Temperature] = [offset](int i) {
        return offset + 8.0f + 6.0f * std::sin(static_cast<float>(i) * 2.0f * 3.14159f / 1440.0f);
    };
    loc.values[GraphQuantity::Windspeed] = [](int i) { return 10.0f + 5.0f * std::sin(i / 97.0f); };
    loc.values[GraphQuantity::Gust] = [](int i) { return 14.0f + 8.0f * std::sin(i / 41.0f); };
    loc.values[GraphQuantity::WindDirection] = [](int i) { return std::fmod(i * 0.3f, 360.0f); };
    loc.values[GraphQuantity::RainRate] = [](int i) { return (i / 300) % 3 == 0 ? 2.0f : 0.0f; };
    loc.values[GraphQuantity::TotalRain] = [](int i) { return 100.0f - i * 0.01f; };
    loc.others.min_cum_precipitation = 0.0f;
    loc.others.max_cum_precipitation = 20.0f;
}

class GraphDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        fillWeather(station);
        fillWeather(second, 3.0f);
        host.locations = {&station, &second, nullptr};
        host.graphSettings.inUse = {true, true, false};
    }
    void TearDown() override { QLocale::setDefault(saved_); }

    QImage draw(DataTypeCode code, int web, QSize size) {
        QNDGraph graph(host);
        graph.initWithController(code, web);
        graph.set_display_length();
        return graph.render(size);
    }

    qnd::test::ScopedTimeZone zone{"Europe/Berlin"};
    FakeLocation station;
    FakeLocation second;
    FakeHost host;

private:
    QLocale saved_;
};

TEST_F(GraphDrawingTest, ReferencePictures) {
    struct Case {
        const char* name;
        DataTypeCode code;
        int web;
        int scale;
        QSize size;
    };
    const Case cases[] = {
        {"temperature-web-day", 1, 0, 1, {500, 180}},
        {"windspeed-week", 5, -1, 7, {700, 250}},
        {"direction-50days", 6, -1, 50, {700, 150}},
        {"rain-not-in-use", 8, 2, 1, {500, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.graphSettings.scale = c.scale;
        EXPECT_TRUE(graphtest::matchesGraphReference(draw(c.code, c.web, c.size), c.name));
    }
}

// Only readings are drawn: the station's line breaks over three hours with nothing
// stored (minutes 300 to 479) and an hour of defaults stored for failed fetches (600
// to 659), draws an hour of synthesized minutes (700 to 759) dotted in the missing
// data colour, and joins its readings of every tenth minute (900 to 1100) across the
// copies between them. The second location, never read that day, draws no line, and
// its web picture no scale either.
TEST_F(GraphDrawingTest, ReferencePicturesOfMinutesWithoutAReading) {
    const auto kind = [](int i) {
        if (i >= 300 && i < 480) return 0;
        if (i >= 600 && i < 660) return 2;
        if (i >= 700 && i < 760) return 1;
        if (i >= 900 && i <= 1100 && i % 10 != 0) return 16;
        return 4;
    };
    const auto weather = station.values[GraphQuantity::Temperature];
    station.validation = kind;
    station.values[GraphQuantity::Temperature] = [kind, weather](int i) {
        switch (kind(i)) {
            case 0:
            case 2:
                return 10.0f;  // what the empty minutes and the defaults hold
            case 1:
                return weather(699);  // the last known value, stored again
            case 16:
                return weather(i + 10 - i % 10);  // a copy of the reading before it
            default:
                return weather(i);
        }
    };
    second.validation = [](int) { return 0; };
    host.graphSettings.missingDataStyle = 1;
    host.graphSettings.useMissingColour = true;
    struct Case {
        const char* name;
        int web;
        QSize size;
    };
    const Case cases[] = {
        {"temperature-gaps-day", -1, {600, 200}},
        {"temperature-web-unread-day", 1, {500, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(graphtest::matchesGraphReference(draw(1, c.web, c.size), c.name));
    }
}

TEST_F(GraphDrawingTest, EachDrawingBuildsTheExtremesOfItsOwnPeriod) {
    // A spike long before the period shown: the axis must not reach it.
    station.values[GraphQuantity::Temperature] = [](int i) {
        return i == 20000 ? 500.0f : 10.0f + static_cast<float>(i % 100) / 10.0f;
    };
    host.graphSettings.inUse = {true, false, false};
    host.scroll = 30;
    std::atomic<bool> stop{false};
    // Another reader building this year's record on the same location meanwhile.
    std::thread other([&] {
        while (!stop) (void)station.buildGraphExtremes(8760.0f, 0, false);
    });
    QNDGraph graph(host);
    graph.initWithController(1, -1);
    graph.set_display_length();
    const QColor blue(0, 0, 255);
    for (int i = 0; i < 5; ++i) {
        const QImage image = graph.render({500, 180});
        // The line reaches the top of the plot area (value 19.9 on an axis to 19.9):
        // rows 20 to 24 from the top hold the line's colour.
        int top = 0;
        for (int y = 18; y < 26; ++y) {
            for (int x = 30; x < 500; ++x)
                top += graphtest::countColour(image.copy(x, y, 1, 1), blue, 90);
        }
        EXPECT_GT(top, 10);
    }
    stop = true;
    other.join();
    (void)graph.render({500, 180});
    // One day and the day before it, from the scrolled minute.
    EXPECT_EQ(station.lastBuildStart.load(), 30);
    EXPECT_FLOAT_EQ(station.lastBuildHours.load(), 2879.0f / 60.0f);
}

TEST_F(GraphDrawingTest, NoLineWithoutData) {
    struct Case {
        const char* name;
        DataTypeCode code;
        std::function<void(FakeLocation&)> change;
    };
    const auto flat = [](GraphQuantity q, float v) {
        return [q, v](FakeLocation& l) { l.values[q] = [v](int) { return v; }; };
    };
    const Case cases[] = {
        {"no sample at all", 1, [](FakeLocation& l) { l.validation = [](int) { return 0; }; }},
        // A flat rain rate keeps its equal ends.
        {"equal ends", 7, flat(GraphQuantity::RainRate, 0.0f)},
        {"not finite", 1, flat(GraphQuantity::Temperature, NAN)},
        {"infinite", 1, flat(GraphQuantity::Temperature, INFINITY)},
    };
    host.graphSettings.inUse = {true, false, false};
    host.graphSettings.shadows = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLocation loc;
        fillWeather(loc);
        c.change(loc);
        host.locations[0] = &loc;
        const QImage image = draw(c.code, 0, {500, 180});
        EXPECT_EQ(graphtest::countColour(image, QColor(0, 0, 255), 80), 0);
    }
}

TEST_F(GraphDrawingTest, ADrawingsDayLabelsComeFromItsOwnGrid) {
    // Scale 3 draws no line at its first midnight; a week graph drawn before must not
    // lend it day labels.
    host.graphSettings.scale = 3;
    const QImage alone = draw(1, -1, {600, 200});
    host.graphSettings.scale = 7;
    (void)draw(1, -1, {600, 200});
    host.graphSettings.scale = 3;
    EXPECT_EQ(draw(1, -1, {600, 200}), alone);
}

TEST_F(GraphDrawingTest, APictureDrawnAfterOthersEqualsItDrawnAlone) {
    // One graph draws the steps in turn, as a set of web pictures is drawn minute after
    // minute; each picture must equal what a new graph draws.
    struct Step {
        const char* name;
        std::function<void()> change;
        DataTypeCode code;
        int web;
        QSize size;
    };
    const auto later = [this](int seconds) {
        return [this, seconds] {
            for (FakeLocation* l : {&station, &second}) {
                *l->lastSample += seconds;
                l->minuteOfDayAtNewest += seconds / 60;
            }
        };
    };
    const Step steps[] = {
        {"the first", [] {}, 1, 0, {500, 180}},
        {"another quantity", [] {}, 5, 0, {500, 180}},
        {"the second location", [] {}, 4, 1, {500, 180}},
        {"the next minute", later(60), 1, 0, {500, 180}},
        {"three hours on", later(3 * 3600), 1, 0, {500, 180}},
        {"a week", [this] { host.graphSettings.scale = 7; }, 1, 0, {500, 180}},
        {"24-hour labels", [this] { host.graphSettings.timeUnits = 1; }, 1, 0, {500, 180}},
        {"another background",
         [this] { host.graphSettings.background = QColor::fromRgbF(0.2f, 0.3f, 0.1f, 0.9f); },
         1,
         0,
         {500, 180}},
        {"another size", [] {}, 1, 0, {600, 220}},
        {"a window's picture", [] {}, 1, -1, {600, 220}},
        {"a location not in use", [] {}, 1, 2, {600, 220}},
        {"no data at all",
         [this] {
             for (FakeLocation* l : {&station, &second}) l->lastSample.reset();
         },
         1,
         0,
         {600, 220}},
    };
    QNDGraph kept(host);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        kept.initWithController(step.code, step.web);
        kept.set_display_length();
        const QImage alone = draw(step.code, step.web, step.size);
        // A JPEG picture is drawn into an image kept from the last one: none of its
        // pixels may show through.
        EXPECT_EQ(kept.getAsJPEG(step.size), QNDGraph::encodeJPEG(alone));
        EXPECT_EQ(kept.render(step.size), alone);
    }
}

TEST_F(GraphDrawingTest, LinesLaidByHandEqualThePaintersLayers) {
    // render() lays the line and its shadow onto its own image by hand; any other
    // painter gets them as layers drawn by the painter. Both must give the same pixels.
    struct Case {
        const char* name;
        DataTypeCode code;
        int web;
        int scale;
        bool shadows;
        QSize size;
    };
    const Case cases[] = {
        {"web day", 1, 0, 1, true, {500, 180}},
        {"web, no shadow", 1, 0, 1, false, {500, 180}},
        {"gusts and wind", 5, 0, 1, true, {500, 180}},
        {"two locations in a window", 1, -1, 7, true, {700, 250}},
        {"rain of a week", 8, -1, 7, true, {600, 220}},
        {"direction, small", 6, 0, 50, true, {300, 120}},
        // Past the size whose line layer is kept between lines.
        {"a large window", 5, -1, 7, true, {1800, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.graphSettings.scale = c.scale;
        host.graphSettings.shadows = c.shadows;
        QNDGraph graph(host);
        graph.initWithController(c.code, c.web);
        graph.set_display_length();
        const QImage byHand = graph.render(c.size);
        QImage painted(c.size, QImage::Format_RGB32);
        painted.fill(Qt::white);
        {
            QPainter painter(&painted);
            graph.draw(painter, QRectF(QPointF(0.0, 0.0), QSizeF(c.size)));
        }
        int differ = 0;
        for (int y = 0; y < c.size.height(); ++y) {
            for (int x = 0; x < c.size.width(); ++x)
                differ += byHand.pixel(x, y) != painted.pixel(x, y);
        }
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(GraphDrawingTest, ScaleBelowOneDrawsOneDay) {
    host.graphSettings.scale = 1;
    const QImage day = draw(8, 0, {500, 180});
    for (int scale : {0, -3}) {
        host.graphSettings.scale = scale;
        station.reads = 0;
        EXPECT_EQ(draw(8, 0, {500, 180}), day) << scale;
        EXPECT_LT(station.reads.load(), 3 * 1440);
    }
}

TEST_F(GraphDrawingTest, JpegQualityIsNinety) {
    QNDGraph graph(host);
    graph.initWithController(1, 0);
    graph.set_display_length();
    const QByteArray jpeg = graph.getAsJPEG({500, 180});
    ASSERT_TRUE(jpeg.startsWith("\xff\xd8"));
    QTemporaryDir dir;
    QFile file(dir.filePath("graph.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();
    QProcess identify;
    identify.start("identify", {"-format", "%Q %w %h", file.fileName()});
    ASSERT_TRUE(identify.waitForFinished(60000)) << "identify (ImageMagick) is needed";
    EXPECT_EQ(identify.readAllStandardOutput().trimmed(), "90 500 180");
}

TEST_F(GraphDrawingTest, WebPicturesFromSeveralThreadsEqualOneAtATime) {
    host.graphSettings.filter = 0.6f;  // smoothing on: each line has its own value
    host.graphSettings.scale = 1;
    WebGraphView web(host);
    const DataTypeCode codes[] = {1, 5, 6, 7, 8};
    std::map<std::pair<int, int>, QByteArray> serial;
    for (DataTypeCode code : codes) {
        for (int location : {0, 1, 2})
            serial[{code, location}] = web.webGraphViewDraw(code, location);
    }
    QNDGraph screen(host);
    screen.initWithController(1, -1);
    screen.set_display_length();
    const QImage screenSerial = screen.render({600, 220});

    std::atomic<int> mismatches{0};
    const auto pages = [&](int seed) {
        for (int round = 0; round < 6; ++round) {
            for (size_t i = 0; i < std::size(codes); ++i) {
                const DataTypeCode code = codes[(i + seed) % std::size(codes)];
                const int location = (round + seed) % 3;
                if (web.webGraphViewDraw(code, location) != serial[{code, location}]) ++mismatches;
            }
        }
    };
    std::thread first(pages, 0);
    std::thread second(pages, 2);
    for (int i = 0; i < 10; ++i) {
        if (screen.render({600, 220}) != screenSerial) ++mismatches;
    }
    first.join();
    second.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_TRUE(web.webGraphViewDraw(1, 3).isEmpty());
    EXPECT_TRUE(web.webGraphViewDraw(1, -1).isEmpty());
}

// ---- time labels ----

QString icuFormat(double seconds, const char* pattern, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat f(icu::UnicodeString::fromUTF8(pattern), icu::Locale(locale), status);
    EXPECT_TRUE(U_SUCCESS(status));
    icu::UnicodeString out;
    f.format(seconds * 1000.0, out);
    std::string utf8;
    out.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

QString cFormat(double seconds, const char* pattern) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[32];
    return QString::fromLatin1(buffer,
                               static_cast<qsizetype>(std::strftime(buffer, 32, pattern, &tm)));
}

TEST(GraphLabelsTest, TextsInTwoLocales) {
    qnd::test::ScopedTimeZone zone("Europe/Berlin");
    for (const char* locale : {"en", "de"}) {
        SCOPED_TRACE(locale);
        const graphtext::GraphDateFormats f{QString::fromLatin1(locale)};
        for (double t : {kNewest, kNewest - 6.5 * 86400, kNewest + 0.4 * 86400}) {
            EXPECT_EQ(graphtext::hourLabel(t, false, f), icuFormat(t, "h:mm a", locale));
            EXPECT_EQ(graphtext::hourLabel(t, true, f), cFormat(t, "%H:%M"));
            EXPECT_EQ(graphtext::dayLabel(t, 34, 7, f), cFormat(t, "%d"));
            EXPECT_EQ(graphtext::dayLabel(t, 35, 7, f), icuFormat(t, "EEE", locale));
            EXPECT_EQ(graphtext::dayLabel(t, 79, 14, f), icuFormat(t, "d LLL", locale));
            EXPECT_EQ(graphtext::dayLabel(t, 80, 7, f), icuFormat(t, "EEE d LLL", locale));
        }
    }
}

TEST(GraphLabelsTest, GridAndLabelPlaces) {
    qnd::test::ScopedTimeZone zone("Europe/Berlin");
    const graphtext::GraphDateFormats f{QStringLiteral("en")};
    struct Case {
        const char* name;
        int scale;
        double width;
        int lines;
        double lineGap;  ///< whole part of the distance of the first two lines
        int labels;
        QString firstText;
    };
    const Case cases[] = {
        {"week, 700 wide", 7, 700, 7, 96, 7, icuFormat(kNewest - 6 * 86400, "EEE d LLL", "en")},
        {"50 days, 700 wide", 50, 700, 50, 13, 13, icuFormat(kNewest - 49 * 86400, "d LLL", "en")},
        {"one day, 650 wide", 1, 650, 11, 52, 6, icuFormat(kNewest, "h:mm a", "en")},
        {"one day, 1300 wide", 1, 1300, 23, 53, 24, icuFormat(kNewest, "h:mm a", "en")},
        {"three days: no first line to label from", 3, 600, 2, 0, 0, {}},
        {"300 days", 300, 20000, 300, 66, 300, icuFormat(kNewest - 299 * 86400, "d LLL", "en")},
        {"300 days, 8000 wide", 300, 8000, 300, 26, 150,
         icuFormat(kNewest - 299 * 86400, "d LLL", "en")},
        {"300 days, 2000 wide", 300, 2000, 300, 6, 75, cFormat(kNewest - 299 * 86400, "%d")},
        {"300 days, 1400 wide: no room", 300, 1400, 300, 4, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF bounds(0, 0, c.width, 200);
        const std::vector<double> lines =
            graphgrid::verticalLines(bounds, c.scale == 1 ? 4 : c.scale, kNewest);
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(), [](double x) { return !std::isnan(x); }),
            c.lines);
        if (c.lineGap > 0) {
            const size_t a = c.scale == 1 ? 1 : 0;
            EXPECT_EQ(std::floor(lines[a + 1] - lines[a]), c.lineGap);
        }
        const std::vector<graphgrid::Label> labels =
            graphgrid::timeLabels(bounds, c.scale, kNewest, lines, false, f);
        EXPECT_EQ(static_cast<int>(labels.size()), c.labels);
        if (!labels.empty()) {
            EXPECT_EQ(labels.front().text, c.firstText);
        }
    }
    // The week's midnights: 15:37 is 503 minutes before midnight.
    const std::vector<double> week = graphgrid::verticalLines(QRectF(0, 0, 700, 200), 7, kNewest);
    EXPECT_NEAR(week[0], 26 + 503.0 * 674 / (1440 * 7), 1e-9);
    // The one-day labels: the first at the right edge shows the scrolled minute.
    const std::vector<graphgrid::Label> day =
        graphgrid::timeLabels(QRectF(0, 0, 650, 200), 1, kNewest, {}, false, f);
    EXPECT_NEAR(day.front().x, 26 + 624 - 38, 1e-9);
}

TEST(GraphLabelsTest, OneDayLabelsNameTheWallClockHoursTheLineStepsThrough) {
    // The line steps one stored minute per minute of the wall clock, so the hour
    // labels must too: on the days the clock moves, 3600 seconds per label would put
    // "1:00 AM" twice (autumn) or leave it out (spring), and every label before it
    // an hour away from the minutes drawn above it.
    qnd::test::ScopedTimeZone zone("Europe/London");
    const graphtext::GraphDateFormats f{QStringLiteral("en")};
    const struct {
        const char* name;
        double scrolled;  ///< 12:00 local on the day
    } cases[] = {
        {"an ordinary day", 1792494000.0},
        {"the autumn change", 1792929600.0},
        {"the spring change", 1806231600.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<graphgrid::Label> labels =
            graphgrid::timeLabels(QRectF(0, 0, 1300, 200), 1, c.scrolled, {}, true, f);
        ASSERT_EQ(labels.size(), 24u);
        for (size_t k = 0; k < labels.size(); ++k) {
            const int hour = (12 - static_cast<int>(k) + 24) % 24;
            EXPECT_EQ(labels[k].text, QString::asprintf("%02d:00", hour)) << k;
        }
    }
}

TEST(GraphTextsTest, KeyTitles) {
    struct Case {
        DataTypeCode code;
        int units;
        bool firstLocation;
        float maximum;
        const char* title;
        const char* format;
    };
    const Case cases[] = {
        {1, 0, true, 20, "Temperature °C", "%.0f"},
        {11, 1, true, 20, "Internal Temperature °F", "%.0f"},
        {4, 0, true, 1010, "Pressure mb", "%.0f"},
        {4, 1, true, 31, "Pressure inHg", "%.1f"},
        {9, 0, true, 100, "Relative Humidity %", "%.0f"},
        {4, 2, true, 1030, "Pressure hPa", "%.0f"},
        {7, 0, true, 50, "Precipitation mm/h", "%.1f"},
        {7, 0, true, 100, "Precipitation mm/h", "%.0f"},
        {7, 1, true, 1, "Precipitation in/h", "%.2f"},
        {7, 2, true, 1, nullptr, nullptr},
        {8, 1, true, 1, "Precipitation in/day", "%.2f"},
        {5, 0, true, 30, "Wind Speed km/h", "%.0f"},
        {5, 3, false, 30, "Wind Speed m/s", "%.0f"},
        {5, 4, true, 30, nullptr, nullptr},
        {6, 0, true, 0, "Wind Direction °", nullptr},
        {12, 0, true, 30, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << "/" << c.units);
        const graphtext::KeyText k =
            graphtext::keyText(c.code, c.units, c.firstLocation, c.maximum);
        EXPECT_EQ(k.titleKey ? graphtext::lookUp(k.titleKey) : QString(),
                  c.title ? QString::fromUtf8(c.title) : QString());
        EXPECT_STREQ(k.format, c.format);
    }
    EXPECT_EQ(graphtext::localeId(), "en");
}

}  // namespace
