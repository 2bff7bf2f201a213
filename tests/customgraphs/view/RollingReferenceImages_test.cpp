// Whole rolling-statistics graphs (types 1 to 3) drawn and compared with reference
// pictures of our own: catches a change in where the hour and day lines, the time
// labels, the points of each hour, the lines, areas, gradients and shadows go. Time
// zone and locale are pinned; the statistics come from a fixed pattern with a gap
// that has none.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QLocale>
#include <cmath>

#include "customgraphs/view/CustomGraphView.h"
#include "support/FakeCustomGraphHost.h"
#include "support/ReferenceImage.h"
#include "support/ScopedTimeZone.h"

namespace {

using Query = FakeCustomGraphHost::StatsQuery;

::testing::AssertionResult matchesReference(const QImage& image, const QString& name) {
    // The directory and the prefix are fixed here, so a test gives just the picture's name.
    return qnd::test::matchesReferenceImage(image,
                                            QStringLiteral("tests/customgraphs/view/reference"),
                                            name, QStringLiteral("customgraph-actual-"));
}

/// The hour's mean of a quantity, by the sample index it ends at.
float hourly(DataTypeCode code, int index) {
    // The phase is one radian per 240 samples. Index 180 gives t = 0.75, so code 1 has a mean of
    // 15 + 6 · sin(0.75), about 19.1.
    const double t = index / 240.0;
    switch (code) {
        case 1:
            return static_cast<float>(15.0 + 6.0 * std::sin(t));
        case 4:
            return static_cast<float>(1012.0 + 4.0 * std::cos(t / 3.0));
        case 5:
            return static_cast<float>(8.0 + 5.0 * std::sin(t / 2.0));
        case 12:
            return static_cast<float>(14.0 + 7.0 * std::sin(t / 2.0));
        // Code 9 lands here and swings between 35 and 85. Like the means of the other four codes,
        // that stays inside the axis SetUp gives it.
        default:
            return static_cast<float>(60.0 + 25.0 * std::sin(t / 2.0));
    }
}

class RollingReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        host.station.lastSample = 1781094600.0;  // 2026-06-10 14:30 local time
        // Keyed by data type code, not by position in the series list. A code added to settings()
        // needs a range here and a case in hourly().
        host.axes = {{1, {5.0f, 25.0f}},
                     {4, {1005.0f, 1020.0f}},
                     {5, {0.0f, 20.0f}},
                     {12, {0.0f, 30.0f}},
                     {9, {0.0f, 100.0f}}};
        host.statsAnswer = [](const Query& q) {
            // Half a day without statistics records, two days back.
            if (q.startIndex >= 2880 && q.startIndex < 3600 && q.kind != Query::Kind::Average)
                return CustomGraphHost::kNoStatistics;
            // Averages are answered even inside the gap, since the check above lets them through.
            // Only the lowest and highest values are absent there.
            const float mean = hourly(q.code, q.startIndex);
            // The spread steps by the hour and repeats every seven: 1.5 for hour 0, 4.5 for hour
            // 6, 1.5 again for hour 7. At index 180 it is 3.0, so code 1 runs from about 16.1 to
            // 22.1. Neighbouring hours differ, which makes a point drawn at the wrong hour
            // visible.
            const float spread = 1.5f + 0.5f * static_cast<float>(q.startIndex / 60 % 7);
            switch (q.kind) {
                case Query::Kind::Lowest:
                    return mean - spread;
                case Query::Kind::Highest:
                    return mean + spread;
                default:
                    return mean;
            }
        };
    }
    void TearDown() override { QLocale::setDefault(saved_); }

    CustomGraphSettings settings(int type) const {
        CustomGraphSettings s;
        s.type = type;
        s.name = QStringLiteral("Garden");
        // A graph's series entries are positions in this list, not codes: position 2 is code 4 and
        // position 5 is code 9. The names below must keep the same order.
        s.seriesCodes = {0, 1, 4, 5, 12, 9};
        s.seriesNames = {"None",       "Ext. Temperature", "Pressure",
                         "Wind Speed", "Wind Gust",        "Ext. Humidity"};
        s.lineWidths = {2.0f, 1.5f, 1.0f};
        s.lightDistance = 4.0f;
        s.shadowAngle = 0.785398f;
        return s;
    }

    QImage draw(const CustomGraphSettings& s, QSize size) {
        CustomGraphView view(&host, size);
        view.setSettings(s);
        return view.render();
    }

    qnd::test::ScopedTimeZone zone{"Europe/Berlin"};
    FakeCustomGraphHost host;

private:
    // Takes the default locale when the fixture is built, which is before SetUp replaces it;
    // TearDown then puts that one back.
    QLocale saved_;
};

TEST_F(RollingReferenceTest, AveragesOfADayAsALineWithAShadowAndADashedLine) {
    CustomGraphSettings s = settings(1);
    s.period = 4;
    s.series = {1, 2, 0};
    s.styles = {0, 1, 0};
    s.shadows = {true, false, false};
    EXPECT_TRUE(matchesReference(draw(s, QSize(314, 232)), QStringLiteral("rolling-average-day")));
}

TEST_F(RollingReferenceTest, ExtremesOfThreeDaysFilledWithAGradientOnBothSides) {
    CustomGraphSettings s = settings(2);
    s.period = 5;
    // Positions 1 and 5, so codes 1 and 9. Three days reach back 4320 minutes, past the gap at
    // 2880 to 3599, so this picture also pins how missing extremes are drawn.
    s.series = {1, 5, 0};
    s.styles = {3, 2, 0};
    s.shadows = {true, false, false};
    s.useGradients = true;
    host.unitChoices.timeUnits = 1;
    EXPECT_TRUE(
        matchesReference(draw(s, QSize(600, 400)), QStringLiteral("rolling-extremes-three-days")));
}

TEST_F(RollingReferenceTest, ExtremesAndAveragesOfAWeekFilledAndDashed) {
    CustomGraphSettings s = settings(3);
    s.period = 6;
    s.series = {2, 3, 4};
    s.styles = {3, 1, 2};
    s.shadows = {false, true, false};
    EXPECT_TRUE(matchesReference(draw(s, QSize(600, 400)), QStringLiteral("rolling-all-week")));
}

TEST_F(RollingReferenceTest, ExtremesAndAveragesOfAnHourWithAGradient) {
    CustomGraphSettings s = settings(3);
    s.period = 0;
    s.series = {1, 0, 0};
    s.styles = {3, 0, 0};
    s.shadows = {true, false, false};
    s.useGradients = true;
    EXPECT_TRUE(matchesReference(draw(s, QSize(314, 232)), QStringLiteral("rolling-all-hour")));
}

TEST_F(RollingReferenceTest, TheWebPictureHasExactlyTheWebSize) {
    for (int type : {1, 2, 3}) {
        CustomGraphSettings s = settings(type);
        s.period = 5;
        s.series = {1, 2, 0};
        CustomGraphView view(&host, QSize(314, 232));
        view.setSettings(s);
        QByteArray jpeg = view.getAsJpeg();
        QBuffer buffer(&jpeg);
        // QImageReader opens the closed buffer itself, and size() asks for the dimensions without
        // decoding the pixels. The buffer works on the byte array in place, so the array has to
        // outlive it.
        QImageReader reader(&buffer, "jpeg");
        EXPECT_EQ(reader.size(), QSize(314, 232)) << type;
    }
}

}  // namespace
