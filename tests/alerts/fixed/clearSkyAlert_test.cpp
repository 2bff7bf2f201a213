// The clear-sky alert: the words it looks for, the hours it watches (local time of
// the clock), its quiet counter and its deliveries.

#include "alerts/fixed/clearSkyAlert.h"

#include <gtest/gtest.h>

#include <QTime>

#include "tests/alerts/fixed/FixedAlerts_fixture.h"

namespace alertstest {
namespace {

using qnd::test::PrintTo;

// One conditions text and the answer expected from check_trigger at each trigger menu. Menu 1
// widens menu 0: a row that is true for clearOnly is true for orPartlyCloudy too.
struct SkyWords {
    const char* name;
    const char* conditions;
    bool clearOnly;       ///< triggers at menu 0
    bool orPartlyCloudy;  ///< triggers at menu 1
};

// The FixedAlertsTest constructor runs before each row, so a menu changed by one row is back at
// its known value for the next, although the settings live in one shared store.
class ClearSkyWords : public FixedAlertsTest, public ::testing::WithParamInterface<SkyWords> {};

TEST_P(ClearSkyWords, MatchWholeWordsInAnyCase) {
    const SkyWords& c = GetParam();
    clearSkyAlert alert(0, host, mail, sms, &clock);
    const QString text = QString::fromUtf8(c.conditions);
    // Set after the alert was built, and changed again below on the same object: "Partly Cloudy"
    // must go from false to true, so the menu has to be read at each call and not kept from
    // construction.
    settings().set(qnd::setting::skyAlertTriggerMenu, 0);
    EXPECT_EQ(alert.check_trigger(text), c.clearOnly) << "menu 0";
    settings().set(qnd::setting::skyAlertTriggerMenu, 1);
    EXPECT_EQ(alert.check_trigger(text), c.orPartlyCloudy) << "menu 1";
}

// The near misses guard the word boundaries: "Unclear", "Clearing" and "Fairly" contain a wanted
// word inside a longer one and must fail, while a comma or a full stop may end a word. "Partly
// sunny" triggers even at menu 0, because "sunny" stands there as a whole word.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ClearSkyWords,
    ::testing::Values(SkyWords{"Clear", "Clear", true, true},
                      SkyWords{"MostlyClear", "Mostly Clear", true, true},
                      SkyWords{"SunnyWithAComma", "Sunny, warm", true, true},
                      SkyWords{"UpperCase", "FAIR", true, true},
                      SkyWords{"PartlySunnyHasSunny", "Partly sunny", true, true},
                      SkyWords{"Unclear", "Unclear", false, false},
                      SkyWords{"FairlyCloudy", "Fairly cloudy", false, false},
                      SkyWords{"Clearing", "Clearing later", false, false},
                      SkyWords{"PartlyCloudy", "Partly Cloudy", false, true},
                      SkyWords{"PartlyCloudyInASentence", "Dry and partly cloudy.", false, true},
                      SkyWords{"PartlyCloudyish", "Partly cloudyish", false, false},
                      SkyWords{"Overcast", "Overcast", false, false},
                      SkyWords{"NoText", "", false, false}));

TEST_F(FixedAlertsTest, ClearSkyMenuOutsideTheTableNeverTriggersAndSaysSo) {
    settings().set(qnd::setting::skyAlertTriggerMenu, 2);
    clearSkyAlert alert(0, host, mail, sms, &clock);
    // The fixture's location menu 6 and time menu 2 let this tick through, so the silence comes
    // from the trigger menu alone.
    alert.check_clear_sky(QStringLiteral("Clear"));
    EXPECT_EQ(takeDeliveries(), QString());
    EXPECT_EQ(host.consoleLines(),
              QStringList{QStringLiteral("clear_sky:check_trigger - hit default in switch - "
                                         "internal error, please report this to Quillmoor")});
}

struct SkyWindow {
    const char* name;
    const char* zone;
    int timeMenu;
    const char* utcTime;  ///< on 10 March 2024
    bool delivers;
};

class ClearSkyWindow : public FixedAlertsTest, public ::testing::WithParamInterface<SkyWindow> {};

// Each row sets zone, menu and clock before its single tick. A new alert delivers on its first
// trigger, so whether anything arrives depends on the hour alone.
TEST_P(ClearSkyWindow, WatchesTheChosenLocalHours) {
    const SkyWindow& c = GetParam();
    qnd::test::ScopedTimeZone zone(c.zone);
    settings().set(qnd::setting::skyAlertTriggerTimeMenu, c.timeMenu);
    const QTime t = QTime::fromString(QString::fromUtf8(c.utcTime), QStringLiteral("HH:mm"));
    // Noon less 12 hours is midnight UTC, to which the row's time is added in seconds: "17:00"
    // gives 61200. A text that doesn't parse would count as 0 and silently test midnight.
    clock.setNow(kNoonUtc - 12 * 3600 + t.msecsSinceStartOfDay() / 1000);
    clearSkyAlert alert(0, host, mail, sms, &clock);
    alert.check_clear_sky(QStringLiteral("Clear"));
    EXPECT_EQ(!takeDeliveries().isEmpty(), c.delivers);
}

// The day runs from 06:00 up to but not including 19:00, and the night is the rest, so each
// boundary is tested on both sides. In the POSIX zone text the sign is reversed: "-2" means two
// hours ahead of UTC.
INSTANTIATE_TEST_SUITE_P(
    Hours, ClearSkyWindow,
    ::testing::Values(SkyWindow{"DayBefore6", "UTC", 0, "05:59", false},
                      SkyWindow{"DayAt6", "UTC", 0, "06:00", true},
                      SkyWindow{"DayAt1859", "UTC", 0, "18:59", true},
                      SkyWindow{"DayAt1900", "UTC", 0, "19:00", false},
                      SkyWindow{"NightAt1859", "UTC", 1, "18:59", false},
                      SkyWindow{"NightAt1900", "UTC", 1, "19:00", true},
                      SkyWindow{"NightAt0559", "UTC", 1, "05:59", true},
                      SkyWindow{"NightAt6", "UTC", 1, "06:00", false},
                      SkyWindow{"AnyHour", "UTC", 2, "03:00", true},
                      SkyWindow{"MenuOutsideTheTable", "UTC", 3, "12:00", false},
                      // 17:00 UTC is 19:00 two hours east: the local hour counts.
                      SkyWindow{"DayEndsAtLocal1900", "<+02>-2", 0, "17:00", false},
                      SkyWindow{"NightStartsAtLocal1900", "<+02>-2", 1, "17:00", true}));

TEST_F(FixedAlertsTest, ClearSkyOutsideTheWindowCountsAsQuiet) {
    settings().set(qnd::setting::skyAlertTriggerTimeMenu, 0);
    clearSkyAlert alert(0, host, mail, sms, &clock);
    alert.check_clear_sky(QStringLiteral("Clear"));  // 12:00: delivered
    EXPECT_EQ(takeDeliveries(), QStringLiteral("clear sky 1, clear sky 2"));
    clock.setNow(kNoonUtc + 8 * 3600);  // 20:00
    // The text still says "Clear", but 20:00 lies outside the day window, so all 720 ticks count
    // as quiet. The clock stands still meanwhile: the alert counts calls, not elapsed time.
    for (int i = 0; i < 720; ++i) alert.check_clear_sky(QStringLiteral("Clear"));
    clock.setNow(kNoonUtc + 24 * 3600);  // noon the next day
    alert.check_clear_sky(QStringLiteral("Clear"));
    EXPECT_EQ(takeDeliveries(), QStringLiteral("clear sky 1, clear sky 2"));
}

TEST_F(FixedAlertsTest, ClearSkyWithoutConditionsNeverTriggersAndKeepsCounting) {
    // The two counts sit on either side of the re-arm limit: after 719 quiet ticks the next
    // "Sunny" delivers nothing, after 720 it delivers again.
    for (const int quietTicks : {719, 720}) {
        // A new alert for each count starts ready to deliver, so the second pass owes nothing to
        // the counter of the first.
        clearSkyAlert alert(0, host, mail, sms, &clock);
        alert.check_clear_sky(QStringLiteral("Sunny"));
        EXPECT_EQ(takeDeliveries(), QStringLiteral("clear sky 1, clear sky 2"));
        for (int i = 0; i < quietTicks; ++i) alert.check_clear_sky(QString());
        alert.check_clear_sky(QStringLiteral("Sunny"));
        EXPECT_EQ(takeDeliveries(),
                  quietTicks == 720 ? QStringLiteral("clear sky 1, clear sky 2") : QString())
            << quietTicks << " quiet ticks";
    }
}

TEST_F(FixedAlertsTest, ClearSkyDeliversSmsMailsAndFileAsSwitchedOn) {
    settings().set(qnd::setting::skyAlertSMS, true);
    settings().set(qnd::setting::skyAlertLaunch, true);
    settings().set(qnd::setting::skyAlertEmail, false);
    host.setConditions(2, QStringLiteral("Clear"));
    // 12:00:00 plus 9 h, 5 min and 7 s gives the 21:05:07 expected in the SMS. Time menu 2 from
    // the fixture lets this late hour through.
    clock.setNow(kNoonUtc + 9 * 3600 + 5 * 60 + 7);
    clearSkyAlert alert(2, host, mail, sms, &clock);
    alert.check_clear_sky(QStringLiteral("Clear"));
    EXPECT_EQ(takeDeliveries(), QStringLiteral("sms Clear Sky Alert, open /home/me/sky.command"));
    EXPECT_EQ(host.logLines(),
              QStringList{QStringLiteral("Sending Clear Sky Alert SMS to +44 7700 900123.")});
    EXPECT_EQ(sms.sent(), QStringList{QStringLiteral(
                              "Alert from QND. ***Clear Sky Alert*** Clear sky alert for "
                              "Sydney, New South Wales triggered! Currently: Clear. "
                              "Posted at 21:05:07.")});
}

TEST_F(FixedAlertsTest, ClearSkyLocationNotCoveredDoesNothing) {
    // Menu 5 stands for 5 + 1 = 6, binary 110: bits 1 and 2 are set and bit 0 is not, so the alert
    // for location 0 must stay silent.
    settings().set(qnd::setting::skyAlertLocationMenu, 5);  // locations 1 and 2
    clearSkyAlert alert(0, host, mail, sms, &clock);
    alert.check_clear_sky(QStringLiteral("Clear"));
    EXPECT_EQ(takeDeliveries(), QString());
    EXPECT_TRUE(host.consoleLines().isEmpty());
}

}  // namespace
}  // namespace alertstest
