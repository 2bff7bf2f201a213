// The station's catch-up after a long outage when it does not go smoothly: the
// archive's download fails once or never answers, takes so long that sampling
// minutes pass, or the program quits in the middle of it; and the start after such a
// run, which asks the archive again for the gap it still owes.

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/ClockChanges.h"
#include "store/DataManager_fixture.h"
#include "store/HourlyStatsFile.h"
#include "support/CaseNames.h"

namespace {

using dmtest::DataManagerTest;
using dmtest::FakeHistory;
using dmtest::Host;

// The outage: the last reading before it at 00:00:30 on 15 December, the first after
// it 1343 minutes later, so 1342 minutes are missing (too many for a straight line).
constexpr int kMissing = 1342;

class DataManagerCatchUpTest : public DataManagerTest {
protected:
    /// An empty December, nothing logged, and a station sampled every minute.
    void startAfresh() {
        QDir(DataPaths::dataFolder()).removeRecursively();
        writeMonth(0, 2024, 12, {});
        host_ = Host();
        history_ = FakeHistory();
        history_.sampleMinutes = 1;
    }

    static double oldReading() { return at(2024, 12, 15, 0, 0, 30); }
    static double newReading() { return oldReading() + 60.0 * (kMissing + 1); }
    /// The start of missing minute j (1 to kMissing).
    static double missingMinute(int j) { return at(2024, 12, 15, 0, 0) + 60.0 * j; }
    /// What the archive holds for a minute: a temperature of its own.
    static float archiveTemperature(double minute) {
        return 5.0f + static_cast<float>(std::fmod(minute / 60.0, 100.0)) / 10.0f;
    }
    static QString owedFile() {
        return DataPaths::dataFolder() + QStringLiteral("/Location1/ArchiveGaps.txt");
    }

    /// The console's archive holds every minute from the outage to an hour after it.
    void fillArchive() {
        for (double t = missingMinute(1); t <= newReading() + 3600.0; t += 60.0) {
            HistoricalReading r = FakeHistory::cleared();
            r.ext_temperature_in_C = archiveTemperature(t);
            r.got_ext_temperature = true;
            r.rel_pressure_in_MB = 1012.0f;
            r.got_rel_pressure = true;
            r.total_rain_in_mm = 20.0f;
            history_.add(t, r);
        }
    }

    /// The stored minute starting at `minute`, from its month file.
    static SampleRecord storedAt(double minute) {
        const storecal::LocalFields f = storecal::localFields(minute);
        const std::unique_ptr<MonthData> data = readMonth(0, f.year, f.month);
        return data ? data->samples.record(storecal::slotOfInstant(minute)) : SampleRecord{};
    }
    /// How many missing minutes hold the archive's reading in the month file.
    static int archiveMinutesStored() {
        const std::unique_ptr<MonthData> data = readMonth(0, 2024, 12);
        if (!data) return -1;
        int stored = 0;
        for (int j = 1; j <= kMissing; ++j) {
            const double t = missingMinute(j);
            const SampleRecord s = data->samples.record(storecal::slotOfInstant(t));
            if (s.core.validation == kGoodSample &&
                s.get(SampleField::Temperature) == archiveTemperature(t))
                ++stored;
        }
        return stored;
    }
    static QString minuteText(double t) {
        const storecal::LocalFields f = storecal::localFields(t);
        return QNDDataManager::minuteText(
            {f.year, f.month, (f.day - 1) * 1440 + f.hour * 60 + f.minute});
    }
    static const std::vector<OwedArchiveGaps::Gap>& owedArchiveGaps(const QNDDataManager& dm) {
        return dm.owedArchiveGaps().gaps();
    }
    /// Readings once a minute after the new one, up to `until` (included).
    void readingsEveryMinute(QNDDataManager& dm, double from, double until) {
        for (double t = from; t <= until; t += 60.0) storeAt(dm, t, 12.0f);
    }
};

TEST_F(DataManagerCatchUpTest, AnInterruptedCatchUpEndsWithWhatTheArchiveHolds) {
    struct Case {
        const char* name;
        int failingDownloads;      // downloads that fail before the archive answers
        double downloadSeconds;    // the clock moves on while a download runs
        bool quitMidDownload;      // the program quits while the archive downloads
        int gapStored;             // missing minutes holding the archive's reading in the end
        int minutesAfter;          // minutes after the new reading stored from the archive
        bool owedAtEnd;            // the gap is still owed (asked for after the next start)
        bool secondFails = false;  // the download of the minutes logged meanwhile fails
    };
    const std::vector<Case> cases = {
        {"fails once, then answers after the hold", 1, 0.0, false, kMissing, 0, false},
        {"never answers", 1000, 0.0, false, 0, 0, true},
        {"slow across two sampling minutes", 0, 145.0, false, kMissing, 2, false},
        {"the program quits mid-download", 0, 0.0, true, 0, 0, true},
        // The gap is read; the minute that passed meanwhile is owed and read after the
        // hold (the one in progress at the merge is the held-back readings').
        {"slow, and the second download fails", 0, 145.0, false, kMissing, 1, false, true},
    };
    const QString from = minuteText(missingMinute(1));
    const QString to = minuteText(missingMinute(kMissing));
    const QString holdEnd = minuteText(newReading() + 600.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        history_.failingDownloads = c.failingDownloads;
        history_.downloadSeconds = c.downloadSeconds;
        history_.clock = &clock_;
        if (c.quitMidDownload) history_.reading = FakeHistory::Reading::OnThread;
        const double nextMinute = std::floor(newReading() / 60.0) * 60.0 + 60.0;
        if (c.secondFails) history_.unreadFrom = nextMinute;
        fillArchive();

        auto dm = startAt(0, oldReading() - 600.0);
        storeAt(*dm, oldReading(), 10.0f);
        storeAt(*dm, newReading(), 12.0f);
        EXPECT_TRUE(Host::has(host_.console,
                              QStringLiteral("DM: Want %1 historical minutes.").arg(kMissing + 1)));
        // Owed from the moment it is asked until the archive has been read for it.
        EXPECT_EQ(QFile::exists(owedFile()),
                  c.failingDownloads > 0 || c.quitMidDownload || c.secondFails);

        if (c.quitMidDownload) {
            ASSERT_TRUE(qnd::test::waitUntil([this] { return history_.isDownloading(); }));
            EXPECT_TRUE(dm->isCatchingUp());
            // The quit: the download is told to stop, the month saved, the store goes
            // (waiting for the download's end), then the thread that read it.
            dm->cancelCatchUp();
            EXPECT_TRUE(Host::has(
                host_.logs, QStringLiteral("Location 1:  The station's archive download stopped "
                                           "for the quit: the minutes from %1 to %2 are asked "
                                           "for at the next start.")
                                .arg(from, to)));
            EXPECT_TRUE(dm->saveDataSet());
            dm.reset();
            EXPECT_TRUE(history_.sawCancel()) << "stopped between two pages";
            EXPECT_TRUE(history_.stopThread()) << "the archive's thread is joined";
            EXPECT_EQ(history_.pauses, history_.resumes) << "the driver runs again";
        } else if (c.secondFails) {
            const double heldUntil = newReading() + c.downloadSeconds + 600.0;
            EXPECT_TRUE(Host::has(
                host_.logs, QStringLiteral("Location 1:  The station's archive could not be read "
                                           "for the minutes from %1 to %1, which passed while it "
                                           "was read; it is asked for them again after %2.")
                                .arg(minuteText(nextMinute), minuteText(heldUntil))));
            ASSERT_EQ(owedArchiveGaps(*dm).size(), 1u);
            EXPECT_DOUBLE_EQ(owedArchiveGaps(*dm).front().first, nextMinute);
            EXPECT_DOUBLE_EQ(owedArchiveGaps(*dm).front().last, nextMinute);
            // Readings go on after the download; the minute is asked for after the hold.
            history_.unreadFrom = 0.0;
            history_.downloadSeconds = 0.0;
            readingsEveryMinute(*dm, newReading() + 180.0, heldUntil - 60.0);
            EXPECT_EQ(history_.downloads.size(), 1u);
            storeAt(*dm, heldUntil + 30.0, 12.0f);
            ASSERT_EQ(history_.downloads.size(), 2u);
            EXPECT_DOUBLE_EQ(history_.downloads[1], nextMinute);
        } else if (c.failingDownloads > 0) {
            EXPECT_TRUE(Host::has(
                host_.logs,
                QStringLiteral("Location 1:  The station's archive could not be read: %1 minutes "
                               "without readings from %2 to %3 stay empty until it is asked for "
                               "them again after %4.")
                    .arg(kMissing)
                    .arg(from, to, holdEnd)));
            EXPECT_FALSE(Host::has(host_.logs, QStringLiteral("interpolat")));
            EXPECT_EQ(archiveMinutesStored(), 0);
            // Not asked again before the hold ends; asked with the first reading after.
            readingsEveryMinute(*dm, newReading() + 60.0, newReading() + 540.0);
            EXPECT_EQ(history_.downloads.size(), 1u);
            storeAt(*dm, newReading() + 600.0, 12.0f);
            ASSERT_EQ(history_.downloads.size(), 2u);
            EXPECT_DOUBLE_EQ(history_.downloads[1], missingMinute(1));
            EXPECT_TRUE(
                Host::has(host_.logs, QStringLiteral("Location 1:  The station's archive is asked "
                                                     "again for the minutes from %1 to %2.")
                                          .arg(from, to)));
        }

        EXPECT_EQ(archiveMinutesStored(), c.gapStored);
        EXPECT_EQ(QFile::exists(owedFile()), c.owedAtEnd);
        if (c.failingDownloads > 1) {
            EXPECT_TRUE(
                Host::has(host_.logs, QStringLiteral("Location 1:  The station's archive could "
                                                     "not be read again for the minutes from %1 "
                                                     "to %2; it is asked for them again after %3.")
                                          .arg(from, to, minuteText(newReading() + 1200.0))));
        } else if (c.gapStored == kMissing && c.failingDownloads == 1) {
            EXPECT_TRUE(Host::has(
                host_.logs, QStringLiteral("Location 1:  The station's archive was read for the "
                                           "minutes from %1 to %2: %3 of them stored from it.")
                                .arg(from, to)
                                .arg(kMissing)));
        }
        // The minutes that passed while a slow archive downloaded are its own.
        for (int k = 0; k < 3; ++k) {
            const double t = nextMinute + 60.0 * k;
            const SampleRecord s = storedAt(t);
            const bool fromArchive = s.core.validation == kGoodSample &&
                                     s.get(SampleField::Temperature) == archiveTemperature(t);
            EXPECT_EQ(fromArchive, k < c.minutesAfter) << k;
        }
        if (dm) {
            EXPECT_EQ(history_.pauses, history_.resumes);
        }
    }
}

// The clock moves back an hour in autumn, and the station runs without the program
// across it. Every real minute of the outage is asked of the archive once, and each
// slot ends with the console's record of its own wall-clock minute: of the hour that
// happens twice, the later pass's where the outage holds it, as a reading stored live
// in the second pass replaces the first's. Readings every minute through both passes
// are no outage at all.
TEST_F(DataManagerCatchUpTest, ACatchUpAcrossTheAutumnChangeStoresEachMinuteOnceInItsOwnSlot) {
    // The day the clock moves back.
    struct Day {
        const char* zone;
        int year, month, day;
    };
    const Day berlin{"Europe/Berlin", 2024, 10, 27};     // 02:00 to 02:59 twice
    const Day newYork{"America/New_York", 2026, 11, 1};  // 01:00 to 01:59 twice
    struct Case {
        const char* name;
        Day day;
        // Readings every minute from `liveFrom` to `liveTo` (the last one before the
        // outage), then the new reading: days from the change, local wall-clock hour
        // and minute, and which pass (0 the first, 1 the second) of the repeated hour.
        struct When {
            int dayOffset, hour, minute, pass;
        };
        When liveFrom, liveTo, newReading;
        bool outage;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"from before the repeated hour to after it",
         berlin, {0, 0, 20, 0}, {0, 0, 30, 0}, {0, 4, 0, 0}, true},
        {"from the day before, as when the month ends",
         berlin, {-1, 23, 50, 0}, {-1, 23, 59, 0}, {1, 0, 40, 0}, true},
        {"from inside its first pass",
         berlin, {0, 1, 50, 0}, {0, 2, 20, 0}, {0, 4, 0, 0}, true},
        {"from inside its second pass",
         berlin, {0, 1, 50, 0}, {0, 2, 20, 1}, {0, 4, 0, 0}, true},
        {"ending inside its second pass",
         berlin, {0, 0, 20, 0}, {0, 0, 30, 0}, {0, 2, 30, 1}, true},
        {"across a month's turn",
         newYork, {-1, 19, 50, 0}, {-1, 19, 59, 0}, {0, 3, 0, 0}, true},
        {"no outage: a reading every minute through both passes",
         berlin, {0, 1, 50, 0}, {0, 3, 10, 0}, {0, 3, 11, 0}, false},
    };
    // clang-format on
    // Distinct values for every minute: the archive's and the live readings' apart.
    const auto minuteNumber = [](double t) { return static_cast<long long>(std::floor(t / 60.0)); };
    const auto archiveValue = [&](double t) {
        return 100.0f + static_cast<float>(minuteNumber(t) % 1000) / 10.0f;
    };
    const auto liveValue = [&](double t) {
        return -20.0f + static_cast<float>(minuteNumber(t) % 1000) / 100.0f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zone_.reset();
        zone_ = std::make_unique<storetest::ScopedTimeZone>(c.day.zone);
        const auto instant = [&](const Case::When& w) {
            // The days around the change hold no move of the clock: counted from their
            // midnight (the 0th of a month is the last day of the one before).
            const Day& d = c.day;
            const double first =
                w.dayOffset == 0 ? at(d.year, d.month, d.day, w.hour, w.minute, 30.0)
                                 : storecal::localMidnight(d.year, d.month, d.day + w.dayOffset) +
                                       w.hour * 3600.0 + w.minute * 60.0 + 30.0;
            return w.pass == 1 ? *qnd::laterPassOf(first) : first;
        };
        const double liveFrom = instant(c.liveFrom);
        const double old = instant(c.liveTo);
        const double fresh = instant(c.newReading);

        QDir(DataPaths::dataFolder()).removeRecursively();
        const storecal::LocalFields startMonth = storecal::localFields(liveFrom);
        writeMonth(0, startMonth.year, startMonth.month, {});
        host_ = Host();
        history_ = FakeHistory();
        history_.sampleMinutes = 1;
        for (double t = liveFrom - 3600.0; t <= fresh + 3600.0; t += 60.0) {
            HistoricalReading r = FakeHistory::cleared();
            r.ext_temperature_in_C = archiveValue(t);
            r.got_ext_temperature = true;
            history_.add(t, r);
        }

        // What each slot ends with: of the events that reach it, the latest.
        std::map<std::tuple<int, int, int>, float> expected;
        const auto reach = [&expected](double t, float value) {
            const storecal::LocalFields f = storecal::localFields(t);
            expected[{f.year, f.month, storecal::slotOfInstant(t)}] = value;
        };
        auto dm = startAt(0, liveFrom - 600.0);
        for (double t = liveFrom; t <= old + 1.0; t += 60.0) {
            storeAt(*dm, t, liveValue(t));
            reach(t, liveValue(t));
        }
        history_.asked.clear();
        host_.console.clear();
        storeAt(*dm, fresh, liveValue(fresh));
        const long long oldMinute = minuteNumber(old);
        const long long newMinute = minuteNumber(fresh);
        for (long long k = oldMinute + 1; k < newMinute; ++k)
            reach(k * 60.0, archiveValue(k * 60.0));
        reach(fresh, liveValue(fresh));

        if (!c.outage) {
            EXPECT_TRUE(history_.downloads.empty());
            EXPECT_FALSE(Host::has(host_.console, QStringLiteral("historical minutes")));
        } else {
            EXPECT_TRUE(Host::has(
                host_.console,
                QStringLiteral("DM: Want %1 historical minutes.").arg(newMinute - oldMinute)));
            for (long long k = oldMinute + 1; k < newMinute; ++k) {
                const auto it = history_.asked.find(k);
                EXPECT_EQ(it == history_.asked.end() ? 0 : it->second, 1)
                    << "minute " << minuteText(k * 60.0).toStdString();
            }
        }
        int wrong = 0;
        std::map<std::pair<int, int>, std::unique_ptr<MonthData>> months;
        for (const auto& [place, value] : expected) {
            const auto& [year, month, slot] = place;
            std::unique_ptr<MonthData>& data = months[{year, month}];
            if (!data) data = readMonth(0, year, month);
            ASSERT_TRUE(data);
            const SampleRecord s = data->samples.record(slot);
            // The file keeps two decimals.
            if (s.core.validation != kGoodSample ||
                std::fabs(s.get(SampleField::Temperature) - value) > 0.004f) {
                if (++wrong <= 5) {
                    ADD_FAILURE() << "slot " << slot << " of " << month << "/" << year << " holds "
                                  << s.get(SampleField::Temperature) << " (validation "
                                  << s.core.validation << "), not " << value;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(history_.pauses, history_.resumes);
    }
}

// A console whose clock kept no summer time logged the repeated hour once, and
// answers both passes with the same records; one that moved its clock back logged it
// twice. Either way the rain of the outage is what its counter rose by, once.
TEST_F(DataManagerCatchUpTest,
       TheRainOfAnAutumnCatchUpIsCountedOnceHoweverTheConsoleLoggedTheHour) {
    struct Case {
        const char* name;
        bool loggedOnce;
        float rainMm;  ///< the counter's rise from the first gap minute's end to the last's
    };
    // 00:32 to 04:00 on the wall clock: 208 wall-clock minutes, 268 real ones.
    const Case cases[] = {
        {"the console logged the repeated hour once", true, 20.8f},
        {"the console logged the repeated hour twice", false, 26.8f},
    };
    zone_.reset();
    zone_ = std::make_unique<storetest::ScopedTimeZone>("Europe/Berlin");
    const double liveFrom = at(2024, 10, 27, 0, 20, 30.0);
    const double old = at(2024, 10, 27, 0, 30, 30.0);
    const double fresh = at(2024, 10, 27, 4, 0, 30.0);
    const auto minuteNumber = [](double t) { return static_cast<long long>(std::floor(t / 60.0)); };
    const auto wallMinuteNumber = [&](double t) {
        return minuteNumber(t + storecal::utcOffsetAt(t));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        writeMonth(0, 2024, 10, {});
        host_ = Host();
        history_ = FakeHistory();
        history_.sampleMinutes = 1;
        const auto stampOf = [&](double t) {
            return c.loggedOnce ? wallMinuteNumber(t) : minuteNumber(t);
        };
        const long long firstStamp = stampOf(liveFrom - 3600.0);
        for (double t = liveFrom - 3600.0; t <= fresh + 3600.0; t += 60.0) {
            HistoricalReading r = FakeHistory::cleared();
            const long long stamp = stampOf(t);
            r.ext_temperature_in_C = 100.0f + static_cast<float>(stamp % 1000) / 10.0f;
            r.got_ext_temperature = true;
            r.total_rain_in_mm = 0.1f * static_cast<float>(stamp - firstStamp);
            r.got_total_rain = true;
            history_.add(t, r);
        }
        auto dm = startAt(0, liveFrom - 600.0);
        for (double t = liveFrom; t <= old + 1.0; t += 60.0) storeAt(*dm, t, 10.0f);
        storeAt(*dm, fresh, 12.0f);
        ASSERT_TRUE(Host::has(host_.console, QStringLiteral("DM: Want 270 historical minutes.")));

        const std::unique_ptr<MonthData> month = readMonth(0, 2024, 10);
        ASSERT_TRUE(month);
        const SampleRecord first = month->samples.record(storecal::slotOfInstant(old + 60.0));
        const SampleRecord last = month->samples.record(storecal::slotOfInstant(fresh - 60.0));
        ASSERT_TRUE(first.extras.has(ExtraField::MonthlyRain));
        ASSERT_TRUE(last.extras.has(ExtraField::MonthlyRain));
        EXPECT_NEAR(
            last.extras.get(ExtraField::MonthlyRain) - first.extras.get(ExtraField::MonthlyRain),
            c.rainMm, 0.02f);
        EXPECT_EQ(history_.pauses, history_.resumes);
    }
}

// A station sampled every 10 minutes, whose archive closes a record every 10 minutes,
// misses a reading. The first minutes after the last reading are answered by the
// record of the period under way at it, logged before the rain that reading holds:
// behind it, not a reset. The month's and the year's rain rise only by rain that fell,
// and at the end of each archive period hold all of it, as with a one-minute archive;
// a counter that starts again after the last reading still brings its rain.
TEST_F(DataManagerCatchUpTest, ACoarseArchiveAddsOnlyTheRainThatFellAfterTheLastReading) {
    struct Case {
        const char* name;
        int archivePeriod;       // minutes per archive record
        int resetAfter;          // the counter starts again after this minute of the day; -1: never
        double downloadSeconds;  // minutes pass while the archive is read
    };
    const Case cases[] = {
        {"a 10-minute archive", 10, -1, 0.0},
        {"a one-minute archive", 1, -1, 0.0},
        {"a 10-minute archive, the counter reset inside the gap", 10, 1 * 60 + 50, 0.0},
        {"a 10-minute archive, the counter reset right after the last reading", 10, 1 * 60 + 45,
         0.0},
        {"a 10-minute archive read while 5 minutes pass", 10, -1, 300.0},
    };
    zone_.reset();
    zone_ = std::make_unique<storetest::ScopedTimeZone>("UTC");
    const auto minuteNumber = [](double t) { return static_cast<long long>(std::floor(t / 60.0)); };
    const long long midnight = minuteNumber(at(2025, 1, 15, 0, 0));
    // Readings every 10 minutes, the last before the outage at 01:45, the first after
    // it at 02:05; the archive holds the day from its start.
    const double liveFrom = at(2025, 1, 15, 1, 15, 30.0);
    const double last = at(2025, 1, 15, 1, 45, 30.0);
    const double first = at(2025, 1, 15, 2, 5, 30.0);
    const double until = at(2025, 1, 15, 2, 25, 30.0);
    // 0.2 mm every third minute: the 01:45 reading holds two tips more than the record
    // of 01:40.
    const auto fallenBy = [&](long long k) {
        return 0.2f * static_cast<float>((k - midnight) / 3);
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long resetMinute = c.resetAfter < 0 ? -1 : midnight + c.resetAfter;
        const auto counterAt = [&](long long k) {
            return resetMinute >= 0 && k > resetMinute ? fallenBy(k) - fallenBy(resetMinute)
                                                       : fallenBy(k);
        };
        QDir(DataPaths::dataFolder()).removeRecursively();
        writeMonth(0, 2025, 1, {});
        host_ = Host();
        history_ = FakeHistory();
        history_.sampleMinutes = 10;
        history_.clock = &clock_;
        history_.downloadSeconds = c.downloadSeconds;
        // Each minute is answered by the record at or before it.
        for (long long k = midnight; k <= minuteNumber(until) + 60; ++k) {
            const long long stamp = k - k % c.archivePeriod;
            HistoricalReading r = FakeHistory::cleared();
            r.ext_temperature_in_C = 5.0f;
            r.got_ext_temperature = true;
            r.total_rain_in_mm = counterAt(stamp);
            history_.add(k * 60.0, r);
        }
        auto dm = startAt(0, liveFrom - 600.0);
        std::set<long long> readingMinutes;
        for (double t = liveFrom; t <= until + 1.0; t += 600.0) {
            if (t > last + 1.0 && t < first - 1.0) continue;
            readingMinutes.insert(minuteNumber(t));
            // The station's own totals: 50 mm this month and 500 mm this year before today.
            ReadingToStore r = reading(10.0f);
            r.total_rain_in_mm = counterAt(minuteNumber(t));
            r.extras.set(ExtraField::MonthlyRain, 50.0f + fallenBy(minuteNumber(t)));
            r.extras.set(ExtraField::YearlyRain, 500.0f + fallenBy(minuteNumber(t)));
            storeAt(*dm, t, r);
        }
        EXPECT_TRUE(Host::has(host_.console, QStringLiteral("DM: Want 20 historical minutes.")));
        EXPECT_EQ(history_.pauses, history_.resumes);
        dm.reset();
        // The archive's minutes continue the counter of the reading before them: the
        // gap's the last one before the outage, those after the new reading its own.
        for (const auto& [k, told] : history_.toldEnd) {
            const double base = k * 60.0 > first ? first : last;
            EXPECT_EQ(minuteNumber(told.last_good_date), minuteNumber(base)) << k;
            EXPECT_FLOAT_EQ(told.last_raw_rain_mm, counterAt(minuteNumber(base))) << k;
        }

        const std::unique_ptr<MonthData> month = readMonth(0, 2025, 1);
        ASSERT_TRUE(month);
        int checked = 0;
        std::optional<SampleRecord> previous;
        for (long long k = minuteNumber(liveFrom); k <= minuteNumber(until); ++k) {
            const SampleRecord s = month->samples.record(storecal::slotOfInstant(k * 60.0));
            if (s.core.validation != kGoodSample) continue;
            const int hour = static_cast<int>((k - midnight) / 60);
            const int minute = static_cast<int>((k - midnight) % 60);
            SCOPED_TRACE(testing::Message() << hour << ":" << minute);
            ASSERT_TRUE(s.extras.has(ExtraField::MonthlyRain));
            ASSERT_TRUE(s.extras.has(ExtraField::YearlyRain));
            const float p = s.get(SampleField::RainTotal);
            const float monthRain = s.extras.get(ExtraField::MonthlyRain);
            const float yearRain = s.extras.get(ExtraField::YearlyRain);
            // An archive minute holds the counter as it ends, a reading its own.
            const long long end = readingMinutes.count(k) != 0 ? k : k + 1;
            // Nothing that had not fallen by the minute's end.
            EXPECT_LE(monthRain, 50.0f + fallenBy(end) + 0.005f);
            EXPECT_NEAR(yearRain - monthRain, 450.0f, 0.005f);
            // All that had, where the minute's counter is a record's or a reading's.
            if (end % c.archivePeriod == 0 || end == k) {
                EXPECT_NEAR(monthRain, 50.0f + fallenBy(end), 0.005f);
            }
            if (previous) {
                const float p0 = previous->get(SampleField::RainTotal);
                const float monthRain0 = previous->extras.get(ExtraField::MonthlyRain);
                // The counter's own rise, all it holds where it started again.
                const bool reset = resetMinute >= 0 && p < p0;
                EXPECT_TRUE(p >= p0 || reset) << p << " after " << p0;
                EXPECT_GE(monthRain, monthRain0);
                EXPECT_LE(monthRain - monthRain0, (reset ? p : p - p0) + 0.005f);
            }
            previous = s;
            ++checked;
        }
        // The readings, the 19 minutes between and those that passed while the
        // archive was read.
        EXPECT_EQ(checked, 7 + 19 + static_cast<int>(c.downloadSeconds / 60.0));
    }
}

// Minutes given up during an outage and stored as synthesized copies of the last
// reading, or as placeholders, are no readings: the archive's minutes take their slots.
TEST_F(DataManagerCatchUpTest, TheArchiveReplacesTheMinutesGivenUpInAGap) {
    for (const SampleValidation givenUp : {kSynthesizedSample, kPlaceholderSample}) {
        SCOPED_TRACE(givenUp);
        startAfresh();
        fillArchive();
        auto dm = startAt(0, oldReading() - 600.0);
        storeAt(*dm, oldReading(), 10.0f);
        ReadingToStore copy = reading(10.0f);
        copy.validation = givenUp;
        for (int j = 5; j <= 7; ++j) storeAt(*dm, missingMinute(j) + 30.0, copy);
        storeAt(*dm, newReading(), 12.0f);
        for (int j = 5; j <= 7; ++j) {
            const SampleRecord s = storedAt(missingMinute(j));
            EXPECT_EQ(s.core.validation, kGoodSample) << j;
            EXPECT_EQ(s.get(SampleField::Temperature), archiveTemperature(missingMinute(j))) << j;
        }
        EXPECT_EQ(archiveMinutesStored(), kMissing);
    }
}

// The link to the console goes silent from 00:50 to 01:10 while the console logs on.
// Until the driver's data count as stale, each sample repeats the 00:50 reading, and is
// stored as its synthesized copy; then nothing is stored until the link is back. The
// catch-up asks the archive from the last fresh reading on, so every minute of the
// silence ends with what the archive logged (or, with a coarse archive, what the fill
// makes of its records), the rain counter rises no more in any minute than the archive
// logged in one of its periods, and the month's and the year's rain follow it. Without
// an archive the copies stay, and the straight line to the new reading starts from the
// newest of them, as from the reading it repeats.
TEST_F(DataManagerCatchUpTest, ASilentLinksCopiesGiveWayToTheArchive) {
    struct Case {
        const char* name;
        int archivePeriod;      // minutes per archive record; 0: the station has no archive
        int sampling;           // minutes between samples
        bool restartInSilence;  // the program starts again at 01:05
    };
    const Case cases[] = {
        {"a 1-minute archive", 1, 1, false},
        {"a 10-minute archive", 10, 1, false},
        {"a 1-minute archive, the program restarted in the silence", 1, 1, true},
        {"a 10-minute archive, a sample every 10 minutes", 10, 10, false},
        {"no archive", 0, 1, false},
        {"no archive, a sample every 5 minutes", 0, 5, false},
    };
    zone_.reset();
    zone_ = std::make_unique<storetest::ScopedTimeZone>("UTC");
    const auto minuteNumber = [](double t) { return static_cast<long long>(std::floor(t / 60.0)); };
    const long long midnight = minuteNumber(at(2025, 1, 15, 0, 0));
    const auto minuteAt = [&](int hour, int minute) { return midnight + hour * 60 + minute; };
    // 0.2 mm a minute since midnight: 10 mm at 00:50, 14 mm at 01:10.
    const auto counterAt = [&](long long k) { return 0.2f * static_cast<float>(k - midnight); };
    const auto liveValue = [&](long long k) {
        return 10.0f + static_cast<float>((k - midnight) % 100) / 10.0f;
    };
    const auto archiveValue = [&](long long stamp) {
        return 100.0f + static_cast<float>(stamp - midnight) / 10.0f;
    };
    const long long lastFresh = minuteAt(0, 50);
    const long long back = minuteAt(1, 10);
    const double restart = at(2025, 1, 15, 1, 5, 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        writeMonth(0, 2025, 1, {});
        host_ = Host();
        history_ = FakeHistory();
        history_.sampleMinutes = c.sampling;
        const auto stampOf = [&](long long k) { return k - k % c.archivePeriod; };
        if (c.archivePeriod > 0) {
            for (long long k = midnight; k <= minuteAt(1, 40); ++k) {
                HistoricalReading r = FakeHistory::cleared();
                r.ext_temperature_in_C = archiveValue(stampOf(k));
                r.got_ext_temperature = true;
                r.rel_pressure_in_MB = 1012.0f;
                r.got_rel_pressure = true;
                r.total_rain_in_mm = counterAt(stampOf(k));
                history_.add(k * 60.0, r);
            }
        }
        // A reading holds the counter as its minute ends, as an archive minute does; and
        // the station's own totals: 50 mm this month and 500 mm this year before today.
        const auto sample = [&](long long k) {
            ReadingToStore r = reading(liveValue(k));
            r.total_rain_in_mm = counterAt(k + 1);
            r.extras.set(ExtraField::MonthlyRain, 50.0f + r.total_rain_in_mm);
            r.extras.set(ExtraField::YearlyRain, 500.0f + r.total_rain_in_mm);
            return r;
        };
        ReadingToStore copy = sample(lastFresh);
        copy.validation = kSynthesizedSample;

        auto dm = startAt(0, at(2025, 1, 15, 0, 20));
        std::set<long long> copies;
        for (long long k = minuteAt(0, 30); k <= minuteAt(1, 20); k += c.sampling) {
            if (k > lastFresh && k < back) {
                // Stale after 01:00: nothing is stored.
                if (k > minuteAt(1, 0)) continue;
                storeAt(*dm, k * 60.0 + 30.0, copy);
                copies.insert(k);
                continue;
            }
            if (c.restartInSilence && k == back) {
                // The program stops in the silence and starts again.
                EXPECT_TRUE(dm->saveDataSet());
                dm.reset();
                dm = startAt(0, restart);
            }
            storeAt(*dm, k * 60.0 + 30.0, sample(k));
        }
        EXPECT_TRUE(Host::has(host_.console, QStringLiteral("DM: Want 20 historical minutes.")));
        EXPECT_EQ(history_.pauses, history_.resumes);
        // The archive's rain is continued from the last fresh reading, not from a copy.
        for (const auto& [k, told] : history_.toldEnd) {
            if (k > back) continue;
            EXPECT_EQ(minuteNumber(told.last_good_date), lastFresh) << k - midnight;
            EXPECT_FLOAT_EQ(told.last_raw_rain_mm, counterAt(lastFresh + 1)) << k - midnight;
        }
        dm.reset();

        const std::unique_ptr<MonthData> month = readMonth(0, 2025, 1);
        ASSERT_TRUE(month);
        const auto storedAtMinute = [&](long long k) {
            return month->samples.record(storecal::slotOfInstant(k * 60.0));
        };
        for (long long k = lastFresh + 1; k < back; ++k) {
            SCOPED_TRACE(testing::Message() << "minute " << k - midnight);
            const SampleRecord s = storedAtMinute(k);
            if (c.archivePeriod > 0) {
                // The archive's record as the minute starts, its counter as it ends (a
                // coarse archive's record logged before the last fresh reading is behind
                // it, not a reset).
                EXPECT_EQ(s.core.validation, kGoodSample);
                EXPECT_NEAR(s.get(SampleField::Temperature), archiveValue(stampOf(k)), 0.004f);
                EXPECT_NEAR(s.get(SampleField::RainTotal),
                            std::max(counterAt(stampOf(k + 1)), counterAt(lastFresh + 1)), 0.004f);
            } else if (copies.count(k) != 0) {
                EXPECT_EQ(s.core.validation, kSynthesizedSample);
                EXPECT_NEAR(s.get(SampleField::Temperature), liveValue(lastFresh), 0.004f);
                EXPECT_NEAR(s.get(SampleField::RainTotal), counterAt(lastFresh + 1), 0.004f);
            } else if (k > *copies.rbegin()) {
                // On the line from the newest copy to the reading after the silence, which
                // the minute before that reading reaches.
                const float from = liveValue(lastFresh);
                const float to = liveValue(back);
                const float part = static_cast<float>(k - *copies.rbegin()) /
                                   static_cast<float>(back - 1 - *copies.rbegin());
                EXPECT_EQ(s.core.validation, kGoodSample);
                EXPECT_NEAR(s.get(SampleField::Temperature), from + (to - from) * part, 0.01f);
            } else {
                EXPECT_FALSE(isStoredSample(s.core.validation)) << "a minute of a copy's period";
            }
        }
        // No minute's rain is more than an archive period's (without an archive, the
        // reading after the silence brings all of it); the month's and the year's rain
        // rise with the counter; the hours count each millimetre once.
        const float mostInAMinute =
            c.archivePeriod > 0 ? 0.2f * static_cast<float>(c.archivePeriod) : 0.2f * 20.0f;
        std::optional<SampleRecord> previous;
        for (long long k = minuteAt(0, 30); k <= minuteAt(1, 20); ++k) {
            const SampleRecord s = storedAtMinute(k);
            if (!isMeasuredSample(s.core.validation) || !s.extras.has(ExtraField::MonthlyRain))
                continue;
            SCOPED_TRACE(testing::Message() << "minute " << k - midnight);
            const float p = s.get(SampleField::RainTotal);
            EXPECT_NEAR(s.extras.get(ExtraField::MonthlyRain) - p, 50.0f, 0.005f);
            EXPECT_NEAR(s.extras.get(ExtraField::YearlyRain) - p, 500.0f, 0.005f);
            if (previous) {
                const float rise = p - previous->get(SampleField::RainTotal);
                EXPECT_GE(rise, 0.0f);
                EXPECT_LE(rise, mostInAMinute + 0.005f);
            }
            previous = s;
        }
        const QByteArray text =
            qnd::test::readFile(DataPaths::hourlyStatsPath(monthFile(0, 2025, 1)));
        const auto stats = hourlystats::parse(std::string_view(text.constData(), text.size()));
        ASSERT_TRUE(stats);
        const float hourRain =
            stats->hours[14][0][kHourRain].max + stats->hours[14][1][kHourRain].max;
        EXPECT_NEAR(hourRain, counterAt(minuteAt(1, 21)) - counterAt(minuteAt(0, 31)), 0.02f);
    }
}

// A catch-up whose download runs inside the second pass of the hour the clock repeats
// (London, 31 October 2027): the minutes it stores from the archive, the minutes that
// passed while it downloaded, and the readings held back meanwhile, a synthesized one
// among them. Each minute of that hour reads back from the month file with the time it
// was stored with: a minute of the second pass says so. The minute in progress when the
// download ends, which the archive has not logged yet and no reading was held back
// for, keeps the first pass it held, as any minute the second pass brought nothing for.
TEST_F(DataManagerCatchUpTest, EachMinuteStoredDuringACatchUpInTheSecondPassKeepsItsPass) {
    zone_.reset();
    zone_ = std::make_unique<storetest::ScopedTimeZone>("Europe/London");
    const auto firstPass = [](int hour, int minute, double second) {
        return at(2027, 10, 31, hour, minute, second);
    };
    const auto secondPass = [&](int minute, double second) {
        return *qnd::laterPassOf(firstPass(1, minute, second));
    };
    const auto minuteOfTime = [](double t) { return std::floor(t / 60.0) * 60.0; };
    const struct {
        const char* name;
        bool heldBack;          // readings come while the archive downloads
        bool inProgressLogged;  // the archive holds the minute in progress at the end
    } cases[] = {
        {"nothing held back", false, true},
        {"a reading and a synthesized minute held back", true, true},
        {"the minute in progress not logged yet", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        history_.sampleMinutes = 1;
        history_.reading = FakeHistory::Reading::WhenAnswered;
        for (double t = firstPass(0, 0, 0); t <= firstPass(3, 0, 0); t += 60.0) {
            HistoricalReading r = FakeHistory::cleared();
            r.ext_temperature_in_C = archiveTemperature(t);
            r.got_ext_temperature = true;
            r.total_rain_in_mm = 20.0f;
            history_.add(t, r);
        }
        writeMonth(0, 2027, 10, {});
        auto dm = startAt(0, firstPass(0, 55, 0));
        // Readings every minute through the first pass and into the second, then an
        // outage of 20 minutes.
        for (double t = firstPass(0, 55, 30); t <= secondPass(20, 31.0); t += 60.0)
            storeAt(*dm, t, 12.0f);
        storeAt(*dm, secondPass(40, 30.0), 13.0f);
        ASSERT_TRUE(dm->isCatchingUp());
        if (c.heldBack) {
            storeAt(*dm, secondPass(41, 30.0), 14.0f);
            clock_.setNow(secondPass(42, 30.0));
            dm->insert_synth_data(true);
        }
        clock_.setNow(secondPass(42, 40.0));
        if (!c.inProgressLogged) history_.records.erase(std::lround(secondPass(42, 0.0) / 60.0));
        ASSERT_TRUE(history_.answer());
        ASSERT_TRUE(qnd::test::waitUntil([&dm] { return !dm->isCatchingUp(); }));
        for (double t = secondPass(43, 30.0); t <= firstPass(2, 0, 30); t += 60.0)
            storeAt(*dm, t, 15.0f);
        ASSERT_TRUE(dm->saveDataSet());

        const std::unique_ptr<MonthData> month = readMonth(0, 2027, 10);
        ASSERT_TRUE(month);
        for (int m = 0; m < 60; ++m) {
            SCOPED_TRACE(m);
            const int slot = slotOf(31, 1, m);
            const double held = dm->heldMonthRecord(slot)->core.time_of_sample;
            EXPECT_EQ(month->samples.at(slot).time_of_sample, minuteOfTime(held));
            // Every minute of the second pass up to the readings after the catch-up
            // holds it, but the one in progress that nothing answered.
            const bool kept = m == 42 && !c.inProgressLogged && !c.heldBack;
            EXPECT_EQ(minuteOfTime(held), kept ? firstPass(1, m, 0) : secondPass(m, 0.0));
        }
    }
}

// The clock moves back in London on 31 October 2027: 01:00 to 01:59 comes twice. The
// program stops and starts again, or the station is out, with either end beside or
// inside that hour, and readings then go on past it. However it falls, the archive is
// asked at most once; every reading stored keeps its slot unless a later pass of its
// minute takes it; nothing stands where neither a reading nor the archive gave a
// minute; the rain counter never falls; and each minute's monthly and yearly rain is
// what the same run holds in a zone whose clock never moves.
struct AutumnStop {
    struct When {
        int hour, minute, pass;  // local wall clock; pass 1 is the repeated hour's second
    };
    const char* name;
    When last;           // the last reading before the stop
    When first;          // the first reading after it
    int sampling;        // minutes between readings
    int archivePeriod;   // minutes per archive record
    int archiveRecords;  // the archive's newest records before the first reading; 0: all
    bool caughtUp;       // the archive is asked for the minutes between, once
    // The console logged the repeated hour once (its clock keeps no summer time) and
    // answers the second pass with the first pass's records.
    bool loggedOnce = false;
    // When pass is not -1: the archive cannot be read from the first reading after the
    // stop on, so the gap stays owed while readings go on, until the program starts
    // again at this reading and asks the archive for it once more.
    When owedUntil{0, 0, -1};
};
using qnd::test::PrintTo;

class AutumnStopTest : public DataManagerCatchUpTest,
                       public ::testing::WithParamInterface<AutumnStop> {};

TEST_P(AutumnStopTest, IsCaughtUpOnceKeepsWhatWasStoredAndCountsItsRainOnce) {
    const AutumnStop& c = GetParam();
    using When = AutumnStop::When;
    const auto minuteNumber = [](double t) { return static_cast<long long>(std::floor(t / 60.0)); };
    const auto archiveValue = [&](long long k) {
        return 100.0f + static_cast<float>(k % 1000) / 10.0f;
    };
    const auto liveValue = [&](double t) {
        return -20.0f + static_cast<float>(minuteNumber(t) % 1000) / 100.0f;
    };

    zone_.reset();
    zone_ = std::make_unique<storetest::ScopedTimeZone>("Europe/London");
    const auto instant = [&](const When& w) {
        const double first = at(2027, 10, 31, w.hour, w.minute, 30.0);
        return w.pass == 1 ? *qnd::laterPassOf(first) : first;
    };
    const double liveFrom = at(2027, 10, 31, 0, 10, 30.0);
    const double last = instant(c.last);
    const double first = instant(c.first);
    const double until = instant({2, 40, 0});
    // The console's day total: 0.2 mm every third minute since local midnight.
    const long long midnight = minuteNumber(at(2027, 10, 31, 0, 0));
    const auto counterAt = [&](long long k) {
        return 0.2f * static_cast<float>((k - midnight) / 3);
    };
    // The archive record that answers minute k: the one its period ends with, of
    // the first pass where the console logged the repeated hour once.
    const auto stampOf = [&](long long k) {
        if (c.loggedOnce) {
            if (const std::optional<double> earlier = qnd::earlierPassOf(k * 60.0))
                k = minuteNumber(*earlier);
        }
        return k - k % c.archivePeriod;
    };
    const bool owed = c.owedUntil.pass != -1;
    const double retry = owed ? instant(c.owedUntil) : 0.0;
    std::vector<double> readings;
    for (double t = liveFrom; t <= last + 1.0; t += 60.0 * c.sampling) readings.push_back(t);
    for (double t = first; t <= until + 1.0; t += 60.0 * c.sampling) readings.push_back(t);

    struct Run {
        std::map<long long, SampleRecord> byMinute;  // the month file's good minutes
        std::vector<double> downloads;
        int wants = 0;
    };
    const auto run = [&](const char* zone, bool checkSlots) {
        zone_.reset();
        zone_ = std::make_unique<storetest::ScopedTimeZone>(zone);
        QDir(DataPaths::dataFolder()).removeRecursively();
        writeMonth(0, 2027, 10, {});
        host_ = Host();
        history_ = FakeHistory();
        history_.sampleMinutes = c.sampling;
        const long long newestRecord = minuteNumber(first) - 1;
        for (long long k = minuteNumber(liveFrom) - 60; k <= minuteNumber(until) + 60; ++k) {
            const long long stamp = stampOf(k);
            if (c.archiveRecords > 0 &&
                (stamp > newestRecord ||
                 stamp <= newestRecord - c.archiveRecords * c.archivePeriod))
                continue;
            HistoricalReading r = FakeHistory::cleared();
            r.ext_temperature_in_C = archiveValue(stamp);
            r.got_ext_temperature = true;
            r.total_rain_in_mm = counterAt(stamp);
            r.got_total_rain = true;
            history_.add(k * 60.0, r);
        }
        auto dm = startAt(0, liveFrom - 600.0);
        for (const double t : readings) {
            if (t == first || (owed && t == retry)) {
                // The stop: what memory holds is saved, and the program starts again.
                EXPECT_TRUE(dm->saveDataSet());
                dm.reset();
                history_.failingDownloads = owed && t == first ? 1000 : 0;
                dm = startAt(0, t - 20.0);
            }
            // The station's own totals: 50 mm this month, 500 mm this year before
            // today's.
            ReadingToStore r = reading(liveValue(t));
            r.total_rain_in_mm = counterAt(minuteNumber(t));
            r.extras.set(ExtraField::MonthlyRain, 50.0f + r.total_rain_in_mm);
            r.extras.set(ExtraField::YearlyRain, 500.0f + r.total_rain_in_mm);
            storeAt(*dm, t, r);
        }
        Run out;
        out.downloads = history_.downloads;
        for (const QString& line : host_.console)
            out.wants += line.contains(QStringLiteral("historical minutes")) ? 1 : 0;
        EXPECT_EQ(history_.pauses, history_.resumes);
        EXPECT_FALSE(QFile::exists(owedFile()));
        dm.reset();

        const std::unique_ptr<MonthData> month = readMonth(0, 2027, 10);
        if (!month) {
            ADD_FAILURE() << "no month file in " << zone;
            return out;
        }
        for (int slot = 0; slot < month->samples.slotCount(); ++slot) {
            const SampleRecord s = month->samples.record(slot);
            if (s.core.validation == kGoodSample)
                out.byMinute[minuteNumber(s.core.time_of_sample)] = s;
        }
        if (!checkSlots) return out;
        // What each slot ends with: of the minutes that reach it, the latest; but a
        // straight line (NaN: any value) never takes the place of a reading.
        std::map<int, std::pair<long long, float>> expected;
        const auto reach = [&expected](long long k, float value) {
            const auto [it, fresh] =
                expected.try_emplace(storecal::slotOfInstant(k * 60.0), k, value);
            auto& [minute, held] = it->second;
            if (fresh || k < minute || (std::isnan(value) && !std::isnan(held))) return;
            minute = k;
            held = value;
        };
        for (const double t : readings) reach(minuteNumber(t), liveValue(t));
        // A gap short enough is joined by straight lines where the archive has nothing.
        const bool lines = minuteNumber(first) - minuteNumber(last) <= 120;
        if (c.caughtUp) {
            for (long long k = minuteNumber(last) + 1; k < minuteNumber(first); ++k) {
                if (history_.records.count(k) != 0) {
                    reach(k, archiveValue(stampOf(k)));
                } else if (lines) {
                    reach(k, std::nanf(""));
                }
            }
        }
        int wrong = 0;
        const int fromSlot = storecal::slotOfInstant(liveFrom);
        const int toSlot = storecal::slotOfInstant(until);
        for (int slot = fromSlot; slot <= toSlot; ++slot) {
            const SampleRecord s = month->samples.record(slot);
            const auto it = expected.find(slot);
            const bool good = s.core.validation == kGoodSample;
            const bool right =
                it == expected.end()
                    ? !good
                    : good && minuteNumber(s.core.time_of_sample) == it->second.first &&
                          (std::isnan(it->second.second) ||
                           std::fabs(s.get(SampleField::Temperature) - it->second.second) < 0.004f);
            if (!right && ++wrong <= 5) {
                ADD_FAILURE() << "slot "
                              << minuteText(at(2027, 10, 1, 0, 0) + 60.0 * slot).toStdString()
                              << " holds " << s.get(SampleField::Temperature)
                              << " (V:" << s.core.validation << ") of minute "
                              << minuteNumber(s.core.time_of_sample) << ", not "
                              << (it == expected.end() ? "nothing" : "another");
            }
        }
        EXPECT_EQ(wrong, 0);
        return out;
    };

    const Run london = run("Europe/London", true);
    // An owed gap is asked for again, from the same minute, with no catch-up after.
    if (owed) {
        EXPECT_GE(london.downloads.size(), 2u);
    } else {
        EXPECT_EQ(london.downloads.size(), c.caughtUp ? 1u : 0u);
    }
    EXPECT_EQ(london.wants, c.caughtUp ? 1 : 0);
    for (const double from : london.downloads) {
        EXPECT_DOUBLE_EQ(from, (minuteNumber(last) + 1) * 60.0)
            << "asked from the first missing minute";
    }
    // The day's counter never falls in the order the minutes passed, and the month's
    // and the year's rain are the station's totals before today plus it (a minute on a
    // straight line holds no totals).
    float counter = -1.0f;
    int miscounted = 0;
    for (const auto& [k, s] : london.byMinute) {
        const float p = s.get(SampleField::RainTotal);
        EXPECT_GE(p, counter) << "minute " << k;
        counter = std::max(counter, p);
        if (!s.extras.has(ExtraField::MonthlyRain)) continue;
        const float month =
            s.extras.has(ExtraField::MonthlyRain) ? s.extras.get(ExtraField::MonthlyRain) : -1.0f;
        const float year =
            s.extras.has(ExtraField::YearlyRain) ? s.extras.get(ExtraField::YearlyRain) : -1.0f;
        if ((std::fabs(month - 50.0f - p) > 0.01f || std::fabs(year - 500.0f - p) > 0.01f) &&
            ++miscounted <= 5)
            ADD_FAILURE() << "minute " << k << ": counter " << p << ", month " << month << ", year "
                          << year;
    }

    // A zone without clock changes knows no console that logs an hour once.
    if (c.loggedOnce) return;
    const Run utc = run("UTC", false);
    int compared = 0, differ = 0;
    for (const auto& [k, s] : london.byMinute) {
        const auto it = utc.byMinute.find(k);
        if (it == utc.byMinute.end()) continue;
        ++compared;
        for (const ExtraField f : {ExtraField::MonthlyRain, ExtraField::YearlyRain}) {
            const float a = s.extras.has(f) ? s.extras.get(f) : -1.0f;
            const float b = it->second.extras.has(f) ? it->second.extras.get(f) : -1.0f;
            if (std::fabs(a - b) > 0.004f && ++differ <= 5)
                ADD_FAILURE() << "minute " << k << ": " << a << " here, " << b << " in UTC";
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GE(compared, static_cast<int>(readings.size()) / 2);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AroundTheRepeatedHour, AutumnStopTest, ::testing::Values(
    AutumnStop{"a restart 1 minute into the second pass", {1, 0, 1}, {1, 1, 1}, 1, 1, 0, false},
    AutumnStop{"a restart 6 minutes into the second pass", {1, 5, 1}, {1, 6, 1}, 1, 1, 0, false},
    AutumnStop{"a restart 21 minutes into the second pass", {1, 20, 1}, {1, 21, 1}, 1, 1, 0, false},
    AutumnStop{"an outage ending in the second pass", {0, 20, 0}, {1, 40, 1}, 1, 1, 0, true},
    AutumnStop{"an outage ending in the second pass, the archive holding 3 records",
     {0, 20, 0}, {1, 40, 1}, 1, 1, 3, true},
    AutumnStop{"an outage starting in the first pass", {1, 20, 0}, {2, 30, 0}, 1, 1, 0, true},
    AutumnStop{"an outage from the first pass into the second", {1, 20, 0}, {1, 40, 1}, 1, 1, 0, true},
    AutumnStop{"an outage from the first pass into the second, the archive holding 3 records",
     {1, 20, 0}, {1, 40, 1}, 1, 1, 3, true},
    AutumnStop{"an outage from the second pass on", {1, 20, 1}, {2, 30, 0}, 1, 1, 0, true},
    AutumnStop{"a 10-minute archive and sampling, ending in the second pass",
     {0, 20, 0}, {1, 50, 1}, 10, 10, 0, true},
    AutumnStop{"an outage ending in the second pass, the hour logged once",
     {0, 20, 0}, {1, 40, 1}, 1, 1, 0, true, true},
    AutumnStop{"an outage starting in the first pass, the hour logged once",
     {1, 20, 0}, {2, 30, 0}, 1, 1, 0, true, true},
    AutumnStop{"an owed gap up to the second pass, asked again at a restart after it",
     {0, 39, 0}, {1, 21, 1}, 1, 1, 0, true, false, {1, 40, 1}},
    AutumnStop{"an owed gap from the first pass into the second, asked again at a restart after it",
     {1, 20, 0}, {1, 40, 1}, 1, 1, 0, true, false, {2, 0, 0}}),
    [](const auto& p) {
        // "a restart 1 minute into ..." runs as ARestart1MinuteInto...
        std::string name;
        bool upper = true;
        for (const char ch : std::string_view(p.param.name)) {
            const auto u = static_cast<unsigned char>(ch);
            if (!std::isalnum(u)) {
                upper = true;
                continue;
            }
            name += upper ? static_cast<char>(std::toupper(u)) : ch;
            upper = false;
        }
        return name;
    });
// clang-format on

TEST_F(DataManagerCatchUpTest, ARestartAsksTheArchiveForTheGapItStillOwes) {
    // The run before: the archive was not read for the outage. Then the program
    // starts again half an hour after the reading that ended the outage, the console's
    // archive still holding every minute.
    struct Case {
        const char* name;
        bool quitMidDownload;  // else the download failed and readings went on
    };
    const std::vector<Case> cases = {
        {"the last stored minute is before the gap (quit mid-download)", true},
        {"readings were stored after the gap (the download failed)", false},
    };
    const double restart = newReading() + 1800.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        if (c.quitMidDownload) {
            history_.reading = FakeHistory::Reading::OnThread;
        } else {
            history_.failingDownloads = 1;
        }
        {
            auto before = startAt(0, oldReading() - 600.0);
            storeAt(*before, oldReading(), 10.0f);
            storeAt(*before, newReading(), 12.0f);
            if (c.quitMidDownload) {
                ASSERT_TRUE(qnd::test::waitUntil([this] { return history_.isDownloading(); }));
                before->cancelCatchUp();
            } else {
                readingsEveryMinute(*before, newReading() + 60.0, newReading() + 300.0);
            }
        }
        ASSERT_TRUE(history_.stopThread());
        ASSERT_TRUE(QFile::exists(owedFile()));

        history_ = FakeHistory();
        history_.sampleMinutes = 1;
        fillArchive();
        auto dm = startAt(0, restart - 60.0);
        storeAt(*dm, restart, 14.0f);
        storeAt(*dm, restart + 60.0, 14.0f);

        ASSERT_FALSE(history_.downloads.empty());
        EXPECT_DOUBLE_EQ(c.quitMidDownload ? history_.downloads.front() : history_.downloads.back(),
                         missingMinute(1))
            << "the archive is asked from the first minute it owes";
        EXPECT_EQ(archiveMinutesStored(), kMissing);
        EXPECT_FALSE(QFile::exists(owedFile())) << "nothing owed any more";
        // The minutes of the restart's own gap come from the archive too.
        const SampleRecord beforeRestart = storedAt(std::floor(restart / 60.0) * 60.0 - 60.0);
        EXPECT_EQ(beforeRestart.core.validation, kGoodSample);
        EXPECT_EQ(history_.pauses, history_.resumes);
    }
}

}  // namespace
