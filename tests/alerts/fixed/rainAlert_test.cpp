// The rain alert: its three levels, the two-hour quiet counter, its deliveries and
// the location menu.

#include "alerts/fixed/rainAlert.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/alerts/fixed/FixedAlerts_fixture.h"

namespace alertstest {
namespace {

using qnd::test::PrintTo;

// A rate and whether it triggers at the given menu. The rate is a float, as passed to the alert,
// which matters for the row at 0.2.
struct RainTrigger {
    const char* name;
    int menu;
    float rate;
    bool triggers;
};

class RainAlertTrigger : public FixedAlertsTest,
                         public ::testing::WithParamInterface<RainTrigger> {};

TEST_P(RainAlertTrigger, ComparesTheRateWithTheChosenLevel) {
    const RainTrigger& c = GetParam();
    settings().set(qnd::setting::rainAlertTriggerMenu, c.menu);
    rainAlert alert(0, host, mail, sms, &clock);
    // Calls check_trigger directly, so neither the location menu nor the quiet counter has a say
    // in the answer.
    EXPECT_EQ(alert.check_trigger(c.rate), c.triggers);
    EXPECT_TRUE(host.consoleLines().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Levels, RainAlertTrigger,
    ::testing::Values(
        // The single-precision 0.2 lies just above 0.2 in double precision.
        RainTrigger{"SinglePrecisionPointTwoIsAbove", 0, 0.2f, true},
        RainTrigger{"JustBelowPointTwo", 0, 0.19f, false}, RainTrigger{"NoRain", 0, 0.0f, false},
        RainTrigger{"FourIsNotAboveFour", 1, 4.0f, false}, RainTrigger{"AboveFour", 1, 4.01f, true},
        RainTrigger{"PointThreeIsNotAboveFour", 1, 0.3f, false},
        RainTrigger{"TenIsNotAboveTen", 2, 10.0f, false}, RainTrigger{"AboveTen", 2, 10.5f, true}));

TEST_F(FixedAlertsTest, RainMenuOutsideTheTableNeverTriggersAndSaysSo) {
    settings().set(qnd::setting::rainAlertTriggerMenu, 3);
    rainAlert alert(0, host, mail, sms, &clock);
    // A rate of 50 is above all three levels, so only the unknown menu can keep the alert silent.
    alert.check_rain(50.0f);
    EXPECT_EQ(takeDeliveries(), QString());
    EXPECT_EQ(host.consoleLines(),
              QStringList{QStringLiteral("rainAlert:check_trigger - hit default in switch - "
                                         "internal error, please report this to Quillmoor")});
}

// Rates in runs, so that hundreds of equal ticks fit in one pair: {0.0f, 720} is 720 dry ticks.
struct RainSequence {
    const char* name;
    std::vector<std::pair<float, int>> rates;  ///< rate, ticks
    const char* expected;                      ///< "tick: deliveries"; ...
};

class RainAlertTicks : public FixedAlertsTest,
                       public ::testing::WithParamInterface<RainSequence> {};

TEST_P(RainAlertTicks, DeliversAfterTheQuietPeriod) {
    // Level 4 lets 5.0 trigger while 3.0, rain that menu 0 would report, counts as quiet.
    settings().set(qnd::setting::rainAlertTriggerMenu, 1);
    rainAlert alert(0, host, mail, sms, &clock);
    QStringList happened;
    int tick = 0;
    for (const auto& [rate, ticks] : GetParam().rates) {
        for (int i = 0; i < ticks; ++i) {
            // Counts on across the runs, so the expected tick numbers refer to the whole sequence.
            ++tick;
            alert.check_rain(rate);
            const QString delivered = takeDeliveries();
            if (!delivered.isEmpty())
                happened.append(QStringLiteral("%1: %2").arg(tick).arg(delivered));
        }
    }
    EXPECT_EQ(happened.join(QStringLiteral("; ")), QString::fromUtf8(GetParam().expected));
}

// Here 720 quiet ticks are enough: two wet ticks and 720 dry ones make 722, and tick 723 delivers.
// In the last row 500 + 500 is over the limit, but the trigger at tick 502 sets the count back, so
// tick 1003 delivers nothing.
INSTANTIATE_TEST_SUITE_P(
    Sequences, RainAlertTicks,
    ::testing::Values(
        RainSequence{"FirstTriggerDeliversAtOnce", {{0.0f, 3}, {5.0f, 2}}, "4: rain 1, rain 2"},
        RainSequence{"Only719QuietTicksDeliverNothing",
                     {{5.0f, 2}, {0.0f, 719}, {5.0f, 1}},
                     "1: rain 1, rain 2"},
        RainSequence{"After720QuietTicksTheNextTriggerDelivers",
                     {{5.0f, 2}, {0.0f, 720}, {5.0f, 1}},
                     "1: rain 1, rain 2; 723: rain 1, rain 2"},
        RainSequence{"RainBelowTheLevelCountsAsQuiet",
                     {{5.0f, 1}, {3.0f, 720}, {5.0f, 1}},
                     "1: rain 1, rain 2; 722: rain 1, rain 2"},
        RainSequence{"ATriggerRestartsTheQuietCount",
                     {{5.0f, 1}, {0.0f, 500}, {5.0f, 1}, {0.0f, 500}, {5.0f, 1}},
                     "1: rain 1, rain 2"}));

TEST_F(FixedAlertsTest, RainDeliversSmsMailsAndFileInOrderAsSwitchedOn) {
    settings().set(qnd::setting::rainAlertSMS, true);
    settings().set(qnd::setting::rainAlertLaunch, true);
    // Leaves one address, hence the single "rain 1" and the single recorded mail below.
    settings().set(qnd::setting::Email2, QString());
    host.setConditions(1, QStringLiteral("Light rain"));
    rainAlert alert(1, host, mail, sms, &clock);
    alert.check_rain(1.0f);
    EXPECT_EQ(takeDeliveries(),
              QStringLiteral("rain 1, sms Rain Alert, open /home/me/rain.command"));
    // Must hold before the first call is read by index on the next line.
    ASSERT_EQ(mail.calls().size(), 1);
    EXPECT_EQ(mail.calls()[0].location, 1);
    EXPECT_EQ(host.logLines(),
              QStringList{QStringLiteral("Sending Rain Alert SMS to +44 7700 900123.")});
    EXPECT_EQ(sms.sent(),
              QStringList{QStringLiteral("Alert from QND.  ***Rain Alert***  Rain alert for "
                                         "Cupertino, California triggered! Current conditions: "
                                         "Light rain. Posted at 12:00:00.")});
}

TEST_F(FixedAlertsTest, RainMailThatFailsIsNotRetried) {
    mail.succeed = false;
    rainAlert alert(0, host, mail, sms, &clock);
    alert.check_rain(1.0f);
    // The first tick tried both addresses and failed, yet this one adds nothing: unlike the ice
    // alert, a failed attempt uses up the trigger and the quiet period applies.
    alert.check_rain(1.0f);
    EXPECT_EQ(takeDeliveries(), QStringLiteral("rain 1, rain 2"));
}

// Menu index m covers the locations whose bit is set in m + 1.
TEST_F(FixedAlertsTest, RainLocationMenusCoverTheirLocations) {
    // Indexed by menu, with location 0 as the first character, so the text reads the opposite way
    // to the binary number. Menu 3 gives 3 + 1 = 4, binary 100, which is location 2 alone: "001".
    const char* covered[] = {"100", "010", "110", "001", "101", "011", "111"};
    for (int menu = 0; menu < 7; ++menu) {
        settings().set(qnd::setting::rainAlertLocationMenu, menu);
        QString got;
        for (int location = 0; location < 3; ++location) {
            // A new alert for each pair of menu and location: one that had already delivered would
            // be in its quiet period and look uncovered.
            rainAlert alert(location, host, mail, sms, &clock);
            alert.check_rain(1.0f);
            // Taking the deliveries also marks them as seen, so the mails of one location don't
            // count for the next.
            got += takeDeliveries().isEmpty() ? QLatin1Char('0') : QLatin1Char('1');
        }
        EXPECT_EQ(got, QLatin1String(covered[menu])) << "menu " << menu;
    }
}

}  // namespace
}  // namespace alertstest
