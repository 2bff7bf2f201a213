// The month cache: its layout by the set-up walk, lookups by index, the month
// arrays loaded from the month files, holes in the month chain, hourly statistics
// files, and the reads by date.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "store/DataManager_fixture.h"
#include "store/HourlyStatsFile.h"

namespace {

using dmtest::DataManagerTest;
using dmtest::Host;

// Tests write month files, start a manager at a chosen clock time so that its set-up lays the
// cache out over them, and then read back by index or by date. Index 0 is the newest minute and
// indexes grow into the past; an older month takes one index more than it has minutes, the extra
// one repeating its slot 0. Tests that lay the cache out once per case empty the data folder
// first, since the files of one case would change the layout of the next. What the host was told
// in logs, alerts and fatal messages is checked beside the data.
class DataManagerCacheTest : public DataManagerTest {};

// August has 3606 minutes up to 12:05 on the 3rd (2 * 1440 + 725 is slot 3605), July 44640 and
// June 43200. With one extra index for each of the two older months the oldest index is 91448: the
// number of indexes laid out, and so one past the last that has a place, 91447.
TEST_F(DataManagerCacheTest, LayoutAtFivePastNoonOnTheThird) {
    // August follows a 31-day July; June has 30 days.
    writeMonth(1, 2024, 8, {{0, 1.0f}});
    writeMonth(1, 2024, 7, {{0, 3.0f}, {44639, 2.0f}});
    writeMonth(1, 2024, 6, {{43199, 4.0f}});
    auto dm = startAt(1, at(2024, 8, 3, 12, 5, 30));

    const DMSampleCache& cache = dm->cacheForInspection();
    EXPECT_EQ(dm->getOldestIndex(), 3605 + 1 + 44640 + 1 + 43200 + 1);
    EXPECT_EQ(cache.start_index, 3605 + 1 + 44640 + 1 + 43200);
    int laidOut = 0;
    for (int m = 0; m < 12; ++m) laidOut += cache.month(0, m).laidOut();
    EXPECT_EQ(laidOut, 3);

    struct Case {
        int index;
        int month;  // 1-12
        int slot;
        float temperature;  // of the minute read back, when it holds a sample
    };
    // Within July the slot is 44639 - (index - 3606): index 3606 gives 44639 and 48245 gives 0.
    // Index 48246 is July's extra one and repeats slot 0, so June starts at 48247.
    const std::vector<Case> cases = {
        {0, 8, 3605, 0.0f},          {3605, 8, 0, 1.0f},  {3606, 7, 44639, 2.0f},
        {48245, 7, 0, 3.0f},         {48246, 7, 0, 3.0f}, {48247, 6, 43199, 4.0f},
        {48247 + 43199, 6, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const std::optional<DMSampleCache::Place> place = cache.locate(c.index);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->year, 0);
        EXPECT_EQ(place->month, c.month - 1);
        EXPECT_EQ(place->slot, c.slot);
        if (c.temperature != 0.0f) {
            const DMSample s = dm->getSampleByIndex(c.index);
            EXPECT_EQ(s.validation, kGoodSample);
            EXPECT_FLOAT_EQ(s.temperature_C, c.temperature);
        }
    }
    EXPECT_FALSE(cache.locate(dm->getOldestIndex()));
    EXPECT_EQ(dm->isEntryValid(dm->getOldestIndex()), kVoidSample);
}

// Year records count back from the year of the layout: month(0, 0) is January 2025 and month(1,
// 11) December 2024. 10 January 08:00 is slot 13440, so January fills indexes 0 to 13440, and
// 13441 is December's last minute, slot 44639.
TEST_F(DataManagerCacheTest, DecemberSitsInTheYearBeforeAJanuaryLayout) {
    writeMonth(1, 2025, 1, {});
    writeMonth(1, 2024, 12, {{44639, 7.5f}});
    auto dm = startAt(1, at(2025, 1, 10, 8, 0));
    const DMSampleCache& cache = dm->cacheForInspection();
    const int january = slotOf(10, 8, 0);
    EXPECT_EQ(cache.month(0, 0).start_index, january);
    // start_index is the highest and oldest index of a month or year, end_index the lowest and
    // newest, so the older year ends one past January's start.
    EXPECT_EQ(cache.years[1].end_index, january + 1);
    EXPECT_EQ(cache.month(1, 11).end_index, january + 1);
    EXPECT_FLOAT_EQ(dm->getSampleByIndex(january + 1).temperature_C, 7.5f);
}

TEST_F(DataManagerCacheTest, MonthsAreLoadedFromTheYearOfTheLayout) {
    // Laid out in the last minutes of 2004; read in the first minutes of 2005, before
    // the first reading of the new year lays the cache out again.
    writeMonth(1, 2004, 12, {{slotOf(31, 23, 40), 1.0f}});
    writeMonth(1, 2004, 11, {{43199, 11.0f}});
    auto dm = startAt(1, at(2004, 12, 31, 23, 50));
    // 31 December 23:50 is slot 44630, so December fills indexes 0 to 44630 and 44631 is the last
    // minute of November, slot 43199. The clock then moves into 2005 without a new layout, and the
    // month file still has to be sought under 2004.
    const int novemberLast = slotOf(31, 23, 50) + 1;
    clock_.setNow(at(2005, 1, 1, 0, 5));
    const DMSample s = dm->getSampleByIndex(novemberLast);
    EXPECT_EQ(s.validation, kGoodSample);
    EXPECT_FLOAT_EQ(s.temperature_C, 11.0f);
    EXPECT_TRUE(host_.fatalMessages.isEmpty()) << host_.fatalMessages.join('\n').toStdString();
}

// The walk bridges a hole with empty month files when it finds an older file up to twelve months
// back. From June 2024 that is June 2023: 11 files are made and 13 months laid out. May 2023,
// thirteen back, is out of reach, so nothing is made and June 2024 stands alone.
TEST_F(DataManagerCacheTest, HolesInTheMonthChain) {
    struct Case {
        const char* name;
        int monthsBack;  // the older month that has a file
        int filesMade;   // empty months written to bridge the hole
        int monthsLaidOut;
    };
    const std::vector<Case> cases = {
        {"the month before", 1, 0, 2},
        {"four months back", 4, 3, 5},
        {"twelve months back", 12, 11, 13},
        {"thirteen months back", 13, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        writeMonth(1, 2024, 6, {});
        // Year and month in one number, so that going back crosses a year's end without a special
        // case: June 2024 is 24293, and 24293 - 12 = 24281 splits into year 2023 and remainder 5,
        // which is June.
        const int index = 2024 * 12 + 5 - c.monthsBack;
        const int oldYear = index / 12, oldMonth = index % 12 + 1;
        writeMonth(1, oldYear, oldMonth, {{0, 3.0f}});
        auto dm = startAt(1, at(2024, 6, 15, 12, 0));
        int made = 0;
        for (int k = 1; k < c.monthsBack; ++k) {
            const int i = 2024 * 12 + 5 - k;
            made += QFileInfo::exists(monthFile(1, i / 12, i % 12 + 1));
        }
        EXPECT_EQ(made, c.filesMade);
        int laidOut = 0;
        // The chain can run into the year before, so the months of all year records are counted.
        for (const CacheYearRecord& y : dm->cacheForInspection().years) {
            for (const CacheMonthRecord& m : y.months) laidOut += m.laidOut();
        }
        EXPECT_EQ(laidOut, c.monthsLaidOut);
    }
}

// A month file started by the set-up holds the header and no samples, and gets its statistics file
// at once. The host's thread stops and starts balance, one of each.
TEST_F(DataManagerCacheTest, ACurrentMonthWithoutAFileIsStartedEmpty) {
    auto dm = startAt(1, at(2024, 6, 15, 12, 0));
    const QString path = monthFile(1, 2024, 6);
    EXPECT_EQ(qnd::test::readFile(path).toStdString(), monthfile::header());
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".hrs")));
    EXPECT_TRUE(Host::has(host_.logs, QStringLiteral("Made data directory in ~/Library")));
    EXPECT_TRUE(dm->wasQNDInstalled());
    EXPECT_EQ(host_.threadStops, 1);
    EXPECT_EQ(host_.threadStarts, 1);
    EXPECT_TRUE(Host::has(host_.console, QStringLiteral("DM 1: Sample cache initialised. Took ")));
}

// The set-up rebuilds an older month's statistics file from the month unless the file's beginning
// passes a short check. The first case is left alone although its text ends in dots, so a full
// parse does not decide; the mark V:1 with nothing after its line is not enough.
TEST_F(DataManagerCacheTest, HourlyStatisticsFilesAreRebuiltWhenMissingOrDamaged) {
    struct Case {
        const char* name;
        std::optional<QByteArray> hrs;  // none: no file
        const char* logged;             // nullptr: left alone
    };
    const std::vector<Case> cases = {
        {"present", QByteArray("V:1\n1\t0\t..."), nullptr},
        {"missing", std::nullopt, "Preparing statistics file: "},
        {"another letter", QByteArray("X:1\n1\t0\t0"), "Updating statistics file: "},
        {"four bytes", QByteArray("V:1\n"), "Updating statistics file: "},
        {"not a number", QByteArray("V:one\n1\t0\t"), "Updating statistics file: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        host_.logs.clear();
        writeMonth(1, 2024, 5, {{0, 5.0f}, {59, 6.0f}});
        const QString hrs = monthFile(1, 2024, 5) + QStringLiteral(".hrs");
        // Each case begins without a statistics file, whatever writing the month left behind.
        QFile::remove(hrs);
        if (c.hrs) {
            ASSERT_TRUE(qnd::test::writeFile(hrs, *c.hrs));
        }
        writeMonth(1, 2024, 6, {});
        // The current month gets its statistics file here, so that the set-up has none to prepare
        // for it: the last check below looks for the words "statistics file" in the whole log.
        ASSERT_TRUE(hourlystats::calcStats(monthFile(1, 2024, 6) + QStringLiteral(".hrs"),
                                           MonthData(30 * 1440), 1)
                        .ok());

        auto dm = startAt(1, at(2024, 6, 15, 12, 0));
        const QByteArray after = qnd::test::readFile(hrs);
        if (c.logged) {
            // The log tells a file that was absent (Preparing) from one that was replaced
            // (Updating).
            EXPECT_TRUE(Host::has(host_.logs, QString::fromUtf8(c.logged) + hrs))
                << host_.logs.join('\n').toStdString();
            ASSERT_TRUE(after.startsWith("V:1\n"));
            // The first line alone would also match a file cut off after it; parsing shows that
            // the rest is readable too.
            EXPECT_TRUE(hourlystats::parse(
                std::string_view(after.constData(), static_cast<std::size_t>(after.size()))));
        } else {
            EXPECT_EQ(after, *c.hrs);
            EXPECT_FALSE(Host::has(host_.logs, QStringLiteral("statistics file")));
        }
    }
}

// In one case the set-up is the first to meet the unreadable May, because the missing statistics
// file makes it read the month; in the other a read by index is. Both have to end alike: May keeps
// its range of indexes, filled with void samples, so that April's minutes are still found at
// theirs.
TEST_F(DataManagerCacheTest, AnOlderMonthThatCannotBeReadIsLeftOut) {
    struct Case {
        const char* name;
        bool statisticsFile;  // without one the set-up reads the month to make it
    };
    const std::vector<Case> cases = {{"read at set-up", false}, {"read on demand", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        host_ = Host();
        writeMonth(1, 2024, 6, {{slotOf(15, 9, 0), 6.0f}});
        writeMonth(1, 2024, 5, {{slotOf(20, 12, 0), 5.0f}});
        writeMonth(1, 2024, 4, {{slotOf(10, 8, 0), 4.0f}});
        for (const int month : {4, 5, 6}) {
            const QString hrs = DataPaths::hourlyStatsPath(monthFile(1, 2024, month));
            // Computed while May can still be read. With its statistics file present, the set-up
            // has no need to open May for one.
            ASSERT_TRUE(hourlystats::calcStats(hrs, *readMonth(1, 2024, month), 1).ok());
            if (month == 5 && !c.statisticsFile) QFile::remove(hrs);
        }
        const QString may = monthFile(1, 2024, 5);
        const QByteArray bytes = qnd::test::readFile(may);
        ASSERT_TRUE(QFile::setPermissions(may, QFileDevice::Permissions()));
        storetest::ScopedFilePermissions enforced;
        // An account with full rights, such as root, opens the file despite its empty permissions.
        // The case would then prove nothing, so access is restored and the test skipped.
        if (QFile file(may); file.open(QIODevice::ReadOnly)) {
            QFile::setPermissions(may, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            GTEST_SKIP() << "file permissions do not hold here";
        }

        auto dm = startAt(1, at(2024, 6, 15, 10, 0, 30));
        const DMSampleCache& cache = dm->cacheForInspection();
        // start_index is the month's extra index; slot 0 lies one below it and later slots lower
        // still. For July in the first layout test that gives 48246 - 1 - 44639 = 3606 for its
        // last minute. The cache is held by reference, so a call after the next layout uses the
        // new start_index.
        const auto indexOf = [&cache](int month, int slot) {
            return cache.month(0, month - 1).start_index - 1 - slot;
        };
        // The month's minutes are absent; the months on either side of it are there.
        EXPECT_EQ(dm->getSampleByIndex(indexOf(5, slotOf(20, 12, 0))).validation, kVoidSample);
        EXPECT_FLOAT_EQ(dm->getSampleByIndex(indexOf(4, slotOf(10, 8, 0))).temperature_C, 4.0f);
        EXPECT_FLOAT_EQ(dm->getSampleByIndex(slotOf(15, 10, 0) - slotOf(15, 9, 0)).temperature_C,
                        6.0f);
        // The new layout walks over May once more: its minutes have to stay void, and the counts
        // of alerts and log lines below must not grow.
        storeAt(*dm, at(2024, 6, 15, 10, 10, 30), 7.0f);
        dm->sampleCacheInit();
        EXPECT_EQ(dm->getSampleByIndex(indexOf(5, slotOf(20, 12, 0))).validation, kVoidSample);
        // 70 days back from 15 June is 6 April, so the scan crosses May and takes in April's 4.0.
        // The highest value is the 7.0 just stored.
        const float maximum =
            dm->initMinMaxOverPeriodInHours(24.0f * 70.0f, 0, true, false, false).max_temp;
        EXPECT_FLOAT_EQ(maximum, 7.0f);

        // Not damaged data: no stop, no question, the file left as it was. Logged
        // with the reason, and the user told once.
        EXPECT_TRUE(host_.fatalTitles.isEmpty());
        EXPECT_TRUE(host_.damagedTitles.isEmpty());
        EXPECT_EQ(host_.alertTitles, QStringList{QStringLiteral("Month File Cannot Be Read.")});
        EXPECT_TRUE(host_.alertMessages.value(0).contains(may));
        QStringList logged;
        for (const QString& line : host_.logs) {
            // The statistics file's path contains the month file's path, so lines about it would
            // be counted as well.
            if (line.contains(may) && !line.contains(QStringLiteral("statistics file")))
                logged << line;
        }
        ASSERT_EQ(logged.size(), 1) << host_.logs.join('\n').toStdString();
        EXPECT_TRUE(logged[0].contains(QStringLiteral("Permission denied")))
            << logged[0].toStdString();
        // The mask drops the file type and keeps the permission bits; zero shows that the manager
        // did not change them to get at the data.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(may).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0u);
        EXPECT_FALSE(QFileInfo::exists(may + QStringLiteral(".bad")));
        // Access is given back so that the content can be compared with the bytes taken before the
        // start.
        ASSERT_TRUE(QFile::setPermissions(may, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_EQ(qnd::test::readFile(may), bytes);
    }
}

// Something stands in May's place that cannot serve as a month file. The walk stops at June and
// gives the reason and the path in the log, with neither an alert nor a fatal message.
TEST_F(DataManagerCacheTest, TheWalkSaysWhichMonthsItLeavesOut) {
    struct Case {
        const char* name;
        const char* file;  // what stands for May
        const char* logged;
    };
    // (An older month file would have May bridged by an empty month: no April here.)
    const std::vector<Case> cases = {
        {"a folder", "5_QND_Data.qn2", "is not a file: month 5/2024 and the months before it"},
        {"an older format that does not read", "5_QND_Data.qnd",
         "Month 5/2024 could not be converted from its older format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        host_ = Host();
        writeMonth(1, 2024, 6, {});
        const QString may =
            QFileInfo(monthFile(1, 2024, 5)).path() + QLatin1Char('/') + QString::fromUtf8(c.file);
        // A folder under the month file's own name passes a plain test for existence, so the walk
        // has to tell it from a file. The other case is a real file whose text is no month in the
        // older format.
        if (may.endsWith(QStringLiteral(".qn2"))) {
            ASSERT_TRUE(QDir().mkpath(may));
        } else {
            ASSERT_TRUE(qnd::test::writeFile(may, QByteArray("old format")));
        }

        auto dm = startAt(1, at(2024, 6, 15, 12, 0));
        dm->sampleCacheInit();
        EXPECT_TRUE(dm->cacheForInspection().month(0, 5).laidOut());
        EXPECT_FALSE(dm->cacheForInspection().month(0, 4).laidOut());
        QStringList logged;
        for (const QString& line : host_.logs) {
            if (line.contains(QString::fromUtf8(c.logged))) logged << line;
        }
        // Once, however often the cache is laid out.
        EXPECT_EQ(logged.size(), 1) << host_.logs.join('\n').toStdString();
        EXPECT_TRUE(logged.value(0).contains(may)) << logged.value(0).toStdString();
        EXPECT_TRUE(host_.alertTitles.isEmpty());
        EXPECT_TRUE(host_.fatalTitles.isEmpty());
    }
}

TEST_F(DataManagerCacheTest, IndexesBeyondTheCache) {
    writeMonth(1, 2024, 6, {});
    auto dm = startAt(1, at(2024, 6, 15, 12, 0, 30));
    EXPECT_EQ(dm->isEntryValid(-1), kVoidSample);
    EXPECT_EQ(dm->isEntryValid(QNDDataManager::kVoidSampleIndexLimit), kVoidSample);
    EXPECT_FALSE(dm->sampleCacheReadByIndex(QNDDataManager::kVoidSampleIndexLimit));

    // Past the void limit the minute comes from the month file of the minute the index
    // names.
    const int far = QNDDataManager::kVoidSampleIndexLimit + 1;
    const double date = dm->getDateFromIndex(far);
    // The round trip has to be exact before the file is written, or the sample would land in
    // another minute than the one the index names.
    ASSERT_EQ(dm->getIndexFromDate(date), far);
    const storecal::LocalFields f = storecal::localFields(date);
    // Void now and good once the file is there: a failed read is not remembered, so a month file
    // that appears later is found.
    EXPECT_EQ(dm->getSampleByIndex(far).validation, kVoidSample);  // no file yet
    writeMonth(1, f.year, f.month, {{storecal::slotOfInstant(date), 42.0f}});
    const DMSample s = dm->getSampleByIndex(far);
    EXPECT_EQ(s.validation, kGoodSample);
    EXPECT_FLOAT_EQ(s.temperature_C, 42.0f);
}

// For such a location nothing is set up: no data folder is made, reads by index and by date give
// the void sample without a fatal message, and initialiseMonth returns false.
TEST_F(DataManagerCacheTest, ALocationNotInUseAnswersTheVoidSample) {
    setInUse(2, false);
    auto dm = startAt(2, at(2024, 6, 15, 12, 0));
    EXPECT_TRUE(Host::has(host_.console,
                          QStringLiteral("Location not in use, DM2 not initialising. Good bye.")));
    EXPECT_FALSE(QFileInfo::exists(DataPaths::dataFolder()));
    EXPECT_EQ(dm->getSampleByIndex(0).validation, kVoidSample);
    EXPECT_EQ(dm->getSampleByIndex(5000).validation, kVoidSample);
    EXPECT_EQ(dm->getSample(at(2024, 6, 15, 11, 0)).validation, kVoidSample);
    EXPECT_FALSE(dm->isDataValid1HourAgo());
    EXPECT_TRUE(host_.fatalMessages.isEmpty());
    EXPECT_FALSE(dm->initialiseMonth(at(2024, 6, 1, 0, 0, 1), false));
}

TEST_F(DataManagerCacheTest, GoodSampleQueries) {
    writeMonth(1, 2024, 6, {});
    auto dm = startAt(1, at(2024, 6, 15, 11, 0, 30));
    // Only synthesized minutes and their fill copies: nothing good.
    ReadingToStore synth = reading(12.0f);
    synth.validation = kSynthesizedSample;
    storeAt(*dm, at(2024, 6, 15, 11, 0, 30), synth);
    storeAt(*dm, at(2024, 6, 15, 11, 5, 30), synth);
    // 0 is also the answer when no good sample exists, so the index alone does not show that
    // sample 0 is good.
    EXPECT_EQ(dm->getLastKnownGoodSampleIndex(), 0);
    // The cache keeps a synthesized minute: the next one's copies stop at it.
    EXPECT_EQ(dm->getSampleByIndex(5).validation, kSynthesizedSample);
    EXPECT_EQ(dm->getSampleByIndex(4).validation, kFillCopy);

    storeAt(*dm, at(2024, 6, 15, 11, 10, 30), 14.0f);
    storeAt(*dm, at(2024, 6, 15, 11, 15, 30), synth);
    // Indexes count back from 11:15, the newest minute stored, so the good reading of 11:10 is at
    // 5. The synthesized minute after it is passed over.
    EXPECT_EQ(dm->getLastKnownGoodSampleIndex(), 5);

    // The clock moves on without a new reading, so index 0 stays at 11:15 and index 5 keeps
    // meaning 11:10.
    clock_.setNow(at(2024, 6, 15, 11, 16, 0));
    DailyIndexes daily;
    // The time given picks the day and is no upper limit: asked with 09:00, it still returns the
    // reading of 11:10.
    dm->getDailyIndexes(daily, at(2024, 6, 15, 9, 0));
    ASSERT_EQ(daily.number_of_indexes, 1);
    EXPECT_EQ(daily.indexes[0], 5);
    // 11:10, counted from 00:00 a sixtieth of an hour at a time.
    float hour = 0.0f;
    // 670 float additions gather rounding that 11 + 10 / 60 would not have. The check below is for
    // exact equality, so the expected value is built up in the same steps.
    for (int i = 0; i < 11 * 60 + 10; ++i) hour += 1.0f / 60.0f;
    EXPECT_EQ(daily.hour_of_day[0], hour);
}

TEST_F(DataManagerCacheTest, ReadsByDate) {
    // A reading 10 minutes before the one stored below: no gap to fill.
    writeMonth(1, 2024, 6, {{slotOf(15, 11, 50), 20.0f}});
    writeMonth(1, 2024, 5, {{slotOf(20, 6, 0), 9.0f}});
    auto dm = startAt(1, at(2024, 6, 15, 12, 0, 30));
    storeAt(*dm, at(2024, 6, 15, 12, 0, 30), 21.0f);

    const DMSample cached = dm->getSample(at(2024, 6, 15, 12, 0, 30));
    EXPECT_FLOAT_EQ(cached.temperature_C, 21.0f);
    // 20 May 06:00 is slot 19 * 1440 + 360 = 27720; the 40 seconds are dropped. The call also
    // leaves May as the held month, which heldMonthRecord below reads from, so it has to come
    // first.
    EXPECT_EQ(dm->getSampleDictIndex(at(2024, 5, 20, 6, 0, 40)), slotOf(20, 6, 0));

    SampleRecord edited = *dm->heldMonthRecord(slotOf(20, 6, 0));
    EXPECT_FLOAT_EQ(edited.get(SampleField::Temperature), 9.0f);
    edited.set(SampleField::Temperature, -3.0f);
    // The edit is accepted for the exact start of a minute: one second past it is refused, and so
    // is a last argument of -1.
    EXPECT_FALSE(dm->setSampleByDateSearch(at(2024, 5, 20, 6, 0, 1), edited, 0));
    EXPECT_FALSE(dm->setSampleByDateSearch(at(2024, 5, 20, 6, 0), edited, -1));
    EXPECT_TRUE(dm->setSampleByDateSearch(at(2024, 5, 20, 6, 0), edited, 0));
    EXPECT_TRUE(Host::has(
        host_.logs, QStringLiteral("Sample %1 replaced with edited value.").arg(slotOf(20, 6, 0))));
    // Read from the file, so the edit reached the disk without a separate save.
    EXPECT_FLOAT_EQ(readMonth(1, 2024, 5)->samples.at(slotOf(20, 6, 0)).temperature_C, -3.0f);

    // The held month went back and forth; the current month's reading is on disk.
    EXPECT_FLOAT_EQ(readMonth(1, 2024, 6)->samples.at(slotOf(15, 12, 0)).temperature_C, 21.0f);
}

// Synthesized samples and fill copies count as data here; placeholders, void samples and empty
// minutes do not. An empty minute between readings one minute to either side gets a copy, while
// one with its nearest readings 90 minutes away stays empty.
TEST_F(DataManagerCacheTest, TheMinuteAnHourAgo) {
    struct Case {
        const char* name;
        // Slot, temperature and validation code of each sample in the file before the start.
        std::vector<std::tuple<int, float, std::int32_t>> slots;
        bool valid;
    };
    // Each case is laid at the minute an hour back, then at the one three hours back;
    // each question looks at its own minute only.
    for (const int hours : {1, 3}) {
        // Seen from 12:30 on 15 June, one hour back is 11:30, slot 20850, and three hours back
        // 09:30, slot 20730.
        const int minute = slotOf(15, 12 - hours, 30);
        const std::vector<Case> cases = {
            {"empty", {}, false},
            {"synthesized", {{minute, 5.0f, kSynthesizedSample}}, true},
            {"good", {{minute, 5.0f, kGoodSample}}, true},
            {"a fill copy",
             {{minute - 1, 5.0f, kGoodSample}, {minute + 1, 5.0f, kGoodSample}},
             true},
            // An outage nobody measured: no copy of the reading before it stands in it.
            {"empty inside an outage",
             {{minute - 90, 5.0f, kGoodSample}, {minute + 90, 5.0f, kGoodSample}},
             false},
            {"a placeholder",
             {{minute - 1, 5.0f, kGoodSample}, {minute, 5.0f, kPlaceholderSample}},
             false},
            {"void", {{minute, 5.0f, kVoidSample}}, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(hours) + " h back");
            QDir(DataPaths::dataFolder()).removeRecursively();
            writeMonthCoded(1, 2024, 6, c.slots);
            auto dm = startAt(1, at(2024, 6, 15, 12, 30, 30));
            EXPECT_EQ(dm->isDataValid1HourAgo(), hours == 1 && c.valid);
            EXPECT_EQ(dm->isDataValid3HoursAgo(), hours == 3 && c.valid);
        }
    }
}

TEST_F(DataManagerCacheTest, ReadsByIndexFromAnotherThreadSeeWholeMinutes) {
    // Readings every minute across the end of a month (which lays the cache out again
    // and frees its month arrays) while another thread reads by index.
    writeMonth(1, 2024, 6, {});
    const double t0 = at(2024, 6, 30, 23, 45, 30);
    auto dm = startAt(1, t0);
    // The two threads share these without a lock, hence the atomics.
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            // Once readings have reached 00:14, 40 indexes go back to 23:35, so the reads fall in
            // both months.
            for (int i = 0; i < 40; ++i) {
                const DMSample s = dm->getSampleByIndex(i);
                // The check relies on stored readings having a dew point exactly 5 degrees below
                // the temperature: a sample mixed from two minutes breaks that difference. Samples
                // of other kinds are not held to it.
                if ((s.validation == kGoodSample || s.validation == kFillCopy) &&
                    s.dewpoint_C != s.temperature_C - 5.0f) {
                    ++torn;
                }
                ++reads;
            }
        }
    });
    // k runs from 0 at 23:45 to 29 at 00:14 with the temperature 10 + k, so k = 15 is the first
    // minute of July.
    for (int k = 0; k < 30; ++k) storeAt(*dm, t0 + 60.0 * k, 10.0f + static_cast<float>(k));
    done = true;
    // The reader uses the manager and the counters by reference, so it has to end before they are
    // checked or destroyed.
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // No torn samples means something only if the reader got to read.
    EXPECT_GT(reads.load(), 0);
    EXPECT_FLOAT_EQ(dm->getSampleByIndex(0).temperature_C, 39.0f);
    // Index 14 is k = 29 - 14 = 15, hence 25. Index 15 lies in June, which has to be readable
    // after the new layout freed its arrays.
    EXPECT_FLOAT_EQ(dm->getSampleByIndex(14).temperature_C, 25.0f);  // 00:00 on 1 July
    EXPECT_FLOAT_EQ(dm->getSampleByIndex(15).temperature_C, 24.0f);  // 23:59 on 30 June
}

}  // namespace
