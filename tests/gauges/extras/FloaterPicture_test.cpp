// The floating picture: the chooser's rules in their order, the night pictures on a
// driven clock, the pictures behind every name, the cold tint, the text placed by the
// last hour's change, and where a dragged window may go.

#include "gauges/extras/FloaterPicture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "gauges/extras/FloaterView.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakeExtrasHost.h"
#include "support/ScopedTimeZone.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::FakeExtrasHost;

struct ChooserCase {
    const char* conditions;
    float rate_mm_h;
    const char* picture;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChooserCase; without it a failing case is named by its raw bytes.
void PrintTo(const ChooserCase& c, std::ostream* os) {
    *os << '"' << c.conditions << "\" at " << c.rate_mm_h << " mm/h";
}

class FloaterChooser : public ::testing::TestWithParam<ChooserCase> {};

// Each case gives the conditions and the rate together, so it also fixes which of the two wins:
// "Light snow" at 3.0 stays light snow, while "Sunny" at 3.0 gives way to heavy rain.
TEST_P(FloaterChooser, PicksTheFirstRuleThatApplies) {
    const ChooserCase& c = GetParam();
    EXPECT_EQ(Floater::pictureNameFor(QString::fromUtf8(c.conditions), c.rate_mm_h),
              QString::fromLatin1(c.picture))
        << c.conditions << " at " << c.rate_mm_h << " mm/h";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FloaterChooser,
    ::testing::Values(
        // Words, with "light" and "heavy" read inside each group.
        ChooserCase{"Light snow showers", 0, "light snow.psd"},
        ChooserCase{"Snow showers", 0, "med snow.psd"},
        ChooserCase{"HEAVY SNOW", 0, "heavy snow.psd"}, ChooserCase{"Hail", 0, "heavy rain.psd"},
        ChooserCase{"Freezing drizzle", 0, "light rain.psd"},
        ChooserCase{"Showers", 0, "showers.psd"}, ChooserCase{"Light rain", 0, "showers.psd"},
        ChooserCase{"Heavy rain", 0, "heavy rain.psd"}, ChooserCase{"Rain", 0, "rain.psd"},
        ChooserCase{"Partly Cloudy", 0, "mostly cloudy.psd"},
        ChooserCase{"Light cloud", 0, "mostly cloudy.psd"},
        ChooserCase{"Mostly Cloudy", 0, "cloudy.psd"},
        ChooserCase{"Heavy cloud", 0, "very cloudy.psd"}, ChooserCase{"Cloudy", 0, "cloudy.psd"},
        ChooserCase{"Clear", 0, "sunny.psd"}, ChooserCase{"Sunny", 0, "sunny.psd"},
        ChooserCase{"Haze", 0, "fog.psd"}, ChooserCase{"Mist", 0, "fog.psd"},
        ChooserCase{"Icy roads", 0, "icy.psd"}, ChooserCase{"Thunder", 0, "storm.psd"},
        // The rain rate when the words say nothing of rain, as kept in single
        // precision: a kept 1.2 lies above 1.2, a kept 2.0 does not lie above 2.0.
        ChooserCase{"Fair", 0.7f, "light rain.psd"},
        ChooserCase{"Fair", 0.05f, "mostly cloudy.psd"}, ChooserCase{"Fair", 1.2f, "rain.psd"},
        ChooserCase{"Fair", 2.0f, "rain.psd"}, ChooserCase{"Fair", 2.1f, "heavy rain.psd"},
        ChooserCase{"Fair", 0.2f, "showers.psd"}, ChooserCase{"Sunny", 3.0f, "heavy rain.psd"},
        ChooserCase{"Light snow", 3.0f, "light snow.psd"},
        // Coded report groups, letter case ignored.
        ChooserCase{"-RA BR", 0, "light rain.psd"}, ChooserCase{"+RA", 0, "heavy rain.psd"},
        ChooserCase{"RA", 0, "rain.psd"}, ChooserCase{"+SN", 0, "heavy snow.psd"},
        ChooserCase{"-SN", 0, "light snow.psd"}, ChooserCase{"SN", 0, "med snow.psd"},
        ChooserCase{"-SNSH", 0, "light snow.psd"}, ChooserCase{"DZ", 0, "showers.psd"},
        ChooserCase{"PL", 0, "icy.psd"}, ChooserCase{"FU", 0, "fog.psd"},
        ChooserCase{"SKC", 0, "sunny.psd"}, ChooserCase{"FEW020 SCT100", 0, "mostly sunny.psd"},
        ChooserCase{"BKN030", 0, "mostly cloudy.psd"}, ChooserCase{"OVC008", 0, "cloudy.psd"},
        ChooserCase{"Breezy", 0, "fog.psd"}, ChooserCase{"Overcast", 0, "mostly cloudy.psd"},
        ChooserCase{"", 0, "mostly cloudy.psd"}));

// The count is pinned, so adding or removing a picture means changing the 31 here as well.
TEST(FloaterPictures, EveryNameHasAPictureAndNoOtherNameDoes) {
    const QStringList names = Floater::pictureNames();
    EXPECT_EQ(names.size(), 31);
    for (const QString& name : names) {
        // A null image measures 0 by 0 and would pass both size limits below, so the null check
        // has to stop the test first.
        const QImage picture = Floater::loadPicture(name);
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_LE(picture.width(), FloaterView::kSize.width()) << name.toStdString();
        EXPECT_LE(picture.height(), FloaterView::kSize.height()) << name.toStdString();
    }
    // Near misses: a night form of the not-available picture, which has none, and a known name
    // with another ending. The lookup has to match the whole name.
    for (const char* unknown : {"hurricane.psd", "n na.jpg", "sunny.png", ""}) {
        EXPECT_TRUE(Floater::resourcePath(QString::fromLatin1(unknown)).isEmpty()) << unknown;
        EXPECT_TRUE(Floater::loadPicture(QString::fromLatin1(unknown)).isNull()) << unknown;
    }
    // Day and night pictures differ.
    EXPECT_NE(Floater::loadPicture(QStringLiteral("sunny.psd")),
              Floater::loadPicture(QStringLiteral("n sunny.psd")));
}

// The press is measured inside the window and the mouse on the screen, so the window's corner is
// mouse minus press, with y raised to availableTop if it falls short. A press at (10, 12) with the
// mouse at (500, 30) gives (490, 18), and a top of 28 makes that (490, 28).
struct DragCase {
    QPoint press, mouse;
    int availableTop;
    QPoint topLeft;
};

TEST(FloaterDrag, ThePressedPointFollowsTheMouseButTheTopStaysOnScreen) {
    const DragCase cases[] = {
        {{10, 12}, {500, 300}, 0, {490, 288}},
        {{10, 12}, {500, 5}, 0, {490, 0}},     // dragged up past the top
        {{10, 12}, {500, -80}, 0, {490, 0}},   // far past it
        {{10, 12}, {500, 30}, 28, {490, 28}},  // a panel along the top of the screen
        {{10, 12}, {500, 41}, 28, {490, 29}},
        {{150, 100}, {20, 400}, 0, {-130, 300}},  // sideways off screen is allowed
    };
    for (const DragCase& c : cases) {
        EXPECT_EQ(Floater::dragTopLeft(c.press, c.mouse, c.availableTop), c.topLeft)
            << c.mouse.x() << "," << c.mouse.y() << " top " << c.availableTop;
    }
}

// The view is built on the host, the settings and the clock, so it is declared after them: members
// are built in this order and destroyed in reverse. The zone comes first, so it is in place before
// the constructor body works out a local time.
class FloaterDrawing : public ::testing::Test {
protected:
    FloaterDrawing()
        : defaults(qnd::test::makeScratchFolder(QStringLiteral("floater")) +
                   QStringLiteral("/QND2.conf")),
          view(host, defaults, clock) {
        // The setting counts locations from 1 while the host's array counts from 0, so location 2
        // here is locations[1] below. Both have to change together.
        defaults.set(qnd::setting::floaterLocation, 2);
        defaults.set(qnd::setting::Location(2), QStringLiteral("Harbour"));
        host.locations[1].conditions = QStringLiteral("Sunny");
        host.locations[1].values[1] = 12.5f;
        // Noon keeps the tests that set no time on the day pictures.
        setLocalTime(12, 0);
    }

    // The day is fixed and only the time varies. Qt::LocalTime reads the process's zone, which is
    // why the fixture pins one instead of using the machine's.
    void setLocalTime(int hour, int minute) {
        const QDateTime local(QDate(2024, 3, 14), QTime(hour, minute), Qt::LocalTime);
        clock.setNow(local.toSecsSinceEpoch());
    }

    qnd::test::ScopedTimeZone zone{"Europe/Berlin"};
    FakeExtrasHost host;
    qnd::ManualClock clock;
    qnd::Defaults defaults;
    FloaterView view;
};

// Each change is met from the minute before it: 18:59 is still day and 19:00 night, 5:59 is still
// night and 6:00 day. The starting hour therefore belongs to the new period at both ends.
TEST_F(FloaterDrawing, NightPicturesFromSevenInTheEveningToSixInTheMorning) {
    setLocalTime(18, 59);
    EXPECT_EQ(view.floaterImageName(), QStringLiteral("sunny.psd"));
    clock.advance(60.0);
    EXPECT_EQ(view.floaterImageName(), QStringLiteral("n sunny.psd"));
    setLocalTime(5, 59);
    EXPECT_EQ(view.floaterImageName(), QStringLiteral("n sunny.psd"));
    clock.advance(60.0);
    EXPECT_EQ(view.floaterImageName(), QStringLiteral("sunny.psd"));
}

TEST_F(FloaterDrawing, NoLocationOrNoConditionsShowsTheNotAvailablePicture) {
    host.locations[1].conditions.reset();
    // An hour when other pictures take the "n " prefix, to show that na.jpg is used without it.
    setLocalTime(23, 0);
    EXPECT_EQ(view.floaterImageName(), QStringLiteral("na.jpg"));
    // Its name and temperature still show over it.
    const QImage drawn = view.draw();
    // The name is the one thing changed between the two drawings, so a difference shows that it
    // was being drawn.
    defaults.set(qnd::setting::Location(2), QString());
    EXPECT_NE(drawn, view.draw());

    defaults.set(qnd::setting::floaterLocation, 0);
    EXPECT_EQ(view.floaterImageName(), QStringLiteral("na.jpg"));
    // QImage compares size and format as well as pixels, so with no location chosen the view must
    // still give a full-size image in this format, wholly clear.
    QImage empty(FloaterView::kSize, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_EQ(view.draw(), empty);
}

// The picture's own pixel at the sun's centre, and a corner the picture leaves clear.
QColor sunCentre(const QImage& drawn) {
    // The picture stands on the bottom edge of the view and is 112 pixels high. Its top row is
    // therefore the view's height less 112, and its centre lies 56 further down and 56 from the
    // left.
    const int pictureTop = FloaterView::kSize.height() - 112;
    return drawn.pixelColor(56, pictureTop + 56);
}

TEST_F(FloaterDrawing, BelowOneDegreeThePictureIsTintedOnlyWhereItIsOpaque) {
    struct Case {
        float temperature;
        bool tinted;
    };
    // The untinted reference, drawn well above the limit. The cases below are judged against it
    // rather than against fixed colours.
    const QColor warm = [&] {
        host.locations[1].values[1] = 20.0f;
        return sunCentre(view.draw());
    }();
    ASSERT_EQ(warm.alpha(), 255);
    // The limit itself is not cold: 0.9 is tinted and 1.0 must match the warm drawing exactly.
    for (const Case c : {Case{0.9f, true}, Case{1.0f, false}, Case{-12.0f, true}}) {
        host.locations[1].values[1] = c.temperature;
        const QImage drawn = view.draw();
        const QColor centre = sunCentre(drawn);
        EXPECT_EQ(centre.alpha(), 255);
        if (c.tinted) {
            EXPECT_GT(centre.blue(), warm.blue() + 80) << c.temperature;
            EXPECT_LT(centre.red(), warm.red() - 40) << c.temperature;
        } else {
            EXPECT_EQ(centre, warm) << c.temperature;
        }
        // The tint never covers what the picture leaves clear.
        EXPECT_EQ(drawn.pixelColor(2, FloaterView::kSize.height() - 2).alpha(), 0) << c.temperature;
    }
}

// The rows where the temperature text differs from a drawing without it.
std::pair<int, int> textRows(const QImage& with, const QImage& without) {
    // Both stay -1 when nothing differs, which the caller checks for. The two images must have the
    // same size, since the second is read at the first one's coordinates.
    int top = -1, bottom = -1;
    for (int y = 20; y < with.height(); ++y) {  // below the name
        for (int x = 58; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                if (top < 0) top = y;
                bottom = y;
                // One differing pixel is enough for a row; going on to the next row leaves bottom
                // at the last row that differs.
                break;
            }
        }
    }
    return {top, bottom};
}

TEST_F(FloaterDrawing, TheTemperatureRisesAndFallsWithTheLastHour) {
    // With no units the view draws no temperature, which gives textRows its baseline. Everything
    // else must stay the same between the two drawings.
    host.temperatureUnits.clear();
    const QImage without = view.draw();
    host.temperatureUnits = QStringLiteral("°C");
    struct Case {
        float delta;
        int lowerLeftY;  // from the bottom of the view
    };
    // A rise puts the text at 75, a fall at 25 and no change at 50. The huge value must be treated
    // like no change, not as a rise.
    for (const Case c : {Case{0.4f, 75}, Case{-0.4f, 25}, Case{0.0f, 50}, Case{10000000.0f, 50}}) {
        host.locations[1].deltas[1] = c.delta;
        const auto [top, bottom] = textRows(view.draw(), without);
        ASSERT_GE(top, 0) << c.delta;
        // Heights count up from the bottom of the view and image rows count down from the top,
        // hence the subtraction.
        const int expectedBottom = FloaterView::kSize.height() - c.lowerLeftY;
        EXPECT_LE(bottom, expectedBottom) << c.delta;
        // The ink may end up to 12 rows above the expected line. The three heights are 25 apart,
        // so these bands cannot overlap and text at the wrong height fails.
        EXPECT_GE(bottom, expectedBottom - 12) << c.delta;
        EXPECT_LE(bottom - top, 24) << c.delta;
    }
}

}  // namespace
