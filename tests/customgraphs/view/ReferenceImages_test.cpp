// Whole custom graphs drawn and compared with reference pictures of our own
// (tests/customgraphs/view/reference/): catches a change in where the grid, the
// day lines, the time labels, the scales, the curves, fills, gradients, shadows,
// the title and the key go. Time zone and locale are pinned.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

#include "customgraphs/view/CustomGraphView.h"
#include "support/FakeCustomGraphHost.h"
#include "support/ReferenceImage.h"
#include "support/ScopedTimeZone.h"
#include "support/TestSupport.h"

namespace {

::testing::AssertionResult matchesReference(const QImage& image, const QString& name) {
    return qnd::test::matchesReferenceImage(image,
                                            QStringLiteral("tests/customgraphs/view/reference"),
                                            name, QStringLiteral("customgraph-actual-"));
}

class CustomGraphReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        // 2026-06-10 14:30 local time.
        host.station.lastSample = 1781094600.0;
        host.station.value = [](DataTypeCode code, int i) {
            const double t = i / 240.0;
            switch (code) {
                case 1:
                    return static_cast<float>(15.0 + 6.0 * std::sin(t));
                case 4:
                    return static_cast<float>(1012.0 + 4.0 * std::cos(t / 3.0));
                default:
                    return static_cast<float>(60.0 + 25.0 * std::sin(t / 2.0));
            }
        };
        host.station.modDay = [](int i) { return ((870 - i) % 1440 + 1440) % 1440; };
        host.station.rainCounter = [](int i) { return i < 300 ? 40.0f - 0.02f * i : 34.0f; };
        host.axes = {
            {1, {5.0f, 25.0f}}, {4, {1005.0f, 1020.0f}}, {9, {0.0f, 100.0f}}, {8, {0.0f, 10.0f}}};
    }
    void TearDown() override { QLocale::setDefault(saved_); }

    CustomGraphSettings settings() const {
        CustomGraphSettings s;
        s.name = QStringLiteral("Garden");
        s.seriesCodes = {0, 1, 4, 9, 8};
        s.seriesNames = {QString(), "Temperature", "Pressure", "Humidity", "Rain today"};
        s.lineWidths = {2.0f, 1.5f, 1.0f};
        s.lightDistance = 4.0f;
        s.shadowAngle = 0.785398f;
        return s;
    }

    qnd::test::ScopedTimeZone zone{"Europe/Berlin"};
    FakeCustomGraphHost host;

private:
    QLocale saved_;
};

TEST_F(CustomGraphReferenceTest, ThreeDaysWithShadowDashesAndAGradientFill) {
    CustomGraphSettings s = settings();
    s.period = 5;
    s.series = {1, 2, 3};
    s.styles = {0, 1, 3};
    s.shadows = {true, false, false};
    s.useGradients = true;
    host.unitChoices.timeUnits = 1;
    CustomGraphView view(&host, QSize(600, 300));
    view.setSettings(s);
    EXPECT_TRUE(matchesReference(view.render(), QStringLiteral("three-days")));
}

TEST_F(CustomGraphReferenceTest, OneHourOfRainOnADarkBackgroundWithTwelveHourLabels) {
    CustomGraphSettings s = settings();
    s.period = 0;
    s.series = {4, 0, 1};
    s.styles = {3, 0, 2};
    s.background = QColor::fromRgbF(0.2f, 0.25f, 0.3f);
    s.colours[0] = QColor::fromRgbF(0.3f, 0.3f, 0.9f);
    s.colours[2] = QColor::fromRgbF(0.25f, 0.3f, 0.3f);  // close to the background
    s.lineWidths = {1.0f, 1.0f, 2.0f};
    CustomGraphView view(&host, QSize(399, 240));
    view.setSettings(s);
    EXPECT_TRUE(matchesReference(view.render(), QStringLiteral("one-hour-rain")));
}

// Only readings are drawn: the curves break over three hours with nothing stored
// (minutes 200 to 379), join the readings of every tenth minute across the copies
// between them (600 to 700), and the humidity, which the minutes 900 to 1000 do not
// hold, breaks there alone; the day's rain too breaks over the empty hours.
TEST_F(CustomGraphReferenceTest, ADayOfGapsCopiesAndAQuantityNotHeld) {
    host.station.validation = [](int i) {
        if (i >= 200 && i < 380) return 0;
        if (i >= 600 && i <= 700 && i % 10 != 0) return 16;
        return 4;
    };
    const auto weather = host.station.value;
    host.station.value = [weather](DataTypeCode code, int i) {
        if (i >= 200 && i < 380) return 10.0f;  // what an empty minute answers
        if (i >= 600 && i <= 700) return weather(code, i + (10 - i % 10) % 10);
        return weather(code, i);
    };
    host.station.held = [](DataTypeCode code, int i) { return code != 9 || i < 900 || i > 1000; };
    CustomGraphSettings s = settings();
    s.period = 4;
    s.series = {1, 3, 4};
    s.styles = {0, 3, 0};
    s.shadows = {true, false, false};
    CustomGraphView view(&host, QSize(600, 300));
    view.setSettings(s);
    EXPECT_TRUE(matchesReference(view.render(), QStringLiteral("day-without-readings")));
}

}  // namespace
