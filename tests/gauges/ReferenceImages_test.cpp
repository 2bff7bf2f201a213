// A thermometer, a dial and the whole panel drawn, compared with reference pictures
// of our own (tests/gauges/reference/): catches any change in how the instruments
// look or where the panel puts them, the shadows, the fonts, the footer and the
// coordinate conversion included.

#include <gtest/gtest.h>

#include <QLocale>

#include "gauges/gauges_fixture.h"
#include "gauges/panel/BarometerDial.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/QMThermometer.h"
#include "gauges/panel_fixture.h"

namespace {

class ReferenceImagesTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

TEST_F(ReferenceImagesTest, Thermometer) {
    QMThermometer thermometer;
    thermometer.InitWithRect(QRectF(0, 0, 50, 200), 0.0f, 20.0f, 0.0f,
                             QStringLiteral("External Temperature"), 1.0f, DataType::Temperature);
    thermometer.resetMinMax(-4.2f, 14.8f);
    // The outside-temperature picture's rectangle, at the thermometer row's point.
    const QRectF picture(31, 24, 73, 208);
    const QImage image = gaugetest::render(picture, [&](GaugeCanvas& c) {
        thermometer.Draw(c, QPointF(45, 30), -2.5f, -2.5f, GaugeLook());
    });
    EXPECT_TRUE(gaugetest::matchesReference(image, QStringLiteral("thermometer")));
}

TEST_F(ReferenceImagesTest, BarometerDial) {
    BarometerDial dial;
    dial.loadToday(1008.0f, 1015.0f);
    dial.takePressure(1013.2f);
    // The barometer picture's rectangle of a panel 400 points high.
    const QRectF picture(438, 250, 130, 148);
    const QImage image = gaugetest::render(picture, [&](GaugeCanvas& c) {
        dial.draw(c, QPointF(440, 260), 120, {1013.2f, 1.5f, false}, GaugeLook());
    });
    EXPECT_TRUE(gaugetest::matchesReference(image, QStringLiteral("barometer")));
}

TEST_F(ReferenceImagesTest, Panel) {
    paneltest::ClockScope time(1.7e9);
    paneltest::PanelRig rig(false, QStringLiteral("reference"), true);
    rig.host.redrawPanel = rig.panel.get();
    rig.host.pressure3HoursAgo = 1011.7f;
    for (int degree = 180; degree < 300; ++degree) {
        rig.host.windRun.windrun_buckets[degree] = 0.3f * static_cast<float>(300 - degree);
    }
    rig.host.windRun.windrun_max = 36.0f;
    MinMaxStruct today;
    today.min_temp = 6.1f, today.max_temp = 13.4f;
    today.min_dew = 4.0f, today.max_dew = 8.2f;
    today.min_windchill = 3.5f, today.max_windchill = 13.4f;
    today.min_heatindex = 6.1f, today.max_heatindex = 13.4f;
    today.min_rh = 64.0f, today.max_rh = 93.0f;
    today.min_int_temp = 19.0f, today.max_int_temp = 21.5f;
    today.min_int_hum = 40.0f, today.max_int_hum = 48.0f;
    today.min_precipitation = 0.0f, today.max_precipitation = 0.8f;
    today.min_cum_precipitation = 0.0f, today.max_cum_precipitation = 0.6f;
    today.min_pressure = 1009.8f, today.max_pressure = 1014.0f;
    today.min_cloudbase = 1500.0f, today.max_cloudbase = 2600.0f;
    today.max_solar_radiation = 310.0f;
    today.max_uv = 3.0f;
    rig.panel->setMinMax(today);
    rig.panel->updateData(paneltest::fullReading());
    // The values settle without drawing, then a full redraw; it moves the rain
    // columns a little off their values, and the next ticks draw them back.
    rig.panel->stopGaugesTimer();
    for (int i = 0; i < 60000; ++i) rig.panel->integrationTick();
    rig.panel->startGaugesTimer();
    rig.panel->force_redraw(0);
    time.tick(200);
    EXPECT_TRUE(gaugetest::matchesReference(rig.panel->image(), QStringLiteral("panel")));
}

// Before a reading has given a quantity its instrument shows no value (no column,
// pointer or value text, no markers): here only the outside temperature and the
// pressure have come, as from a station with just those two sensors; the panel of
// "No Weather Station Found → Run" shows every instrument so.
TEST_F(ReferenceImagesTest, PanelWithOnlySomeQuantitiesRead) {
    paneltest::ClockScope time(1.7e9);
    paneltest::PanelRig rig(false, QStringLiteral("reference-partial"), true);
    rig.host.redrawPanel = rig.panel.get();
    rig.host.pressure3HoursAgo = 1011.7f;
    MinMaxStruct today;
    today.min_temp = 6.1f, today.max_temp = 13.4f;
    today.min_pressure = 1009.8f, today.max_pressure = 1014.0f;
    rig.panel->setMinMax(today);
    WeatherReading r;
    r.ext_temperature_in_C = 12.5f;
    r.got_ext_temperature = true;
    r.rel_pressure_in_MB = 1013.2f;
    r.got_rel_pressure = true;
    r.good_comms = 10;
    r.got_comms = true;
    rig.panel->updateData(r);
    rig.panel->stopGaugesTimer();
    for (int i = 0; i < 60000; ++i) rig.panel->integrationTick();
    rig.panel->startGaugesTimer();
    rig.panel->force_redraw(0);
    time.tick(200);
    EXPECT_TRUE(
        gaugetest::matchesReference(rig.panel->image(), QStringLiteral("panel-partial-reading")));
}

}  // namespace
