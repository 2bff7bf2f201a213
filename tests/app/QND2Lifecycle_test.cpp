// End to end, the real QND2 offscreen in a scratch home against the console
// simulator: the newcomer's first start on a fresh home, set up as scripts/demo
// sets it up, reaches stored samples with nobody to answer a question; the end
// signals quit in order, and a second one during the quit only hurries it, with
// the relauncher on too; a signal while a start-up question waits on a screen
// ends the start-up there, the question unanswered; a second QND2 on the same
// home leaves it alone and asks the first to come forward; settings that cannot
// be saved are said once.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSysInfo>
#include <algorithm>
#include <csignal>

#include "app/qnd2_fixture.h"
#include "platform/InstanceLock.h"
#include "support/TestSupport.h"
#include "support/VirtualDisplay.h"

namespace qnd::test {
namespace {

const QString kShuttingDown = QStringLiteral("QND is shutting down - please wait...");
const QString kShutdownComplete = QStringLiteral("QND - shutdown complete...");
const QString kMadeDataFolder = QStringLiteral("Made data directory in ~/Library");
const QString kCameForward = QStringLiteral(
    "QND was started again on this home folder; this one runs on and comes to the front.");

class QND2Lifecycle : public QND2Test {
protected:
    /// A quiet start on a fresh home, with `more` settings, up to its first stored sample.
    void startToFirstSample(const QString& home, const SettingsList& more = {}) {
        ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}}))
            << sim_.errorText().toStdString();
        ASSERT_TRUE(writeSettings(home, quietSettings() + more));
        ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();
        ASSERT_TRUE(
            pollUntil([&] { return storedLines(home) >= 1; }, kStartUpLimit_ms + kSamplesLimit_ms))
            << "QND2 stored no sample\n"
            << diagnosis();
    }
    /// Sends `signal` and waits for the orderly quit: status 0 and "shutdown complete".
    void expectOrderlyQuitOn(int signal) {
        ASSERT_EQ(::kill(static_cast<pid_t>(qnd_.process().processId()), signal), 0);
        ASSERT_TRUE(waitForEnd(qnd_, kQuitLimit_ms)) << diagnosis();
        EXPECT_EQ(qnd_.process().exitStatus(), QProcess::NormalExit) << diagnosis();
        EXPECT_EQ(qnd_.process().exitCode(), 0) << diagnosis();
        EXPECT_TRUE(output().contains(kShutdownComplete)) << diagnosis();
    }
};

struct FileState {
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path) {
    return {readFile(path), QFileInfo(path).lastModified()};
}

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
    // Nothing to ask a newcomer: no data to back up, no update to confirm. Offscreen,
    // every question the program asks is written to its output.
    EXPECT_FALSE(output().contains(QStringLiteral("QND alert (no display to show it)")))
        << diagnosis();
    // The home's lock made the data folder for its file; the start is still the first.
    EXPECT_EQ(output().count(kMadeDataFolder), 1) << diagnosis();
}

// ---- The end signals ----

class QND2SignalTest : public QND2Lifecycle, public ::testing::WithParamInterface<int> {};

TEST_P(QND2SignalTest, QuitsInOrderAndWritesTheMinutesItHolds) {
    const QString home = makeScratchFolder(QStringLiteral("qnd2-signal-home"));
    ASSERT_NO_FATAL_FAILURE(startToFirstSample(home));
    ASSERT_FALSE(monthFiles(home).empty());
    const QString month = monthFiles(home).front().path;
    const QDateTime signalled = QDateTime::currentDateTime();

    ASSERT_NO_FATAL_FAILURE(expectOrderlyQuitOn(GetParam()));
    EXPECT_TRUE(output().contains(kShuttingDown)) << diagnosis();
    // The station's month was saved on the way out.
    EXPECT_GE(QFileInfo(month).lastModified(), signalled.addSecs(-1)) << month.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, QND2SignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == SIGINT    ? "SIGINT"
                                                : p.param == SIGTERM ? "SIGTERM"
                                                                     : "SIGHUP");
                         });

TEST_F(QND2Lifecycle, ASignalWhileStartUpWaitsForTheStationSetUpQuitsInOrder) {
    ASSERT_TRUE(startSimulator({})) << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-setup-home"));
    SettingsList settings;
    for (const auto& item : quietSettings()) {
        if (!item.first.startsWith(QStringLiteral("station"))) settings.append(item);
    }
    settings.append({QStringLiteral("CopyLogCB"), QStringLiteral("YES")});
    ASSERT_TRUE(writeSettings(home, settings));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();
    // Start-up has made the locations and now waits for the user to set a station up;
    // offscreen nobody sees the window, so the log says why nothing more happens.
    ASSERT_TRUE(pollUntil(
        [&] {
            return output().contains(
                QStringLiteral("No weather station is set up, and there is no display to show "
                               "the set-up window on"));
        },
        kStartUpLimit_ms))
        << diagnosis();

    expectOrderlyQuitOn(SIGTERM);
}

// On a screen the first start of a new build asks whether to back the data up, and
// waits for the answer. A signal then quits in order, and the question it closed is
// not taken for its default "OK": nothing is copied, and the start-up goes no further.
TEST_F(QND2Lifecycle, ASignalWhileTheNewBuildsBackupQuestionWaitsCopiesNothing) {
    VirtualDisplay screen;
    ASSERT_TRUE(screen.ok()) << screen.error().toStdString();
    ASSERT_TRUE(startSimulator({})) << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-backup-question-home"));
    // A month of readings from the build before.
    const QDateTime last = QDateTime::currentDateTime().addSecs(-3600);
    ASSERT_GT(writeStoredReadings(home, last.addSecs(-59 * 60), last, 10.0f), 0);
    SettingsList settings = quietSettings();
    settings.append({QStringLiteral("buildNumber"), QStringLiteral("1")});
    ASSERT_TRUE(writeSettings(home, settings));
    qnd_.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    qnd_.setEnvironment(QStringLiteral("DISPLAY"), screen.display());
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();
    // The program handles no event from this line until the question waits: the
    // signal is taken in that wait, however soon it comes.
    ASSERT_TRUE(pollUntil(
        [&] {
            return output().contains(
                QStringLiteral("Setting up locations. Please wait, this can take some time..."));
        },
        kStartUpLimit_ms))
        << diagnosis();

    ASSERT_NO_FATAL_FAILURE(expectOrderlyQuitOn(SIGTERM));
    const QString printed = output();
    for (const QString& later :
         {QStringLiteral("Loading Location 1..."), QStringLiteral("Starting Stats..."),
          QStringLiteral("Station Driver Manager loading...")}) {
        EXPECT_FALSE(printed.contains(later)) << later.toStdString() << "\n" << diagnosis();
    }
    EXPECT_TRUE(QDir(home + QStringLiteral("/Library"))
                    .entryList({QStringLiteral("QNDData_Backup_*")}, QDir::Dirs)
                    .isEmpty())
        << diagnosis();
}

// Who signals twice: a user pressing Ctrl-C again, a time limit that signals the
// program and then its process group, a service manager that repeats its stop. With
// the relauncher on, an end by the second signal would leave it to start the
// program again.
enum class Apart {
    AtOnce,
    DuringTheQuit,  // once the quit's first line shows
};

struct TwiceCase {
    const char* name;
    int first;
    int second;
    Apart apart;
    // Two different signals sent at once are both there before the quit waits (two
    // of the same may arrive as one), so the quit is sure to skip its pause.
    bool surelyHurried;
};

class QND2SignalledTwice : public QND2Lifecycle, public ::testing::WithParamInterface<TwiceCase> {};

bool isRelauncher(const RunningProcess& process) {
    return std::any_of(process.arguments.begin(), process.arguments.end(), [](const QString& a) {
        return a.endsWith(QLatin1String("/reboot_qnd.py"));
    });
}

QString described(const QList<RunningProcess>& processes) {
    QStringList lines;
    for (const RunningProcess& p : processes)
        lines << QStringLiteral("%1: %2").arg(p.pid).arg(p.arguments.join(u' '));
    return lines.join(u'\n');
}

TEST_P(QND2SignalledTwice, TheQuitCompletesInOrderAndNothingStartsAgain) {
    const TwiceCase c = GetParam();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-twice-home"));
    // Whatever the outcome, nothing started on this home runs on after the test:
    // the relaunchers first, so that none starts another.
    const auto endAll = qScopeGuard([&] {
        for (const bool relaunchers : {true, false}) {
            for (const RunningProcess& p : processesOnHome(home)) {
                if (isRelauncher(p) == relaunchers) ::kill(static_cast<pid_t>(p.pid), SIGKILL);
            }
        }
    });
    ASSERT_NO_FATAL_FAILURE(
        startToFirstSample(home, {{QStringLiteral("kicker"), QStringLiteral("YES")}}));
    const auto pid = static_cast<pid_t>(qnd_.process().processId());
    ASSERT_TRUE(pollUntil(
        [&] {
            const QList<RunningProcess> running = processesOnHome(home);
            return std::any_of(running.begin(), running.end(), isRelauncher);
        },
        kStartUpLimit_ms))
        << "no relauncher runs\n"
        << diagnosis();
    const QString month = monthFiles(home).front().path;
    const QDateTime signalled = QDateTime::currentDateTime();

    ASSERT_EQ(::kill(pid, c.first), 0);
    if (c.apart == Apart::DuringTheQuit) {
        ASSERT_TRUE(pollUntil([&] { return output().contains(kShuttingDown); }, kQuitLimit_ms))
            << diagnosis();
    }
    ASSERT_EQ(::kill(pid, c.second), 0);

    ASSERT_TRUE(waitForEnd(qnd_, kQuitLimit_ms)) << diagnosis();
    EXPECT_EQ(qnd_.process().exitStatus(), QProcess::NormalExit) << diagnosis();
    EXPECT_EQ(qnd_.process().exitCode(), 0) << diagnosis();
    EXPECT_EQ(output().count(kShuttingDown), 1) << diagnosis();
    EXPECT_TRUE(output().contains(kShutdownComplete)) << diagnosis();
    EXPECT_TRUE(output().contains(QStringLiteral("Quitting kicker"))) << diagnosis();
    if (c.surelyHurried) {
        EXPECT_TRUE(output().contains(QStringLiteral("QND was asked again to end"))) << diagnosis();
    }
    EXPECT_GE(QFileInfo(month).lastModified(), signalled.addSecs(-1)) << month.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Library/QNDData/QND2.lock")));

    // The relauncher was stopped, so everything on this home ends, and nothing
    // starts again: a relauncher left running would start QND2 a few seconds on.
    EXPECT_TRUE(waitUntil([&] { return processesOnHome(home).isEmpty(); }, kQuitLimit_ms))
        << "still running on the home:\n"
        << described(processesOnHome(home)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, QND2SignalledTwice,
    ::testing::Values(
        TwiceCase{"SIGTERMTwiceAtOnce", SIGTERM, SIGTERM, Apart::AtOnce, false},
        TwiceCase{"SIGTERMTwiceDuringTheQuit", SIGTERM, SIGTERM, Apart::DuringTheQuit, false},
        TwiceCase{"SIGINTTwiceAtOnce", SIGINT, SIGINT, Apart::AtOnce, false},
        TwiceCase{"SIGINTTwiceDuringTheQuit", SIGINT, SIGINT, Apart::DuringTheQuit, false},
        TwiceCase{"SIGTERMThenSIGINTAtOnce", SIGTERM, SIGINT, Apart::AtOnce, true}),
    [](const ::testing::TestParamInfo<TwiceCase>& p) { return std::string(p.param.name); });

// ---- A settings file cut short ----

// What an interrupted copy or a full disk leaves of a settings file read as a first
// start: the set-up window, nothing said, and an unattended machine that stops
// sampling. It is moved aside as a damaged file is, and the user is told.
enum class Cut { Empty, InsideALine, LostTheBuildNumber };

struct CutCase {
    const char* name;
    Cut cut;
    const char* reason;
};

class QND2CutSettings : public QND2Lifecycle, public ::testing::WithParamInterface<CutCase> {};

TEST_P(QND2CutSettings, AreMovedAsideAndSaidOutLoud) {
    ASSERT_TRUE(startSimulator({})) << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-cut-settings-home"));
    ASSERT_TRUE(writeSettings(home, quietSettings()));
    const QString file = home + QStringLiteral("/.config/Quillmoor/QND2.conf");
    const QByteArray whole = readFile(file);
    QByteArray cut;
    switch (GetParam().cut) {
        case Cut::Empty:
            break;
        case Cut::InsideALine:
            cut = whole.left(whole.indexOf(QByteArrayLiteral("stationIPAddress1=")) + 20);
            break;
        case Cut::LostTheBuildNumber: {
            // Its line gone, as a cut between lines of a longer file loses it.
            const qsizetype from = whole.indexOf(QByteArrayLiteral("buildNumber="));
            cut = whole.left(from) + whole.mid(whole.indexOf('\n', from) + 1);
            break;
        }
    }
    ASSERT_TRUE(writeFile(file, cut));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    const QString panel =
        QStringLiteral("QND alert (no display to show it): Settings Not Readable");
    ASSERT_TRUE(pollUntil([&] { return output().contains(panel); }, kStartUpLimit_ms))
        << diagnosis();
    const QString said = output().mid(output().indexOf(panel));
    EXPECT_TRUE(said.contains(QLatin1String(GetParam().reason))) << diagnosis();
    EXPECT_TRUE(said.contains(file + QStringLiteral(".bad"))) << diagnosis();
    EXPECT_EQ(readFile(file + QStringLiteral(".bad")), cut);
    // Nothing of it is read: the station it named is not looked for.
    EXPECT_EQ(sim_.stat(QStringLiteral("connections")), 0);

    ASSERT_EQ(::kill(static_cast<pid_t>(qnd_.process().processId()), SIGTERM), 0);
    ASSERT_TRUE(waitForEnd(qnd_, kQuitLimit_ms)) << diagnosis();
    EXPECT_EQ(qnd_.process().exitCode(), 0) << diagnosis();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, QND2CutSettings,
    ::testing::Values(CutCase{"Empty", Cut::Empty, "it is empty"},
                      CutCase{"CutInsideALine", Cut::InsideALine, "inside a line"},
                      CutCase{"CutAtALineBeforeTheBuildNumber", Cut::LostTheBuildNumber,
                              "every saved one holds (buildNumber)"}),
    [](const ::testing::TestParamInfo<CutCase>& p) { return std::string(p.param.name); });

// ---- Settings that cannot be saved ----

// A file where the settings folder should be stops every settings write, root's too:
// the program says so once, naming the file and the reason, and runs on.
TEST_F(QND2Lifecycle, SettingsThatCannotBeSavedAreSaidOnceAndTheProgramRunsOn) {
    const QString home = makeScratchFolder(QStringLiteral("qnd2-unsaved-settings-home"));
    const QString folder = home + QStringLiteral("/.config/Quillmoor");
    ASSERT_TRUE(writeFile(folder, QByteArray("not a folder\n")));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    const QString panel = QStringLiteral("QND alert (no display to show it): Settings Not Saved");
    ASSERT_TRUE(pollUntil([&] { return output().contains(panel); }, kStartUpLimit_ms))
        << diagnosis();
    const QString said = output().mid(output().indexOf(panel));
    EXPECT_TRUE(said.contains(QStringLiteral("Couldn't write \"%1/QND2.conf\": \"%1\" is a file, "
                                             "not a folder")
                                  .arg(folder)))
        << diagnosis();
    EXPECT_TRUE(qnd_.running()) << diagnosis();

    ASSERT_EQ(::kill(static_cast<pid_t>(qnd_.process().processId()), SIGTERM), 0);
    ASSERT_TRUE(waitForEnd(qnd_, kQuitLimit_ms)) << diagnosis();
    EXPECT_EQ(qnd_.process().exitCode(), 0) << diagnosis();
    // The quit's own writes fail as well, and say nothing more.
    EXPECT_EQ(output().count(panel), 1) << diagnosis();
    EXPECT_EQ(readFile(folder), QByteArray("not a folder\n"));
}

// ---- One QND2 per home ----

TEST_F(QND2Lifecycle, ASecondStartLeavesTheDataAloneAndAsksTheRunningOneToComeForward) {
    const QString home = makeScratchFolder(QStringLiteral("qnd2-held-home"));
    ASSERT_TRUE(startSimulator({}));
    ASSERT_TRUE(writeSettings(home, quietSettings()));
    const QString month = home + QStringLiteral("/Library/QNDData/Location1/2024/3_QND_Data.qn2");
    ASSERT_TRUE(writeFile(month, QByteArray("a month of data\n")));
    const QString settingsFile = home + QStringLiteral("/.config/Quillmoor/QND2.conf");

    // The running one stands here as the lock's holder: this test process.
    int cameForward = 0;
    qnd::InstanceLock running(QStringLiteral("QND2"));
    {
        qnd::test::ScopedHome scoped(home);
        const qnd::Result<bool> taken = running.acquire();
        ASSERT_TRUE(taken.ok() && taken.value) << taken.status.message().toStdString();
        ASSERT_TRUE(running.listen([&] { ++cameForward; }).ok());
    }
    const FileState monthBefore = stateOf(month);
    const FileState settingsBefore = stateOf(settingsFile);

    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();
    ASSERT_TRUE(waitForEnd(qnd_, kStartUpLimit_ms)) << diagnosis();
    EXPECT_EQ(qnd_.process().exitStatus(), QProcess::NormalExit) << diagnosis();
    EXPECT_NE(qnd_.process().exitCode(), 0) << diagnosis();
    EXPECT_TRUE(output().contains(QStringLiteral("QND is already running for this home folder")))
        << diagnosis();
    EXPECT_EQ(cameForward, 1);
    EXPECT_TRUE(stateOf(month) == monthBefore);
    EXPECT_TRUE(stateOf(settingsFile) == settingsBefore);
    EXPECT_EQ(sim_.stat(QStringLiteral("connections")), 0);
}

TEST_F(QND2Lifecycle, AStaleLockIsTakenOverAndTheRunningOneComesForwardForASecond) {
    const QString home = makeScratchFolder(QStringLiteral("qnd2-stale-home"));
    // The lock of a QND2 that crashed: its process is gone.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    ASSERT_TRUE(writeFile(
        home + QStringLiteral("/Library/QNDData/QND2.lock"),
        QByteArray::number(pid) + "\nQND2\n" + QSysInfo::machineHostName().toUtf8() + '\n'));

    ASSERT_TRUE(startSimulator({}));
    ASSERT_TRUE(writeSettings(home, quietSettings()));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();
    ASSERT_TRUE(pollUntil([&] { return output().contains(QLatin1String("QND is running...")); },
                          kStartUpLimit_ms))
        << diagnosis();
    // The crashed one had made the data folder.
    EXPECT_FALSE(output().contains(kMadeDataFolder)) << diagnosis();

    QND2Run second;
    ASSERT_TRUE(second.start(home));
    ASSERT_TRUE(waitForEnd(second, kStartUpLimit_ms)) << diagnosis(second);
    EXPECT_NE(second.process().exitCode(), 0) << diagnosis(second);
    EXPECT_TRUE(
        second.output().contains(QStringLiteral("Its window has been brought to the front.")))
        << diagnosis(second);
    EXPECT_TRUE(pollUntil([&] { return output().contains(kCameForward); }, kStartUpLimit_ms))
        << diagnosis();
    EXPECT_TRUE(qnd_.running()) << diagnosis();
}

}  // namespace
}  // namespace qnd::test
