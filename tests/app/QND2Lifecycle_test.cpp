// End to end, the real QND2 offscreen in a scratch home against the console
// simulator: the newcomer's first start on a fresh home, set up as scripts/demo
// sets it up, reaches stored samples with nobody to answer a question; the end
// signals quit in order, and a second signal during the quit ends it at once.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <csignal>

#include "app/qnd2_fixture.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

const QString kShuttingDown = QStringLiteral("QND is shutting down - please wait...");
const QString kShutdownComplete = QStringLiteral("QND - shutdown complete...");

class QND2Lifecycle : public QND2Test {
protected:
    /// A quiet start on a fresh home, up to its first stored sample.
    void startToFirstSample(const QString& home) {
        ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}}))
            << sim_.errorText().toStdString();
        ASSERT_TRUE(writeSettings(home, quietSettings()));
        ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();
        ASSERT_TRUE(
            pollUntil([&] { return storedLines(home) >= 1; }, kStartUpLimit_ms + kSamplesLimit_ms))
            << "QND2 stored no sample\n"
            << diagnosis();
    }
};

TEST_F(QND2Lifecycle, AFirstStartOnAFreshHomeReachesItsFirstSampleUnattended) {
    ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-fresh-home"));
    ASSERT_FALSE(QDir(home + QStringLiteral("/Library")).exists());
    ASSERT_TRUE(writeSettings(home, demoSettings()));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    ASSERT_TRUE(
        pollUntil([&] { return storedLines(home) >= 1; }, kStartUpLimit_ms + kSamplesLimit_ms))
        << "QND2 stored no sample on a fresh home\n"
        << diagnosis();
    EXPECT_TRUE(qnd_.running()) << diagnosis();
}

// ---- The end signals ----

class QND2SignalTest : public QND2Lifecycle, public ::testing::WithParamInterface<int> {};

TEST_P(QND2SignalTest, QuitsInOrderAndWritesTheMinutesItHolds) {
    const QString home = makeScratchFolder(QStringLiteral("qnd2-signal-home"));
    ASSERT_NO_FATAL_FAILURE(startToFirstSample(home));
    ASSERT_FALSE(monthFiles(home).empty());
    const QString month = monthFiles(home).front().path;
    const QDateTime signalled = QDateTime::currentDateTime();

    ASSERT_EQ(::kill(static_cast<pid_t>(qnd_.process().processId()), GetParam()), 0);
    ASSERT_TRUE(waitForEnd(qnd_, kQuitLimit_ms)) << diagnosis();
    EXPECT_EQ(qnd_.process().exitStatus(), QProcess::NormalExit) << diagnosis();
    EXPECT_EQ(qnd_.process().exitCode(), 0) << diagnosis();
    EXPECT_TRUE(output().contains(kShuttingDown)) << diagnosis();
    EXPECT_TRUE(output().contains(kShutdownComplete)) << diagnosis();
    // The station's month was saved on the way out.
    EXPECT_GE(QFileInfo(month).lastModified(), signalled.addSecs(-1)) << month.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, QND2SignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == SIGINT    ? "SIGINT"
                                                : p.param == SIGTERM ? "SIGTERM"
                                                                     : "SIGHUP");
                         });

TEST_F(QND2Lifecycle, ASecondSignalDuringTheQuitEndsAtOnce) {
    const QString home = makeScratchFolder(QStringLiteral("qnd2-twice-home"));
    ASSERT_NO_FATAL_FAILURE(startToFirstSample(home));
    const auto pid = static_cast<pid_t>(qnd_.process().processId());

    ASSERT_EQ(::kill(pid, SIGINT), 0);
    // The quit holds the program for seconds before it completes.
    ASSERT_TRUE(pollUntil([&] { return output().contains(kShuttingDown); }, kQuitLimit_ms))
        << diagnosis();
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    ASSERT_TRUE(waitForEnd(qnd_, kQuitLimit_ms)) << diagnosis();
    EXPECT_EQ(qnd_.process().exitStatus(), QProcess::CrashExit) << diagnosis();
    EXPECT_FALSE(output().contains(kShutdownComplete)) << diagnosis();
}

}  // namespace
}  // namespace qnd::test
