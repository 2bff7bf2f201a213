// A thermometer and a dial drawn whole, compared with reference pictures of our own
// (tests/gauges/reference/): catches any change in how the instruments look, the
// shadows, the fonts and the coordinate conversion included.

#include <gtest/gtest.h>

#include <QLocale>

#include "gauges/gauges_fixture.h"
#include "gauges/panel/BarometerDial.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/QMThermometer.h"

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

}  // namespace
