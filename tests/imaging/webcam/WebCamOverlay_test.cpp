// The weather overlay: its texts, where they land on the picture (measured from
// the bottom-left corner), and whole drawings compared with reference pictures of
// our own (tests/imaging/webcam/reference; README.md there says how to make them
// again).

#include "imaging/webcam/WebCamOverlay.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <limits>

#include "imaging/webcam/webcam_fixture.h"
#include "support/FakeWebCamFilesHost.h"
#include "support/ReferenceImage.h"

namespace {

namespace wc = qnd::webcam;
namespace fx = qnd::test::webcam;

/// The readings every overlay test shows.
void setReadings(qnd::test::FakeWebCamFilesHost& host) {
    host.values = {{DataType::Temperature, 12.34},
                   {DataType::Dewpoint, 8.1},
                   {DataType::Humidity, 87.0},
                   {DataType::Pressure, 1013.25},
                   {DataType::AverageWindSpeed, 5.5},
                   {DataType::Gust, 14.0},
                   {DataType::AverageWindDirection, 202.4},
                   {DataType::RainRate, 0.25},
                   {DataType::Rain24Hours, 3.5}};
    host.deltas = {-1.5, 0.4, 3.0, -2.4, 1.25, -4.0, 30.0, 0.1, 0.2};
}

wc::OverlaySettings plainSettings() {
    wc::OverlaySettings s;
    s.header = QStringLiteral("Hilltop Station");
    s.windUnits = 0;
    return s;
}

class WebCamOverlay : public ::testing::Test {
protected:
    qnd::test::FakeWebCamFilesHost host_;
    void SetUp() override { setReadings(host_); }

    QImage drawn(QSize size, const wc::OverlaySettings& settings, wc::PictureState state = {},
                 bool weatherService = false) {
        QImage picture = fx::scenePicture(size.width(), size.height());
        wc::addOverlay(picture, host_, settings, state, weatherService);
        return picture;
    }
};

::testing::AssertionResult matchesReference(const QImage& image, const QString& name) {
    return qnd::test::matchesReferenceImage(image, QStringLiteral("tests/imaging/webcam/reference"),
                                            name, QStringLiteral("webcam_overlay_"));
}

TEST(WebCamOverlayTexts, FormatsFillTheirConversionsInTurn) {
    struct Case {
        const char* format;
        QStringList values;
        const char* expected;
    };
    const Case cases[] = {
        {"Temperature:%3.1f", {"12.3"}, "Temperature:12.3"},
        {"Pressure:%4.2f (%3.2f)", {"1013.25", "-2.40"}, "Pressure:1013.25 (-2.40)"},
        {"Wind Direction:%@", {"North"}, "Wind Direction:North"},
        {"webcam%i.jpg", {"320"}, "webcam320.jpg"},
        {"100%% of %@", {"it"}, "100% of it"},
        // A table entry asking for more than is given reads nothing beyond it.
        {"%@ and %@ and %s", {"one"}, "one and  and "},
        {"ends in %", {}, "ends in %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wc::fillFormat(QString::fromUtf8(c.format), c.values),
                  QString::fromUtf8(c.expected))
            << c.format;
    }
}

TEST(WebCamOverlayTexts, FontBandsByWholeWidth) {
    struct Case {
        int width, pixels, step, base;
    };
    for (const Case& c :
         {Case{320, 9, 11, 95}, Case{599, 9, 11, 95}, Case{600, 12, 14, 120},
          Case{999, 12, 14, 120}, Case{1000, 16, 18, 160}, Case{1600, 16, 18, 160}}) {
        const wc::OverlayBand band = wc::bandForWidth(c.width);
        EXPECT_EQ(band.pixelSize, c.pixels) << c.width;
        EXPECT_EQ(band.lineStep, c.step) << c.width;
        EXPECT_EQ(band.baseLine, c.base) << c.width;
        EXPECT_EQ(wc::overlayFont(band).pixelSize(), c.pixels);
    }
}

TEST(WebCamOverlayTexts, StatusTextsByErrorAndStatus) {
    struct Case {
        int error, status;
        const char* text;
    };
    const Case cases[] = {
        {0, 2, ""},
        {0, 1, ""},
        {1, 2, "No Video From Camera"},
        {2, 2, "Couldn't Read Local File"},
        {3, 0, "Couldn't Read Remote File"},
        // Disabled wins whatever the error.
        {1, 1, "Webcam is disabled"},
        {3, 1, "Webcam is disabled"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wc::statusText(c.error, c.status), QString::fromUtf8(c.text))
            << c.error << "/" << c.status;
    }
}

TEST_F(WebCamOverlay, WeatherLinesWithAndWithoutChanges) {
    wc::OverlaySettings s = plainSettings();
    EXPECT_EQ(wc::weatherLines(host_, s),
              QStringList({"Temperature:12.3", "Dew Point:8.1", "Humidity:87", "Pressure:1013.25",
                           "Av. Wind Speed:5.50", "10 Min Gust: 14", "Wind Direction:202",
                           "Rain Rate:0.25", "Daily Rain:3.50"}));
    // The changes in brackets, a fall with its sign; a change without a valid
    // past shows none.
    s.deltas = true;
    host_.deltas.rainRate = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(wc::weatherLines(host_, s),
              QStringList({"Temperature:12.3 (-1.5)", "Dew Point:8.1 (0.4)", "Humidity:87 ( 3)",
                           "Pressure:1013.25 (-2.40)", "Av. Wind Speed:5.50 (1.25)",
                           "10 Min Gust: 14 ( -4)", "Wind Direction:202 ( 30)", "Rain Rate:0.25",
                           "Daily Rain:3.50 (0.20)"}));
}

// A station without a rain gauge or a humidity sensor: the overlay prints no made-up
// 0 for either, nor a change.
TEST_F(WebCamOverlay, AQuantityTheStationDoesNotMeasureShowsNotAvailable) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    host_.values[DataType::Humidity] = none;
    host_.values[DataType::RainRate] = none;
    host_.values[DataType::Rain24Hours] = none;
    wc::OverlaySettings s = plainSettings();
    s.deltas = true;
    const QStringList lines = wc::weatherLines(host_, s);
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QStringLiteral("Temperature:12.3 (-1.5)"));
    EXPECT_EQ(lines[2], QStringLiteral("Humidity:N/A"));
    EXPECT_EQ(lines[7], QStringLiteral("Rain Rate:N/A"));
    EXPECT_EQ(lines[8], QStringLiteral("Daily Rain:N/A"));
}

TEST_F(WebCamOverlay, CompassWordsReplaceTheDegreesWithoutAChange) {
    for (const bool deltas : {false, true}) {
        host_.compassAsked.clear();
        wc::OverlaySettings s = plainSettings();
        s.deltas = deltas;
        s.windUnits = 2;
        const QStringList lines = wc::weatherLines(host_, s);
        EXPECT_EQ(lines.at(6), QStringLiteral("Wind Direction:South South West")) << deltas;
        ASSERT_EQ(host_.compassAsked.size(), 1);
        EXPECT_DOUBLE_EQ(host_.compassAsked.first().first, 202.4);
        EXPECT_EQ(host_.compassAsked.first().second, 2);
    }
}

/// The rows of `picture` (top-left, y down) holding near-white pixels within
/// columns [x0, x1): first and last; {-1, -1} without any.
std::pair<int, int> whiteRows(const QImage& picture, int x0, int x1) {
    int first = -1, last = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = x0; x < x1; ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(WebCamOverlay, TextsLandWhereTheBottomLeftLayoutPutsThem) {
    const int W = 320, H = 240;  // 9 px: B = 95, L = 11
    const auto onBlack = [&](const wc::OverlaySettings& s, bool weatherService) {
        QImage picture(W, H, QImage::Format_RGB32);
        picture.fill(Qt::black);
        wc::addOverlay(picture, host_, s, {}, weatherService);
        return picture;
    };
    wc::OverlaySettings s = plainSettings();
    s.header.clear();
    s.time = false;
    // The weather lines from the base line 95 up from the bottom down to 7.
    const auto lines = whiteRows(onBlack(s, false), 0, W / 2);
    EXPECT_GE(lines.first, H - 95 - 11 - 1);
    EXPECT_LE(lines.first, H - 95 - 4);
    EXPECT_GE(lines.second, H - 7 - 4);
    EXPECT_LE(lines.second, H - 7 + 1);
    // The date right-aligned on the last line's row.
    s.weather = false;
    s.time = true;
    const auto date = whiteRows(onBlack(s, false), W / 2, W);
    EXPECT_GE(date.first, H - 7 - 12);
    EXPECT_LE(date.second, H - 7 + 1);
    // The weather-service time at the top right, 12 up from the top... measured
    // from the bottom: H − 12.
    const auto time = whiteRows(onBlack(s, true), W / 2, W);
    EXPECT_GE(time.first, 0);
    EXPECT_LE(time.second, 12 + 1);
    // The header at the top, centred.
    s.time = false;
    s.header = QStringLiteral("Hilltop");
    const QImage header = onBlack(s, false);
    const auto rows = whiteRows(header, 0, W);
    EXPECT_GE(rows.first, 4);
    EXPECT_LE(rows.second, 4 + 11 + 1);
    EXPECT_EQ(whiteRows(header, 0, W / 3).first, -1);
    EXPECT_EQ(whiteRows(header, 2 * W / 3, W).first, -1);
}

TEST(WebCamOverlayDrawing, TheShadowIsBlackToTheRightAndAbove) {
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    {
        QPainter painter(&picture);
        QFont font = wc::overlayFont(wc::bandForWidth(1600));
        wc::drawString(painter, font, 20, 10, QStringLiteral("I"), picture.height());
    }
    QRect white, black;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int grey = qGray(picture.pixel(x, y));
            if (grey > 220) white |= QRect(x, y, 1, 1);
            if (grey < 30) black |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(white.isNull());
    ASSERT_FALSE(black.isNull());
    EXPECT_EQ(black.right(), white.right() + 1);
    EXPECT_EQ(black.top(), white.top() - 1);
    // The line box's bottom 10 up, less the white copy's one pixel down: the
    // glyph of a capital ends on its baseline, the font's descent higher.
    EXPECT_LT(white.bottom(), picture.height() - 10 + 1);
}

TEST_F(WebCamOverlay, NothingIsDrawnWhileResizingOrWithNothingToShow) {
    const QImage plain = fx::scenePicture(320, 240);
    wc::OverlaySettings s = plainSettings();
    EXPECT_EQ(drawn({320, 240}, s, {1, true}), plain);
    EXPECT_EQ(drawn({320, 240}, s, {0, true}), plain);
    // An empty header draws none: with the weather and time off, nothing at all.
    s.weather = false;
    s.time = false;
    s.header.clear();
    EXPECT_EQ(drawn({320, 240}, s), plain);
    s.header = QStringLiteral("Hilltop");
    EXPECT_NE(drawn({320, 240}, s), plain);
}

TEST_F(WebCamOverlay, PicturesThatCannotBePaintedOnAreConvertedFirst) {
    for (const QImage::Format format : {QImage::Format_Indexed8, QImage::Format_Grayscale8}) {
        QImage picture = fx::scenePicture(320, 240).convertToFormat(format);
        const QImage before = picture.convertToFormat(QImage::Format_RGB32);
        wc::addOverlay(picture, host_, plainSettings(), {}, false);
        EXPECT_EQ(picture.format(), QImage::Format_RGB32) << format;
        EXPECT_NE(picture, before) << format;
    }
}

TEST_F(WebCamOverlay, DrawingsMatchTheirReferences) {
    wc::OverlaySettings compass = plainSettings();
    compass.windUnits = 1;
    wc::OverlaySettings changes = plainSettings();
    changes.deltas = true;
    struct Case {
        const char* name;
        QSize size;
        wc::OverlaySettings settings;
        wc::PictureState state;
        bool weatherService;
        int status;
    };
    const Case cases[] = {
        // The three font bands, the direction in compass words.
        {"band_599", {599, 449}, compass, {}, false, 2},
        {"band_600", {600, 450}, compass, {}, false, 2},
        {"band_1000", {1000, 750}, compass, {}, false, 2},
        // Degrees, with the changes in brackets.
        {"changes_600", {600, 450}, changes, {}, false, 2},
        // The header and the time only, even with the weather lines on.
        {"weather_service_600", {600, 450}, plainSettings(), {}, true, 2},
        // The status texts replace everything.
        {"status_no_video", {320, 240}, plainSettings(), {1, false}, false, 2},
        {"status_local_file", {320, 240}, plainSettings(), {2, false}, false, 2},
        {"status_remote_file", {320, 240}, plainSettings(), {3, false}, false, 2},
        {"status_disabled", {320, 240}, plainSettings(), {2, false}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.status = c.status;
        EXPECT_TRUE(matchesReference(drawn(c.size, c.settings, c.state, c.weatherService),
                                     QString::fromLatin1(c.name)));
    }
}

}  // namespace
