// The tray readings: the rotation over the selected items, when nothing is drawn
// or the plain icon shows, the value texts and trend words, text shrunk to fit, the
// conditions text's words, and the tint by the newest sample's validation.

#include "gauges/extras/Aux_UI.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "gauges/panel/GaugeLook.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakeExtrasHost.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::FakeExtrasHost;

// What the display was asked to show, in order: an item's image, or the plain icon.
class RecordingSink : public DockIconSink {
public:
    std::vector<QImage> shown;  ///< a null image for the plain icon
    void showReading(const QImage& image) override { shown.push_back(image); }
    void showPlainIcon() override { shown.emplace_back(); }
};

// Order matters here: select() reaches an entry as kShowKeys[item - 1], so index 0 switches item 1
// and index 8 switches item 9. A key moved or inserted without renumbering would make the tests
// select a different item from the one they name.
const qnd::setting::Key<bool> kShowKeys[] = {
    qnd::setting::dockShowTemperature,   qnd::setting::dockShowDewpoint,
    qnd::setting::dockShowWindchill,     qnd::setting::dockShowPressure,
    qnd::setting::dockShowWindspeed,     qnd::setting::dockShowWinddirection,
    qnd::setting::dockShowPrecipitation, qnd::setting::dockShowCurrent,
    qnd::setting::dockShowTime,
};

class DockReadings : public ::testing::Test {
protected:
    // Starts with the nine items selected and with values for codes 1 to 7 at ten times the code,
    // so item 3 reads 30. Items 8 and 9, the conditions and the time, get no number because they
    // draw from other fields of the location.
    DockReadings()
        : defaults(qnd::test::makeScratchFolder(QStringLiteral("dock")) +
                   QStringLiteral("/QND2.conf")),
          aux(&host, defaults) {
        select({1, 2, 3, 4, 5, 6, 7, 8, 9});
        aux.setSink(&sink);
        for (auto& location : host.locations) {
            for (int code = 1; code <= 7; ++code) location.values[code] = 10.0f * code;
        }
    }

    // Writes the nine switches on each call, so the list replaces the previous selection instead
    // of adding to it, and an empty list turns them off.
    void select(std::initializer_list<int> items) {
        for (int item = 1; item <= 9; ++item) {
            defaults.set(kShowKeys[item - 1],
                         std::find(items.begin(), items.end(), item) != items.end());
        }
    }

    // Advances the shared aux, so a second call goes on from where the first one stopped.
    std::vector<int> rotation(int drawings) {
        std::vector<int> items;
        for (int i = 0; i < drawings; ++i) {
            aux.set_dock_icon();
            items.push_back(aux.lastItem());
        }
        return items;
    }

    // Members are constructed in this order, and aux takes the host and the defaults in its
    // constructor, so both must stay declared above it.
    FakeExtrasHost host;
    qnd::Defaults defaults;
    Aux_UI aux;
    RecordingSink sink;
};

TEST_F(DockReadings, EachDrawingShowsTheNextSelectedItem) {
    struct Case {
        std::initializer_list<int> selected;
        std::vector<int> shown;
    };
    // The rotation starts with item 1 as the last one shown, so the search begins at 2. With 1 and
    // 5 selected the first drawing is therefore 5, then the search wraps past 9 to 1. With only 1
    // selected it goes right round and shows 1 again.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 4, 5, 6, 7, 8, 9, 1, 2}},
        {{9}, {9, 9, 9}},
        {{3}, {3, 3, 3}},
        {{1}, {1, 1}},
        {{1, 5}, {5, 1, 5}},
        {{2, 8}, {2, 8, 2}},
    };
    for (const Case& c : cases) {
        // A new object per case puts the rotation back to its start. The selection is changed
        // after construction, so the case also needs the switches to be read when drawing.
        Aux_UI fresh(&host, defaults);
        fresh.setSink(&sink);
        select(c.selected);
        std::vector<int> items;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            fresh.set_dock_icon();
            items.push_back(fresh.lastItem());
        }
        EXPECT_EQ(items, c.shown) << "first expected " << c.shown.front();
    }
}

TEST_F(DockReadings, NothingIsDrawnBeforeStartUpOrDuringTheQuit) {
    host.booted = false;
    aux.set_dock_icon();
    host.booted = true;
    host.shutting = true;
    aux.set_dock_icon();
    // The sink records the plain icon too, as a null image, so an empty list means that neither
    // kind of icon was asked for.
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(aux.lastItem(), 1);  // the rotation did not move either
    host.shutting = false;
    EXPECT_EQ(rotation(1), std::vector<int>{2});
}

TEST_F(DockReadings, NoSelectionOrALocationOutOfUseShowsThePlainIcon) {
    EXPECT_FALSE(Aux_UI::plainIcon().isNull());
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // Location numbers count from 0: the menu value 2 set before each case goes with
    // host.locations[2], which the second case switches off.
    const Case cases[] = {
        {"nothing selected", [&] { select({}); }},
        {"location switched off", [&] { host.locations[2].inUse = false; }},
        {"no such location", [&] { defaults.set(qnd::setting::dockShowLocationMenu, 3); }},
    };
    for (const Case& c : cases) {
        // Undoes what the previous case arranged, so that only the current case's change can cause
        // the plain icon. It has to run before arrange().
        select({1, 2, 3, 4, 5, 6, 7, 8, 9});
        host.locations[2].inUse = true;
        defaults.set(qnd::setting::dockShowLocationMenu, 2);
        c.arrange();
        sink.shown.clear();
        aux.set_dock_icon();
        ASSERT_EQ(sink.shown.size(), 1u) << c.what;
        EXPECT_TRUE(sink.shown.front().isNull()) << c.what;
    }
    sink.shown.clear();
    aux.reset_dock_icon();
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_TRUE(sink.shown.front().isNull());
}

TEST_F(DockReadings, ValueTexts) {
    struct Case {
        int item;
        float value;
        int pressureUnits;
        int directionUnits;
        const char* text;
    };
    // Pressure is whole in units 0 and 2 but has one decimal in 1 and 3: 1013.6 gives "1014",
    // 760.04 gives "760.0". Degrees are padded to three digits, and 359.6 rounds up to "360"
    // without wrapping to zero. The float nearest -3.05 lies slightly closer to zero, hence
    // "-3.0".
    const Case cases[] = {
        {1, 12.34f, 0, 0, "12.3"},  {2, -3.05f, 0, 0, "-3.0"}, {4, 1013.6f, 0, 0, "1014"},
        {4, 1013.6f, 2, 0, "1014"}, {4, 29.92f, 1, 0, "29.9"}, {4, 760.04f, 3, 0, "760.0"},
        {6, 5.0f, 0, 0, "005"},     {6, 359.6f, 0, 0, "360"},  {6, 5.0f, 0, 1, "N"},
        {7, 1.5f, 0, 0, "1.50"},    {5, 0.0f, 0, 0, "0.0"},
    };
    for (const Case& c : cases) {
        host.locations[0].values[c.item] = c.value;
        // Direction units belong to the location, while pressure units are a setting shared by the
        // locations.
        host.locations[0].directionUnits = c.directionUnits;
        defaults.set(qnd::setting::pressureUnitsMenu, c.pressureUnits);
        EXPECT_EQ(aux.valueText(c.item, 0), QString::fromLatin1(c.text))
            << "item " << c.item << " value " << c.value;
    }
}

TEST(DockTrend, WordsForTheLastHoursChange) {
    struct Case {
        int item;
        float value, change;
        const char* word;
    };
    // A change of plus or minus 10000000 is a marker, not a measurement: the positive one gives
    // "Cal", the negative one no word, while 100000 still counts as a rise. "Fallen" needs a drop
    // that ends at zero for item 5; a temperature of 0 after a drop is still "Falling".
    const Case cases[] = {
        {1, 5.0f, 10000000.0f, "Cal"}, {1, 5.0f, -10000000.0f, ""},    {5, 0.0f, -3.0f, "Fallen"},
        {5, 2.0f, -3.0f, "Falling"},   {1, 0.0f, -0.5f, "Falling"},    {1, 5.0f, 0.5f, "Rising"},
        {5, 0.0f, 0.0f, "Steady"},     {1, 5.0f, 100000.0f, "Rising"}, {1, 5.0f, std::nanf(""), ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Aux_UI::trendKey(c.item, c.value, c.change), c.word)
            << "item " << c.item << " change " << c.change;
    }
}

// Rows of the image holding any ink.
std::pair<int, int> inkRows(const QImage& image, int fromRow, int toRow) {
    // Both ends are inclusive, and a pair of -1 means no ink in the range. The first inked row
    // fixes top, while bottom moves down with each later one, so empty rows between them go
    // unnoticed.
    int top = -1, bottom = -1;
    for (int y = fromRow; y <= toRow; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

TEST_F(DockReadings, TheTrendWordShowsAlongTheBottomOnlyWhenThereIsOne) {
    host.locations[0].deltas[1] = -0.5f;
    const auto [top, bottom] = inkRows(aux.drawItem(1, 0), 100, 127);
    // The search begins at row 100, so this can only fail on -1, when no word was drawn.
    EXPECT_GE(top, 100);
    EXPECT_LE(bottom, 126);
    host.locations[0].deltas[1] = -10000000.0f;
    EXPECT_EQ(inkRows(aux.drawItem(1, 0), 100, 127).first, -1);
}

TEST_F(DockReadings, AQuantityWithoutAValueShowsItsLabelWithNAAndNoTrendWord) {
    // Relies on the items from Temperature to Precipitation being numbered consecutively.
    for (int item = Aux_UI::Temperature; item <= Aux_UI::Precipitation; ++item) {
        SCOPED_TRACE(item);
        host.locations[0].deltas[item] = -0.5f;  // "Falling", were there a value
        host.locations[0].directionUnits = item == Aux_UI::Winddirection ? 1 : 0;
        host.locations[0].values.erase(item);
        EXPECT_EQ(aux.valueText(item, 0), QStringLiteral("N/A"));
        const QImage blank = aux.drawItem(item, 0);
        EXPECT_EQ(inkRows(blank, 100, 127).first, -1) << "a trend word";
        EXPECT_NE(inkRows(blank, 0, 30).first, -1) << "no label";

        // The counterpart with the same change still in place: the trend word now appears, which
        // shows that the missing value alone had suppressed it.
        host.locations[0].values[item] = 5.0f;
        EXPECT_NE(aux.valueText(item, 0), QStringLiteral("N/A"));
        EXPECT_NE(inkRows(aux.drawItem(item, 0), 100, 127).first, -1) << "no trend word";
    }
}

TEST(DockFit, TextsShrinkTwoAtATimeUntilTheyFitButNotBelowTheSmallest) {
    const QFont face = GaugeLook::textFont();
    auto width = [&](const QString& text, int size) {
        QFont font = face;
        font.setPixelSize(size);
        return QFontMetricsF(font).horizontalAdvance(text);
    };
    for (const char* text : {"5.0", "1013", "-12.3", "Thunderstorm", "Precipitation"}) {
        const QString t = QString::fromLatin1(text);
        for (const int start : {64, 96}) {
            const int size = Aux_UI::fittedTextSize(face, t, start);
            EXPECT_EQ((start - size) % 2, 0) << text;
            EXPECT_LE(width(t, size), Aux_UI::kIconSize) << text;
            // Guards against shrinking too far: if 64 came down to 58, the text must still have
            // been too wide at 60.
            if (size < start) {
                EXPECT_GT(width(t, size + 2), Aux_UI::kIconSize) << text;
            }
        }
    }
    // Too long to fit at any permitted size, so both starting sizes must end exactly on the
    // smallest.
    const QString endless(200, QLatin1Char('W'));
    EXPECT_EQ(Aux_UI::fittedTextSize(face, endless, 64), Aux_UI::kSmallestTextSize);
    EXPECT_EQ(Aux_UI::fittedTextSize(face, endless, 96), Aux_UI::kSmallestTextSize);
}

TEST_F(DockReadings, AConditionsTextShowsItsFirstAndLastWords) {
    // The drawn words can't be read back, so whole images are compared: equal pixels stand for
    // equal words.
    auto drawn = [&](std::optional<QString> text) {
        host.locations[0].conditions = std::move(text);
        return aux.drawItem(Aux_UI::Current, 0);
    };
    EXPECT_EQ(drawn(QStringLiteral("Light Rain Showers")), drawn(QStringLiteral("Light Showers")));
    // Both texts begin with "Light Rain", so a difference here shows that the last word is drawn,
    // not the second.
    EXPECT_NE(drawn(QStringLiteral("Light Rain Showers")), drawn(QStringLiteral("Light Rain")));
    EXPECT_EQ(drawn(std::nullopt), drawn(QString()));
    EXPECT_NE(drawn(QStringLiteral("Fair")), drawn(std::nullopt));
}

TEST_F(DockReadings, TheTimeIsTheFirstLocationsLastSample) {
    host.locations[0].lastSample = QDateTime(QDate(2024, 5, 1), QTime(10, 15));
    host.locations[1].lastSample = QDateTime(QDate(2024, 5, 1), QTime(22, 40));
    const QImage atOne = aux.drawItem(Aux_UI::Time, 1);
    EXPECT_EQ(atOne, aux.drawItem(Aux_UI::Time, 0));
    // Giving the first location the later sample must change the image; otherwise the equality
    // above would also hold for a drawing that ignored the time.
    host.locations[0].lastSample = host.locations[1].lastSample;
    EXPECT_NE(atOne, aux.drawItem(Aux_UI::Time, 0));
}

// The colour of every fully opaque pixel of an image; invalid when they differ.
QColor opaqueColour(const QImage& image) {
    // Partly transparent pixels, such as smoothed letter edges, are skipped. The result is also
    // invalid when no pixel is fully opaque, so callers check isValid() before reading components.
    QColor found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() != 255) continue;
            if (!found.isValid()) {
                found = c;
            } else if (found != c) {
                return {};
            }
        }
    }
    return found;
}

TEST_F(DockReadings, GoodReadingsTakeTheUsersColourAndOthersRed) {
    defaults.set(qnd::setting::dockTextRed, 0.0f);
    defaults.set(qnd::setting::dockTextGreen, 0.5f);
    defaults.set(qnd::setting::dockTextBlue, 1.0f);
    const QColor userColour = QColor::fromRgbF(0.0f, 0.5f, 1.0f);
    // 0.95 of 255 is 242.25, hence 242.
    const QColor red(242, 0, 0);  // red at 95 % over black text
    struct Case {
        int validation;
        bool good;
    };
    // The rotation keeps moving between cases, so the four drawings show items 2 to 5 and the tint
    // is checked on different quantities.
    for (const Case c : {Case{4, true}, Case{16, true}, Case{1, false}, Case{0, false}}) {
        host.locations[0].validation = c.validation;
        sink.shown.clear();
        aux.set_dock_icon();
        ASSERT_EQ(sink.shown.size(), 1u);
        const QColor colour = opaqueColour(sink.shown.front());
        ASSERT_TRUE(colour.isValid()) << c.validation;
        const QColor expected = c.good ? userColour : red;
        EXPECT_NEAR(colour.red(), expected.red(), 1) << c.validation;
        EXPECT_NEAR(colour.green(), expected.green(), 1) << c.validation;
        EXPECT_NEAR(colour.blue(), expected.blue(), 1) << c.validation;
    }
}

TEST_F(DockReadings, ConditionsAndTimeTakeTheFirstLocationsValidation) {
    defaults.set(qnd::setting::dockShowLocationMenu, 1);
    host.locations[0].validation = 1;
    host.locations[1].validation = 4;
    struct Case {
        int item;
        bool red;
    };
    // The shown location 1 has a good sample and location 0 a bad one, so the colour tells which
    // of them was consulted. Temperature follows the shown location; the conditions and the time
    // turn red because of location 0.
    for (const Case c : {Case{Aux_UI::Temperature, false}, Case{Aux_UI::Current, true},
                         Case{Aux_UI::Time, true}}) {
        // With a single item selected the rotation must land on it, wherever the previous drawing
        // left off.
        select({c.item});
        sink.shown.clear();
        aux.set_dock_icon();
        ASSERT_EQ(sink.shown.size(), 1u);
        const QColor colour = opaqueColour(sink.shown.front());
        ASSERT_TRUE(colour.isValid()) << c.item;
        EXPECT_EQ(colour.red() > 200, c.red) << c.item;
    }
}

}  // namespace
