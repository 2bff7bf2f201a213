// Gap filling: when a gap is filled, what the filled minutes hold, the merge of the
// station's archive with its running totals, and the clock changes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string_view>

#include "store/DataManager_fixture.h"
#include "store/HourlyStatsFile.h"

namespace {

using dmtest::DataManagerTest;
using dmtest::FakeHistory;
using dmtest::Host;

class DataManagerGapFillTest : public DataManagerTest {
protected:
    static ReadingToStore withRh(float temperature, float rh, float chill, float direction) {
        ReadingToStore r = reading(temperature);
        r.rh = rh;
        r.windchill = chill;
        r.winddirection = direction;
        return r;
    }
};

TEST_F(DataManagerGapFillTest, AGapIsFilledFromTheThresholdOn) {
    struct Case {
        const char* name;
        int location;
        int gap;     // minutes back to the previous good sample; 0: none
        int filled;  // minutes filled; 0: no fill
    };
    const std::vector<Case> cases = {
        {"location 2, 30 minutes", 1, 30, 0},  {"location 2, 31 minutes", 1, 31, 0},
        {"location 2, 32 minutes", 1, 32, 31}, {"location 2, 45 minutes", 1, 45, 44},
        {"station, 10 minutes", 0, 10, 0},     {"station, 14 minutes", 0, 14, 0},
        {"station, 15 minutes", 0, 15, 14},    {"station, 30 minutes", 0, 30, 29},
        {"no earlier sample", 1, 0, 0},        {"station, no earlier sample", 0, 0, 0},
    };
    const double t = at(2024, 6, 15, 12, 0, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        host_ = Host();
        history_ = FakeHistory();
        writeMonth(c.location, 2024, 6, {});
        auto dm = startAt(c.location, t - 3600);
        if (c.gap > 0) storeAt(*dm, t - 60.0 * c.gap, 10.0f);
        storeAt(*dm, t, 40.0f);

        const int slot = slotOf(15, 12, 0);
        auto data = readMonth(c.location, 2024, 6);
        ASSERT_TRUE(data);
        if (c.filled == 0) {
            EXPECT_FALSE(Host::has(host_.logs, QStringLiteral("Saving data set.")));
            EXPECT_NE(data->samples.at(slot - 1).validation, kGoodSample);
            // A quiet spell is filled; nothing goes before the month's first reading.
            EXPECT_EQ(dm->getSampleByIndex(1).validation, c.gap > 0 ? kFillCopy : kNoSample);
            // The minutes after the newest read its values until the next reading.
            EXPECT_EQ(dm->heldMonthRecord(slot + 30)->core.validation, kFillCopy);
            // Nothing is downloaded, so no minutes are said to be wanted.
            EXPECT_FALSE(Host::has(host_.console, QStringLiteral("historical minutes")));
            EXPECT_TRUE(history_.downloads.empty());
            continue;
        }
        const int m = c.filled;
        EXPECT_TRUE(Host::has(
            host_.logs, QStringLiteral("Location %1:  Saving data set.").arg(c.location + 1)));
        if (c.location == 0) {
            // Said only for a gap beyond the threshold of 15 minutes.
            EXPECT_EQ(Host::has(host_.console,
                                QStringLiteral("DM: Want %1 historical minutes.").arg(c.gap)),
                      c.gap > 15);
            ASSERT_EQ(history_.downloads.size(), 1u);
            EXPECT_DOUBLE_EQ(history_.downloads[0], at(2024, 6, 15, 12, 0) - 60.0 * m);
            // Five for the far end, four for each minute's start and the last one's end.
            EXPECT_EQ(history_.requests, 5 + 4 * (m + 1));
            EXPECT_EQ(history_.progressCloses, 1);
        } else {
            EXPECT_TRUE(Host::has(
                host_.logs, QStringLiteral("Location 2:  Inserted %1 interpolated samples to data "
                                           "set.")
                                .arg(m)));
        }
        const float step = 30.0f / static_cast<float>(m);
        for (int j = 1; j <= m; ++j) {
            const DMSample s = data->samples.at(slot - m - 1 + j);
            ASSERT_EQ(s.validation, kGoodSample) << j;
            EXPECT_NEAR(s.temperature_C, 10.0f + step * static_cast<float>(j), 0.006) << j;
            EXPECT_FLOAT_EQ(s.total_rain_in_mm, 20.0f) << j;
        }
        EXPECT_NEAR(data->samples.at(slot - 1).temperature_C, 40.0f, 0.006);
        // The cache is laid out again with the filled minutes in it.
        EXPECT_EQ(dm->getSampleByIndex(1).validation, kGoodSample);
        EXPECT_EQ(dm->cacheForInspection().currentMonth().start_index, slot);
    }
}

TEST_F(DataManagerGapFillTest, StraightLinesBetweenTheTwoSamples) {
    history_.sampleMinutes = 5;  // a threshold of 10 minutes
    writeMonth(0, 2024, 6, {});
    const double t = at(2024, 6, 15, 12, 0, 30);
    auto dm = startAt(0, t - 3600);
    storeAt(*dm, t - 20 * 60, withRh(10.0f, 0.0f, 0.0f, 350.0f));
    storeAt(*dm, t, withRh(10.0f, 60.0f, 5.0f, 10.0f));
    auto data = readMonth(0, 2024, 6);
    const int first = slotOf(15, 11, 41);
    const float step = (10.0f - 350.0f) / 19.0f;
    for (int j = 1; j <= 19; ++j) {
        SCOPED_TRACE(j);
        const DMSample s = data->samples.at(first + j - 1);
        ASSERT_EQ(s.validation, kGoodSample);
        // An old value of exactly 0 stays flat for humidity and wind chill.
        EXPECT_FLOAT_EQ(s.rh, 0.0f);
        EXPECT_FLOAT_EQ(s.windchill_C, 0.0f);
        // From 350 down to 10, not through north.
        EXPECT_NEAR(s.winddirection_degrees, 350.0f + step * static_cast<float>(j), 0.5f);
    }
}

// A straight line smooths over a short outage; across a longer one it would be weather
// nobody saw. The station's archive minutes are still stored, with their running totals
// as they run through the empty minutes (a midnight at the month's end included).
TEST_F(DataManagerGapFillTest, ALongGapIsLeftEmptyWhereNothingWasMeasured) {
    struct Case {
        const char* name;
        int location;
        double oldTime;
        double newTime;
        double archiveFrom;  // the station's archive holds the minutes from here on; 0: none
        bool straightLine;
        int leftEmpty;  // minutes the log says were left empty; 0: no such line
    };
    const std::vector<Case> cases = {
        {"station, two hours", 0, at(2024, 6, 15, 10, 0, 30), at(2024, 6, 15, 12, 0, 30), 0.0, true,
         0},
        {"location 2, two hours", 1, at(2024, 6, 15, 10, 0, 30), at(2024, 6, 15, 12, 0, 30), 0.0,
         true, 0},
        {"station, two hours and a minute", 0, at(2024, 6, 15, 9, 59, 30),
         at(2024, 6, 15, 12, 0, 30), 0.0, false, 120},
        {"station, three days", 0, at(2024, 6, 12, 12, 0, 30), at(2024, 6, 15, 12, 0, 30), 0.0,
         false, 3 * 1440 - 1},
        {"station, a night at the month's end with an archive of its last hour", 0,
         at(2024, 5, 31, 20, 0, 30), at(2024, 6, 1, 3, 0, 30), at(2024, 6, 1, 2, 0), false,
         7 * 60 - 1 - 60},
        {"location 3, a day", 2, at(2024, 6, 14, 12, 0, 30), at(2024, 6, 15, 12, 0, 30), 0.0, false,
         1439},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        host_ = Host();
        history_ = FakeHistory();
        const double oldMinute = std::floor(c.oldTime / 60.0) * 60.0;
        const double newMinute = std::floor(c.newTime / 60.0) * 60.0;
        // The archive's day total starts again at midnight: 1 mm by 02:00, 3 mm from
        // 02:30; the hour's evapotranspiration 0.5 mm.
        if (c.archiveFrom > 0.0) {
            for (double t = c.archiveFrom; t <= newMinute; t += 60.0) {
                HistoricalReading r = FakeHistory::cleared();
                r.ext_temperature_in_C = 15.0f;
                r.got_ext_temperature = true;
                r.total_rain_in_mm = t < at(2024, 6, 1, 2, 30) ? 1.0f : 3.0f;
                r.et_1hour = 0.5f;
                history_.add(t, r);
            }
        }
        const storecal::LocalFields oldFields = storecal::localFields(c.oldTime);
        writeMonth(c.location, oldFields.year, oldFields.month, {});
        auto dm = startAt(c.location, c.oldTime - 600.0);
        ReadingToStore before = reading(10.0f);
        before.extras.set(ExtraField::MonthlyRain, 40.0f);
        before.extras.set(ExtraField::YearlyRain, 300.0f);
        before.extras.set(ExtraField::DailyEt, 2.0f);
        before.extras.set(ExtraField::MonthlyEt, 30.0f);
        before.extras.set(ExtraField::YearlyEt, 200.0f);
        storeAt(*dm, c.oldTime, before);
        storeAt(*dm, c.newTime, 40.0f);

        const QString leftEmptyLine = QStringLiteral("minutes without readings left empty");
        if (c.leftEmpty > 0) {
            EXPECT_TRUE(Host::has(host_.logs,
                                  QStringLiteral("Location %1:  %2 minutes without readings left "
                                                 "empty: too long a gap to draw a straight line "
                                                 "across.")
                                      .arg(c.location + 1)
                                      .arg(c.leftEmpty)));
        } else {
            EXPECT_FALSE(Host::has(host_.logs, leftEmptyLine));
        }
        EXPECT_EQ(Host::has(host_.logs, QStringLiteral("interpolated samples")),
                  c.location != 0 && c.straightLine);
        // The fill still ends as any other: the month saved, the cache laid out again.
        EXPECT_TRUE(Host::has(
            host_.logs, QStringLiteral("Location %1:  Saving data set.").arg(c.location + 1)));
        EXPECT_FLOAT_EQ(dm->getSampleByIndex(0).temperature_C, 40.0f);
        EXPECT_EQ(history_.progressCloses, c.location == 0 ? 1 : 0);
        EXPECT_EQ(history_.pauses, history_.resumes);

        const int m = static_cast<int>((newMinute - oldMinute) / 60.0) - 1;
        std::map<std::pair<int, int>, std::unique_ptr<MonthData>> months;
        int stored = 0;
        for (int j = 1; j <= m; ++j) {
            const double t = oldMinute + 60.0 * j;
            const storecal::LocalFields f = storecal::localFields(t);
            std::unique_ptr<MonthData>& data = months[{f.year, f.month}];
            if (!data) data = readMonth(c.location, f.year, f.month);
            const SampleRecord s =
                data ? data->samples.record(storecal::slotOfInstant(t)) : SampleRecord{};
            if (s.core.validation == kGoodSample) ++stored;
            if (c.straightLine) {
                ASSERT_EQ(s.core.validation, kGoodSample) << j;
                EXPECT_NEAR(s.get(SampleField::Temperature),
                            10.0f + 30.0f * static_cast<float>(j) / static_cast<float>(m), 0.01)
                    << j;
            } else if (c.archiveFrom > 0.0 && t >= c.archiveFrom) {
                ASSERT_EQ(s.core.validation, kGoodSample) << j;
                EXPECT_FLOAT_EQ(s.get(SampleField::Temperature), 15.0f) << j;
            } else {
                // Nothing drawn in: the minute is as any outage leaves it.
                ASSERT_NE(s.core.validation, kGoodSample)
                    << f.day << " " << f.hour << ":" << f.minute;
            }
        }
        EXPECT_EQ(stored, m - c.leftEmpty);
        if (c.archiveFrom == 0.0) continue;

        // Midnight ended the day and the month in the empty minutes: the month's rain
        // and ET start again from 0, the ended day's ET goes into the year's, and the
        // counter that started again brings its rain.
        struct Totals {
            double at;
            float counter, monthRain, yearRain, dayEt, monthEt, yearEt;
        };
        const std::vector<Totals> totals = {
            {at(2024, 6, 1, 2, 0), 1.0f, 1.0f, 301.0f, 0.5f, 0.0f, 202.0f},
            {at(2024, 6, 1, 2, 29), 3.0f, 3.0f, 303.0f, 0.5f, 0.0f, 202.0f},
            {at(2024, 6, 1, 2, 59), 3.0f, 3.0f, 303.0f, 0.5f, 0.0f, 202.0f},
        };
        const std::unique_ptr<MonthData>& june = months[{2024, 6}];
        ASSERT_TRUE(june);
        for (const Totals& e : totals) {
            const SampleRecord s = june->samples.record(storecal::slotOfInstant(e.at));
            SCOPED_TRACE(storecal::localFields(e.at).minute);
            EXPECT_FLOAT_EQ(s.get(SampleField::RainTotal), e.counter);
            EXPECT_FLOAT_EQ(s.extras.get(ExtraField::MonthlyRain), e.monthRain);
            EXPECT_FLOAT_EQ(s.extras.get(ExtraField::YearlyRain), e.yearRain);
            EXPECT_FLOAT_EQ(s.extras.get(ExtraField::DailyEt), e.dayEt);
            EXPECT_FLOAT_EQ(s.extras.get(ExtraField::MonthlyEt), e.monthEt);
            EXPECT_FLOAT_EQ(s.extras.get(ExtraField::YearlyEt), e.yearEt);
        }
    }
}

// The earlier end imported from a file that carried temperature and pressure alone:
// the minutes between draw those two and make up nothing of the rest, the rain
// counter included.
TEST_F(DataManagerGapFillTest, AQuantityEitherEndDoesNotHoldIsNotDrawn) {
    const QString path = monthFile(1, 2024, 6);
    QDir().mkpath(QFileInfo(path).path());
    MonthData month(30 * 1440);
    month.month_start_date = storecal::localMidnight(2024, 6, 1);
    SampleRecord imported;
    imported.core.validation = kGoodSample;
    imported.core.time_of_sample = at(2024, 6, 15, 11, 20);
    imported.set(SampleField::Temperature, 10.0f);
    imported.set(SampleField::Pressure, 1000.0f);
    month.samples.set(slotOf(15, 11, 20), imported);
    ASSERT_TRUE(monthfile::writeWholeMonth(path, month).ok());

    const double t = at(2024, 6, 15, 12, 0, 30);
    auto dm = startAt(1, t - 60);
    storeAt(*dm, t, 50.0f);
    auto data = readMonth(1, 2024, 6);
    for (int j = 1; j <= 39; ++j) {
        SCOPED_TRACE(j);
        const DMSample s = data->samples.at(slotOf(15, 11, 20) + j);
        ASSERT_EQ(s.validation, kGoodSample);
        EXPECT_NEAR(s.temperature_C, 10.0f + static_cast<float>(j) * 40.0f / 39.0f, 0.006f);
        EXPECT_NEAR(s.pressure_mB, 1000.0f + static_cast<float>(j) * 10.0f / 39.0f, 0.01f);
        for (const SampleField f :
             {SampleField::DewPoint, SampleField::Humidity, SampleField::WindChill,
              SampleField::WindSpeed, SampleField::IndoorHumidity, SampleField::RainTotal})
            EXPECT_FALSE(s.has(f)) << static_cast<int>(f);
    }
}

TEST_F(DataManagerGapFillTest, TheStationArchiveFillsTheMinutesItHas) {
    writeMonth(0, 2024, 6, {});
    const double t = at(2024, 6, 15, 12, 0, 30);
    const int m = 29;
    const auto minuteAt = [&](int j) { return at(2024, 6, 15, 12, 0) - 60.0 * (m - j + 1); };

    // The archive answers for now. The drivers never flag an archive minute's rain
    // total: it is taken all the same.
    HistoricalReading now = FakeHistory::cleared();
    now.total_rain_in_mm = 25.0f;
    history_.add(t, now);
    const auto record = [](float temperature, float rain) {
        HistoricalReading r = FakeHistory::cleared();
        r.ext_temperature_in_C = temperature;
        r.got_ext_temperature = true;
        r.ext_humidity = 88;
        r.got_ext_hum = true;
        r.T2 = {4.5f, true};
        r.Sm3 = {33.0f, true};
        r.total_rain_in_mm = rain;
        return r;
    };
    // Records older than the gap: one of two days before, and the one that answers the
    // minute before the gap, which answers its first three minutes too (as a record of
    // a period longer than a minute answers each of its minutes).
    history_.add(minuteAt(0) - 42 * 3600.0, record(8.2f, 20.0f));
    for (int j = 0; j <= 3; ++j) history_.add(minuteAt(j), record(60.0f, 20.0f));
    // Records logged in the gap: minutes 10 to 15, with the day's rain rising to 25 mm
    // at minute 12. The oldest of them, minute 10's, is the far end of the straight
    // lines drawn where the archive has nothing.
    for (int j = 10; j <= 15; ++j)
        history_.add(minuteAt(j), record(100.0f + static_cast<float>(j), j >= 12 ? 25.0f : 20.0f));

    auto dm = startAt(0, t - 3600);
    storeAt(*dm, t - 60.0 * (m + 1), 10.0f);
    storeAt(*dm, t, 40.0f);

    EXPECT_EQ(history_.lockoutResets, 1);
    EXPECT_EQ(history_.minMaxRequests, 1);
    EXPECT_EQ(history_.progressCloses, 1);
    EXPECT_EQ(history_.pauses, history_.resumes);
    auto data = readMonth(0, 2024, 6);
    const int firstSlot = slotOf(15, 12, 0) - m;
    const auto minute = [&](int j) { return data->samples.record(firstSlot + j - 1); };
    const float step = (110.0f - 10.0f) / static_cast<float>(m);

    struct Expect {
        int j;
        float temperature;  // < -100: the straight line
        float counter;
    };
    // The archive's counter as each minute ends (the rise recorded at minute 12 fell
    // in minute 11); the interpolated minutes carry the last known one: 20 from the
    // old sample, 25 after the archive's minute 15.
    const std::vector<Expect> expected = {
        {1, 60.0f, 20.0f},   {3, 60.0f, 20.0f},     {4, -1000.0f, 20.0f},  {9, -1000.0f, 20.0f},
        {10, 110.0f, 20.0f}, {11, 111.0f, 25.0f},   {12, 112.0f, 25.0f},   {13, 113.0f, 25.0f},
        {15, 115.0f, 25.0f}, {16, -1000.0f, 25.0f}, {29, -1000.0f, 25.0f},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.j);
        const SampleRecord s = minute(e.j);
        ASSERT_EQ(s.core.validation, kGoodSample);
        EXPECT_FLOAT_EQ(s.get(SampleField::RainTotal), e.counter);
        if (e.temperature > -100.0f) {
            EXPECT_FLOAT_EQ(s.get(SampleField::Temperature), e.temperature);
            EXPECT_FLOAT_EQ(s.get(SampleField::Humidity), 88.0f);
            // What the archive's record did not give stays without a value.
            EXPECT_FALSE(s.has(SampleField::Pressure));
            EXPECT_FALSE(s.has(SampleField::IndoorHumidity));
            EXPECT_FLOAT_EQ(s.extras.get(ExtraField::T2), 4.5f);
            EXPECT_FLOAT_EQ(s.extras.get(ExtraField::Sm3), 33.0f);
            EXPECT_FLOAT_EQ(s.extras.get(ExtraField::MonthlyRain), e.j >= 11 ? 5.0f : 0.0f);
        } else {
            EXPECT_NEAR(s.get(SampleField::Temperature), 10.0f + step * static_cast<float>(e.j),
                        0.006);
            EXPECT_FALSE(s.extras.any());
        }
    }
}

TEST_F(DataManagerGapFillTest, AnArchiveReadAsideIsMergedWhenItAnswersAsIfItHadAnsweredAtOnce) {
    // The station's archive takes its time: the store returns before it answers,
    // readers meanwhile find the minutes as they were, a reading stored meanwhile and
    // whatever waits for the store come after the merge, and the month file and its
    // hourly statistics end as they do with an archive that answers at once.
    const double t = at(2024, 6, 15, 12, 0, 30);
    const int m = 29;
    const auto minuteAt = [&](int j) { return at(2024, 6, 15, 12, 0) - 60.0 * (m - j + 1); };
    const auto files = [this] {
        const QString month = monthFile(0, 2024, 6);
        return std::make_pair(qnd::test::readFile(month),
                              qnd::test::readFile(DataPaths::hourlyStatsPath(month)));
    };
    const auto run = [&](bool aside) {
        QDir(DataPaths::dataFolder()).removeRecursively();
        history_ = FakeHistory();
        history_.readAside = aside;
        for (int j = 1; j <= m; ++j) {
            HistoricalReading r = FakeHistory::cleared();
            r.ext_temperature_in_C = 10.0f + 0.1f * static_cast<float>(j);
            r.got_ext_temperature = true;
            r.total_rain_in_mm = 20.0f + 0.25f * static_cast<float>(j);
            history_.add(minuteAt(j), r);
        }
        writeMonth(0, 2024, 6, {});
        auto dm = startAt(0, t - 3600);
        storeAt(*dm, t - 60.0 * (m + 1), 10.0f);
        storeAt(*dm, t, 13.0f);
        QStringList waited;
        dm->whenCaughtUp(
            [&waited, &dm] { waited << QString::number(dm->getSampleByIndex(0).temperature_C); });
        EXPECT_EQ(dm->isCatchingUp(), aside);
        EXPECT_EQ(waited.size(), aside ? 0 : 1);
        if (aside) {
            EXPECT_FLOAT_EQ(dm->getSampleByIndex(0).temperature_C, 13.0f);
            EXPECT_NE(dm->getSampleByIndex(15).validation, kGoodSample)
                << "no minute of the gap before the merge";
            EXPECT_EQ(history_.pauses - history_.resumes, 1) << "the driver waits for the merge";
        }
        storeAt(*dm, t + 60.0, 14.0f);
        if (aside) {
            EXPECT_FLOAT_EQ(dm->getSampleByIndex(0).temperature_C, 13.0f) << "held back";
            EXPECT_TRUE(history_.answer());
            // The merge is in the month file; the cache is laid out at the next turn.
            EXPECT_TRUE(dm->isCatchingUp());
            EXPECT_TRUE(waited.isEmpty());
            EXPECT_TRUE(qnd::test::waitUntil([&dm] { return !dm->isCatchingUp(); }));
            EXPECT_EQ(waited, QStringList{QStringLiteral("14")})
                << "the held-back reading first, then what waited";
        }
        EXPECT_FLOAT_EQ(dm->getSampleByIndex(0).temperature_C, 14.0f);
        EXPECT_FLOAT_EQ(dm->getSampleByIndex(16).temperature_C, 10.0f + 0.1f * 15.0f)
            << "the archive's minute";
        EXPECT_EQ(history_.pauses, history_.resumes);
        EXPECT_EQ(history_.progressCloses, 1);
        return files();
    };
    const auto aside = run(true);
    const auto atOnce = run(false);
    EXPECT_FALSE(atOnce.first.isEmpty());
    EXPECT_EQ(aside.first, atOnce.first) << "the same minutes";
    EXPECT_EQ(aside.second, atOnce.second) << "the same hourly statistics";
}

TEST_F(DataManagerGapFillTest, TheDriverRunsAgainWhenTheGapFillIsCutShort) {
    // A gap too short to fill returns early; a failure in the archive download (the
    // driver's memory running out, say) leaves the store by an exception. Either way
    // the driver thread, paused for the store and again for the fill, runs again.
    struct Case {
        const char* name;
        int gap;
        bool downloadThrows;
    };
    const std::vector<Case> cases = {{"short gap", 5, false}, {"download throws", 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history_ = FakeHistory();
        writeMonth(0, 2024, 6, {});
        const double t = at(2024, 6, 15, 12, 0, 30);
        auto dm = startAt(0, t - 3600);
        storeAt(*dm, t - 60.0 * c.gap, 10.0f);
        if (c.downloadThrows) history_.onDownload = [] { throw std::bad_alloc(); };
        const int pausesBefore = history_.pauses;
        if (c.downloadThrows) {
            EXPECT_THROW(storeAt(*dm, t, 20.0f), std::bad_alloc);
            EXPECT_EQ(history_.downloads.size(), 1u);
        } else {
            storeAt(*dm, t, 20.0f);
        }
        EXPECT_EQ(history_.pauses - pausesBefore, 2);
        EXPECT_EQ(history_.pauses, history_.resumes);

        // The monitor was let go too: the next reading is stored.
        history_.onDownload = nullptr;
        storeAt(*dm, t + 60.0, 30.0f);
        EXPECT_FLOAT_EQ(dm->getSampleByIndex(0).temperature_C, 30.0f);
        EXPECT_EQ(history_.pauses, history_.resumes);
    }
}

TEST_F(DataManagerGapFillTest, ArchiveTotalsAcrossMidnightAtTheEndOfAMonth) {
    writeMonth(0, 2024, 5, {});
    const double t = at(2024, 6, 1, 0, 10, 30);
    const int m = 19;
    const auto minuteAt = [&](int j) { return at(2024, 6, 1, 0, 10) - 60.0 * (m - j + 1); };
    history_.add(t, FakeHistory::cleared());
    // A counter that starts again at midnight, and the evapotranspiration of the hour
    // that ends at midnight.
    for (int j = 1; j <= m; ++j) {
        HistoricalReading r = FakeHistory::cleared();
        r.total_rain_in_mm = j <= 9 ? 5.0f : 0.0f;
        r.got_total_rain = true;
        r.et_1hour = 0.5f;
        history_.add(minuteAt(j), r);
    }

    auto dm = startAt(0, at(2024, 5, 31, 23, 0));
    ReadingToStore old = reading(10.0f);
    old.total_rain_in_mm = 5.0f;
    old.extras.set(ExtraField::MonthlyRain, 40.0f);
    old.extras.set(ExtraField::YearlyRain, 300.0f);
    old.extras.set(ExtraField::DailyEt, 2.0f);
    old.extras.set(ExtraField::MonthlyEt, 30.0f);
    old.extras.set(ExtraField::YearlyEt, 200.0f);
    storeAt(*dm, at(2024, 5, 31, 23, 50, 30), old);
    storeAt(*dm, t, 12.0f);

    auto may = readMonth(0, 2024, 5);
    auto june = readMonth(0, 2024, 6);
    ASSERT_TRUE(may && june);
    const SampleRecord lastOfMay = may->samples.record(slotOf(31, 23, 59));
    const SampleRecord midnight = june->samples.record(0);
    EXPECT_EQ(lastOfMay.core.validation, kGoodSample);
    EXPECT_FLOAT_EQ(lastOfMay.extras.get(ExtraField::MonthlyRain), 40.0f);
    EXPECT_FLOAT_EQ(lastOfMay.extras.get(ExtraField::YearlyEt), 200.0f);
    EXPECT_EQ(midnight.core.validation, kGoodSample);
    EXPECT_FLOAT_EQ(midnight.extras.get(ExtraField::MonthlyRain), 0.0f);
    EXPECT_FLOAT_EQ(midnight.extras.get(ExtraField::YearlyRain), 300.0f);
    EXPECT_FLOAT_EQ(midnight.extras.get(ExtraField::MonthlyEt), 0.0f);
    EXPECT_FLOAT_EQ(midnight.extras.get(ExtraField::DailyEt), 0.5f);
    EXPECT_FLOAT_EQ(midnight.extras.get(ExtraField::YearlyEt), 202.0f);
}

TEST_F(DataManagerGapFillTest, ArchiveRainReachesTheMonthFileAndTheHourlyStatistics) {
    struct Hour {
        int year, month, day, hour;
        float rain_mm;
    };
    struct MonthRain {
        double at;  // a filled minute
        float rain_mm;
    };
    struct Case {
        const char* name;
        double oldTime;  // the last reading before the outage, its counter 20 mm
        double newTime;  // the first reading after it
        float newCounter;
        /// The station's counter at an instant, as its driver answers for it (unflagged):
        /// records every 5 minutes, each holding the rain of the period it closes.
        std::function<float(const storecal::LocalFields&)> archiveTotal;
        std::vector<Hour> hours;
        std::vector<MonthRain> monthRain;
    };
    // Across the year end: 0.5 mm in each record of the old year's last half hour, the
    // one stamped 00:00 included, then 2 mm in each record of the new year. Whatever
    // the station's counter does at midnight, each day gets its own rain.
    const auto yearEnd = [](const char* name, float newYearBase) {
        return Case{name,
                    at(2024, 12, 31, 23, 30, 30),
                    at(2025, 1, 1, 0, 20, 30),
                    newYearBase + 8.0f,
                    [newYearBase](const storecal::LocalFields& f) {
                        if (f.hour == 23)
                            return 20.0f + 0.5f * static_cast<float>((f.minute - 30) / 5);
                        if (f.minute == 0) return 23.0f;
                        return newYearBase + 2.0f * static_cast<float>(f.minute / 5);
                    },
                    {{2024, 12, 31, 23, 3.0f}, {2025, 1, 1, 0, 8.0f}},
                    {{at(2024, 12, 31, 23, 59), 3.0f}, {at(2025, 1, 1, 0, 19), 6.0f}}};
    };
    const std::vector<Case> cases = {
        // Archive records every 5 minutes with 1 to 4 mm each.
        {"the same day",
         at(2024, 6, 15, 10, 0, 30),
         at(2024, 6, 15, 11, 0, 30),
         47.0f,
         [](const storecal::LocalFields& f) {
             float total = 20.0f;
             for (int k = 1; k <= f.minute / 5; ++k) total += static_cast<float>(1 + (k - 1) % 4);
             return total;
         },
         {{2024, 6, 15, 10, 26.0f}, {2024, 6, 15, 11, 1.0f}},
         {{at(2024, 6, 15, 10, 59), 26.0f}}},
        // A station whose day total starts again at midnight: the rain recorded at
        // 00:00 stays in the old year.
        yearEnd("a day total across the year end", 0.0f),
        // A station whose counter runs on: the new year never gets the whole counter.
        yearEnd("a running counter across the year end", 23.0f),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        host_ = Host();
        history_ = FakeHistory();
        const storecal::LocalFields oldFields = storecal::localFields(c.oldTime);
        writeMonth(0, oldFields.year, oldFields.month, {});
        const double oldMinute = std::floor(c.oldTime / 60.0) * 60.0;
        const double newMinute = std::floor(c.newTime / 60.0) * 60.0;
        for (double t = oldMinute + 60.0; t < newMinute; t += 60.0) {
            HistoricalReading r = FakeHistory::cleared();
            r.total_rain_in_mm = c.archiveTotal(storecal::localFields(t));
            history_.add(t, r);
        }

        auto dm = startAt(0, c.oldTime - 600.0);
        // What the station's driver is told when it reads its archive: the end of the
        // stored history and the counter there, which it continues its totals from.
        double correctionDate = 0.0;
        float correctionRain = -1.0f;
        history_.onDownload = [&] {
            correctionDate = dm->getDateFromIndex(dm->getLastKnownHistoricalSampleIndex());
            correctionRain = dm->getLastKnownRawRainInMM();
        };
        ReadingToStore before = reading(10.0f);
        before.total_rain_in_mm = 20.0f;
        storeAt(*dm, c.oldTime, before);
        ReadingToStore after = reading(12.0f);
        after.total_rain_in_mm = c.newCounter;
        storeAt(*dm, c.newTime, after);

        ASSERT_EQ(history_.downloads.size(), 1u);
        EXPECT_DOUBLE_EQ(correctionDate, oldMinute);
        EXPECT_FLOAT_EQ(correctionRain, 20.0f);
        for (double t = oldMinute + 60.0; t < newMinute; t += 60.0) {
            const storecal::LocalFields f = storecal::localFields(t);
            auto data = readMonth(0, f.year, f.month);
            ASSERT_TRUE(data);
            const DMSample s = data->samples.at(storecal::slotOfInstant(t));
            EXPECT_EQ(s.validation, kGoodSample) << f.hour << ":" << f.minute;
            // The counter as the minute ends; the archive has nothing at the new
            // reading's minute, so the last one keeps its own.
            const double end = t + 60.0 < newMinute ? t + 60.0 : t;
            EXPECT_FLOAT_EQ(s.total_rain_in_mm, c.archiveTotal(storecal::localFields(end)))
                << f.hour << ":" << f.minute;
        }
        for (const Hour& h : c.hours) {
            SCOPED_TRACE(h.hour);
            const QByteArray text =
                qnd::test::readFile(DataPaths::hourlyStatsPath(monthFile(0, h.year, h.month)));
            const auto stats = hourlystats::parse(std::string_view(text.constData(), text.size()));
            ASSERT_TRUE(stats);
            EXPECT_NEAR(stats->hours[h.day - 1][h.hour][kHourRain].max, h.rain_mm, 0.01);
        }
        for (const MonthRain& r : c.monthRain) {
            const storecal::LocalFields f = storecal::localFields(r.at);
            auto data = readMonth(0, f.year, f.month);
            ASSERT_TRUE(data);
            EXPECT_NEAR(data->samples.record(storecal::slotOfInstant(r.at))
                            .extras.get(ExtraField::MonthlyRain),
                        r.rain_mm, 0.01)
                << f.month << "/" << f.day << " " << f.hour << ":" << f.minute;
        }
    }
}

TEST_F(DataManagerGapFillTest, TheSpringChangeIsNoGap) {
    writeMonth(0, 2024, 3, {});
    const double before = at(2024, 3, 31, 1, 30, 30);
    auto dm = startAt(0, before - 600);
    storeAt(*dm, before, 10.0f);
    host_.console.clear();
    for (int k = 1; k < 5; ++k) storeAt(*dm, before + 600.0 * k, 10.0f + k);  // to 03:10 CEST

    EXPECT_FALSE(Host::has(host_.console, QStringLiteral("historical minutes")));
    EXPECT_FALSE(Host::has(host_.logs, QStringLiteral("Saving data set.")));
    auto data = readMonth(0, 2024, 3);
    const std::vector<std::pair<int, float>> readings = {{slotOf(31, 1, 30), 10.0f},
                                                         {slotOf(31, 1, 40), 11.0f},
                                                         {slotOf(31, 1, 50), 12.0f},
                                                         {slotOf(31, 3, 0), 13.0f},
                                                         {slotOf(31, 3, 10), 14.0f}};
    for (const auto& [slot, temperature] : readings) {
        EXPECT_EQ(data->samples.at(slot).validation, kGoodSample) << slot;
        EXPECT_FLOAT_EQ(data->samples.at(slot).temperature_C, temperature) << slot;
    }
    EXPECT_NE(data->samples.at(slotOf(31, 1, 55)).validation, kGoodSample);
}

TEST_F(DataManagerGapFillTest, TheRepeatedAutumnHourKeepsItsFirstReadings) {
    writeMonth(0, 2024, 10, {});
    const double first = at(2024, 10, 27, 2, 0, 30);  // 02:00 summer time
    auto dm = startAt(0, first - 600);
    for (int k = 0; k <= 6; ++k) storeAt(*dm, first + 600.0 * k, 10.0f + k);  // to 02:00 winter

    // A later rewrite of the whole month keeps the readings the clock's second pass
    // has not reached yet.
    SampleRecord edit = *dm->heldMonthRecord(slotOf(27, 2, 0));
    ASSERT_TRUE(dm->setSampleByDate(at(2024, 10, 27, 1, 0), edit));
    ASSERT_TRUE(dm->saveDataSet());
    auto data = readMonth(0, 2024, 10);
    for (int k = 1; k <= 3; ++k) {
        const int slot = slotOf(27, 2, 10 * k);
        EXPECT_EQ(data->samples.at(slot).validation, kGoodSample) << slot;
        EXPECT_FLOAT_EQ(data->samples.at(slot).temperature_C, 10.0f + k) << slot;
    }
    EXPECT_FLOAT_EQ(data->samples.at(slotOf(27, 2, 0)).temperature_C, 16.0f);
}

}  // namespace
