// The relauncher: how the program starts and stops it (with a stand-in script in a
// scratch install tree), and the relauncher we ship starting a short-lived dummy
// program again exactly once after the process it watches has ended.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "core/decoder_fixture.h"
#include "core/tools/QNDToolManager.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using namespace decoder_test;
using clocklog_test::ScopedSetting;

namespace {

// Starts and stops a helper script through the tool manager, then runs the shipped script against
// real processes. In the first part a shell script in a scratch install writes its arguments to a
// file and sleeps, so the command line, the log and the console can be compared. In the second
// part a fixture holds a sleeping process to watch and a dummy program that adds a line to a
// marker file at each start. Those tests wait for the script's message on its error stream before
// they end anything, and then read the marker file.
TEST(KickerTest, StartsOnlyWhenAskedAndOnceAndStopsOnQuit) {
    ScratchInstall install;
    MemoryLog log;
    const QString record =
        qnd::test::makeScratchFolder(QStringLiteral("kicker")) + QStringLiteral("/args.txt");
    // The script writes each argument and then its working folder, each followed by a bar, and
    // ends the line. With exec the sleep takes over the shell's process, so the process that the
    // manager started is the one that sleeps; a sleep run as a child of the shell could outlive
    // it.
    writeShellTool(install.shareDir(), QStringLiteral("reboot_qnd.py"),
                   QStringLiteral("printf '%s|' \"$@\" \"$(pwd)\" >> '%1'\necho >> '%1'\n"
                                  "exec sleep 1000\n")
                       .arg(record));
    QNDToolManager tools;
    tools.setLogManager(&log.log);
    clocklog_test::ConsoleCapture console;

    {
        // The block ends this override before the next one for the same key begins.
        ScopedSetting kicker(QStringLiteral("kicker"), "NO");
        tools.launchKicker();
        EXPECT_FALSE(tools.isKickerRunning());
        EXPECT_FALSE(log.contains(QStringLiteral("Launching kicker")));
    }
    ScopedSetting kicker(QStringLiteral("kicker"), "YES");
    tools.launchKicker();
    tools.launchKicker();  // one runs already
    ASSERT_TRUE(tools.isKickerRunning());
    // The stand-in writes its arguments and then the line's end: wait for the whole line.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return qnd::test::readFile(record).endsWith('\n'); }));
    // Joining with a bare line end as the last element puts a bar after the folder too, just as
    // the script prints it. The folder is compared in its canonical form, with symbolic links
    // resolved.
    EXPECT_EQ(QString::fromUtf8(qnd::test::readFile(record)),
              QStringList({QCoreApplication::applicationFilePath(), QStringLiteral("--pid"),
                           QString::number(QCoreApplication::applicationPid()),
                           QDir(install.shareDir()).canonicalPath(), QStringLiteral("\n")})
                  .join(u'|'));
    // Three launches were asked for, one with the setting off and two with it on, and one start is
    // logged.
    EXPECT_EQ(log.sink.text.count(QStringLiteral("Launching kicker")), 1);
    EXPECT_TRUE(console.lines().contains(QStringLiteral("Launching QND kicker")));

    tools.quitKicker();
    EXPECT_FALSE(tools.isKickerRunning());
    // Nothing runs any more, so this second call must not log another stop.
    tools.quitKicker();
    EXPECT_EQ(log.sink.text.count(QStringLiteral("Quitting kicker")), 1);
    EXPECT_TRUE(console.lines().contains(QStringLiteral("Quitting QND kicker")));
}

// The scratch install has no script here, so the start fails even though the setting asks for it.
// The log must name the full path that was tried.
TEST(KickerTest, AMissingScriptIsLogged) {
    ScratchInstall install;
    MemoryLog log;
    ScopedSetting kicker(QStringLiteral("kicker"), "YES");
    QNDToolManager tools;
    tools.setLogManager(&log.log);
    tools.launchKicker();
    EXPECT_FALSE(tools.isKickerRunning());
    EXPECT_TRUE(log.contains(QStringLiteral("Couldn't start the relauncher ") + install.shareDir() +
                             QStringLiteral("/reboot_qnd.py")));
}

// ---- The shipped relauncher ----

bool processEnded(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Without an entry under /proc the process is gone.
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may hold a closing one itself, so the last one in
    // the text marks its end.
    const qsizetype close = text.lastIndexOf(')');
    // The state letter comes two places after the parenthesis: in "12 (sleep) Z" the parenthesis
    // is at 9 and the letter at 11. Z is a process that has ended but has not been collected by
    // its parent, so its entry is still there. Text too short to hold a state counts as ended as
    // well.
    return close < 0 || close + 2 >= text.size() || text.at(close + 2) == 'Z';
}

/// Waits until the process has said `text` on its error stream.
bool waitForErrorLine(QProcess& process, const QByteArray& text) {
    QByteArray said;
    return qnd::test::waitUntil([&] {
        // The message may arrive in pieces, so they are gathered before the search. What is read
        // here is taken off the stream and a later call will not see it.
        said += process.readAllStandardError();
        return said.contains(text);
    });
}

// Gives each test a process to watch, a dummy program to be started and a marker file with one
// line for each start. The relauncher itself is started by the tests.
class RelauncherTest : public ::testing::Test {
protected:
    RelauncherTest() {
        const QString folder = qnd::test::makeScratchFolder(QStringLiteral("relaunch"));
        marker = folder + QStringLiteral("/starts.txt");
        // The arguments go into the line, so the marker shows what the dummy was started with as
        // well as how often.
        dummy = writeShellTool(folder, QStringLiteral("dummy"),
                               QStringLiteral("echo \"started $*\" >> '%1'\n").arg(marker));
        // The sleep is far longer than a test, so the process ends when a test kills it. It has to
        // be running before the arguments are built, because processId() is 0 otherwise.
        watched.start(QStringLiteral("sleep"), {QStringLiteral("1000")});
        watched.waitForStarted();
    }
    ~RelauncherTest() override {
        // A test that stops at a failed assertion can leave either process running. Waiting after
        // the kill collects it before the QProcess members are destroyed.
        for (QProcess* p : {&watched, &relauncher}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }
    // The script's own path comes first, so tests that pass the program to start() separately drop
    // it with mid(1). The extra arguments come last, which lets a caller end the options with
    // "--".
    QStringList relauncherArguments(const QStringList& extra) const {
        return QStringList{script(),
                           dummy,
                           QStringLiteral("--pid"),
                           QString::number(watched.processId()),
                           QStringLiteral("--delay"),
                           QStringLiteral("0"),
                           QStringLiteral("--interval"),
                           QStringLiteral("0.05")} +
               extra;
    }
    static QString script() { return QNDToolManager::kickerScriptPath(); }
    // Each line ends with a line end, so the split leaves an empty piece at the back, which is
    // skipped: "started \n" counts as one start.
    QStringList starts() const {
        return QString::fromUtf8(qnd::test::readFile(marker)).split(u'\n', Qt::SkipEmptyParts);
    }

    QString marker;
    QString dummy;
    QProcess watched;
    QProcess relauncher;
};

TEST_F(RelauncherTest, StartsTheProgramOnceAfterTheWatchedProcessEnds) {
    // The script is started directly and not through an interpreter, so it needs its executable
    // bit.
    ASSERT_TRUE(QFileInfo(script()).isExecutable()) << script().toStdString();
    // What follows "--" is meant for the dummy, so "-x" must reach it and not be read as an option
    // of the relauncher.
    relauncher.start(script(), relauncherArguments({QStringLiteral("--"), QStringLiteral("-x"),
                                                    QStringLiteral("y")})
                                   .mid(1));
    ASSERT_TRUE(relauncher.waitForStarted());
    // The watched process may be killed only once the relauncher says that it is waiting; before
    // that the kill would race with its start.
    ASSERT_TRUE(waitForErrorLine(relauncher, "reboot_qnd: waiting for process"));
    watched.kill();
    // This also collects the killed process. Until then its id would still exist as a zombie.
    ASSERT_TRUE(watched.waitForFinished());

    ASSERT_TRUE(relauncher.waitForFinished(20000));
    EXPECT_EQ(relauncher.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(relauncher.exitCode(), 0);
    // The relauncher may be gone before the dummy has written its line, so the marker is polled.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !starts().isEmpty(); }));
    EXPECT_EQ(starts(), QStringList({QStringLiteral("started -x y")}));
}

TEST_F(RelauncherTest, WatchesItsParentWhenGivenNoProcess) {
    // A parent that starts the relauncher, says its id, and ends when its input closes.
    QProcess parent;
    // The id is flushed because Python holds back output to a pipe, and the test would otherwise
    // wait for it while the parent waits for its input to close. No --pid is given, so the process
    // to watch is this parent.
    parent.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import subprocess, sys\n"
                                 "p = subprocess.Popen(sys.argv[1:])\n"
                                 "print(p.pid, flush=True)\n"
                                 "sys.stdin.read()\n"),
                  script(), dummy, QStringLiteral("--delay"), QStringLiteral("0"),
                  QStringLiteral("--interval"), QStringLiteral("0.05")});
    ASSERT_TRUE(parent.waitForStarted());
    while (!parent.canReadLine()) ASSERT_TRUE(parent.waitForReadyRead(20000));
    const qint64 relauncherPid = parent.readLine().trimmed().toLongLong();
    ASSERT_GT(relauncherPid, 0);
    // The relauncher inherits the parent's error stream, so its message arrives through the
    // parent's QProcess.
    ASSERT_TRUE(waitForErrorLine(parent, "reboot_qnd: waiting for process"));
    EXPECT_TRUE(starts().isEmpty());

    parent.closeWriteChannel();
    ASSERT_TRUE(parent.waitForFinished(20000));
    // The relauncher is the parent's child and has no QProcess here, so its end is read from
    // /proc.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return processEnded(relauncherPid); }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !starts().isEmpty(); }));
    // Without arguments nothing follows the word, but the blank before them stays.
    EXPECT_EQ(starts(), QStringList({QStringLiteral("started ")}));
}

TEST_F(RelauncherTest, StoppedFirstItStartsNothing) {
    relauncher.start(script(), relauncherArguments({}).mid(1));
    ASSERT_TRUE(relauncher.waitForStarted());
    ASSERT_TRUE(waitForErrorLine(relauncher, "reboot_qnd: waiting for process"));
    relauncher.terminate();
    ASSERT_TRUE(relauncher.waitForFinished(20000));
    // A normal exit means that the script dealt with the terminate signal and ended by itself; a
    // process killed by the signal would be reported as crashed.
    EXPECT_EQ(relauncher.exitStatus(), QProcess::NormalExit);
    // The watched process ends only after the relauncher is gone, so nothing is left to start the
    // dummy.
    watched.kill();
    watched.waitForFinished();
    EXPECT_TRUE(starts().isEmpty());
}

}  // namespace
