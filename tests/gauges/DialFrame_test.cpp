// What all dials share: geometry, pointer angles, text centring, titles from the
// string table, and the one conversion from the dials' y-up points to image pixels.

#include "gauges/panel/DialFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gauges/gauges_fixture.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/WindDirectionDial.h"

namespace {

using gaugetest::isBlue;
using gaugetest::isWhite;

TEST(DialFrameTest, Geometry) {
    const DialGeometry g = DialGeometry::of(QPointF(20, 260), 120);
    EXPECT_EQ(g.r, 60.0);
    EXPECT_EQ(g.centre(), QPointF(80, 320));
    EXPECT_EQ(g.left, 20.0);
    EXPECT_EQ(g.right, 140.0);
    EXPECT_EQ(g.bottom, 260.0);
    EXPECT_EQ(g.top, 380.0);
    // The 130 × 148 rectangle the panel cuts out as the dial's picture.
    EXPECT_EQ(g.background(), QRectF(18, 250, 130, 148));
    // An odd diameter halves to a whole number: the centre is half a point off the ring's.
    const DialGeometry odd = DialGeometry::of(QPointF(0, 0), 121);
    EXPECT_EQ(odd.r, 60.0);
    EXPECT_EQ(odd.centre(), QPointF(60, 60));
    EXPECT_EQ(odd.ring().center(), QPointF(60.5, 60.5));
}

TEST(DialFrameTest, CompassPointerAngles) {
    struct Case {
        double direction, angle;
        QPointF tip;  // of a pointer 50 long from (0, 0)
    };
    const std::vector<Case> cases = {
        {0.0, 360.0, {0, 50}},   {90.0, 270.0, {50, 0}}, {180.0, 180.0, {0, -50}},
        {270.0, 90.0, {-50, 0}}, {360.0, 0.0, {0, 50}},  {45.0, 315.0, {35.355, 35.355}},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(DialFrame::compassAngle(c.direction), c.angle) << c.direction;
        const QPointF tip = DialFrame::pointerTip(QPointF(0, 0), 50.0, c.angle);
        EXPECT_NEAR(tip.x(), c.tip.x(), 1e-3) << c.direction;
        EXPECT_NEAR(tip.y(), c.tip.y(), 1e-3) << c.direction;
    }
}

TEST(DialFrameTest, ScalePointerAngles) {
    struct Case {
        double fraction, angle;
        QPointF tip;  // of a pointer 50 long from (0, 0)
    };
    const double d = 50.0 / std::sqrt(2.0);
    const std::vector<Case> cases = {
        {0.0, 495.0, {-d, -d}},  // low end: lower left
        {0.25, 427.5, {-46.194, 19.134}},
        {0.5, 360.0, {0, 50}},              // straight up
        {1.0, 225.0, {d, -d}},              // full scale: lower right
        {1.25, 157.5, {-19.134, -46.194}},  // past the end of the arc: not clamped
        {-0.25, 562.5, {19.134, -46.194}},  // below the low end, the other way round
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(DialFrame::scaleAngle(c.fraction), c.angle) << c.fraction;
        const QPointF tip = DialFrame::pointerTip(QPointF(0, 0), 50.0, c.angle);
        EXPECT_NEAR(tip.x(), c.tip.x(), 1e-3) << c.fraction;
        EXPECT_NEAR(tip.y(), c.tip.y(), 1e-3) << c.fraction;
    }
    // A huge fraction still gives a finite turn.
    EXPECT_TRUE(
        std::isfinite(DialFrame::pointerTip(QPointF(0, 0), 50.0, DialFrame::scaleAngle(1e30)).x()));
}

TEST(DialFrameTest, ValueTextsAreCentredByTheirLength) {
    struct Case {
        const char* text;
        int width;
    };
    const std::vector<Case> cases = {
        {"", 0}, {"5", 2}, {"5.3", 7}, {"1013.20", 17}, {"123456789", 22}};
    const DialGeometry g = DialGeometry::of(QPointF(0, 0), 120);
    for (const Case& c : cases) {
        EXPECT_EQ(DialFrame::centringWidth(QString::fromLatin1(c.text)), c.width) << c.text;
        const DialText t = DialFrame::valueText(g, -15.0, QString::fromLatin1(c.text), 3.0);
        EXPECT_EQ(t.at, QPointF(60 - c.width + 3, 45)) << c.text;
    }
}

TEST(DialFrameTest, TitlesComeFromTheStringTable) {
    const DialGeometry g = DialGeometry::of(QPointF(0, 0), 120);
    EXPECT_EQ(WindDirectionDial::face(g, {}).title, QStringLiteral("Wind Direction"));
    gaugetest::OneEntryTable table("Wind Direction", QStringLiteral("Windrichtung"));
    gaugetest::InstalledTable installed(table);
    EXPECT_EQ(WindDirectionDial::face(g, {}).title, QStringLiteral("Windrichtung"));
    // Centred over the ring by its measured width, 7 points above it.
    const QPointF at = DialFrame::titlePoint(g, QStringLiteral("Windrichtung"));
    EXPECT_EQ(at.y(), 127.0);
    EXPECT_LT(at.x(), 60.0);
    EXPECT_GT(at.x(), 0.0);
}

/// A wind-direction dial at (20, 20) of a 160 × 170 panel.
class DrawnDialTest : public ::testing::Test {
protected:
    QImage draw(float direction, bool shadows) {
        GaugeLook look;
        look.shadows = shadows;
        // The average pointer points the other way, out of the way of the checks.
        const WindDirectionDialInput input{direction, std::fmod(direction + 180.0f, 360.0f), 0};
        return gaugetest::render(view, [&](GaugeCanvas& c) {
            WindDirectionDial::draw(c, QPointF(20, 20), 120, input, look);
        });
    }
    QColor at(const QImage& image, QPointF p) const { return gaugetest::pixelAt(image, view, p); }

    const QRectF view{0, 0, 160, 170};
    const DialGeometry g = DialGeometry::of(QPointF(20, 20), 120);
};

TEST_F(DrawnDialTest, PointersPointWhereTheirAnglesSay) {
    struct Case {
        float direction;
        QPointF toward;  // unit direction, y up
    };
    const std::vector<Case> cases = {
        {0.0f, {0, 1}}, {90.0f, {1, 0}}, {180.0f, {0, -1}}, {270.0f, {-1, 0}}, {360.0f, {0, 1}},
    };
    for (const Case& c : cases) {
        const QImage image = draw(c.direction, false);
        // Along the pointer, 45 points out (beyond the texts), the pointer is blue;
        // the same distance the other way holds only the grey average pointer.
        const QPointF along = g.centre() + 45.0 * c.toward;
        const QPointF across = g.centre() + 45.0 * QPointF(c.toward.y(), -c.toward.x());
        EXPECT_TRUE(isBlue(at(image, along + QPointF(0.1, 0.1)))) << c.direction;
        EXPECT_TRUE(isWhite(at(image, across))) << c.direction;
    }
}

TEST_F(DrawnDialTest, ShadowsFallRightAndDownAndOnlyWhenOn) {
    const QImage plain = draw(90.0f, false);
    const QImage shaded = draw(90.0f, true);
    // Under the ring's bottom: 5 points right and 5 down of it.
    const QPointF underRing(g.cx + 5.0, g.bottom - 5.0);
    EXPECT_TRUE(isWhite(at(plain, underRing)));
    const QColor shade = at(shaded, underRing);
    EXPECT_LT(shade.lightness(), 235);
    EXPECT_GT(shade.lightness(), 120);  // a soft shadow, not ink
    // Above and left of the ring (where no shadow falls) nothing changes.
    const QPointF aboveRing(g.left + 5.0, g.top + 3.0);
    EXPECT_EQ(at(plain, aboveRing), at(shaded, aboveRing));
    // The shapes themselves are the same: the ring's left edge is blue in both.
    EXPECT_TRUE(isBlue(at(plain, QPointF(g.left + 0.2, g.cy))));
    EXPECT_TRUE(isBlue(at(shaded, QPointF(g.left + 0.2, g.cy))));
}

TEST_F(DrawnDialTest, APictureOfPartOfThePanelShowsThatPart) {
    // The whole panel, and a picture of only the dial's background rectangle.
    const QImage whole = draw(45.0f, true);
    const QRectF cut = g.background();
    GaugeLook look;
    const WindDirectionDialInput input{45.0f, 225.0f, 0};
    const QImage picture = gaugetest::render(cut, [&](GaugeCanvas& c) {
        WindDirectionDial::draw(c, QPointF(20, 20), 120, input, look);
    });
    ASSERT_EQ(picture.size(), QSize(130, 148));
    const QImage same =
        whole.copy(static_cast<int>(cut.x()),
                   static_cast<int>(view.height() - cut.y() - cut.height()), 130, 148);
    EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32),
              same.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(DrawnDialTest, APointerThatIsNoNumberIsLeftOut) {
    GaugeLook look;
    look.shadows = false;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QImage image = gaugetest::render(view, [&](GaugeCanvas& c) {
        WindDirectionDial::draw(c, QPointF(20, 20), 120, {nan, nan, 0}, look);
    });
    // The ring is drawn; no pointer leaves the centre.
    EXPECT_TRUE(isBlue(at(image, QPointF(g.left + 0.2, g.cy))));
    for (const QPointF toward : {QPointF(0, 1), QPointF(1, 0), QPointF(0, -1), QPointF(-1, 0)}) {
        EXPECT_TRUE(isWhite(at(image, g.centre() + 45.0 * toward + QPointF(0.1, 0.1))));
    }
}

}  // namespace
