// Numbers shown in the user's locale, whole numbers truncated safely, and the look
// the instruments take from the user's settings.

#include <gtest/gtest.h>

#include <QLocale>
#include <limits>
#include <vector>

#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugeText.h"
#include "platform/Defaults.h"
#include "support/TestSupport.h"

namespace {

/// Sets the default locale for the lifetime of the guard.
class LocaleGuard {
public:
    // saved_ is initialised before this body runs, and a default-constructed QLocale takes the
    // default locale of that moment, so it already holds the old one when setDefault() replaces
    // it.
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(saved_); }
    // A copy would restore the saved locale a second time, at the end of its own life.
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    QLocale saved_;
};

// The digits are the same in both locales and only the decimal sign differs. A value that rounds
// to zero keeps its minus sign, as -0.001 does in "-0.00".
TEST(GaugeTextTest, FixedFollowsPrintfWithTheUsersDecimalSign) {
    struct Case {
        double value;
        int decimals;
        const char* c;
        const char* german;
    };
    const std::vector<Case> cases = {
        {1013.2, 2, "1013.20", "1013,20"},
        {-2.25, 2, "-2.25", "-2,25"},
        {0.0, 2, "0.00", "0,00"},
        {12000.0, 0, "12000", "12000"},  // no digit grouping
        {2.5, 0, "2", "2"},              // printf rounds an exact half to even
        {-0.001, 2, "-0.00", "-0,00"},
        {std::numeric_limits<double>::infinity(), 1, "inf", "inf"},
    };
    for (const Case& c : cases) {
        {
            // The inner block ends this guard before the German one is made, so each guard saves
            // and restores the same original locale.
            LocaleGuard guard(QLocale::c());
            EXPECT_EQ(GaugeText::fixed(c.value, c.decimals), QLatin1String(c.c)) << c.c;
        }
        LocaleGuard guard(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(GaugeText::fixed(c.value, c.decimals), QLatin1String(c.german)) << c.german;
    }
}

// Converting a double outside the range of int is undefined in C++, so such values must be clamped
// to the nearest limit and NaN turned into 0 before the conversion. Values in range are cut toward
// zero: -2.9 gives -2, not -3.
TEST(GaugeTextTest, TruncationSaturatesAndNeverFails) {
    struct Case {
        double value;
        int expected;
    };
    const std::vector<Case> cases = {
        {2.9, 2},
        {-2.9, -2},
        {1e30, std::numeric_limits<int>::max()},
        {-1e30, std::numeric_limits<int>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GaugeText::truncated(c.value), c.expected) << c.value;
}

TEST(GaugeLookTest, FromTheUsersSettings) {
    struct Case {
        const char* what;
        QVariantMap stored;
        bool shadows, solarShadows, blue, fahrenheit, live;
        QColor background;
    };
    // These answer for a key that a case does not store; a stored value wins over them, as "NO"
    // does over "1" in the shadows case.
    const QVariantMap registered = {
        {"GaugeShadowsCB", "1"},
        {"blueThermometersCB", "1"},
        {"temperatureUnitsMenu", "0"},
        {"LiveWindVectorCB", "0"},
        {"gaugeBackgroundColourRed", "1.0"},
        {"gaugeBackgroundColourGreen", "1.0"},
        {"gaugeBackgroundColourBlue", "1.0"},
    };
    // A colour part above 1 is held at 1, so a stored green of "1.5" gives the same as "1.0".
    const std::vector<Case> cases = {
        {"registered defaults", {}, true, true, true, false, false, QColor(255, 255, 255)},
        {"shadows off",
         {{"GaugeShadowsCB", "NO"}},
         false,
         false,
         true,
         false,
         false,
         QColor(255, 255, 255)},
        // The solar dial reads the setting as an integer: "0.5" is on for the others only.
        {"shadows 0.5",
         {{"GaugeShadowsCB", "0.5"}},
         true,
         false,
         true,
         false,
         false,
         QColor(255, 255, 255)},
        {"Fahrenheit, live vector, no blue",
         {{"temperatureUnitsMenu", "1"}, {"LiveWindVectorCB", "YES"}, {"blueThermometersCB", "0"}},
         true,
         true,
         false,
         true,
         true,
         QColor(255, 255, 255)},
        {"background",
         {{"gaugeBackgroundColourRed", "0.2"},
          {"gaugeBackgroundColourGreen", "1.5"},
          {"gaugeBackgroundColourBlue", "0"}},
         true,
         true,
         true,
         false,
         false,
         QColor::fromRgbF(0.2f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        // Each case gets its own Defaults object, so what one case stores is not set on the next
        // one's.
        qnd::Defaults defaults(qnd::test::makeScratchFolder("look") + "/QND2.conf");
        defaults.registerDefaults(registered);
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it) {
            defaults.setObject(it.key(), it.value());
        }
        const GaugeLook look = GaugeLook::fromDefaults(defaults);
        EXPECT_EQ(look.shadows, c.shadows) << c.what;
        EXPECT_EQ(look.solarShadows, c.solarShadows) << c.what;
        EXPECT_EQ(look.blueThermometers, c.blue) << c.what;
        EXPECT_EQ(look.fahrenheit, c.fahrenheit) << c.what;
        EXPECT_EQ(look.liveWindVector, c.live) << c.what;
        // rgb() compares whole steps of 255, where 0.2 becomes 51, so small float differences do
        // not matter. It always reports an opaque colour, which is why the alpha is checked
        // separately.
        EXPECT_EQ(look.background.rgb(), c.background.rgb()) << c.what;
        EXPECT_EQ(look.background.alphaF(), 1.0f) << c.what;
    }
}

// The size is set in pixels and not in points, so it does not vary with the screen's resolution.
TEST(GaugeLookTest, TextFontIsNinePixelsSansSerif) {
    const QFont font = GaugeLook::textFont();
    EXPECT_EQ(font.pixelSize(), 9);
    EXPECT_EQ(font.styleHint(), QFont::SansSerif);
}

}  // namespace
