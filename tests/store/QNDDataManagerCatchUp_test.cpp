// The station's catch-up after a long outage when it does not go smoothly: the
// archive's download fails once or never answers, takes so long that sampling
// minutes pass, or the program quits in the middle of it; and the start after such a
// run, which asks the archive again for the gap it still owes.

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <memory>
#include <optional>

#include "store/DataManager_fixture.h"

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
    /// Readings once a minute after the new one, up to `until` (included).
    void readingsEveryMinute(QNDDataManager& dm, double from, double until) {
        for (double t = from; t <= until; t += 60.0) storeAt(dm, t, 12.0f);
    }
};

TEST_F(DataManagerCatchUpTest, AnInterruptedCatchUpEndsWithWhatTheArchiveHolds) {
    struct Case {
        const char* name;
        int failingDownloads;    // downloads that fail before the archive answers
        double downloadSeconds;  // the clock moves on while a download runs
        bool quitMidDownload;    // the program quits while the archive downloads
        int gapStored;           // missing minutes holding the archive's reading in the end
        int minutesAfter;        // minutes after the new reading stored from the archive
        bool owedAtEnd;          // the gap is still owed (asked for after the next start)
    };
    const std::vector<Case> cases = {
        {"fails once, then answers after the hold", 1, 0.0, false, kMissing, 0, false},
        {"never answers", 1000, 0.0, false, 0, 0, true},
        {"slow across two sampling minutes", 0, 145.0, false, kMissing, 2, false},
        {"the program quits mid-download", 0, 0.0, true, 0, 0, true},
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
        fillArchive();

        auto dm = startAt(0, oldReading() - 600.0);
        storeAt(*dm, oldReading(), 10.0f);
        storeAt(*dm, newReading(), 12.0f);
        EXPECT_TRUE(Host::has(host_.console,
                              QStringLiteral("DM: Want %1 historical minutes.").arg(kMissing + 1)));
        // Owed from the moment it is asked until the archive has been read for it.
        EXPECT_EQ(QFile::exists(owedFile()), c.failingDownloads > 0 || c.quitMidDownload);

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
        const double nextMinute = std::floor(newReading() / 60.0) * 60.0 + 60.0;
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
