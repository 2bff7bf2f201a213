// The ice warning and ice alert over sequences of ticks: when a crossing is decided
// and delivered, what each channel does with a failing mail, the two-hour re-arm,
// and the location filter.

#include "alerts/fixed/iceAlert.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "tests/alerts/fixed/FixedAlerts_fixture.h"

namespace alertstest {
namespace {

using qnd::test::PrintTo;

/// A sequence of temperatures, one per tick.
class Temps {
public:
    // Appends the same temperature for a number of ticks and returns the object, so that calls can
    // be chained. The count must not be negative: the cast to size_t would turn -1 into an
    // enormous length.
    Temps& then(float t, int ticks = 1) {
        values.insert(values.end(), static_cast<size_t>(ticks), t);
        return *this;
    }
    /// `ticks` temperatures from `from`, each `step` from the one before.
    Temps& ramp(float from, float step, int ticks) {
        // Each value is worked out from the start, not from its neighbour, so rounding errors
        // don't add up. ramp(80, -0.05, 721) ends at 80 - 0.05 * 720 = 44, still far above four.
        for (int i = 0; i < ticks; ++i) values.push_back(from + step * static_cast<float>(i));
        return *this;
    }
    // The cases copy this vector out of a temporary Temps, which is gone once the expression ends.
    std::vector<float> values;
};

// A row gives the temperatures, the ticks with failing mail, any change of settings and the
// expected deliveries. IceAlertTicks feeds one temperature per tick to a single alert, so its
// state carries over from tick to tick.
struct IceCase {
    const char* name;
    std::vector<float> temperatures;
    /// Ticks (1-based, inclusive) on which every mail fails; {0, 0} for none.
    std::pair<int, int> failingMail{0, 0};
    // Runs in the test body, after the fixture has reset the settings and before the alert is
    // built. The default changes nothing.
    std::function<void()> settings = [] {};
    /// "tick: deliveries" for each tick that delivered something, joined by "; ".
    const char* expected;
};

class IceAlertTicks : public FixedAlertsTest, public ::testing::WithParamInterface<IceCase> {};

TEST_P(IceAlertTicks, DeliversWhatTheSequenceCallsFor) {
    const IceCase& c = GetParam();
    c.settings();
    iceAlert alert(0, host, mail, sms, &clock);
    QStringList happened;
    int tick = 0;
    for (float t : c.temperatures) {
        ++tick;
        // Ticks start at 1, so the pair {0, 0} matches none of them and every mail succeeds. With
        // {3, 4} the mails of ticks 3 and 4 fail.
        mail.succeed = !(tick >= c.failingMail.first && tick <= c.failingMail.second);
        alert.check_temperature(t);
        // Ten seconds per tick make 720 ticks 7200 seconds, the two hours of the quiet period.
        clock.advance(10.0);
        // Taken after each tick, so that a delivery is tied to the tick that caused it. The
        // recorder lists failed mails as well: what shows here is attempts, which is how the retry
        // cases can see them.
        const QString delivered = takeDeliveries();
        if (!delivered.isEmpty())
            happened.append(QStringLiteral("%1: %2").arg(tick).arg(delivered));
    }
    EXPECT_EQ(happened.join(QStringLiteral("; ")), QString::fromUtf8(c.expected));
}

// These are lambdas, not calls, because the rows are built before any test runs: a setting changed
// that early would be overwritten by the fixture's reset.
const auto noFirstAddress = [] { settings().set(qnd::setting::Email1, QString()); };
const auto smsOn = [] { settings().set(qnd::setting::iceAlertSMS, true); };
const auto launchOn = [] { settings().set(qnd::setting::iceAlertLaunch, true); };

// A crossing needs a previous temperature of at least 4.0 and a current one below it; delivery
// follows on the next tick if it is still below. With 4.5, 3.9, 3.9 the crossing is at tick 2 and
// the mail at tick 3. Re-arming takes more than 720 quiet ticks: after 721 of them, ticks 4 to
// 724, the crossing at 725 mails at 726. Ticks that fall below four restart the count, and falling
// ones above four don't add to it. A failed mail doesn't start the quiet period, so a fresh
// crossing may try again soon after.
INSTANTIATE_TEST_SUITE_P(
    Sequences, IceAlertTicks,
    ::testing::
        Values(IceCase{"WarningDecidedAtTheCrossingAndMailedAtTheNextTick",
                       Temps().then(4.5f).then(3.9f, 2).values,
                       {},
                       [] {},
                       "3: ice warning 1, ice warning 2"},
               IceCase{"PendingWarningDroppedWhenTheTemperatureRecovers",
                       Temps().then(4.5f).then(3.9f).then(4.2f).values,
                       {},
                       [] {},
                       ""},
               IceCase{"NoSecondWarningWithinTheQuietPeriod",
                       Temps().then(4.5f).then(3.9f, 2).then(4.5f).then(3.5f, 2).values,
                       {},
                       [] {},
                       "3: ice warning 1, ice warning 2"},
               IceCase{"StartingBelowFourWarnsOnlyAfterAFreshCrossing",
                       Temps().then(2.0f).then(3.0f).then(2.0f).then(4.0f).then(3.9f, 2).values,
                       {},
                       [] {},
                       "6: ice warning 1, ice warning 2"},
               IceCase{"RearmedAfterMoreThan720QuietTicks",
                       Temps().then(4.5f).then(3.9f, 2).then(5.0f, 721).then(3.9f, 2).values,
                       {},
                       [] {},
                       "3: ice warning 1, ice warning 2; 726: ice warning 1, ice warning 2"},
               IceCase{"Exactly720QuietTicksAreNotEnough",
                       Temps().then(4.5f).then(3.9f, 2).then(5.0f, 720).then(3.9f, 2).values,
                       {},
                       [] {},
                       "3: ice warning 1, ice warning 2"},
               IceCase{"AFallBelowFourRestartsTheQuietCount",
                       Temps()
                           .then(4.5f)
                           .then(3.9f, 2)
                           .then(5.0f, 400)
                           .then(3.9f)
                           .then(5.0f, 400)
                           .then(3.9f, 2)
                           .values,
                       {},
                       [] {},
                       "3: ice warning 1, ice warning 2"},
               IceCase{
                   "AFallingTemperatureAboveFourIsNotQuiet",
                   Temps().then(4.5f).then(3.9f, 2).ramp(80.0f, -0.05f, 721).then(3.9f, 2).values,
                   {},
                   [] {},
                   "3: ice warning 1, ice warning 2"},
               IceCase{"IceAlertMailsBothAddressesAndOpensTheFileOnce",
                       Temps().then(1.5f).then(0.5f, 2).values,
                       {},
                       launchOn,
                       "3: ice alert 1, ice alert 2, open /home/me/ice.command"},
               IceCase{"WarningAndAlertCrossedOnOneTick",
                       Temps().then(4.5f).then(0.5f, 2).values,
                       {},
                       [] {},
                       "3: ice warning 1, ice warning 2, ice alert 1, ice alert 2"},
               IceCase{"AFailingMailIsTriedAtEveryTickWhileBelow",
                       Temps().then(4.5f).then(3.9f, 5).values,
                       {3, 4},
                       [] {},
                       "3: ice warning 1, ice warning 2; 4: ice warning 1, ice warning 2; "
                       "5: ice warning 1, ice warning 2"},
               IceCase{"AFailedMailIsGivenUpOnRecoveryAndANewCrossingTriesAgain",
                       Temps().then(4.5f).then(3.9f, 2).then(4.1f, 2).then(3.9f, 2).values,
                       {3, 3},
                       [] {},
                       "3: ice warning 1, ice warning 2; 7: ice warning 1, ice warning 2"},
               IceCase{"TheLaunchFileOpensOncePerAlertWhileAFailingMailStaysPending",
                       Temps().then(1.5f).then(0.5f, 5).values,
                       {3, 4},
                       launchOn,
                       "3: ice alert 1, ice alert 2, open /home/me/ice.command; "
                       "4: ice alert 1, ice alert 2; 5: ice alert 1, ice alert 2"},
               IceCase{"TheSmsGoesOutWithEmail1Empty",
                       Temps().then(4.5f).then(3.9f, 2).values,
                       {},
                       [] {
                           // An empty first address takes away only its own mail: the second
                           // address and the SMS must still be served, both at tick 3.
                           noFirstAddress();
                           smsOn();
                       },
                       "3: ice warning 2, sms Ice Warning"},
               IceCase{"WithEmail1EmptyANewCrossingWithinTheQuietPeriodWarnsNoOneAgain",
                       Temps().then(4.5f).then(3.9f, 2).then(4.5f).then(3.9f, 2).values,
                       {},
                       noFirstAddress,
                       "3: ice warning 2"},
               IceCase{"TheSmsAloneWhenMailIsOff",
                       Temps().then(1.5f).then(0.5f, 3).values,
                       {},
                       [] {
                           // The fixture leaves mail on, so it has to be switched off for the SMS
                           // to stand alone. The temperature stays at 0.5 through tick 4, which
                           // shows that the SMS isn't repeated.
                           settings().set(qnd::setting::iceAlertEmail, false);
                           smsOn();
                       },
                       "3: sms Ice Alert"},
               IceCase{"TheSmsIsSentOnceWhileAFailingMailIsRetried",
                       Temps().then(4.5f).then(3.9f, 4).values,
                       {3, 3},
                       smsOn,
                       "3: ice warning 1, ice warning 2, sms Ice Warning; "
                       "4: ice warning 1, ice warning 2"},
               IceCase{"NoAddressesTheSmsStillGoes",
                       Temps().then(4.5f).then(3.9f, 2).values,
                       {},
                       [] {
                           // Mail stays switched on here but has no address to go to. The SMS must
                           // not depend on a mail having been sent.
                           noFirstAddress();
                           settings().set(qnd::setting::Email2, QString());
                           smsOn();
                       },
                       "3: sms Ice Warning"},
               IceCase{"ALocationTheMenuDoesNotCoverStaysSilent",
                       Temps().then(4.5f).then(0.5f, 2).values,
                       {},
                       [] { settings().set(qnd::setting::iceAlertLocationMenu, 1); },
                       ""}));

TEST_F(FixedAlertsTest, IceMailsNameTheAlertsLocation) {
    iceAlert alert(2, host, mail, sms, &clock);
    // One drop from 4.5 to 0.5 crosses both levels, and the second 0.5 delivers: a warning and an
    // alert to two addresses each, four mails in all.
    for (float t : {4.5f, 0.5f, 0.5f}) alert.check_temperature(t);
    const auto calls = mail.calls();
    // Stops the test on a wrong count; with no mails at all the loop below would check nothing and
    // pass.
    ASSERT_EQ(calls.size(), 4);
    for (const auto& call : calls) EXPECT_EQ(call.location, 2) << call.kind.toStdString();
}

TEST_F(FixedAlertsTest, IceSmsTextsAndLogLines) {
    settings().set(qnd::setting::iceAlertSMS, true);
    settings().set(qnd::setting::iceAlertEmail, false);
    // check_temperature is given only a number, so the conditions quoted in the SMS have to come
    // from the host.
    host.setConditions(0, QStringLiteral("Freezing fog"));
    // 12:00:00 plus 1 h, 2 min and 3 s is 13:02:03. The clock isn't moved between the ticks, so
    // both texts carry the same time.
    clock.setNow(kNoonUtc + 3600 + 2 * 60 + 3);
    iceAlert alert(0, host, mail, sms, &clock);
    for (float t : {4.5f, 0.5f, 0.5f}) alert.check_temperature(t);
    // Compared to the letter, the double spaces around the starred words included. The warning
    // opens with "Advisory" and the alert with "Alert", and the warning goes first.
    EXPECT_EQ(sms.sent(),
              (QStringList{QStringLiteral("Advisory from QND.  ***Ice Warning***  Ice Warning for "
                                          "Local triggered! Current conditions: Freezing fog. "
                                          "Posted at 13:02:03."),
                           QStringLiteral("Alert from QND.  ***Ice Alert***  Ice Alert for Local "
                                          "triggered! Current conditions: Freezing fog. Posted "
                                          "at 13:02:03.")}));
    EXPECT_EQ(host.logLines(),
              (QStringList{QStringLiteral("Sending ***Ice Warning*** SMS to +44 7700 900123."),
                           QStringLiteral("Sending ***Ice Alert*** SMS to +44 7700 900123.")}));
    // With mail switched off no attempt may be made, not even a failing one.
    EXPECT_TRUE(mail.calls().isEmpty());
}

TEST_F(FixedAlertsTest, IceKeepsTheLastCoveredTemperatureWhileItsLocationIsNotWatched) {
    iceAlert alert(1, host, mail, sms, &clock);
    // Gives the alert its previous temperature while the fixture's menu 6 still covers location 1.
    alert.check_temperature(4.5f);
    // Location 1 left out of the menu: these ticks change nothing, the previous
    // temperature included.
    settings().set(qnd::setting::iceAlertLocationMenu, 0);
    // Had these two ticks been remembered, the previous temperature would be 3.9, and the tick
    // after the menu is restored would see no crossing from above four.
    alert.check_temperature(3.9f);
    alert.check_temperature(3.9f);
    EXPECT_EQ(takeDeliveries(), QString());
    settings().set(qnd::setting::iceAlertLocationMenu, 1);
    alert.check_temperature(3.9f);  // crosses from the 4.5 it kept
    // The tick before only decides the warning; this one, still below four, sends it.
    alert.check_temperature(3.9f);
    EXPECT_EQ(takeDeliveries(), QStringLiteral("ice warning 1, ice warning 2"));
}

}  // namespace
}  // namespace alertstest
