// The mail tags of a custom alert: each tag's value, precision and unit, the order
// in which they are replaced (longer tags first, the rule name first of all), and
// the user's decimal sign.

#include "alerts/custom/AlertMailTags.h"

#include <gtest/gtest.h>

#include "alerts/custom/PinnedTimeAndLocale.h"
#include "support/CaseNames.h"

namespace {

using qnd::test::PrintTo;

// A distinct label for every code, so a tag that prints another quantity's unit shows.
AlertMailUnits labels() {
    AlertMailUnits u;
    u.units = {{1, QStringLiteral("°C")},   {2, QStringLiteral("°Cdp")},
               {4, QStringLiteral("mb")},   {5, QStringLiteral("km/h")},
               {7, QStringLiteral("mm/h")}, {17, QStringLiteral("W/m²")},
               {18, QStringLiteral("uvi")}};
    u.deltaUnits = {{1, QStringLiteral("°C/h")},   {2, QStringLiteral("°Cdp/h")},
                    {4, QStringLiteral("mb/h")},   {5, QStringLiteral("km/h/h")},
                    {7, QStringLiteral("mm/h/h")}, {17, QStringLiteral("W/m²/h")},
                    {18, QStringLiteral("uvi/h")}};
    return u;
}

// Every field different, so a tag that reads the wrong field shows.
CurrentAlertData snapshot() {
    CurrentAlertData d;
    d.currentTemperature = 1.23f;
    d.currentDewpoint = -4.56f;
    d.currentHumidity = 85.0f;
    d.currentPressure = 1013.25f;
    d.currentWindspeed = 12.34f;
    d.currentWinddirection = 270.0f;
    d.currentInternalTemperature = 21.5f;
    d.currentHeatIndex = 2.0f;
    d.currentRainRate = 0.125f;
    d.currentDailyRain = 9.0f;
    d.currentSolar = 456.7f;
    d.currentUV = 3.0f;
    d.deltaTemperature = -0.5f;
    d.deltaDewpoint = 0.25f;
    d.deltaPressure = -1.5f;
    d.deltaWindspeed = 4.0f;
    d.deltaInternalTemperature = -0.2f;
    d.deltaHeatIndex = 0.7f;
    d.deltaRainRate = 1.5f;
    d.deltaHumidity = -3.0f;
    d.deltaSolar = -12.0f;
    d.deltaUV = 0.5f;
    d.currentConditionsStr = QStringLiteral("Light Rain");
    return d;
}

struct TagCase {
    const char* name;
    const char* mailTemplate;
    const char* ruleName;
    const char* locationName;
    const char* expected;
};

const TagCase kTagCases[] = {
    {"Example", "N$ at L$: T$ (dT$)", "Frost", "Garden", "Frost at Garden: 1.2 °C (-0.5 °C/h)"},
    {"SendTime", "sent t$", "R", "G", "sent 14:07:09 05-Mar-24"},
    {"Conditions", "[C$]", "R", "G", "[Light Rain]"},
    {"Changes", "dT$|dD$|dW$|dP$|dHI$|dIT$|dR$|dS$|dU$|dH$", "R", "G",
     "-0.5 °C/h|0.2 °Cdp/h|4.0 km/h/h|-1.500 mb/h|0.7 °C/h|-0.2 °C/h|1.50 mm/h/h|"
     "-12.0 W/m²/h|0.5 uvi/h|-3.0 %"},
    {"Values", "IT$|T$|WD$|D$|W$|P$|HI$|R$|S$|U$|H$", "R", "G",
     "21.5 °C|1.2 °C|270.0 degrees|-4.6 °Cdp|12.3 km/h|1013.250 mb|2.0 °C|0.12 mm/h|456.7 W/m²|"
     "3.0 uvi|85.0 %"},
    // A longer tag goes before the shorter one it ends with.
    {"LongerTagsFirst", "dIT$ IT$ T$ WD$ D$ dHI$ HI$ H$", "R", "G",
     "-0.2 °C/h 21.5 °C 1.2 °C 270.0 degrees -4.6 °Cdp 0.7 °C/h 2.0 °C 85.0 %"},
    {"EveryOccurrence", "T$T$ and T$", "R", "G", "1.2 °C1.2 °C and 1.2 °C"},
    {"CaseMatters", "n$ l$ h$ wd$", "R", "G", "n$ l$ h$ wd$"},
    // The name goes in first, so the tags it holds are replaced as well.
    {"TagInTheRuleName", "N$", "Hot T$", "G", "Hot 1.2 °C"},
    {"TagInTheLocationName", "L$", "R", "Plot H$", "Plot 85.0 %"},
    // The location's name goes in after the rule's: its "N$" stays.
    {"NameTagInTheLocationName", "N$ L$", "Frost", "Plot N$", "Frost Plot N$"},
    {"NoTags", "Plain text, 100$", "R", "G", "Plain text, 100$"},
};

class AlertMailTagsTest : public ::testing::TestWithParam<TagCase> {
protected:
    qnd::test::PinnedTimeAndLocale pinned_;
};

TEST_P(AlertMailTagsTest, ReplacesEveryTagInOrder) {
    const TagCase& c = GetParam();
    EXPECT_EQ(fillAlertMailTags(QString::fromUtf8(c.mailTemplate), QString::fromUtf8(c.ruleName),
                                QString::fromUtf8(c.locationName), snapshot(),
                                qnd::test::kPinnedNow_s, labels()),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Tags, AlertMailTagsTest, ::testing::ValuesIn(kTagCases),
                         [](const ::testing::TestParamInfo<TagCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(AlertMailTags, NumbersTakeTheUsersDecimalSignAndNoGrouping) {
    qnd::test::PinnedTimeAndLocale pinned;
    CurrentAlertData d = snapshot();
    d.deltaTemperature = 12345.5f;
    struct Case {
        QLocale locale;
        const char* expected;
    };
    const Case cases[] = {
        {QLocale::c(), "Frost at Garden: 1.2 °C (12345.5 °C/h) 1013.250 mb"},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         "Frost at Garden: 1.2 °C (12345.5 °C/h) 1013.250 mb"},
        {QLocale(QLocale::German, QLocale::Germany),
         "Frost at Garden: 1,2 °C (12345,5 °C/h) 1013,250 mb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        pinned.setNumbers(c.locale);
        EXPECT_EQ(
            fillAlertMailTags(QStringLiteral("N$ at L$: T$ (dT$) P$"), QStringLiteral("Frost"),
                              QStringLiteral("Garden"), d, qnd::test::kPinnedNow_s, labels()),
            QString::fromUtf8(c.expected));
    }
}

// The data manager's mark for a change it cannot know (no reading an hour before) is
// no number to mail.
TEST(AlertMailTags, AnUnknownChangeReadsAsNoChangeKnown) {
    qnd::test::PinnedTimeAndLocale pinned;
    CurrentAlertData d = snapshot();
    for (const float mark : {10000000.0f, -10000000.0f}) {
        d.deltaTemperature = mark;
        d.deltaPressure = mark;
        EXPECT_EQ(fillAlertMailTags(QStringLiteral("T$ (dT$), P$ (dP$)"), QStringLiteral("Frost"),
                                    QStringLiteral("Garden"), d, qnd::test::kPinnedNow_s, labels()),
                  QStringLiteral("1.2 °C (no change known), 1013.250 mb (no change known)"));
    }
}

TEST(AlertMailTags, AbsentConditionsTextLeavesNothing) {
    qnd::test::PinnedTimeAndLocale pinned;
    CurrentAlertData d = snapshot();
    d.currentConditionsStr.reset();
    EXPECT_EQ(fillAlertMailTags(QStringLiteral("[C$]"), {}, {}, d, 0.0, labels()),
              QStringLiteral("[]"));
}

TEST(AlertMailTags, NumbersRoundAsPrintfDoes) {
    qnd::test::PinnedTimeAndLocale pinned(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        double value;
        int precision;
        const char* expected;
    };
    const Case cases[] = {
        {0.125, 2, "0,12"},  // a binary half rounds to even, as printf does
        {0.375, 2, "0,38"},
        {-0.05, 1, "-0,1"},
        {-0.04, 1, "-0,0"},
        {2.5, 0, "2"},
        {1234567.891, 3, "1234567,891"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatAlertNumber(c.value, c.precision), QString::fromUtf8(c.expected))
            << c.value << " %." << c.precision << "f";
}

}  // namespace
