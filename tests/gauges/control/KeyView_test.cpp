// The graph key: the eight reading lines of a location at the newest minute, at the
// last good minute when the newest are missing, and at a scrolled-to minute
// (synthesized ones in red); the unit choices that change a line; the locations not
// in use; and the drawing of bars, names and red lines.

#include "gauges/keys/KeyView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <map>
#include <set>
#include <vector>

#include "gauges/control/control_fixture.h"
#include "platform/SettingsCatalogue.h"
#include "support/CaseNames.h"
#include "support/ScopedTimeZone.h"

namespace {

using qnd::test::PrintTo;

/// 2024-03-05 14:30:00 in Berlin.
constexpr double kNewest = 1709645400.0;

/// A location's minutes: index i is kNewest - 60 i, every value a function of the
/// index so that a line shows which minute it was read from.
class FakeReadings : public KeyReadings {
public:
    int getLastKnownGoodSampleIndex() override { return lastGood; }
    int isEntryValid(int index) override {
        const auto it = validation.find(index);
        // Minutes not entered in the map are good ones (4). The tests enter 1 for a synthesized
        // reading, and 0, 2 or 8 for a minute that shows no data.
        return it == validation.end() ? 4 : it->second;
    }
    double getDateFromIndex(int index) override { return kNewest - 60.0 * index; }
    double get_date_of_last_sample() override { return kNewest; }
    // The offsets differ from quantity to quantity, so a line filled from the wrong getter shows
    // it: at index 30 the temperature reads 40 and the dew point 35.
    float getTemperatureAtIndexConverted(int index) override { return 10.0f + index; }
    float getDewpointAtIndexConverted(int index) override { return 5.0f + index; }
    float getWindchillAtIndexConverted(int index) override { return 8.0f + index; }
    float getWindspeedAtIndexConverted(int index) override { return 12.0f + index; }
    // Five degrees serves both unit choices: it prints as 005° with zeros in front, and as North
    // in compass words.
    float getWinddirectionAtIndex(int) override { return 5.0f; }
    float getPressureAtIndexConverted(int index) override { return 1013.0f + index; }
    float getPrecipitationAtIndexConverted(int) override { return 0.5f; }
    float getHourDelta(DataTypeCode code) override {
        // 10000000 is past the limit of 1000000 at which a change is still printed, so the line
        // reads (Cal). Otherwise the change depends on the code, which gives the lines different
        // numbers.
        return calibrating ? 10000000.0f : 0.25f * code;
    }
    int get_units(DataTypeCode code) override {
        return code == DataType::WindDirection ? directionUnits : 0;
    }
    QString get_conditions_at_index(int index) override {
        // Only minute 30 has a text, so "Light Rain" in a key proves that the conditions were read
        // from that minute and not from the host's current text.
        return index == 30 ? QStringLiteral("Light Rain") : QStringLiteral("N/A");
    }
    bool holdsQuantityAtIndex(DataTypeCode code, int) override { return !absent.count(code); }

    int lastGood = 0;
    /// Quantities no minute holds.
    std::set<DataTypeCode> absent;
    std::map<int, int> validation;
    bool calibrating = false;
    int directionUnits = 0;
};

class FakeKeyHost : public KeyHost {
public:
    int getGraphScollIndex() override { return scroll; }
    // These texts are plain labels that do not follow the unit settings. Rain is given as "mm";
    // the "/h" in the expected lines is added by the key.
    QString getUnitsString(DataTypeCode code) override {
        switch (code) {
            case DataType::Temperature:
            case DataType::Dewpoint:
                return QStringLiteral("°C");
            case DataType::WindSpeed:
                return QStringLiteral("km/h");
            case DataType::Pressure:
                return QStringLiteral("mb");
            case DataType::RainRate:
                return QStringLiteral("mm");
            default:
                return {};
        }
    }
    QString get_current_str(int) override { return current; }
    KeyReadings* keyReadings(int location) override {
        // The pointer goes into the host's own array, so it is valid only as long as the host
        // lives. The location counts from 0 here.
        return &readings[static_cast<std::size_t>(location)];
    }

    int scroll = 0;
    QString current = QStringLiteral("Sunny");
    std::array<FakeReadings, 3> readings;
};

class KeyViewTest : public ::testing::Test {
protected:
    KeyViewTest() : defaults(controltest::catalogueDefaults(QStringLiteral("keyview"))) {
        // Only location 1 is given a name; the others keep the registered one, which is why
        // "Location2" can be expected further down.
        defaults->set(qnd::setting::Location(1), QStringLiteral("Garden"));
    }
    // The location counts from 0, whereas the settings count from 1: key(1) shows what
    // LocationInUse(2) and Location(2) say. The unit texts are fetched anew on each call.
    graphkey::LocationKey key(int location = 0) {
        return graphkey::buildLocation(host, *defaults, location, graphkey::UnitTexts::from(host));
    }

    // The expected times of day are Berlin's. As the first member, the zone is set before the
    // others are made and destroyed after they are gone.
    qnd::test::ScopedTimeZone zone{"Europe/Berlin"};
    std::unique_ptr<qnd::Defaults> defaults;
    FakeKeyHost host;
};

TEST_F(KeyViewTest, TheLinesOfTheMinuteShown) {
    struct Case {
        const char* name;
        int scroll;
        int lastGood;
        int invalidMinute;  // a minute with a synthesized reading, -1 for none
        bool calibrating;
        bool red;
        QStringList lines;
    };
    // With scroll 0 and lastGood 0 the key shows the present: hourly changes, the current
    // conditions and "Updated at". The rows for another minute read as history. With scroll 0 and
    // lastGood 30 that is minute 30: 10 + 30 = 40 degrees, and 14:30 less 30 minutes is 2:00 PM.
    // History values end in two blanks, a separator and the blank that takes the place of the
    // change. A change of 0.25 prints as 0.2 and one of 0.75 as 0.8, because an exact half goes to
    // the even digit.
    const std::vector<Case> cases = {
        {"newest, good",
         0,
         0,
         -1,
         false,
         false,
         {"Temperature 10.00°C (0.2)", "Dewpoint 5.00°C (0.5)", "Windchill 8.00°C (0.8)",
          "Windspeed 12.0 km/h from 005° (1.2)", "Pressure 1013.0 mb (1.0)",
          "Precipitation 0.50 mm/h (1.8)", "Sunny", "Updated at 2:30:00 PM"}},
        {"newest, no reading an hour back",
         0,
         0,
         -1,
         true,
         false,
         {"Temperature 10.00°C (Cal)", "Dewpoint 5.00°C (Cal)", "Windchill 8.00°C (Cal)",
          "Windspeed 12.0 km/h from 005° (Cal)", "Pressure 1013.0 mb (Cal)",
          "Precipitation 0.50 mm/h (Cal)", "Sunny", "Updated at 2:30:00 PM"}},
        {"newest missing: the last good minute, as scrolled",
         0,
         30,
         -1,
         false,
         false,
         {"Temperature 40.00°C  ", "Dewpoint 35.00°C  ", "Windchill 38.00°C  ",
          "Windspeed 42.0 km/h from 005°  ", "Pressure 1043.0 mb  ", "Precipitation 0.50 mm/h  ",
          "Light Rain", "Historical: 2:00 PM 05-Mar-2024"}},
        {"scrolled to a synthesized minute",
         90,
         0,
         90,
         false,
         true,
         {"Temperature 100.00°C  ", "Dewpoint 95.00°C  ", "Windchill 98.00°C  ",
          "Windspeed 102.0 km/h from 005°  ", "Pressure 1103.0 mb  ", "Precipitation 0.50 mm/h  ",
          "N/A", "Historical: 1:00 PM 05-Mar-2024"}},
        {"the newest minute synthesized",
         0,
         0,
         0,
         false,
         true,
         {"Temperature 10.00°C (0.2)", "Dewpoint 5.00°C (0.5)", "Windchill 8.00°C (0.8)",
          "Windspeed 12.0 km/h from 005° (1.2)", "Pressure 1013.0 mb (1.0)",
          "Precipitation 0.50 mm/h (1.8)", "Sunny", "Updated at 2:30:00 PM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.scroll = c.scroll;
        FakeReadings& r = host.readings[0];
        r.lastGood = c.lastGood;
        r.calibrating = c.calibrating;
        // The host is shared by the cases, so the marks left by an earlier one must go first.
        r.validation.clear();
        if (c.invalidMinute >= 0) r.validation[c.invalidMinute] = 1;
        const graphkey::LocationKey k = key();
        EXPECT_TRUE(k.inUse);
        EXPECT_EQ(k.name, QStringLiteral("Garden"));
        // A synthesized minute turns the lines red but keeps its values. Red does not depend on
        // history, as the last row shows: the newest minute, synthesized, still has its changes
        // and "Updated at".
        EXPECT_EQ(k.red, c.red);
        EXPECT_EQ(k.lines, c.lines);
    }

    // A location with no reading yet, only defaults stored in place of a failed fetch
    // (validation 2), or scrolled before its oldest held minute (the void answer, 8)
    // shows no values.
    for (const int validation : {0, 2, 8}) {
        SCOPED_TRACE(validation);
        host.scroll = 0;
        FakeReadings& r = host.readings[0];
        r.lastGood = 0;
        // Replacing the whole map also drops the mark of the last table row. Unlike code 1, these
        // codes leave a single line instead of eight, and it is red too.
        r.validation = {{0, validation}};
        const graphkey::LocationKey k = key();
        EXPECT_TRUE(k.red);
        EXPECT_EQ(k.lines, QStringList{QStringLiteral("No data")});
    }
}

// A quantity the minute does not hold shows no value, only its name.
TEST_F(KeyViewTest, QuantitiesTheMinuteDoesNotHoldShowNoValue) {
    struct Case {
        const char* name;
        std::set<DataTypeCode> absent;
        int line;
        QString text;
    };
    // The wind line carries two quantities. Without the speed the whole line is N/A; without the
    // direction only that part is, while the speed and its change stay.
    const std::vector<Case> cases = {
        {"temperature", {DataType::Temperature}, 0, "Temperature N/A"},
        {"dew point", {DataType::Dewpoint}, 1, "Dewpoint N/A"},
        {"wind chill", {DataType::WindChill}, 2, "Windchill N/A"},
        {"wind speed", {DataType::WindSpeed}, 3, "Windspeed N/A"},
        {"wind direction", {DataType::WindDirection}, 3, "Windspeed 12.0 km/h from N/A (1.2)"},
        {"pressure", {DataType::Pressure}, 4, "Pressure N/A"},
        {"rain rate", {DataType::RainRate}, 5, "Precipitation N/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.readings[0].absent = c.absent;
        const graphkey::LocationKey k = key();
        // Ends the test before the indexing below, which must not go past the end of the list.
        ASSERT_EQ(k.lines.size(), 8);
        EXPECT_EQ(k.lines[c.line], c.text);
        // The other lines keep their values.
        EXPECT_EQ(k.lines[c.line == 0 ? 1 : 0].contains(QStringLiteral("N/A")), false);
    }
}

TEST_F(KeyViewTest, UnitChoicesChangeTheirLines) {
    struct Case {
        const char* name;
        int timeUnits;
        int pressureUnits;
        int directionUnits;
        int scroll;
        int line;
        QString text;
    };
    // Pressure unit 1 gives two decimals, 0 and 2 give one; the number stays 1013 because the fake
    // converts nothing. In 24-hour form the update time also loses its seconds: 2:30:00 PM becomes
    // 14:30.
    const std::vector<Case> cases = {
        {"24-hour update time", 1, 0, 0, 0, 7, "Updated at 14:30"},
        {"24-hour history", 1, 0, 0, 90, 7, "Historical: 13:00 05-Mar-2024"},
        {"pressure in inches", 0, 1, 0, 0, 4, "Pressure 1013.00 mb (1.0)"},
        {"pressure in hPa", 0, 2, 0, 0, 4, "Pressure 1013.0 mb (1.0)"},
        {"direction in compass words", 0, 0, 1, 0, 3, "Windspeed 12.0 km/h from North (1.2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The four choices are written on each pass, so nothing carries over from the case before.
        defaults->set(qnd::setting::timeUnitsMenu, c.timeUnits);
        defaults->set(qnd::setting::pressureUnitsMenu, c.pressureUnits);
        host.readings[0].directionUnits = c.directionUnits;
        host.scroll = c.scroll;
        // value() gives an empty text when the line is missing, so a short list fails the
        // comparison instead of being read past its end.
        EXPECT_EQ(key().lines.value(c.line), c.text);
    }
}

TEST_F(KeyViewTest, MissingCurrentConditionsReadNA) {
    host.current.clear();
    EXPECT_EQ(key().lines.value(6), QStringLiteral("N/A"));
}

TEST_F(KeyViewTest, ALocationNotInUseShowsItsLabelOnly) {
    defaults->set(qnd::setting::LocationInUse(2), false);
    const graphkey::LocationKey k = key(1);
    EXPECT_FALSE(k.inUse);
    EXPECT_EQ(k.name, QStringLiteral("Location2"));
    // No lines at all, which differs from a location in use without data: that one has the single
    // line "No data".
    EXPECT_TRUE(k.lines.isEmpty());
}

TEST_F(KeyViewTest, DeltaTexts) {
    struct Case {
        const char* name;
        float change;
        bool scrolled;
        const char* text;
    };
    // The limit itself is still printed, while the far larger 10000000 reads (Cal). A rise gets no
    // plus sign, and -0.04 keeps its minus although it rounds to zero.
    const std::vector<Case> cases = {
        {"scrolled", 2.0f, true, " "},
        {"rise", 1.26f, false, "(1.3)"},
        {"fall", -0.04f, false, "(-0.0)"},
        {"at the limit", 1000000.0f, false, "(1000000.0)"},
        {"calibrating", 10000000.0f, false, "(Cal)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graphkey::fill_delta_str(c.change, c.scrolled), QString::fromUtf8(c.text));
    }
}

TEST_F(KeyViewTest, NarrowKeysStackTheLocations) {
    // Side by side, the locations are a third of the width apart, 600 / 3 = 200. Stacked, they are
    // a third of the height apart, 360 / 3 = 120, and the first location has the largest y.
    const auto side = graphkey::anchors(QRectF(0, 0, 600, 120));
    EXPECT_EQ(side[1], QPointF(200, 110));
    EXPECT_EQ(side[2], QPointF(400, 110));
    const auto stacked = graphkey::anchors(QRectF(0, 0, 299, 360));
    EXPECT_EQ(stacked[0], QPointF(18, 346));
    EXPECT_EQ(stacked[1], QPointF(18, 226));
    EXPECT_EQ(stacked[2], QPointF(18, 106));
}

/// Pixels of a colour within a rectangle of an image.
int countColour(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    // QRect's bottom and right are the last row and column inside it, hence <= in both loops. The
    // area must lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // The tolerance of 40 per channel lets through pixels whose colour was moved a little
            // by rounding or by smoothed edges.
            if (std::abs(p.red() - colour.red()) < 40 &&
                std::abs(p.green() - colour.green()) < 40 &&
                std::abs(p.blue() - colour.blue()) < 40) {
                ++n;
            }
        }
    }
    return n;
}

TEST_F(KeyViewTest, DrawsBarsInTheLineColoursAndSynthesizedLinesInRed) {
    defaults->set(qnd::setting::LocationInUse(3), false);
    // Minute 90 is shown for both locations in use. Location 1 has nothing entered for it, so
    // there it is a good minute: the red has to be decided for each location by itself.
    host.scroll = 90;
    host.readings[1].validation[90] = 1;  // location 2 shows a synthesized minute
    QImage image(600, 120, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be filled before colours can be counted.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        graphkey::paintKey(painter, QRectF(0, 0, 600, 120), host, *defaults);
    }
    // The bars: 4 wide, from 13 to 99 points below the anchor's top.
    const QRect bar1(14, 24, 4, 80);
    const QRect bar2(204, 24, 4, 80);
    // Equality with the area means that the bar is solid: 4 * 80 = 320 pixels of its colour. The
    // rectangle is shorter than the bar, so the exact ends do not matter.
    EXPECT_EQ(countColour(image, bar1, QColor(0, 0, 255)), bar1.width() * bar1.height());
    EXPECT_EQ(countColour(image, bar2, QColor::fromRgbF(0.209195f, 0.764706f, 0.143475f)),
              bar2.width() * bar2.height());
    // Location 1's lines are black, location 2's red; location 3 shows its label.
    const QRect lines1(25, 20, 170, 95);
    const QRect lines2(215, 20, 180, 95);
    const QRect place3(400, 20, 200, 95);
    // No red at all may appear here. The checks below have only lower bounds, because the number
    // of pixels a text covers depends on the font.
    EXPECT_EQ(countColour(image, lines1, Qt::red), 0);
    EXPECT_GT(countColour(image, lines1, Qt::black), 100);
    EXPECT_GT(countColour(image, lines2, Qt::red), 100);
    EXPECT_GT(countColour(image, place3, Qt::black), 20);  // its label and "Not in use"
}

}  // namespace
