// The rain-bucket alert over sequences of readings at given times: what triggers it,
// what clears it, and what each delivery sends and logs.

#include "alerts/fixed/rainBucketAlert.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/alerts/fixed/FixedAlerts_fixture.h"

namespace alertstest {
namespace {

using qnd::test::PrintTo;

// One reading stands for one call of run(): the clock moves to at_s after noon, then both numbers
// are passed on.
struct Reading {
    double at_s;  ///< seconds after the first reading
    double total_mm;
    double rate_mm_per_hour;
};

// A sequence of readings with the settings it needs and the deliveries it must cause, written as
// one line of text so that a mismatch prints readably.
struct BucketCase {
    const char* name;
    std::vector<Reading> readings;
    // The default is a lambda that does nothing, because the test calls settings() without a check
    // and an empty std::function would throw std::bad_function_call.
    std::function<void()> settings = [] {};
    /// "reading number: trigger|clear", for the readings that delivered; "; ".
    const char* expected;
};

class RainBucketTicks : public FixedAlertsTest, public ::testing::WithParamInterface<BucketCase> {
protected:
    RainBucketTicks() {
        // The SMS tells triggering from clearing.
        settings().set(qnd::setting::RBSMSWhenTriggeredCB, true);
        settings().set(qnd::setting::RBSMSWhenClearedCB, true);
    }
};

// Plays the readings through one alert object, so that its baseline, active state and time of the
// last rise carry over from reading to reading.
TEST_P(RainBucketTicks, TriggersAndClears) {
    const BucketCase& c = GetParam();
    // The case's settings come before the alert is built, so they hold from the first reading on.
    c.settings();
    rainBucketAlert alert(host, mail, sms, &clock);
    QStringList happened;
    int n = 0;
    for (const Reading& r : c.readings) {
        // Counted from 1, so "2: trigger" means that the second reading delivered, not the one at
        // index 2.
        ++n;
        // The clock must move before run(), since the clear time is measured on it.
        clock.advanceTo(kNoonUtc + r.at_s);
        alert.run(r.total_mm, r.rate_mm_per_hour);
        // A reading that sent two messages would add two entries, so a doubled delivery fails the
        // comparison as well.
        for (const QString& text : sms.sent()) {
            happened.append(QStringLiteral("%1: %2").arg(n).arg(
                text.contains(QLatin1String("CLEAR")) ? QStringLiteral("clear")
                                                      : QStringLiteral("trigger")));
        }
        // Emptied after each reading; otherwise the message from reading 2 would be counted again
        // at reading 3 and every later one.
        sms.clear();
    }
    EXPECT_EQ(happened.join(QStringLiteral("; ")), QString::fromUtf8(c.expected));
}

// The lambda runs when the test body calls it, by which time the test's settings are in place, and
// not when this constant is initialised.
const auto clearOnRate = [] { settings().set(qnd::setting::RBClearRainRateCB, true); };

// The clear time is 1200 s unless a case changes it. With the last rise at 400, the tick at 1590
// is 1190 s later and too early, while 1600 is exactly 1200 s later and clears. A fall does not
// restart the count: after the rise at 10 and the fall at 20, the alert clears at 1210. A rate
// above zero holds the alert active even past that time, as at 2000, and the next dry tick at 2010
// clears it.
INSTANTIATE_TEST_SUITE_P(
    Sequences, RainBucketTicks,
    ::testing::Values(
        BucketCase{"ARiseWithoutARateTriggers", {{0, 0.0, 0}, {10, 0.3, 0}}, [] {}, "2: trigger"},
        BucketCase{"ARiseWithARateOnlyMovesTheBaseline",
                   {{0, 0.0, 0}, {10, 0.3, 0.5}, {20, 0.3, 0}, {30, 0.3, 0}},
                   [] {},
                   ""},
        BucketCase{"TheFirstReadingIsOnlyTheBaseline", {{0, 4.2, 0}, {10, 4.2, 0}}, [] {}, ""},
        BucketCase{"ClearsAtTheFirstTickAtOrAfterTheClearTimeSinceTheLastRise",
                   {{0, 0.0, 0},
                    {100, 0.3, 0},
                    {400, 0.5, 0},
                    {1590, 0.5, 0},
                    {1600, 0.5, 0},
                    {1610, 0.5, 0}},
                   [] {},
                   "2: trigger; 5: clear"},
        BucketCase{"TheClearTimeIsReadAtEachTick",
                   {{0, 0.0, 0}, {100, 0.3, 0}, {700, 0.3, 0}},
                   [] { settings().set(qnd::setting::RBClearInSecs, 600); },
                   "2: trigger; 3: clear"},
        BucketCase{"ARateClearsAtOnceWhenAskedTo",
                   {{0, 0.0, 0}, {10, 0.3, 0}, {20, 0.6, 0.4}},
                   clearOnRate,
                   "2: trigger; 3: clear"},
        BucketCase{"OtherwiseItStaysActiveWhileItRains",
                   {{0, 0.0, 0},
                    {10, 0.3, 0},
                    {20, 0.6, 0.4},
                    {2000, 0.6, 0.4},
                    {2010, 0.6, 0},
                    {2020, 0.6, 0}},
                   [] {},
                   "2: trigger; 5: clear"},
        BucketCase{"RainWhileActiveDelaysTheClearFromTheLastRise",
                   {{0, 0.0, 0}, {10, 0.3, 0}, {20, 0.6, 0.4}, {1215, 0.6, 0}, {1220, 0.6, 0}},
                   [] {},
                   "2: trigger; 5: clear"},
        BucketCase{"TotalsBelowAHundredthReadAsNone",
                   {{0, 0.005, 0}, {10, 0.008, 0}, {20, 0.009, 0}},
                   [] {},
                   ""},
        BucketCase{"AFallingTotalMovesTheBaselineDown",
                   {{0, 5.0, 0}, {10, 4.0, 0}, {20, 3.0, 0}, {30, 3.5, 0}},
                   [] {},
                   "4: trigger"},
        BucketCase{"AFallWhileActiveIsNoRise",
                   {{0, 1.0, 0}, {10, 1.3, 0}, {20, 0.8, 0}, {1210, 0.8, 0}},
                   [] {},
                   "2: trigger; 4: clear"},
        BucketCase{"TriggersAgainAfterClearing",
                   {{0, 0.0, 0}, {10, 0.3, 0}, {1300, 0.3, 0}, {1310, 0.5, 0}},
                   [] {},
                   "2: trigger; 3: clear; 4: trigger"}));

// Readings before the host has its first sample must leave no trace in the alert, neither a
// message nor a baseline.
TEST_F(FixedAlertsTest, RainBucketWaitsForTheFirstSample) {
    settings().set(qnd::setting::RBSMSWhenTriggeredCB, true);
    rainBucketAlert alert(host, mail, sms, &clock);
    host.firstSampleTaken = false;
    alert.run(0.0, 0.0);
    // From 0.0 to 0.3 without a rate would trigger if the host had its first sample.
    alert.run(0.3, 0.0);
    EXPECT_TRUE(sms.sent().isEmpty());
    host.firstSampleTaken = true;
    // Had 0.0 or 0.3 been kept as the baseline, this 0.5 would count as a rise and send a message.
    alert.run(0.5, 0.0);  // the baseline
    alert.run(0.5, 0.0);
    EXPECT_TRUE(sms.sent().isEmpty());
    // The rise from 0.5 to 0.8 shows that the alert works normally once it has its baseline.
    alert.run(0.8, 0.0);
    EXPECT_EQ(sms.sent().size(), 1);
}

// One delivery in either direction. The log is compared line by line and in order; deliveries is
// the fixture's one-line account of the mails, messages and opened items.
struct BucketDelivery {
    const char* name;
    bool clearing;
    bool mailSucceeds;
    bool secondAddress;
    QStringList log;
    const char* deliveries;
};

class RainBucketDeliveries : public FixedAlertsTest,
                             public ::testing::WithParamInterface<BucketDelivery> {};

// Calls the delivery methods directly, so no readings, baseline or clear time play a part here.
TEST_P(RainBucketDeliveries, SendLogAndOpenAsSwitchedOn) {
    const BucketDelivery& c = GetParam();
    namespace s = qnd::setting;
    // Both the trigger and the clear switches are on in each case, so a delivery that belongs to
    // the other direction would show up in the result.
    for (const auto* key :
         {&s::RBEmailWhenTriggeredCB, &s::RBSMSWhenTriggeredCB, &s::RBUserItemWhenTriggeredCB,
          &s::RBEmailWhenClearedCB, &s::RBSMSWhenClearedCB, &s::RBUserItemWhenClearedCB})
        settings().set(*key, true);
    // An empty second address must drop both its mail and its log line, as in TriggeredMailFails,
    // where only "mail 1" is expected.
    if (!c.secondAddress) settings().set(s::Email2, QString());
    mail.succeed = c.mailSucceeds;
    rainBucketAlert alert(host, mail, sms, &clock);
    if (c.clearing)
        alert.doDeactivation();
    else
        alert.doActivation();

    EXPECT_EQ(host.logLines(), c.log);
    // Each mail's outcome goes to the console too.
    QStringList outcomes = c.log.filter(QStringLiteral("addresses"));
    // Success and failure lines both contain "addresses", while the title line and the SMS line do
    // not, so the filter leaves just the mail outcomes.
    EXPECT_EQ(host.consoleLines(), outcomes);
    EXPECT_EQ(takeDeliveries(), QString::fromUtf8(c.deliveries));
    const QString body = (c.clearing ? QStringLiteral("Rain Bucket Alert has cleared")
                                     : QStringLiteral("Rain Bucket Alert has triggered")) +
                         QStringLiteral("\n\nGreetings from the hill.");
    for (const auto& call : mail.calls()) EXPECT_EQ(call.text, body);
}

// A failed mail stops nothing: it still counts as tried, and the SMS and the opened item follow
// it. The two directions differ in the SMS text: triggering sends the first line of the mail body,
// clearing sends the mail subject. They also open different items, tip.command and dry.command.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RainBucketDeliveries,
    ::testing::Values(
        BucketDelivery{"Triggered",
                       false,
                       true,
                       true,
                       {QStringLiteral("QND - Rain Bucket Tip Alert"),
                        QStringLiteral("Rain Bucket Alert sent to email1 addresses"),
                        QStringLiteral("Rain Bucket Alert sent to email2 addresses"),
                        QStringLiteral("Sending ***Rain Start Alert*** SMS to +44 7700 900123.")},
                       "mail 1 QND - Rain Bucket Tip Alert, mail 2 QND - Rain Bucket Tip Alert, "
                       "sms Rain Bucket Alert has triggered, open /home/me/tip.command"},
        BucketDelivery{"TriggeredMailFails",
                       false,
                       false,
                       false,
                       {QStringLiteral("QND - Rain Bucket Tip Alert"),
                        QStringLiteral("***MAIL FAILURE*** Tried to send Rain Bucket Alert to "
                                       "email1 addresses, but mail failed."),
                        QStringLiteral("Sending ***Rain Start Alert*** SMS to +44 7700 900123.")},
                       "mail 1 QND - Rain Bucket Tip Alert, sms Rain Bucket Alert has triggered, "
                       "open /home/me/tip.command"},
        BucketDelivery{
            "Cleared",
            true,
            true,
            true,
            {QStringLiteral("QND - Rain Bucket Tip Alert CLEAR"),
             QStringLiteral("Rain Bucket Alert CLEAR sent to email1 addresses"),
             QStringLiteral("Rain Bucket Alert CLEAR sent to email2 addresses"),
             QStringLiteral("Sending ***Rain Start Alert CLEAR*** SMS to +44 7700 900123.")},
            "mail 1 QND - Rain Bucket Tip Alert CLEAR, mail 2 QND - Rain Bucket Tip Alert CLEAR, "
            "sms QND - Rain Bucket Tip Alert CLEAR, open /home/me/dry.command"},
        BucketDelivery{
            "ClearedMailFails",
            true,
            false,
            true,
            {QStringLiteral("QND - Rain Bucket Tip Alert CLEAR"),
             QStringLiteral("***MAIL FAILURE*** Tried to send Rain Bucket Alert CLEAR to email1 "
                            "addresses, but mail failed."),
             QStringLiteral("***MAIL FAILURE*** Tried to send Rain Bucket Alert CLEAR to email2 "
                            "addresses, but mail failed."),
             QStringLiteral("Sending ***Rain Start Alert CLEAR*** SMS to +44 7700 900123.")},
            "mail 1 QND - Rain Bucket Tip Alert CLEAR, mail 2 QND - Rain Bucket Tip Alert CLEAR, "
            "sms QND - Rain Bucket Tip Alert CLEAR, open /home/me/dry.command"}));

// With just the item switched on, a trigger opens it and logs nothing, not even the title line
// that heads the log when mail is on.
TEST_F(FixedAlertsTest, RainBucketWithMailOffLogsNoMailLine) {
    settings().set(qnd::setting::RBUserItemWhenTriggeredCB, true);
    rainBucketAlert alert(host, mail, sms, &clock);
    alert.run(0.0, 0.0);
    // The first call set the baseline at 0.0, so this rise triggers although the clock has not
    // moved.
    alert.run(0.3, 0.0);
    EXPECT_EQ(takeDeliveries(), QStringLiteral("open /home/me/tip.command"));
    EXPECT_TRUE(host.logLines().isEmpty()) << host.logLines().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace alertstest
