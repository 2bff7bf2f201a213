// The run-time checker of the user's rules: when a rule triggers and clears at each
// location, the snapshot it is evaluated against, the actions and their texts in
// their order, the rule tester's mail, and that nothing is sent while the alert
// lock is held.

#include "alerts/custom/customAlert.h"

#include <gtest/gtest.h>

#include <QMutexLocker>
#include <QStringList>
#include <memory>
#include <thread>

#include "alerts/custom/PinnedTimeAndLocale.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/CaseNames.h"
#include "support/FakeAlertHost.h"
#include "support/FakeRuleList.h"
#include "support/RecordingAlertMail.h"
#include "support/RecordingSms.h"

namespace {

using qnd::test::FakeAlertHost;
using qnd::test::FakeRuleList;
using qnd::test::PrintTo;
using qnd::test::RecordingAlertMail;
using qnd::test::RecordingSms;

// What an action saw when it was made: whether another thread could take the alert
// lock (it cannot while the tick holds it) and how far the other actions had got.
struct Seen {
    // The text given to note(), such as "mail Warm" or "sms". It names the kind of send and, for a
    // mail, the rule.
    QString what;
    bool lockFree = false;
    // How many log lines and opened files the host had recorded when the send was made. Comparing
    // these counts with the expected ones shows which actions had run before it.
    qsizetype logLines = 0;
    qsizetype opened = 0;
};

// Reports whether a second thread can take the alert lock at this moment. The probe gives the lock
// back at once, so the caller's state does not change.
bool lockIsFree(AlertLock& lock) {
    bool free = false;
    // Another thread: the tick's own thread would be refused by a held
    // non-recursive mutex and by a free one alike.
    std::thread probe([&] {
        // tryLock() returns at once when the mutex is held. A blocking lock() would hang here if
        // the calling thread held the lock, because that thread is itself waiting in join().
        if (lock.mutex().tryLock()) {
            free = true;
            lock.mutex().unlock();
        }
    });
    // The join has to come before the return: the probe writes to a local of this function by
    // reference, and only after the join is that write complete and visible here.
    probe.join();
    return free;
}

// Wraps another AlertMail and notes the moment of each custom alert mail before passing it on. The
// other kinds of mail are forwarded without a note, so the list of Seen entries holds custom alert
// traffic only.
class ProbingMail final : public AlertMail {
public:
    ProbingMail(AlertMail& inner, FakeRuleList& rules, FakeAlertHost& host, QList<Seen>& seen)
        : inner_(inner), rules_(rules), host_(host), seen_(seen) {}
    bool is_email_address_valid(int which) override { return inner_.is_email_address_valid(which); }
    bool ice_email_warning(const QString& a, int l) override {
        return inner_.ice_email_warning(a, l);
    }
    bool ice_email_alert(const QString& a, int l) override { return inner_.ice_email_alert(a, l); }
    bool rain_email_alert(const QString& a, int l) override {
        return inner_.rain_email_alert(a, l);
    }
    bool clear_sky_email_alert(const QString& a, int l) override {
        return inner_.clear_sky_email_alert(a, l);
    }
    // The note comes before the forwarding, so it describes the state in which the checker made
    // the call and not the state the recorder leaves behind.
    void mailCustomAlerts(int location, const QString& text, const QString& name,
                          bool test) override {
        note(QStringLiteral("mail ") + name);
        inner_.mailCustomAlerts(location, text, name, test);
    }
    // Noted under its own prefix, so that the trigger and clear mails of one rule can be told
    // apart in the list.
    void mailCustomAlertsClear(int location, const QString& text, const QString& name,
                               bool test) override {
        note(QStringLiteral("clear mail ") + name);
        inner_.mailCustomAlertsClear(location, text, name, test);
    }
    bool sendEmail(const QString& s, const QString& c, const QString& a) override {
        return inner_.sendEmail(s, c, a);
    }
    // Public because ProbingSms notes through it too. Mails and text messages thus land in one
    // list, in the order in which they were sent.
    void note(const QString& what) {
        // The lock is probed and the host's records are counted while the send is still in
        // progress. Doing this after the tick had returned would always find the lock released.
        seen_.append(
            {what, lockIsFree(rules_.lock()), host_.logLines().size(), host_.opened().size()});
    }

private:
    // References to objects of the fixture. They are not owned and must outlive this wrapper.
    AlertMail& inner_;
    FakeRuleList& rules_;
    FakeAlertHost& host_;
    QList<Seen>& seen_;
};

// Wraps an SmsSender in the same way and notes each message as "sms", without the rule's name. It
// keeps no list of its own.
class ProbingSms final : public SmsSender {
public:
    ProbingSms(SmsSender& inner, ProbingMail& notes) : inner_(inner), notes_(notes) {}
    void sendSMS(const QString& text) override {
        notes_.note(QStringLiteral("sms"));
        inner_.sendSMS(text);
    }

private:
    SmsSender& inner_;
    ProbingMail& notes_;
};

// The heat index of the tests: easy to follow through the conversions.
float testHeatIndex(float temperature_F, float rh) {
    // Takes degrees Fahrenheit and per cent: 86 °F at 60 % gives 86 + 6 = 92 °F.
    return temperature_F + rh / 10.0f;
}

// The basic rule of these tests, which each test changes as it needs. At the temperatures the
// tests use, 25 makes it true and 15 makes it false. The clear minutes are a QVariant so that a
// test can give a number, a text or no value at all.
RuleDictionary warmRule(const char* name = "Warm", int locationMenu = 0,
                        QVariant clearMinutes = 120) {
    RuleDictionary rule;
    rule.ruleName = QString::fromUtf8(name);
    rule.conditions[0] = {1, 4, QStringLiteral("20")};  // temperature above 20
    // A menu choice and not a location index. As the tests below use it, 0 watches location 0, 1
    // watches location 1, 2 watches both of these and 3 watches location 2.
    rule.locationMenu = locationMenu;
    rule.alertClearMinutes = std::move(clearMinutes);
    // Both mail boxes are off, so a test that expects a mail has to switch the box on itself.
    rule.emailCheckBox = false;
    rule.emailClearCheckBox = false;
    return rule;
}

// Sets up three checkers, one for each location index, on one shared rule list, host, mail
// recorder and SMS recorder. A test puts rules in with setRules(), drives a checker with tick()
// and then reads the flags and the recorded actions. Time stands still unless a test advances
// clock_.
class CustomAlertTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The shared clock is a global pointer to a member of this fixture, so TearDown() has to
        // take it away again before the member is destroyed.
        qnd::Clock::setShared(&clock_);
        qnd::Defaults& settings = qnd::Defaults::standard();
        // The standard settings are shared by the whole process. The address and the number set
        // here are emptied again in TearDown(), so later tests do not find them.
        settings.set(qnd::setting::Email1, QStringLiteral("me@example.org"));
        settings.set(qnd::setting::Email2, QString());
        settings.set(qnd::setting::SMSTelNumber, QStringLiteral("07700900123"));
        host_.setLocationName(0, QStringLiteral("Garden"));
        host_.setLocationName(1, QStringLiteral("Harbour"));
        host_.setLocationName(2, QStringLiteral("Hill"));
        // These texts reach the checkers through tick(), and the text messages quote location 0's
        // "Sunny".
        host_.setConditions(0, QStringLiteral("Sunny"));
        host_.setConditions(1, QStringLiteral("Fog"));
        for (int i = 0; i < 3; ++i) {
            // The checkers get the probing wrappers and not the plain recorders, so every custom
            // mail and text message of a tick leaves a Seen entry.
            alerts_[i] = std::make_unique<customAlert>(i, rules_, host_, probingMail_, probingSms_,
                                                       testHeatIndex);
        }
    }
    void TearDown() override {
        qnd::Defaults& settings = qnd::Defaults::standard();
        settings.set(qnd::setting::Email1, QString());
        settings.set(qnd::setting::SMSTelNumber, QString());
        // Must happen while clock_ still exists, because the members are destroyed only after
        // TearDown() has returned.
        qnd::Clock::setShared(nullptr);
    }

    // Replaces the rule list and gives all three checkers fresh counters to match it. The
    // triggered flags are part of the rules, so new rules bring their own flags with them.
    void setRules(QList<RuleDictionary> rules) {
        // Read before the move, since the list may be empty afterwards.
        const auto count = static_cast<int>(rules.size());
        rules_.setRules(std::move(rules));
        // As the rule store does: the counters change under the lock.
        QMutexLocker lock(&rules_.lock().mutex());
        // Every checker is told, including those whose location the rules do not watch, because
        // each keeps its own set of counters.
        for (auto& a : alerts_) a->setNumberOfRules(count);
    }
    // One tick at a location with the given temperature (display units).
    void tick(int location, float temperature) {
        // Location 0 reads the station, so the temperature goes into a reading together with its
        // "got" flag. The reading is a new one each time, and quantities a test had set in an
        // earlier reading are gone.
        if (location == 0) {
            WeatherReading r;
            r.ext_temperature_in_C = temperature;
            r.got_ext_temperature = true;
            host_.setReading(r);
        } else {
            // The other locations read stored data that is already in display units. Only the
            // temperature changes here, and whatever else a test has stored stays in place.
            host_.data[static_cast<size_t>(location)].temperatureUser = temperature;
        }
        // Uses the text the host holds for the location. A test that needs another conditions text
        // calls checkRules() itself.
        alerts_[location]->checkRules(host_.get_current_str(location));
    }
    // Reads the flag from the rule in the shared list, where it is kept per location, and not from
    // the checker.
    bool triggered(int rule, int location) {
        return rules_.rules().at(rule).alertIsTriggered[static_cast<size_t>(location)];
    }
    // Counts log entries equal to the whole line. An entry that merely contains the text is not
    // counted.
    int count(const QString& line) { return static_cast<int>(host_.logLines().count(line)); }

    // Declared first, so the time zone and locale are pinned before the other members are built
    // and are put back after they are gone.
    qnd::test::PinnedTimeAndLocale pinned_;
    // Starts at 14:07:09 UTC, the time that the expected texts below contain.
    qnd::ManualClock clock_{qnd::test::kPinnedNow_s};
    FakeAlertHost host_;
    FakeRuleList rules_;
    RecordingAlertMail mail_;
    RecordingSms sms_;
    QList<Seen> seen_;
    // The wrappers hold references to the members above them, so they are declared after those
    // members and destroyed before them.
    ProbingMail probingMail_{mail_, rules_, host_, seen_};
    ProbingSms probingSms_{sms_, probingMail_};
    // Declared last and therefore destroyed first, while the rules, host and senders the checkers
    // refer to still exist.
    std::unique_ptr<customAlert> alerts_[3];
};

// The exact log lines for a rule named "Warm". A rule with another name needs its own text,
// because count() compares whole lines.
const QString kWarmTriggered = QStringLiteral("***Custom Alert 'Warm' Triggered***");
const QString kWarmCleared = QStringLiteral("***Custom Alert 'Warm' Cleared***");

TEST_F(CustomAlertTest, RuleTrueForSeveralTicksTriggersOnce) {
    RuleDictionary rule = warmRule();
    rule.emailCheckBox = true;
    setRules({rule});
    // 25 is above 20 on all three ticks, but the flag set by the first keeps the second and third
    // from acting again.
    for (int i = 0; i < 3; ++i) tick(0, 25.0f);
    EXPECT_EQ(count(kWarmTriggered), 1);
    EXPECT_EQ(mail_.calls().size(), 1);
    EXPECT_TRUE(triggered(0, 0));
    EXPECT_TRUE(rules_.rules().at(0).hasTriggeredFlags);
}

// The first tick after a start, or after an outage of more than an hour, finds no
// reading an hour old: a "risen by" rule waits for a change that is known.
TEST_F(CustomAlertTest, ARiseRuleWaitsForAReadingAnHourOld) {
    RuleDictionary rule = warmRule("Rising");
    rule.conditions[0] = {1, 6, QStringLiteral("5")};  // temperature risen by more than 5
    rule.emailCheckBox = true;
    setRules({rule});
    const QString triggeredLine = QStringLiteral("***Custom Alert 'Rising' Triggered***");
    tick(0, 25.0f);
    // The second tick has a previous tick to compare with, yet the rule still waits: the change
    // meant is the one over an hour, not the one since the last tick.
    tick(0, 25.0f);
    EXPECT_EQ(count(triggeredLine), 0);
    EXPECT_TRUE(mail_.calls().isEmpty());
    EXPECT_FALSE(triggered(0, 0));

    // Now a change over the hour is known, and 6 is more than the 5 the rule asks for. The
    // temperature of 25 is the same as before, so only this value makes the rule true.
    host_.data[0].setHourDelta(DataType::Temperature, 6.0f);
    tick(0, 25.0f);
    EXPECT_EQ(count(triggeredLine), 1);
    EXPECT_EQ(mail_.calls().size(), 1);
}

// Ticks of a rule that clears after `clearMinutes`: 'T' true, 'F' false. The rule
// is untriggered before the first tick and its counter fresh.
struct ClearCase {
    const char* name;
    // May be a number, a text or an invalid QVariant, which are the forms the cases below try.
    QVariant clearMinutes;
    QString ticks;
    int clearingTick;  // 1-based index into ticks of the tick that clears; 0 none
    bool endsTriggered;
};

// One true tick to trigger the rule, then the given number of false ones. The nth false tick is
// therefore tick n + 1: the 61st false tick is tick 62.
QString trueThenFalse(int falseTicks) {
    return QStringLiteral("T") + QString(falseTicks, u'F');
}

class ClearTiming : public CustomAlertTest, public ::testing::WithParamInterface<ClearCase> {};

// The wait is counted in ticks, six to a minute, and the clock never moves in this test. A rule of
// m minutes clears on false tick 6 × m + 1: the 1st for 0 minutes, the 7th for 1 and the 61st for
// 10.
TEST_P(ClearTiming, ClearsOnceAfterMoreThanItsMinutesOfFalseTicks) {
    const ClearCase& c = GetParam();
    setRules({warmRule("Warm", 0, c.clearMinutes)});
    int clearedAt = 0;
    for (int i = 0; i < c.ticks.size(); ++i) {
        tick(0, c.ticks.at(i) == u'T' ? 25.0f : 15.0f);
        // Keeps the first tick at which the line is there. The line stays in the log, so without
        // the check for 0 every later tick would overwrite the result.
        if (clearedAt == 0 && count(kWarmCleared) > 0) clearedAt = i + 1;
    }
    EXPECT_EQ(clearedAt, c.clearingTick);
    // More false ticks after clearing must not log a second line.
    EXPECT_EQ(count(kWarmCleared), c.clearingTick ? 1 : 0);
    EXPECT_EQ(triggered(0, 0), c.endsTriggered);
}

// In TrueTickRestartsCount the first six false ticks are one too few for a minute. The true tick
// at position 8 sets the count back, so seven more are needed and the rule clears at 1 + 6 + 1 + 7
// = 15. Had the count gone on, it would have cleared at tick 9.
INSTANTIATE_TEST_SUITE_P(
    CustomAlert, ClearTiming,
    ::testing::Values(
        // 10 minutes: the 61st false tick clears, the 60th does not.
        ClearCase{"TenMinutes61stFalseTick", 10, trueThenFalse(61), 62, false},
        ClearCase{"TenMinutesNotAt60", 10, trueThenFalse(60), 0, true},
        // One true tick starts the count again.
        ClearCase{"TrueTickRestartsCount", 1,
                  QStringLiteral("T") + QString(6, u'F') + QStringLiteral("T") + QString(7, u'F'),
                  15, false},
        ClearCase{"ZeroMinutesFirstFalseTick", 0, trueThenFalse(1), 2, false},
        ClearCase{"MinutesAsText", QStringLiteral("1"), trueThenFalse(7), 8, false},
        // A rule without clear minutes waits 120 minutes.
        ClearCase{"NoMinutesMeans120", QVariant(), trueThenFalse(721), 722, false},
        ClearCase{"NoMinutesNotAt720", QVariant(), trueThenFalse(720), 0, true},
        // A rule that never triggered never clears, however long it is false.
        ClearCase{"NeverTriggered", 0, QString(20, u'F'), 0, false},
        // After clearing it triggers anew.
        ClearCase{"TriggersAgainAfterClearing", 0, QStringLiteral("TFT"), 2, true}),
    [](const ::testing::TestParamInfo<ClearCase>& p) { return std::string(p.param.name); });

TEST_F(CustomAlertTest, TriggersAgainAfterClearingWithAllItsActions) {
    setRules({warmRule("Warm", 0, 0)});
    for (const float t : {25.0f, 15.0f, 25.0f}) tick(0, t);
    // Comparing the whole list checks the order as well, and that nothing else was logged.
    EXPECT_EQ(host_.logLines(), QStringList({kWarmTriggered, kWarmCleared, kWarmTriggered}));
    EXPECT_TRUE(triggered(0, 0));
}

// A true tick starts the count at zero, so a fresh counter matters only when it replaces a running
// one. It starts so high that a single false tick passes the 720 ticks of 120 minutes, but not the
// 726 of 121 minutes.
TEST_F(CustomAlertTest, FreshCountersClearATriggeredRuleOfTwoHoursOrLessAtOnce) {
    struct Case {
        const char* name;
        int clearMinutes;
        bool clearsAtFirstFalseTick;
    };
    const Case cases[] = {
        {"120 minutes", 120, true}, {"5 minutes", 5, true}, {"121 minutes", 121, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log lines of the previous case would otherwise be counted in this one.
        host_.clearRecords();
        setRules({warmRule("Warm", 0, c.clearMinutes)});
        tick(0, 25.0f);
        ASSERT_TRUE(triggered(0, 0));
        // A rule deleted elsewhere in the list: the store resets every counter
        // and keeps the flags.
        {
            // The inner block ends the lock before the next tick. That tick takes the same
            // non-recursive mutex on this thread and would wait for ever if it were still held.
            QMutexLocker lock(&rules_.lock().mutex());
            // The number of rules is the same as before. The call is made for its other effect,
            // the reset of the counters.
            alerts_[0]->setNumberOfRules(1);
        }
        tick(0, 15.0f);
        // With 121 minutes the flag stays set after this one false tick, as the fresh count is
        // still within the wait.
        EXPECT_EQ(count(kWarmCleared), c.clearsAtFirstFalseTick ? 1 : 0);
    }
}

TEST_F(CustomAlertTest, EachLocationKeepsItsOwnFlagAndCounter) {
    // locationMenu 2 watches location indexes 0 and 1.
    setRules({warmRule("Warm", 2, 1)});
    tick(0, 25.0f);
    // A false tick at location 1 must not touch the flag that location 0 has just set.
    tick(1, 15.0f);
    EXPECT_TRUE(triggered(0, 0));
    EXPECT_FALSE(triggered(0, 1));

    tick(1, 25.0f);
    EXPECT_TRUE(triggered(0, 1));
    // One line for each location. The log line does not name the location, so the two are the same
    // text.
    EXPECT_EQ(count(kWarmTriggered), 2);

    // Location 0 false for 7 ticks clears there; location 1's count is its own.
    for (int i = 0; i < 7; ++i) tick(0, 15.0f);
    // Six false ticks are one short of clearing a rule of 1 minute. A counter shared with location
    // 0 would already have passed the limit.
    for (int i = 0; i < 6; ++i) tick(1, 15.0f);
    EXPECT_FALSE(triggered(0, 0));
    EXPECT_TRUE(triggered(0, 1));
    EXPECT_EQ(count(kWarmCleared), 1);
    // The seventh false tick at location 1 is the one that clears it.
    tick(1, 15.0f);
    EXPECT_FALSE(triggered(0, 1));
    EXPECT_EQ(count(kWarmCleared), 2);

    // Location 2 is not watched: true there changes nothing.
    tick(2, 25.0f);
    EXPECT_FALSE(rules_.rules().at(0).alertIsTriggered[2]);
    EXPECT_EQ(count(kWarmTriggered), 2);
}

// The list and the counters are set separately, so a checker can meet a list that is longer or
// shorter than its counters. It must then neither read past the end nor leave a rule out.
TEST_F(CustomAlertTest, ListAndCountersOfDifferentLengthsAreReadSafely) {
    struct Case {
        const char* name;
        int rules;
        int counters;
    };
    const Case cases[] = {{"more rules", 3, 1}, {"fewer rules", 1, 3}, {"no counters", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.clearRecords();
        QList<RuleDictionary> list;
        // All the rules have the same name and therefore log the same line, so the number of lines
        // equals the number of rules that acted. With 0 minutes each clears on its first false
        // tick.
        for (int i = 0; i < c.rules; ++i) list.append(warmRule("Warm", 0, 0));
        // Goes straight to the fake list, because the fixture's setRules() would make the counters
        // match the list.
        rules_.setRules(list);
        {
            QMutexLocker lock(&rules_.lock().mutex());
            alerts_[0]->setNumberOfRules(c.counters);
        }
        tick(0, 25.0f);
        tick(0, 15.0f);
        // Every rule triggered and cleared; a counter that was missing counted fresh.
        EXPECT_EQ(count(kWarmTriggered), c.rules);
        EXPECT_EQ(count(kWarmCleared), c.rules);
    }
}

TEST_F(CustomAlertTest, NoRulesNoSnapshot) {
    setRules({});
    WeatherReading r;
    r.precipitation_in_mm_per_hour = 5.0f;
    r.got_precipitation_per_hour = true;
    host_.setReading(r);
    // This reading of 5 must leave no trace. If it were taken as a snapshot, the later reading of
    // 7 would show a change of 2.
    alerts_[0]->checkRules(QStringLiteral("Rain"));
    // With no rule the snapshot is not taken, so the next one is the first: no
    // tick-to-tick change yet.
    setRules({warmRule()});
    r.precipitation_in_mm_per_hour = 7.0f;
    host_.setReading(r);
    alerts_[0]->checkRules(QStringLiteral("Rain"));
    EXPECT_EQ(alerts_[0]->currentData().deltaRainRate, 0.0f);
    // Shows that the second call did take a snapshot, so the change of 0 is a result and not just
    // an untouched field.
    EXPECT_EQ(alerts_[0]->currentData().currentRainRate, 7.0f);
}

TEST_F(CustomAlertTest, SnapshotOfLocationsOneAndTwoFromTheirStoredData) {
    for (int location : {1, 2}) {
        SCOPED_TRACE(location);
        auto& d = host_.data[static_cast<size_t>(location)];
        // Location 1 gets values from 101 and location 2 from 201. A checker that reads the other
        // location's data, or the wrong field, gives a number that does not fit.
        const float k = static_cast<float>(location) * 100.0f;  // each location its own
        d.temperatureUser = k + 1.0f;
        d.rh = k + 2.0f;
        d.dewpoint = k + 3.0f;
        d.pressure = k + 4.0f;
        d.gust = k + 5.0f;
        d.winddirection = k + 6.0f;
        d.insideTemperature = k + 7.0f;
        d.heatIndex = k + 8.0f;
        d.rainRate = k + 9.0f;
        d.dailyRain = k + 10.0f;
        // The changes over an hour, by quantity code. None is set for solar radiation or UV, which
        // are expected as unknown at the end.
        const std::pair<DataTypeCode, float> deltas[] = {{1, 11.0f}, {2, 12.0f},  {4, 13.0f},
                                                         {5, 14.0f}, {11, 15.0f}, {15, 16.0f},
                                                         {9, 17.0f}, {7, 18.0f}};
        for (const auto& [code, v] : deltas) d.setHourDelta(code, k + v);

        // Called directly: taking a snapshot needs no rules, while checkRules() takes none when
        // the list is empty.
        ASSERT_TRUE(alerts_[location]->collectData().ok());
        const CurrentAlertData& s = alerts_[location]->currentData();
        EXPECT_EQ(s.currentTemperature, k + 1.0f);
        EXPECT_EQ(s.currentHumidity, k + 2.0f);
        EXPECT_EQ(s.currentDewpoint, k + 3.0f);
        EXPECT_EQ(s.currentPressure, k + 4.0f);
        EXPECT_EQ(s.currentWindspeed, k + 5.0f);  // the gust
        EXPECT_EQ(s.currentWinddirection, k + 6.0f);
        EXPECT_EQ(s.currentInternalTemperature, k + 7.0f);
        EXPECT_EQ(s.currentHeatIndex, k + 8.0f);
        EXPECT_EQ(s.currentRainRate, k + 9.0f);
        EXPECT_EQ(s.currentDailyRain, k + 10.0f);
        // Their readings have no solar radiation or UV.
        EXPECT_FALSE(s.currentSolar.has_value());
        EXPECT_FALSE(s.currentUV.has_value());
        EXPECT_EQ(s.deltaTemperature, k + 11.0f);
        EXPECT_EQ(s.deltaDewpoint, k + 12.0f);
        EXPECT_EQ(s.deltaPressure, k + 13.0f);
        EXPECT_EQ(s.deltaWindspeed, k + 14.0f);
        EXPECT_EQ(s.deltaInternalTemperature, k + 15.0f);
        EXPECT_EQ(s.deltaHeatIndex, k + 16.0f);
        EXPECT_EQ(s.deltaHumidity, k + 17.0f);
        EXPECT_EQ(s.deltaRainRate, k + 18.0f);
        // An unknown change has a mark of its own. A 0 would read as a quantity that had stayed
        // the same.
        EXPECT_EQ(s.deltaSolar, kNoChangeKnown);
        EXPECT_EQ(s.deltaUV, kNoChangeKnown);
    }
}

TEST_F(CustomAlertTest, SnapshotOfLocationZeroFromTheStationReading) {
    auto& d = host_.data[0];
    // Each code converts to its own band, so a value converted as the wrong
    // quantity shows.
    d.setConversion([](float value, DataTypeCode code) { return value + 1000.0 * code; });
    // The day's rain comes from the stored data and not from the reading, and it is expected back
    // without conversion.
    d.dailyRain = 3.5f;
    d.setHourDelta(1, -1.0f);
    d.setHourDelta(9, 4.0f);
    d.setHourDelta(11, 0.5f);
    d.setHourDelta(15, 0.25f);
    // Not the station's: tick to tick at location 0.
    d.setHourDelta(7, 99.0f);
    WeatherReading r;
    r.ext_temperature_in_C = 30.0f;
    r.ext_humidity = 60;
    r.dewpoint_in_C = 21.0f;
    r.rel_pressure_in_MB = 1009.5f;
    r.windspeed_in_KMH = 14.0f;
    // The momentary and the average direction differ, so the check below can tell which of them
    // was used.
    r.winddirection_in_degrees = 90.0f;
    r.average_winddirection = 225.0f;
    r.int_temperature_in_C = 22.0f;
    r.precipitation_in_mm_per_hour = 1.5f;
    r.solar_radiation_WM2 = 640.0f;
    r.uv_index = 6.0f;
    // Each quantity has a flag saying that the station delivered it. All those set above are
    // marked here, so that none is taken as absent.
    r.got_ext_temperature = r.got_ext_hum = r.got_dewpoint = r.got_rel_pressure = true;
    r.got_windspeed = r.got_winddirection = r.got_int_temperature = true;
    r.got_precipitation_per_hour = r.got_solar_radiation = r.got_uv_index = true;
    host_.setReading(r);

    ASSERT_TRUE(alerts_[0]->collectData().ok());
    const CurrentAlertData& s = alerts_[0]->currentData();
    // Code 1 adds 1000, so 30 becomes 1030. In the same way dew point 21 with code 2 gives 2021,
    // and rain rate 1.5 with code 7 gives 7001.5.
    EXPECT_FLOAT_EQ(*s.currentTemperature, 1030.0f);
    EXPECT_FLOAT_EQ(*s.currentDewpoint, 2021.0f);
    EXPECT_FLOAT_EQ(*s.currentPressure, 5009.5f);
    EXPECT_FLOAT_EQ(*s.currentWindspeed, 5014.0f);
    EXPECT_FLOAT_EQ(*s.currentWinddirection, 225.0f);  // the average, unconverted
    EXPECT_FLOAT_EQ(*s.currentInternalTemperature, 1022.0f);
    EXPECT_FLOAT_EQ(*s.currentRainRate, 7001.5f);
    EXPECT_FLOAT_EQ(*s.currentDailyRain, 3.5f);
    // Solar radiation, UV and humidity come through as the station gives them. With this
    // conversion function any converted value would be 1000 or more.
    EXPECT_FLOAT_EQ(*s.currentSolar, 640.0f);
    EXPECT_FLOAT_EQ(*s.currentUV, 6.0f);
    EXPECT_FLOAT_EQ(*s.currentHumidity, 60.0f);
    // 30 °C is 86 °F; the test formula adds rh / 10: 92 °F, 33.33 °C, as code 15.
    EXPECT_NEAR(*s.currentHeatIndex, 15000.0f + (92.0f - 32.0f) * 5.0f / 9.0f, 0.01f);
    // These four are the stored changes over an hour, passed on without conversion.
    EXPECT_FLOAT_EQ(s.deltaTemperature, -1.0f);
    EXPECT_FLOAT_EQ(s.deltaHumidity, 4.0f);
    EXPECT_FLOAT_EQ(s.deltaInternalTemperature, 0.5f);
    EXPECT_FLOAT_EQ(s.deltaHeatIndex, 0.25f);
    // No sample an hour old.
    EXPECT_FLOAT_EQ(s.deltaDewpoint, 10000000.0f);
    // The 99 stored for code 7 must not appear here. The rain change at this location is the
    // difference from the previous snapshot, and there is none yet.
    EXPECT_FLOAT_EQ(s.deltaRainRate, 0.0f);  // the first snapshot
}

// A station like the table-page one carries no inside temperature or humidity and
// no UV, and has no rain gauge; an internet location no gust and no inside readings.
// A rule on what a location does not measure never holds on a default, whichever way
// it compares, and its mail says N/A where the value would stand.
TEST_F(CustomAlertTest, RulesOnQuantitiesTheLocationDoesNotMeasureNeverHold) {
    struct Case {
        const char* name;
        int location;
        int variable;   // RuleVariable
        int condition;  // RuleCondition: 4 above, 5 below
        const char* number;
        bool holds;
    };
    // Inside temperature is tried both ways because a default of 0 would satisfy both rules: it is
    // below 5 and above -50. The temperature rule that holds at each location shows that the
    // checker was really evaluating.
    const std::vector<Case> cases = {
        {"station temperature below 30", 0, 1, 5, "30", true},
        {"station inside temperature below 5", 0, 5, 5, "5", false},
        {"station inside temperature above -50", 0, 5, 4, "-50", false},
        {"station UV below 1", 0, 10, 5, "1", false},
        {"station solar below 1", 0, 9, 5, "1", false},
        {"station daily rain below 1, no gauge", 0, 8, 5, "1", false},
        {"station rain rate below 1, no gauge", 0, 7, 5, "1", false},
        {"internet temperature below 30", 1, 1, 5, "30", true},
        {"internet wind (the gust) below 100", 1, 3, 5, "100", false},
        {"internet inside temperature below 5", 1, 5, 5, "5", false},
        {"internet UV below 1", 1, 10, 5, "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeatherReading r;
        r.ext_temperature_in_C = 12.0f;
        r.ext_humidity = 80;
        r.rel_pressure_in_MB = 1012.0f;
        r.windspeed_in_KMH = 8.0f;
        // Only these four quantities are delivered. Inside temperature, rain, solar radiation and
        // UV stay without their flags.
        r.got_ext_temperature = r.got_ext_hum = r.got_rel_pressure = r.got_windspeed = true;
        host_.setReading(r);
        for (auto& d : host_.data) {
            d.temperatureUser = 12.0f;
            d.rainMeasured = false;
            d.setNotCarried({DataType::Gust, DataType::IndoorTemperature, DataType::IndoorHumidity,
                             DataType::RainRate});
        }
        // Menu choice 0 watches location 0 and choice 1 watches location 1, so the rule is always
        // seen by the checker that the case uses.
        RuleDictionary rule = warmRule("Probe", c.location == 0 ? 0 : 1);
        rule.conditions[0] = {c.variable, c.condition, QString::fromLatin1(c.number)};
        rule.emailCheckBox = true;
        // One tag for each kind of gap, between quantities that are measured, so the mail shows
        // that a missing value does not shift or suppress its neighbours.
        rule.emailTextView = QStringLiteral("T$ IT$ U$ S$ W$ R$ dIT$ dU$");
        setRules({rule});
        alerts_[c.location]->checkRules(QStringLiteral("Cloudy"));
        EXPECT_EQ(triggered(0, c.location), c.holds);
        // A rule that does not hold sends no mail, so the text can be checked only in the two
        // cases that do.
        if (c.holds) {
            const QList<RecordingAlertMail::Call> calls = mail_.calls();
            ASSERT_FALSE(calls.isEmpty());
            const QString expected = c.location == 0
                                         ? QStringLiteral(
                                               "12.0 °C N/A N/A N/A 8.0 km/h N/A no change known "
                                               "no change known")
                                         : QStringLiteral(
                                               "12.0 °C N/A N/A N/A N/A N/A no change known "
                                               "no change known");
            // Only the wind differs between the two texts. Location 0 takes it from the station's
            // reading, 8.0 km/h, while location 1 takes the gust, which is marked as not carried.
            // The last call is read because the recorder still holds the mails of earlier cases.
            EXPECT_EQ(calls.last().text, expected);
        }
    }
}

TEST_F(CustomAlertTest, LocationZeroRainSolarAndUvChangeFromTickToTick) {
    // The rule is never true here. It is needed because without any rule no snapshot is taken.
    setRules({warmRule()});
    struct Step {
        float rain, solar, uv;
        float dRain, dSolar, dUv;
    };
    // Each change is the step's value minus that of the step before. In the third step solar
    // radiation goes from 300 to 250, giving -50, while rain stays at 5 and gives 0.
    const Step steps[] = {
        {0.0f, 100.0f, 1.0f, 0.0f, 0.0f, 0.0f},  // the first snapshot has no change
        {5.0f, 300.0f, 3.0f, 5.0f, 200.0f, 2.0f},
        {5.0f, 250.0f, 3.0f, 0.0f, -50.0f, 0.0f},
        {0.0f, 250.0f, 0.5f, -5.0f, 0.0f, -2.5f},
    };
    // Changes over an hour that must be ignored for these three quantities. If one were used, a 99
    // would appear.
    host_.data[0].setHourDelta(7, 99.0f);
    host_.data[0].setHourDelta(17, 99.0f);
    host_.data[0].setHourDelta(18, 99.0f);
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++n);
        WeatherReading r;
        r.precipitation_in_mm_per_hour = step.rain;
        r.solar_radiation_WM2 = step.solar;
        r.uv_index = step.uv;
        r.got_precipitation_per_hour = r.got_solar_radiation = r.got_uv_index = true;
        host_.setReading(r);
        alerts_[0]->checkRules(QStringLiteral("Sunny"));
        const CurrentAlertData& s = alerts_[0]->currentData();
        EXPECT_FLOAT_EQ(s.deltaRainRate, step.dRain);
        EXPECT_FLOAT_EQ(s.deltaSolar, step.dSolar);
        EXPECT_FLOAT_EQ(s.deltaUV, step.dUv);
    }
}

TEST_F(CustomAlertTest, ConditionsTextOfTheTickIsEvaluated) {
    RuleDictionary rule = warmRule("Fog");
    // A text condition on the conditions. It holds for "Morning Fog", so the match ignores case
    // and accepts the word inside a longer text.
    rule.conditions[0] = {0, 0, QStringLiteral("fog")};
    rule.locationMenu = 1;
    setRules({rule});
    // The host's own text for location 1 is "Fog". Passing a different one shows that the argument
    // is used and the host is not asked again.
    alerts_[1]->checkRules(QStringLiteral("Morning Fog"));
    EXPECT_EQ(alerts_[1]->currentData().currentConditionsStr, QStringLiteral("Morning Fog"));
    EXPECT_TRUE(triggered(0, 1));
}

TEST_F(CustomAlertTest, LocationWithoutStoredDataIsNotChecked) {
    // A host whose location 1 has no data yet.
    struct NoDataHost : AlertHost {
        FakeAlertHost& inner;
        explicit NoDataHost(FakeAlertHost& h) : inner(h) {}
        int get_have_hw_wx() override { return inner.get_have_hw_wx(); }
        WeatherReading getImmediateHWWeather() override { return inner.getImmediateHWWeather(); }
        double getRealTimeDataConverted(DataTypeCode c) override {
            return inner.getRealTimeDataConverted(c);
        }
        bool hasFirstSampleBeenTaken() override { return inner.hasFirstSampleBeenTaken(); }
        bool isLocationInUse(int l) override { return inner.isLocationInUse(l); }
        QString get_current_str(int l) override { return inner.get_current_str(l); }
        QString getLocationString(int l) override { return inner.getLocationString(l); }
        // The one answer that matters in this host. Nearly everything else is forwarded to the
        // fake, so its log and console records can still be checked.
        AlertLocationData* locationData(int) override { return nullptr; }
        QString getUnitsString(DataTypeCode c) override { return inner.getUnitsString(c); }
        QString getUnitsDeltaString(DataTypeCode c) override {
            return inner.getUnitsDeltaString(c);
        }
        void do_log_entry(const QString& t) override { inner.do_log_entry(t); }
        void consoleTrace(const QString& l) override { inner.consoleTrace(l); }
        void openUserItem(const QString& p) override { inner.openUserItem(p); }
        void setEmailFail(bool f) override { inner.setEmailFail(f); }
        void lockOutCustomAlertsProcessingTemporarily() override {}
    } noData(host_);
    RuleDictionary rule = warmRule("Cold");
    rule.conditions[0] = {1, 5, QStringLiteral("5")};  // would hold on an empty snapshot
    rule.locationMenu = 1;
    setRules({rule});
    // A separate checker, since those of the fixture are bound to the ordinary host. It uses the
    // plain recorders, as no lock probing is needed here.
    customAlert alert(1, rules_, noData, mail_, sms_, testHeatIndex);
    // The fixture's setRules() reaches only its own three checkers, so this one has to be told the
    // number itself.
    alert.setNumberOfRules(1);
    EXPECT_FALSE(alert.collectData().ok());
    // Without a snapshot the rules must not be evaluated at all. An empty record with a
    // temperature of 0 would be below 5 and trigger the rule.
    alert.checkRules(QStringLiteral("Fog"));
    EXPECT_FALSE(triggered(0, 1));
    EXPECT_TRUE(host_.logLines().isEmpty());
    // The two calls above leave one console line between them, so a location without data does not
    // repeat it on every call.
    EXPECT_EQ(host_.consoleLines().size(), 1);
}

// A location whose newest minute is a placeholder (defaults stored in place of a
// failed fetch) has no reading a rule may fire on.
TEST_F(CustomAlertTest, ALocationWithoutAMeasuredReadingIsNotChecked) {
    setRules({warmRule("Warm", 1, 1)});
    host_.data[1].measured = false;
    // 25 is stored and would satisfy the rule, so only the missing measurement keeps it from
    // triggering.
    tick(1, 25.0f);
    EXPECT_FALSE(triggered(0, 1));
    EXPECT_EQ(count(kWarmTriggered), 0);
    // The same temperature, now measured, triggers the rule. This shows that the tick above was
    // held back by the mark alone.
    host_.data[1].measured = true;
    tick(1, 25.0f);
    EXPECT_TRUE(triggered(0, 1));
}

TEST_F(CustomAlertTest, TriggerAndClearActionsRunInOrderWithTheirTexts) {
    // Clears on the first false tick, so two ticks are enough to run both sets of actions.
    RuleDictionary rule = warmRule("Warm", 0, 0);
    rule.launchCheckBox = true;
    rule.launchPath = QStringLiteral("/home/me/warm.aiff");
    rule.emailCheckBox = true;
    rule.emailTextView = QStringLiteral("N$ at L$: T$ at t$");
    rule.SMSCheckBox = true;
    rule.launchClearCheckBox = true;
    rule.launchClearPath = QStringLiteral("/home/me/cool.aiff");
    rule.emailClearCheckBox = true;
    // The clear mail has its own template, so the two mails can be told apart by their text as
    // well as by their kind.
    rule.emailClearTextView = QStringLiteral("N$ over: T$");
    rule.SMSClearCheckBox = true;
    setRules({rule});

    tick(0, 25.0f);
    // Moves the time from 14:07:09 to 14:07:19. The second text message must show the later time,
    // which proves that the clock is read at each action.
    clock_.advance(10.0);
    tick(0, 15.0f);

    EXPECT_EQ(host_.logLines(), QStringList({
                                    kWarmTriggered,
                                    QStringLiteral("Sending Warm Alert SMS to 07700900123."),
                                    kWarmCleared,
                                    QStringLiteral("Sending Warm Alert Clear SMS to 07700900123."),
                                }));
    EXPECT_EQ(host_.opened(), QStringList({QStringLiteral("/home/me/warm.aiff"),
                                           QStringLiteral("/home/me/cool.aiff")}));
    const QList<RecordingAlertMail::Call> calls = mail_.calls();
    // Stops the test here if a mail is missing, since the lines below index into the list.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].kind, QStringLiteral("custom"));
    EXPECT_EQ(calls[0].location, 0);
    EXPECT_EQ(calls[0].name, QStringLiteral("Warm"));
    EXPECT_FALSE(calls[0].test);
    EXPECT_EQ(calls[0].text, QStringLiteral("Warm at Garden: 25.0 °C at 14:07:09 05-Mar-24"));
    EXPECT_EQ(calls[1].kind, QStringLiteral("custom clear"));
    EXPECT_EQ(calls[1].text, QStringLiteral("Warm over: 15.0 °C"));
    // The mail's text, with its tags filled in, is also written to the console.
    EXPECT_TRUE(host_.consoleLines().contains(calls[0].text));
    EXPECT_EQ(sms_.sent(),
              QStringList({QStringLiteral("Alert from QND.  ***Custom Alert***  Warm alert for "
                                          "Garden triggered! Current conditions: Sunny. Posted at "
                                          "14:07:09."),
                           QStringLiteral("***Custom Alert Clear***  Warm alert for Garden "
                                          "cleared. Current conditions: Sunny. Posted at "
                                          "14:07:19.")}));
    // Log line, file, mail, SMS: what each send had seen of the others.
    ASSERT_EQ(seen_.size(), 4);
    // Each row gives a send with the log lines and opened files it must have found. The first mail
    // finds the trigger line and one file. The SMS finds one line more, because its "Sending" line
    // is logged before the message goes out. The clear actions add to these counts in the same
    // way.
    const std::tuple<const char*, qsizetype, qsizetype> order[] = {
        {"mail Warm", 1, 1}, {"sms", 2, 1}, {"clear mail Warm", 3, 2}, {"sms", 4, 2}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen_[static_cast<qsizetype>(i)].what, QString::fromUtf8(std::get<0>(order[i])));
        EXPECT_EQ(seen_[static_cast<qsizetype>(i)].logLines, std::get<1>(order[i]));
        EXPECT_EQ(seen_[static_cast<qsizetype>(i)].opened, std::get<2>(order[i]));
    }
}

TEST_F(CustomAlertTest, ActionsFollowTheirCheckBoxes) {
    struct Case {
        const char* name;
        bool launch, email, sms;
    };
    const Case cases[] = {{"none", false, false, false},
                          {"launch only", true, false, false},
                          {"mail only", false, true, false},
                          {"SMS only", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three recorders are emptied, so that each case counts its own actions from zero.
        host_.clearRecords();
        mail_.clear();
        sms_.clear();
        RuleDictionary rule = warmRule("Warm", 0, 0);
        // The trigger and the clear box are set alike, so an action that is switched on happens
        // twice, once for each tick.
        rule.launchCheckBox = rule.launchClearCheckBox = c.launch;
        rule.emailCheckBox = rule.emailClearCheckBox = c.email;
        rule.SMSCheckBox = rule.SMSClearCheckBox = c.sms;
        setRules({rule});
        tick(0, 25.0f);
        tick(0, 15.0f);
        // The two log lines are written in every case, including the one with all boxes off.
        EXPECT_EQ(count(kWarmTriggered), 1);
        EXPECT_EQ(count(kWarmCleared), 1);
        EXPECT_EQ(host_.opened().size(), c.launch ? 2 : 0);
        EXPECT_EQ(mail_.calls().size(), c.email ? 2 : 0);
        EXPECT_EQ(sms_.sent().size(), c.sms ? 2 : 0);
    }
}

TEST_F(CustomAlertTest, RulesActInListOrderAndNothingIsSentUnderTheLock) {
    RuleDictionary first = warmRule("First");
    first.emailCheckBox = true;
    first.SMSCheckBox = true;
    RuleDictionary quiet = warmRule("Quiet");
    // Stands between the other two, so that a rule which does not hold is seen not to stop the
    // ones after it.
    quiet.conditions[0] = {1, 4, QStringLiteral("40")};  // not true at 25
    RuleDictionary second = warmRule("Second");
    second.emailCheckBox = true;
    setRules({first, quiet, second});
    tick(0, 25.0f);
    // The first rule's SMS line comes before the second rule's trigger line: one rule finishes its
    // actions before the next begins.
    EXPECT_EQ(host_.logLines(),
              QStringList({QStringLiteral("***Custom Alert 'First' Triggered***"),
                           QStringLiteral("Sending First Alert SMS to 07700900123."),
                           QStringLiteral("***Custom Alert 'Second' Triggered***")}));
    ASSERT_EQ(seen_.size(), 3);
    EXPECT_EQ(seen_[0].what, QStringLiteral("mail First"));
    EXPECT_EQ(seen_[1].what, QStringLiteral("sms"));
    EXPECT_EQ(seen_[2].what, QStringLiteral("mail Second"));
    // Each send was made while another thread could take the lock. A slow mail server therefore
    // does not keep other users of the rule list waiting.
    for (const Seen& s : seen_) EXPECT_TRUE(s.lockFree) << s.what.toStdString();
}

TEST_F(CustomAlertTest, TesterMailAndSmsGoOutWhateverTheCheckBoxes) {
    RuleDictionary rule = warmRule("Frost");
    rule.emailCheckBox = false;
    rule.SMSCheckBox = false;
    rule.locationMenu = 3;  // location 2 only: the tester does not filter
    rule.emailTextView = QStringLiteral("N$ at L$: T$ (dT$)");
    // A record filled in by hand, as a tester would do it. Only the two fields that the template
    // prints are set.
    CurrentAlertData typed;
    typed.currentTemperature = 1.23f;
    typed.deltaTemperature = -0.5f;
    pinned_.setNumbers(QLocale(QLocale::German, QLocale::Germany));

    // The actions are called directly, without a tick, so neither the check boxes nor the rule's
    // own condition is consulted.
    alerts_[0]->emailAlert(rule, typed, true, false);
    alerts_[0]->smsAlert(rule, typed, true);

    const QList<RecordingAlertMail::Call> calls = mail_.calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].kind, QStringLiteral("custom"));
    EXPECT_TRUE(calls[0].test);
    // The location is the checker's own, 0, although the rule's menu names another.
    EXPECT_EQ(calls[0].location, 0);
    // The typed numbers are rounded to one decimal and take the German comma: 1.23 becomes "1,2".
    EXPECT_EQ(calls[0].text, QStringLiteral("Frost at Garden: 1,2 °C (-0,5 °C/h)"));
    // The SMS carries location 0's live conditions, not the typed record's.
    EXPECT_EQ(sms_.sent(),
              QStringList({QStringLiteral("Alert from QND.  ***Custom Alert***  Frost alert for "
                                          "Garden triggered! Current conditions: Sunny. Posted at "
                                          "14:07:09.")}));
    // No "Triggered" line is logged, as the rule was not triggered by a tick.
    EXPECT_EQ(host_.logLines(),
              QStringList({QStringLiteral("Sending Frost Alert SMS to 07700900123.")}));
}

TEST_F(CustomAlertTest, NamesWithPlaceholdersStayAsTyped) {
    // "%1" and "%2" are the place markers of QString::arg(). A text built by chained arg() calls
    // would fill later values into the name.
    RuleDictionary rule = warmRule("50%1 %2 off");
    rule.SMSCheckBox = true;
    setRules({rule});
    tick(0, 25.0f);
    // The same name goes through two log lines and a text message, each of which is put together
    // separately.
    EXPECT_EQ(host_.logLines(),
              QStringList({QStringLiteral("***Custom Alert '50%1 %2 off' Triggered***"),
                           QStringLiteral("Sending 50%1 %2 off Alert SMS to 07700900123.")}));
    EXPECT_EQ(sms_.sent(),
              QStringList({QStringLiteral("Alert from QND.  ***Custom Alert***  50%1 %2 off alert "
                                          "for Garden triggered! Current conditions: Sunny. "
                                          "Posted at 14:07:09.")}));
}

TEST_F(CustomAlertTest, EvaluationTraceReachesTheConsole) {
    RuleDictionary rule = warmRule("Odd");
    // Variable 0 is the conditions text, and 9 is outside its conditions 0 to 3. The rule must
    // count as not true and must leave a trace of why.
    rule.conditions[0] = {0, 9, QStringLiteral("x")};  // no such text condition
    setRules({rule});
    tick(0, 25.0f);
    EXPECT_TRUE(host_.consoleLines().contains(
        QStringLiteral("Hit default in QNDRulesController:runRule in varConditionMenu (0 to 3) "
                       "processing. Please report this to Quillmoor.")));
    EXPECT_FALSE(triggered(0, 0));
}

}  // namespace
