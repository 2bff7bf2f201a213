// The panel's layout: the picture rectangles, which parts a frame redraws, and the
// communication footer (its quality never "nan").

#include "gauges/panel/PanelLayout.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <vector>

namespace {

using PanelLayout::Dial;
using PanelLayout::FrameState;
using PanelLayout::GaugePicture;
using PanelLayout::Thermometer;

// The solar gauges widen the frame by 140, the distance from one dial to the next, and move the
// row of thermometers 27 to the right.
TEST(PanelLayoutTest, FrameSizeFollowsTheSolarGauges) {
    EXPECT_EQ(PanelLayout::frameSize(true), QSize(860, 400));
    EXPECT_EQ(PanelLayout::frameSize(false), QSize(720, 400));
    EXPECT_EQ(PanelLayout::thermosX(true), 45.0);
    EXPECT_EQ(PanelLayout::thermosX(false), 18.0);
    EXPECT_EQ(PanelLayout::footerX(true), 190.0);
    EXPECT_EQ(PanelLayout::footerX(false), 110.0);
}

TEST(PanelLayoutTest, PictureRectangles) {
    struct Case {
        GaugePicture picture;
        QRectF withSolar;
        QRectF withoutSolar;
    };
    const QSizeF solar(860, 400);
    const QSizeF plain(720, 400);
    // Dials lie 140 apart and keep their place in both layouts. Thermometers lie 80 apart and
    // start 14 left of thermosX(): 45 - 14 = 31 with the solar gauges and 18 - 14 = 4 without.
    const std::vector<Case> cases = {
        {GaugePicture::WindDirection, {18, 250, 130, 148}, {18, 250, 130, 148}},
        {GaugePicture::WindSpeed, {158, 250, 130, 148}, {158, 250, 130, 148}},
        {GaugePicture::WindRun, {298, 250, 130, 148}, {298, 250, 130, 148}},
        {GaugePicture::Barometer, {438, 250, 130, 148}, {438, 250, 130, 148}},
        {GaugePicture::CloudBase, {578, 250, 130, 148}, {578, 250, 130, 148}},
        {GaugePicture::Solar, {718, 250, 130, 148}, {718, 250, 130, 148}},
        {GaugePicture::OutsideTemp, {31, 24, 73, 208}, {4, 24, 73, 208}},
        {GaugePicture::Dewpoint, {111, 24, 73, 208}, {84, 24, 73, 208}},
        {GaugePicture::WindChill, {191, 24, 73, 208}, {164, 24, 73, 208}},
        {GaugePicture::HeatIndex, {271, 24, 73, 208}, {244, 24, 73, 208}},
        {GaugePicture::OutsideHumidity, {351, 24, 73, 208}, {324, 24, 73, 208}},
        {GaugePicture::InsideTemp, {431, 24, 73, 208}, {404, 24, 73, 208}},
        {GaugePicture::InsideHumidity, {511, 24, 73, 208}, {484, 24, 73, 208}},
        {GaugePicture::Rain1H, {591, 24, 73, 208}, {564, 24, 73, 208}},
        {GaugePicture::Rain24H, {671, 24, 73, 208}, {644, 24, 73, 208}},
        {GaugePicture::UV, {751, 24, 73, 208}, {724, 24, 73, 208}},
        // The whole panel above its footer (y 20 to H), and the whole panel.
        {GaugePicture::All, {0, 20, 860, 380}, {0, 20, 720, 380}},
        {GaugePicture::AllWithCommsCounts, {0, 0, 860, 400}, {0, 0, 720, 400}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelLayout::pictureRect(c.picture, true, solar), c.withSolar)
            << static_cast<int>(c.picture);
        EXPECT_EQ(PanelLayout::pictureRect(c.picture, false, plain), c.withoutSolar)
            << static_cast<int>(c.picture);
    }
}

// A panel at rest: each display value set here equals its target, and the pressure equals the 1013
// that the frame states below give as last drawn. Fields not set keep their defaults, which the
// tests rely on being at rest too.
PanelValues settled() {
    PanelValues v;
    v.external_temperature = v.external_temperature_display = 12.0f;
    v.relative_pressure = 1013.0f;
    v.external_winddirection = v.external_winddirection_display = 200.0f;
    v.external_winddirection_average = v.external_winddirection_average_display = 200.0f;
    return v;
}

TEST(PanelLayoutTest, ASettledPanelRedrawsOnlyTheWindRunAndTheFooter) {
    const PanelValues v = settled();
    struct Case {
        int draw_count;
        bool windRun;
        bool footer;
    };
    // The footer tests the count plus one, so 59 + 1 = 60 shows it, while the wind run tests the
    // count itself and follows one frame later, at 60.
    const std::vector<Case> cases = {
        {1, false, true},    // the footer shows on the first two frames
        {2, false, false},   //
        {59, false, true},   // the footer on every 60th frame counted after drawing
        {60, true, false},   // the wind run on every 60th frame counted before
        {61, false, false},  //
        {119, false, true},  //
        {120, true, false},  //
    };
    for (const Case& c : cases) {
        // The frame state holds, in order, the draw count, whether this is a picture, whether it
        // is an erase, whether the solar gauges are shown, and the pressure last drawn.
        const auto parts = PanelLayout::partsToDraw(v, {c.draw_count, false, false, true, 1013.0f});
        EXPECT_EQ(parts.dial(Dial::WindRun), c.windRun) << c.draw_count;
        EXPECT_EQ(parts.footer, c.footer) << c.draw_count;
        for (const Dial d : {Dial::WindDirection, Dial::WindSpeed, Dial::Solar, Dial::Barometer,
                             Dial::CloudBase}) {
            EXPECT_FALSE(parts.dial(d)) << c.draw_count << " dial " << static_cast<int>(d);
        }
        for (bool t : parts.thermometers) EXPECT_FALSE(t) << c.draw_count;
    }
}

TEST(PanelLayoutTest, EverythingOnAFullRedraw) {
    const PanelValues v = settled();
    // Each of the three states has just one reason for a full redraw. 37 is neither a multiple of
    // 60 nor one below it, so the periodic redraws cannot account for the result.
    const std::vector<FrameState> full = {
        {0, false, false, true, 1013.0f},  // the first frame after a full redraw
        {37, true, false, true, 1013.0f},  // a picture
        {37, false, true, true, 1013.0f},  // an erase
    };
    for (const FrameState& f : full) {
        const auto parts = PanelLayout::partsToDraw(v, f);
        for (bool d : parts.dials) EXPECT_TRUE(d) << f.draw_count;
        for (bool t : parts.thermometers) EXPECT_TRUE(t) << f.draw_count;
    }
}

TEST(PanelLayoutTest, MovingValuesRedrawTheirInstrumentsOnly) {
    struct Case {
        const char* what;
        void (*change)(PanelValues&);
        Dial dial;
        bool dialMoves;
    };
    // The direction's limit lies between 0.029 and 0.05. The average speed is moved below its
    // target, so the size of the difference must count and not its sign. The solar case changes
    // the target that both solar display values follow. The barometer compares with the pressure
    // last drawn, as it has no display value here.
    const std::vector<Case> cases = {
        {"direction just inside",
         [](PanelValues& v) { v.external_winddirection_display += 0.029f; }, Dial::WindDirection,
         false},
        {"direction moving", [](PanelValues& v) { v.external_winddirection_display += 0.05f; },
         Dial::WindDirection, true},
        {"average speed moving",
         [](PanelValues& v) { v.external_windspeed_average_display = -0.05f; }, Dial::WindSpeed,
         true},
        {"solar average moving", [](PanelValues& v) { v.solar = 10.0f; }, Dial::Solar, true},
        {"pressure changed", [](PanelValues& v) { v.relative_pressure = 1013.1f; }, Dial::Barometer,
         true},
        {"cloud base within 1", [](PanelValues& v) { v.cloud_base_display = 0.9f; },
         Dial::CloudBase, false},
        {"cloud base beyond 1", [](PanelValues& v) { v.cloud_base_display = 1.5f; },
         Dial::CloudBase, true},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh settled panel, so exactly one thing moves at a time.
        PanelValues v = settled();
        c.change(v);
        // A count of 5 falls on none of the periodic redraws, so only the changed value can cause
        // one.
        const auto parts = PanelLayout::partsToDraw(v, {5, false, false, true, 1013.0f});
        EXPECT_EQ(parts.dial(c.dial), c.dialMoves) << c.what;
        // Counting the dials shows that a moving value redraws its own dial and no other.
        int dials = 0;
        for (bool d : parts.dials) dials += d;
        EXPECT_EQ(dials, c.dialMoves ? 1 : 0) << c.what;
    }

    // Thermometers by their tolerances: 0.003 for temperatures, 0.001 for rain.
    PanelValues v = settled();
    // 0.002 away from the target of 12, inside the 0.003 allowed for temperatures.
    v.external_temperature_display = 12.002f;
    // 0.0015 is beyond the 0.001 allowed for rain but would be inside the temperature tolerance,
    // so this also shows that the two are kept apart.
    v.external_precipitation_h = 0.0015f;
    const auto parts = PanelLayout::partsToDraw(v, {5, false, false, true, 1013.0f});
    EXPECT_FALSE(parts.thermometer(Thermometer::OutsideTemperature));
    EXPECT_TRUE(parts.thermometer(Thermometer::RainRate));
}

TEST(PanelLayoutTest, WithoutTheSolarGaugesTheSolarDialAndUvAreNeverDrawn) {
    PanelValues v = settled();
    v.solar = 500.0f;
    v.uv = 5.0f;
    // The first state asks for a full redraw in every way, and the second leaves it to the values,
    // which are far from their displays. Hidden gauges must stay out in both.
    for (const FrameState& f :
         std::vector<FrameState>{{0, true, true, false, 0.0f}, {3, false, false, false, 1013.0f}}) {
        const auto parts = PanelLayout::partsToDraw(v, f);
        EXPECT_FALSE(parts.dial(Dial::Solar));
        EXPECT_FALSE(parts.thermometer(Thermometer::UV));
    }
    EXPECT_EQ(PanelLayout::thermometerPoint(Thermometer::OutsideTemperature, false),
              QPointF(18, 30));
    // UV is the tenth thermometer: 45 + 9 * 80 = 765.
    EXPECT_EQ(PanelLayout::thermometerPoint(Thermometer::UV, true), QPointF(765, 30));
}

TEST(PanelLayoutTest, Quality) {
    struct Case {
        std::uint32_t good, bad, implausible;
        float quality;
    };
    // The quality is the good reads less both kinds of error, as a share of the good reads: (1000
    // - 5 - 5) / 1000 is 99 percent. In the last case the errors add up to 8000000000; wrapped at
    // 32 bits they would be 3705032704, less than the good reads, and the quality would come out
    // near 7 percent instead of 0.
    const std::vector<Case> cases = {
        {1000, 5, 5, 99.0f},
        {10, 20, 0, 0.0f},  // more errors than good reads: 0, never negative
        {1, 1, 0, 0.0f},    // the counters a new panel starts with
        {50, 0, 0, 100.0f},
        {0, 0, 0, 0.0f},  // no read at all yet: 0, not a division of nothing by nothing
        {0, 3, 0, 0.0f},
        {4000000000u, 4000000000u, 4000000000u, 0.0f},  // sums never wrap
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(PanelLayout::quality(c.good, c.bad, c.implausible), c.quality)
            << c.good << " " << c.bad << " " << c.implausible;
    }
}

TEST(PanelLayoutTest, FooterTexts) {
    // A default-constructed QLocale takes the current default, kept here to be put back at the
    // end.
    const QLocale saved;
    // Fixes the decimal sign, so the expected texts do not depend on the locale of the machine.
    QLocale::setDefault(QLocale::c());
    PanelValues v;
    v.good_comms = 1000;
    v.bad_comms = 5;
    v.implausible_data = 5;
    const auto texts = PanelLayout::footerTexts(v, 190.0);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, QStringLiteral("Good Data: 1000"));
    EXPECT_EQ(texts[1].text, QStringLiteral("Serial Error: 5"));
    EXPECT_EQ(texts[2].text, QStringLiteral("Sensor Error: 5"));
    EXPECT_EQ(texts[3].text, QStringLiteral("Quality: 99.00%"));
    EXPECT_EQ(texts[0].at, QPointF(190, 6));
    EXPECT_EQ(texts[3].at, QPointF(610, 6));
    // The strip starts at the footer's x and is 720 - 110 - 70 = 540 wide, so it ends 70 before
    // the frame's right edge.
    EXPECT_EQ(PanelLayout::footerStrip(110.0, 720.0), QRectF(110, 6, 540, 11));

    // Before any read has been counted the footer still reads as a number.
    v.good_comms = v.bad_comms = v.implausible_data = 0;
    // With no good reads the share would be 0 / 0, which is NaN in floating point and would be
    // printed as such.
    const QString quality = PanelLayout::footerTexts(v, 110.0)[3].text;
    EXPECT_EQ(quality, QStringLiteral("Quality: 0.00%"));
    EXPECT_FALSE(quality.contains(QStringLiteral("nan"), Qt::CaseInsensitive));

    // The user's decimal sign.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    v.good_comms = 1000;
    v.bad_comms = 5;
    v.implausible_data = 5;
    EXPECT_EQ(PanelLayout::footerTexts(v, 110.0)[3].text, QStringLiteral("Quality: 99,00%"));
    QLocale::setDefault(saved);
}

}  // namespace
