// End to end, the real QND2 offscreen against the console simulator, the catch-up
// after an outage when it is interrupted: the stored readings stopped 1343 minutes
// before the start, and the console's one-minute archive of 2560 records still holds
// every missing minute. A connection dropped during the archive's download leaves the
// minutes empty and the log saying when they are asked for again, and they are stored
// then; a quit during a slow download ends in order, and the next start asks again.

#include <gtest/gtest.h>

#include <QDateTime>
#include <csignal>

#include "app/qnd2_fixture.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

constexpr int kMissing = 1342;
const QString kDownloadStarts = QStringLiteral("Starting archive download");
const QString kAskedAgain = QStringLiteral("The station's archive is asked again for the minutes");
const QString kReadAgain = QStringLiteral("The station's archive was read for the minutes");

class QND2CatchUp : public QND2Test {
protected:
    /// The simulator with its one-minute archive, and a home whose readings stopped
    /// kMissing + 1 minutes ago after two hours of them.
    void prepare(const QString& home, const SettingsList& extra = {}) {
        runClockFaster(kFasterClockRate);
        SettingsList console = {{QStringLiteral("archive_period"), QStringLiteral("1")},
                                {QStringLiteral("archive_records"), QStringLiteral("2560")},
                                {QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}};
        console += extra;
        ASSERT_TRUE(startSimulator(console)) << sim_.errorText().toStdString();
        const QDateTime now = clockNow();
        const QDateTime last = now.addSecs(-60 * (kMissing + 1));
        ASSERT_GT(writeStoredReadings(home, last.addSecs(-119 * 60), last, 10.0f), 0);
        ASSERT_TRUE(writeSettings(home, quietSettings()));
    }
    /// Readings stored, the missing minutes included once the archive answered.
    int stored(const QString& home) { return storedLines(home); }
};

TEST_F(QND2CatchUp, AConnectionDroppedDuringTheDownloadIsAskedAgainAfterTheHold) {
    const QString home = makeScratchFolder(QStringLiteral("qnd2-catchup-drop"));
    ASSERT_NO_FATAL_FAILURE(prepare(home));
    const int before = stored(home);
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();
    ASSERT_TRUE(pollUntil([&] { return output().contains(kDownloadStarts); }, kStartUpLimit_ms))
        << diagnosis();
    EXPECT_TRUE(sim_.command(QStringLiteral("drop-after 20000"))) << diagnosis();

    ASSERT_TRUE(pollUntil(
        [&] {
            return output().contains(QStringLiteral("The station's archive could not be read"));
        },
        kSamplesLimit_ms))
        << diagnosis();
    EXPECT_TRUE(output().contains(
        QStringLiteral("Could not read the station's archive. It is not read again for 10 "
                       "minutes.")))
        << diagnosis();
    EXPECT_FALSE(output().contains(QStringLiteral("filled in by interpolation"))) << diagnosis();

    // The hold is ten minutes of the faster clock; the first reading after it asks.
    ASSERT_TRUE(pollUntil([&] { return output().contains(kReadAgain); }, 2 * kSamplesLimit_ms))
        << diagnosis();
    EXPECT_TRUE(output().contains(kAskedAgain)) << diagnosis();
    ASSERT_TRUE(pollUntil([&] { return stored(home) >= before + kMissing; }, kSamplesLimit_ms))
        << "the missing minutes are stored\n"
        << diagnosis();

    ASSERT_EQ(::kill(static_cast<pid_t>(qnd_.process().processId()), SIGTERM), 0);
    ASSERT_TRUE(waitForEnd(qnd_, kQuitLimit_ms)) << diagnosis();
    EXPECT_EQ(qnd_.process().exitCode(), 0) << diagnosis();
}

TEST_F(QND2CatchUp, AQuitDuringASlowDownloadEndsInOrderAndTheNextStartAsksAgain) {
    const QString home = makeScratchFolder(QStringLiteral("qnd2-catchup-quit"));
    ASSERT_NO_FATAL_FAILURE(prepare(home));
    const int before = stored(home);
    // A slow link: every reply in ten pieces, 30 ms apart.
    ASSERT_TRUE(sim_.command(QStringLiteral("split 10 30")));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();
    ASSERT_TRUE(pollUntil(
        [&] { return output().contains(QStringLiteral("Reading historical block 10 of")); },
        kStartUpLimit_ms + kSamplesLimit_ms))
        << diagnosis();

    ASSERT_EQ(::kill(static_cast<pid_t>(qnd_.process().processId()), SIGTERM), 0);
    ASSERT_TRUE(waitForEnd(qnd_, kQuitLimit_ms)) << diagnosis();
    EXPECT_EQ(qnd_.process().exitStatus(), QProcess::NormalExit) << diagnosis();
    EXPECT_EQ(qnd_.process().exitCode(), 0) << diagnosis();
    EXPECT_TRUE(output().contains(QStringLiteral("download stopped for the quit"))) << diagnosis();
    EXPECT_FALSE(output().contains(QStringLiteral("did not stop within"))) << diagnosis();

    // The next start, the link well again: the archive is asked for the gap it owes.
    ASSERT_TRUE(sim_.command(QStringLiteral("clear-faults")));
    QND2Run again;
    again.setEnvironment(
        QStringLiteral("QND_CLOCK_RATE"),
        qnd_.process().processEnvironment().value(QStringLiteral("QND_CLOCK_RATE")));
    again.setEnvironment(
        QStringLiteral("QND_CLOCK_ANCHOR"),
        qnd_.process().processEnvironment().value(QStringLiteral("QND_CLOCK_ANCHOR")));
    ASSERT_TRUE(again.start(home));
    ASSERT_TRUE(pollUntil(
        again, [&] { return storedLines(home) >= before + kMissing; },
        kStartUpLimit_ms + 2 * kSamplesLimit_ms))
        << diagnosis(again);
    ASSERT_EQ(::kill(static_cast<pid_t>(again.process().processId()), SIGTERM), 0);
    ASSERT_TRUE(waitForEnd(again, kQuitLimit_ms)) << diagnosis(again);
    EXPECT_EQ(again.process().exitCode(), 0) << diagnosis(again);
}

}  // namespace
}  // namespace qnd::test
