// Weather records: when the check runs, what counts as a record, and the mails.

#include <gtest/gtest.h>

#include <functional>

#include "store/StatsManager_fixture.h"

namespace {

using statstest::At;
using statstest::rec;
using statstest::with;

// Drives the weather record check against month files written for each scenario and reads the
// outcome from the logs, console lines and mails the fake host collects. A test writes its
// minutes, loads the location so that the host can hand out its data, makes a manager whose start
// lies in the past, and then runs the check. Two waits shape the results, both measured on the
// test clock: 10800 seconds before a check runs and 3600 seconds between messages. The last test
// runs no check and reads the record lines of the statistics text instead.
class StatsRecordsTest : public statstest::StatsManagerTest {
protected:
    /// Location 1 from 1 May: 10 degrees every ten minutes until 09:50 on 3 May,
    /// then 25 degrees up to 12:30 (now).
    void warmMorning(int location = 1) {
        // There are 364 readings, k = 0 to 363. k = 347 is 09:50 on 3 May and the last 10 degrees;
        // k = 348 is 10:00 and the first 25; k = 363 is 12:30. The whole warm spell therefore lies
        // within the three hours before now, which begin at 09:30.
        writeMinutes(location, 2024, 5, every(10, 1, 0, 0, 6 * (48 + 12) + 4, [](int k) {
                         return rec(k < 6 * (48 + 10) ? 10.0f : 25.0f);
                     }));
        load(location, now());
    }
    // The six leading arguments are all 0, yet the message reports 25.0 °C: the figures come from
    // the loaded minutes, not from these arguments.
    void check(StatsManager& m, int location) { m.checkForNewRecord(0, 0, 0, 0, 0, 0, location); }

    // Made after the time zone is pinned (a member initializer runs before it is).
    static double now() { return at(2024, 5, 3, 12, 30); }
};

TEST_F(StatsRecordsTest, TheFirstCheckRunsThreeHoursAfterStartAndMailsTheFirstRecordOnly) {
    warmMorning();
    // One second short of three hours, so the same data that gives a record below must give
    // nothing here.
    auto early = managerMadeAt(now() - 10799);
    check(*early, 1);
    EXPECT_TRUE(stats.logs.isEmpty());
    EXPECT_TRUE(stats.mails.empty());

    auto m = managerMadeAt(now() - 10800);
    check(*m, 1);
    // A new high of all time and of the year: only the first is told.
    ASSERT_EQ(stats.logs.size(), 1);
    // Many readings tie at the old 10 degrees, from 1 May on; the message dates the record 09:00
    // on 3 May, not at the first of them.
    EXPECT_EQ(stats.logs[0],
              QStringLiteral("Town: new high temperature record. The record was 10.0 °C on "
                             "2024-05-03 09:00:00 +0200; it is now 25.0 °C."));
    // Stops the test here if a mail is missing, as the next lines index both.
    ASSERT_EQ(stats.mails.size(), 2u);
    EXPECT_EQ(stats.mails[0].address, QStringLiteral("one@example.org"));
    EXPECT_EQ(stats.mails[1].address, QStringLiteral("two@example.org"));
    EXPECT_EQ(stats.mails[0].subject, QStringLiteral("QND - New Weather Record Set!"));
    EXPECT_EQ(stats.mails[0].content, stats.logs[0] + QStringLiteral("\n\nSent by the station."));
    EXPECT_TRUE(stats.console.contains(
        QStringLiteral("Stats: New Weather Record email sent to email address 1")));
    EXPECT_TRUE(stats.console.contains(
        QStringLiteral("Stats: New Weather Record email sent to email address 2")));

    // The next check waits three hours.
    stats.logs.clear();
    // One second short again, now counted from the check just made. It is well past the hour
    // between messages, so that limit is not what keeps this check silent.
    clock_.setNow(now() + 10799);
    check(*m, 1);
    EXPECT_TRUE(stats.logs.isEmpty());
}

TEST_F(StatsRecordsTest, WhatIsNotTold) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"record mails switched off",
         [this] {
             // The same data as in the first test, which does give a record: only the setting
             // differs.
             warmMorning();
             defaults_->setString(QStringLiteral("sendRecordEmail"), QStringLiteral("NO"));
         }},
        {"a high equal to the old one",
         [this] {
             // k = 5 is 00:50 on 1 May, so 25 degrees was already reached long before the last
             // three hours.
             writeMinutes(1, 2024, 5, every(10, 1, 0, 0, 6 * (48 + 12) + 4, [](int k) {
                              return rec(k == 5 ? 25.0f : k < 6 * (48 + 10) ? 10.0f : 25.0f);
                          }));
             load(1, now());
         }},
        // Nothing is known from before the last three hours: nothing to beat.
        {"no data before the last three hours",
         [this] {
             // Sixteen readings from 10:00 to 12:30.
             writeMinutes(1, 2024, 5, every(10, 3, 10, 0, 16, [](int) { return rec(25.0f); }));
             load(1, now());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stats.logs.clear();
        stats.mails.clear();
        c.prepare();
        auto m = managerMadeAt(now() - 10800);
        check(*m, 1);
        EXPECT_TRUE(stats.logs.isEmpty()) << stats.logs.join('\n').toStdString();
        EXPECT_TRUE(stats.mails.empty());
        // The first case switches the mails off; left so, the later cases would pass whatever the
        // check did.
        defaults_->setString(QStringLiteral("sendRecordEmail"), QStringLiteral("YES"));
    }
}

TEST_F(StatsRecordsTest, ALocationWithoutEnoughDataIsNotCheckedAndDoesNotDelayOthers) {
    writeMinutes(2, 2024, 5, {At{3, 11, 0, rec(30.0f)}, At{3, 12, 0, rec(31.0f)}});
    load(2, now());
    warmMorning(1);
    auto m = managerMadeAt(now() - 10800);
    EXPECT_FALSE(m->enoughDataToAnalyse(2));
    check(*m, 2);
    EXPECT_TRUE(stats.logs.isEmpty());
    // Made at the same clock time by the same manager: had the refused check of location 2 started
    // the three-hour wait, this one would log nothing.
    check(*m, 1);
    EXPECT_EQ(stats.logs.size(), 1);
}

TEST_F(StatsRecordsTest, AnnualRecordsAreNotToldOnTheFirstOfJanuary) {
    struct Case {
        int day;
        bool told;
    };
    // December's 30 degrees stays the all-time high, so 10 degrees can only be a record of the
    // year.
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.day);
        stats.logs.clear();
        // 30 degrees last December; 5 this year until three hours ago, then 10.
        writeMinutes(1, 2023, 12, every(60, 20, 0, 0, 24 * 12, [](int) { return rec(30.0f); }));
        // Minutes from the start of the year to 10:00 on the day: 600 for the 1st, 2040 for the
        // 2nd. The 16 readings from there on end at 12:30.
        const int minutes = ((c.day - 1) * 24 + 10) * 60;
        writeMinutes(1, 2024, 1, every(10, 1, 0, 0, minutes / 10 + 16, [&](int k) {
                         return rec(k < minutes / 10 ? 5.0f : 10.0f);
                     }));
        // Hides the fixture's now(), which is in May.
        const double now = at(2024, 1, c.day, 12, 30);
        load(1, now);
        auto m = managerMadeAt(now - 10800);
        check(*m, 1);
        if (c.told) {
            ASSERT_EQ(stats.logs.size(), 1);
            EXPECT_TRUE(stats.logs[0].startsWith(
                QStringLiteral("Town: highest temperature of the year. It was 5.0 °C")));
            EXPECT_EQ(stats.mails.back().subject,
                      QStringLiteral("QND - New Annual Weather Record Set!"));
        } else {
            EXPECT_TRUE(stats.logs.isEmpty());
        }
    }
}

TEST_F(StatsRecordsTest, AMailThatFailsIsLoggedAndTheOtherAddressStillTried) {
    defaults_->setString(QStringLiteral("Email1"), QString());
    warmMorning();
    auto m = managerMadeAt(now() - 10800);
    check(*m, 1);
    // The fake host records a mail before it reports failure for an empty address, so the failed
    // one is counted too.
    EXPECT_EQ(stats.mails.size(), 2u);
    EXPECT_TRUE(stats.console.contains(
        QStringLiteral("Stats: Tried to send New Weather Record email address 1 but failed.")));
    EXPECT_TRUE(stats.console.contains(
        QStringLiteral("Stats: New Weather Record email sent to email address 2")));

    // One message an hour, whatever the kind.
    stats.logs.clear();
    m->sendAnnualRecordEmail(QStringLiteral("another"));
    EXPECT_TRUE(stats.logs.isEmpty());
    // Exactly an hour after the record mail is enough.
    clock_.setNow(now() + 3600);
    m->sendAnnualRecordEmail(QStringLiteral("another"));
    EXPECT_EQ(stats.logs, QStringList{QStringLiteral("another")});
    EXPECT_TRUE(stats.console.contains(QStringLiteral(
        "Stats: Tried to send New Annual Weather Record email address 1 but failed.")));
}

TEST_F(StatsRecordsTest, RecordsLinesUseTheGustForWindSpeed) {
    writeMinutes(
        1, 2024, 5,
        {At{3, 8, 0,
            with(with(rec(10.0f), SampleField::Gust, 40.0f), SampleField::WindSpeed, 50.0f)},
         At{3, 9, 0, with(rec(-2.0f), SampleField::Pressure, 990.0f)}, At{3, 10, 0, rec(12.0f)}});
    load(1, now());
    auto m = managerMadeAt(now());
    StatsText t;
    m->getStatsString(t);  // caches the unit texts
    StatsText lines;
    m->showRecords(1, lines);
    // The wind line shows the gust of 40.0 although the same reading holds a wind speed of 50. The
    // pressure of 1010.0 is dated 10:00, the later of the two readings that leave it at its
    // default. The ranges are highest less lowest: 12.0 - (-2.0) = 14.0.
    EXPECT_EQ(lines.toPlainText(),
              QStringLiteral("\n\nHighest recorded temperature: 12.0 °C on 10:00 AM 03-May-2024\n"
                             "Lowest recorded temperature: -2.0 °C on 9:00 AM 03-May-2024\n"
                             "Total recorded temperature range: 14.0 °C\n"
                             "\nHighest recorded pressure: 1010.0 mb on 10:00 AM 03-May-2024\n"
                             "Lowest recorded pressure: 990.0 mb on 9:00 AM 03-May-2024\n"
                             "Total recorded pressure range: 20.0 mb\n"
                             "\nHighest recorded wind speed: 40.0 km/h on 8:00 AM 03-May-2024\n"));
}

}  // namespace
