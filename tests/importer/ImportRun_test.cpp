// Import runs of real python3 scripts through the whole importer, offscreen: the log
// file's bytes, the window at the end, aborts, bursts of output, the arguments the
// script gets, the refusals with their exit codes, and the shipped stand-in script.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtGlobal>
#include <cstdint>

#include "importer/ImporterPaths.h"
#include "importer/importer_fixture.h"
#include "importer/windows/FileSelectWindow.h"
#include "importer/windows/ImportWindow.h"
#include "importer/windows/LogWindow.h"
#include "support/CaseNames.h"
#include "support/HostileEntries.h"
#include "support/TestSupport.h"

namespace qnd::importer::test {
namespace {

using qnd::test::PrintTo;

// Compared byte for byte, line end included. The command line follows it directly in the log.
const QByteArray kStart = "----------- START OF IMPORT -----------\n";
// Closes the log of finished and aborted runs alike; a run that was refused for want of a script
// has none.
const QByteArray kEnd = "----------- END OF IMPORT -----------\n";

// Reads the label as it stands at the call, so output must have been polled before this is asked.
QString labelText(const ImportWindow& window, const char* name) {
    return window.label(name)->text();
}

TEST_F(ImporterTest, NormalRunLogsStartCommandOutputAndEnd) {
    useScript(QStringLiteral("tiny.py"));
    const QString data = work + QStringLiteral("/data.dat");
    ASSERT_TRUE(qnd::test::writeFile(data, "x"));
    importFile(data);
    ImportWindow& window = importWindow();
    // Polled only once the script is gone: its output comes whole with the completion.
    ASSERT_TRUE(waitForChildGone());
    ASSERT_TRUE(runToEnd());

    // There is no blank line before the end line here: output that arrives with the completion
    // gets no added line end, unlike a chunk polled while the script runs.
    EXPECT_EQ(logFileBytes(), kStart + commandLine(data) + "\n" +
                                  "TOTALFILES: 2\nFILECOUNT: 1\nFILENAME: a.dat\nFILECOUNT: 2\n"
                                  "FILENAME: b.dat\nSTATUS: done\n" +
                                  kEnd);
    EXPECT_EQ(labelText(window, "FileCount_StaticText"), QStringLiteral("File 2 of 2"));
    EXPECT_EQ(labelText(window, "File_StaticText"), QStringLiteral("b.dat"));
    EXPECT_EQ(labelText(window, "Status_StaticText"), QStringLiteral("STATUS: done"));
    EXPECT_EQ(labelText(window, "ImportFinishedText"), QStringLiteral("Import Finished"));
    EXPECT_TRUE(window.label("ImportFinishedText")->isVisibleTo(&window));
    // The last count alone would give 100 × 1 / 2 = 50; the normal end takes the bar to 100.
    EXPECT_EQ(window.progressBar()->value(), 100);
    EXPECT_FALSE(window.abortButton()->isEnabled());
    EXPECT_TRUE(window.quitButton()->isEnabled());
    // The end of a run does not quit the program. That is left to the Quit button.
    EXPECT_TRUE(host.exits.isEmpty());

    window.quitButton()->click();
    // The host only records the exit code, so the test goes on and can look at the window
    // afterwards.
    EXPECT_EQ(host.exits, QList<int>{0});
    // A disabled button ignores clicks, so a second click cannot ask for another exit.
    EXPECT_FALSE(window.quitButton()->isEnabled());
}

TEST_F(ImporterTest, AbortEndsTheScriptKeepsTheBarAndLogsTheEnd) {
    useScript(QStringLiteral("until_aborted.py"));
    const QString data = work + QStringLiteral("/data.dat");
    importFile(data);
    ImportWindow& window = importWindow();
    // The timer is fired by hand on each pass, as nothing else polls the script's output here. A
    // bar of 25 is 100 × (2 − 1) / 4, so both the total and the count have been read and the
    // script is known to be running.
    ASSERT_TRUE(qnd::test::waitUntil([&] {
        timer->fire();
        return window.progressBar()->value() == 25;
    }));
    // Abort and Quit are enabled in turn: during a run only Abort works, after it only Quit.
    EXPECT_TRUE(window.abortButton()->isEnabled());
    EXPECT_FALSE(window.quitButton()->isEnabled());

    window.abortButton()->click();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(labelText(window, "ImportFinishedText"), QStringLiteral("IMPORT ABORTED"));
    EXPECT_EQ(window.progressBar()->value(), 25);
    EXPECT_TRUE(window.quitButton()->isEnabled());
    // The empty line is the line end the log adds after a polled chunk, on top of the script's
    // own. There is just one, so both lines are expected in a single chunk.
    EXPECT_EQ(logFileBytes(),
              kStart + commandLine(data) + "\n" + "TOTALFILES: 4\nFILECOUNT: 2\n\n" + kEnd);
    EXPECT_TRUE(waitForChildGone());
}

TEST_F(ImporterTest, AScriptThatIgnoresTheAbortIsKilledAfterTheGrace) {
    // Set before importFile() starts the run that is to use it.
    kill_grace_ms = 100;
    useScript(QStringLiteral("ignores_term.py"));
    importFile(work);
    ImportWindow& window = importWindow();
    // A status text proves that the script itself is running, so the abort does not merely catch
    // an interpreter still starting up.
    ASSERT_TRUE(qnd::test::waitUntil([&] {
        timer->fire();
        return !labelText(window, "Status_StaticText").isEmpty();
    }));
    window.abort();
    ASSERT_TRUE(runToEnd());
    // The window reaching its end does not by itself show that the process is gone, so that is
    // checked apart.
    EXPECT_TRUE(waitForChildGone());
}

// Nothing polls after the close: the exit code and the end line must both be there as soon as
// close() returns, because the window has no later chance to write them.
TEST_F(ImporterTest, ClosingTheImportWindowDuringARunAbortsItLogsTheEndAndQuits) {
    useScript(QStringLiteral("until_aborted.py"));
    importFile(work);
    ImportWindow& window = importWindow();
    ASSERT_TRUE(window.close());
    EXPECT_EQ(host.exits, QList<int>{0});
    EXPECT_TRUE(logFileBytes().endsWith(kEnd));
    EXPECT_TRUE(waitForChildGone());
}

TEST_F(ImporterTest, BurstsOfOutputAreFollowedWhole) {
    useScript(QStringLiteral("bursts.py"));
    importFile(work);
    ImportWindow& window = importWindow();
    ASSERT_TRUE(runToEnd());

    // The script's output is rebuilt here line by line, so this loop and bursts.py must be changed
    // together.
    QByteArray expected = "TOTALFILES: 1000\n";
    for (int n = 1; n <= 1000; ++n) {
        // FILECOUNT lines end in CR LF and the rest in LF, and the log must keep the CR. The
        // number in the name is padded to four digits: 7 gives file-0007.dat.
        expected += QStringLiteral("FILECOUNT: %1\r\nFILENAME: file-%2.dat\n")
                        .arg(n)
                        .arg(n, 4, 10, QLatin1Char('0'))
                        .toUtf8();
        // Every tenth file is damaged, 1000 / 10 = 100 in all, the number the error label must
        // show.
        if (n % 10 == 0)
            expected += QStringLiteral("ERROR: file-%1.dat is damaged\n")
                            .arg(n, 4, 10, QLatin1Char('0'))
                            .toUtf8();
        // Every fourth file is backed up, 1000 / 4 = 250 in all.
        if (n % 4 == 0) {
            expected +=
                QStringLiteral("BACKUP: file-%1.dat\n").arg(n, 4, 10, QLatin1Char('0')).toUtf8();
        }
        expected += QStringLiteral("STATUS: read file %1\n").arg(n).toUtf8();
    }
    // However the pipe cut it, the file holds every byte in order, with nothing between
    // them but the line end the log adds after each chunk.
    const QByteArray log = logFileBytes();
    const QByteArray head = kStart + commandLine(work) + "\n";
    ASSERT_TRUE(log.startsWith(head));
    ASSERT_TRUE(log.endsWith(kEnd));
    // Cuts off the start line, the command line and the end line, leaving the output with its
    // added line ends.
    const QByteArray chunks = log.mid(head.size(), log.size() - head.size() - kEnd.size());
    qsizetype matched = 0;
    int added_line_ends = 0;
    // Walks the log once and takes each byte as the script's own where it fits. If a chunk was cut
    // just before a line end, the log holds two in a row: the first is matched and the second
    // counts as added, so the totals come out the same either way.
    for (const char byte : chunks) {
        // The bound comes first, as an added line end may follow the last expected byte, where
        // at() must not be called.
        if (matched < expected.size() && byte == expected.at(matched)) {
            ++matched;
        } else {
            ASSERT_EQ(byte, '\n') << "at output byte " << matched;
            ++added_line_ends;
        }
    }
    // A lost byte would leave this short; the loop alone only rules out foreign bytes.
    EXPECT_EQ(matched, expected.size());
    // Shows that some output was polled during the run, since output that comes with the
    // completion gets no added line end.
    EXPECT_GE(added_line_ends, 1);

    EXPECT_EQ(labelText(window, "FileCount_StaticText"), QStringLiteral("File 1000 of 1000"));
    EXPECT_EQ(labelText(window, "File_StaticText"), QStringLiteral("file-1000.dat"));
    EXPECT_EQ(labelText(window, "Status_StaticText"), QStringLiteral("STATUS: read file 1000"));
    EXPECT_EQ(labelText(window, "NumberOfErrors_StaticText"), QStringLiteral("100"));
    EXPECT_EQ(labelText(window, "BackedUpFiles_StaticText"), QStringLiteral("250"));
    // The last count gives 100 × 999 / 1000 = 99 after cutting; the last step to 100 comes from
    // the normal end.
    EXPECT_EQ(window.progressBar()->value(), 100);
}

TEST_F(ImporterTest, AScriptsTracebackReachesTheLog) {
    useScript(QStringLiteral("traceback.py"));
    importFile(work);
    ASSERT_TRUE(runToEnd());
    const QByteArray log = logFileBytes();
    // Python writes tracebacks to its error stream, so this shows that stream is read as well as
    // standard output.
    EXPECT_TRUE(log.contains("Traceback (most recent call last)")) << log.constData();
    EXPECT_TRUE(log.contains("ValueError: the fixture broke on purpose")) << log.constData();
    EXPECT_TRUE(app().logWindow()->text().contains(
        QStringLiteral("ValueError: the fixture broke on purpose")));
    // A script that fails by itself still ends normally for the bar; only an abort leaves it where
    // it was.
    EXPECT_EQ(importWindow().progressBar()->value(), 100);
}

// The name serves twice: as part of the path given to the script and as the only entry the folder
// may hold afterwards.
struct PathCase {
    const char* name;
    QString file_name;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// beside the one ImporterTest already has.
class ScriptArguments : public ImporterTest, public ::testing::WithParamInterface<PathCase> {};

// The chosen path reaches the script as one argument, never read by a shell: nothing in
// it runs, and the script sees it byte for byte.
TEST_P(ScriptArguments, ThePathArrivesWholeAndRunsNothing) {
    // This script reports its arguments through the protocol: the path appears in the file label
    // and the number of arguments as the total.
    useScript(QStringLiteral("argv.py"));
    const QString folder = work + QStringLiteral("/data");
    const QString path = folder + QLatin1Char('/') + GetParam().file_name;
    ASSERT_TRUE(qnd::test::writeFile(path, "x"));
    importFile(path);
    ASSERT_TRUE(runToEnd());
    ImportWindow& window = importWindow();
    EXPECT_EQ(labelText(window, "File_StaticText"), path);
    // The path, then the units the file is read in (it names none).
    EXPECT_EQ(labelText(window, "FileCount_StaticText"),
              QStringLiteral("File 0 of %1").arg(1 + metricUnitArguments().size()));
    // Had a shell read the name, "touch ran" would leave a file called ran in its working folder.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/ran")));
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/ran")));
    // An exact listing also catches a file made under some other name.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{GetParam().file_name});
}

INSTANTIATE_TEST_SUITE_P(
    Names, ScriptArguments,
    ::testing::Values(PathCase{"Blanks", QStringLiteral("my  data file.dat")},
                      PathCase{"Quotes", QStringLiteral("it's \"quoted\".dat")},
                      PathCase{"CommandSubstitution", QStringLiteral("$(touch ran).dat")},
                      PathCase{"Backquotes", QStringLiteral("`touch ran`.dat")},
                      PathCase{"Semicolon", QStringLiteral("x; touch ran; .dat")},
                      PathCase{"LeadingDash", QStringLiteral("-c import os")},
                      PathCase{"NonAscii", QStringLiteral("m\u00e9t\u00e9o \u2603.dat")}));

TEST_F(ImporterTest, AFolderGoesToTheScriptWithoutItsSlash) {
    useScript(QStringLiteral("argv.py"));
    // The blank, the semicolon and the command substitution put a folder's name to the same test
    // as a file's.
    const QString folder = work + QStringLiteral("/a folder; $(touch ran)");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Queued before selectFolder(), which takes it as the user's choice.
    host.answers.push_back(folder + QLatin1Char('/'));
    app().fileSelectWindow()->selectFolder();
    // The field keeps the path as chosen; the slash is dropped only on the way to the script.
    EXPECT_EQ(app().fileSelectWindow()->fileNameField()->text(), folder + QLatin1Char('/'));
    app().fileSelectWindow()->importChosen();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(labelText(importWindow(), "File_StaticText"), folder);
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/ran")));
}

// The state in which a run is asked for: no script to run, a script still running, or one that has
// ended without its completion being polled.
enum class Refusal { NoScript, AlreadyRunning, TwoCommands };

// Each refusal has its own exit code, so whoever started the program can tell them apart.
struct RefusalCase {
    const char* name;
    Refusal refusal;
    QString message;
    int code;
};

class Refusals : public ImporterTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, ShowTheirMessageAndEndWithTheirCode) {
    const RefusalCase& c = GetParam();
    if (c.refusal != Refusal::NoScript) useScript(QStringLiteral("until_aborted.py"));
    // TwoCommands passes through both calls and the later one holds, because that case needs a
    // script that ends by itself.
    if (c.refusal == Refusal::TwoCommands) useScript(QStringLiteral("tiny.py"));
    importFile(work);
    ImportWindow& window = importWindow();
    if (c.refusal == Refusal::TwoCommands) {
        // The first script is gone but its completion not yet polled: still in progress.
        ASSERT_TRUE(waitForChildGone());
    }
    // With no script, importFile() is itself refused. The other two need a first run that is
    // accepted, shown by the empty exits, before a second Run() can be turned down.
    if (c.refusal != Refusal::NoScript) {
        ASSERT_TRUE(host.exits.isEmpty());
        window.Run();
    }
    // Whole lists are compared, so a second message or exit would fail too.
    EXPECT_EQ(host.messages, QStringList{c.message});
    EXPECT_EQ(host.exits, QList<int>{c.code});
    if (c.refusal == Refusal::NoScript) {
        // The start line was written at the choice; no run, so no end line.
        EXPECT_EQ(logFileBytes(), kStart);
        // A refused run must not leave the window polling for a script that was never started.
        EXPECT_FALSE(window.timerActive());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Refusals,
    ::testing::Values(RefusalCase{"NoScript", Refusal::NoScript,
                                  QStringLiteral("No working scripts in application!!"), 1},
                      RefusalCase{"AlreadyRunning", Refusal::AlreadyRunning,
                                  QStringLiteral("Scripts already running?!"), 2},
                      RefusalCase{"TwoCommands", Refusal::TwoCommands,
                                  QStringLiteral("Two commands executed at the same time!"), 3}));

TEST_F(ImporterTest, AnInterpreterThatCannotStartEndsTheRunWithAnError) {
    useScript(QStringLiteral("tiny.py"));
    const QByteArray saved_path = qgetenv("PATH");
    // The folder does not exist, so python3 cannot be found on this path.
    qputenv("PATH", (work + QStringLiteral("/no-programs-here")).toLocal8Bit());
    importFile(work);
    // Put back before the ASSERT below, which leaves the test at once on failure and would
    // otherwise keep the broken PATH for the tests after it.
    qputenv("PATH", saved_path);
    ASSERT_TRUE(runToEnd());
    ImportWindow& window = importWindow();
    EXPECT_TRUE(labelText(window, "Status_StaticText")
                    .startsWith(QStringLiteral("ERROR: could not start python3")));
    // A failed start is shown and counted like an ERROR line from a script, and the run still gets
    // its end line.
    EXPECT_EQ(labelText(window, "NumberOfErrors_StaticText"), QStringLiteral("1"));
    EXPECT_TRUE(logFileBytes().endsWith(kEnd));
}

TEST_F(ImporterTest, LogFileThatCannotBeOpenedIsReportedOnceAndTheRunGoesOn) {
    useScript(QStringLiteral("bursts.py"));
    // A folder where the log file should be.
    ASSERT_TRUE(QDir().mkpath(log_path));
    importFile(work);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(importWindow().progressBar()->value(), 100);
    // The message may come only after the run has ended, so it is waited for rather than expected
    // at once.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !host.messages.isEmpty(); }));
    // Gives a second message still in the queue the chance to show itself before they are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages.first().contains(QStringLiteral("importer_log.txt")));
    // The log window does not depend on the file: it holds the output up to the last line.
    EXPECT_TRUE(app().logWindow()->text().contains(QStringLiteral("STATUS: read file 1000")));
    EXPECT_TRUE(host.exits.isEmpty());
}

TEST_F(ImporterTest, TheLogFileLivesUnderTheHomeAndIsAppendedRunAfterRun) {
    EXPECT_EQ(logFilePath(QStringLiteral("/home/u")),
              QStringLiteral("/home/u/Library/Application Support/QNDImporter/importer_log.txt"));
    ASSERT_TRUE(qnd::test::writeFile(log_path, "an earlier run\n"));
    useScript(QStringLiteral("tiny.py"));
    importFile(work);
    ASSERT_TRUE(runToEnd());
    // The start line follows the old text directly, so the file was neither emptied nor given a
    // separator.
    EXPECT_TRUE(logFileBytes().startsWith("an earlier run\n" + kStart));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/importer_log.txt")));
}

// The program as shipped: its import script found beside the executable, run over a
// folder by the real 200-ms timer: one file imported, one it cannot read, a sub-folder
// left alone.
TEST_F(ImporterTest, TheShippedScriptImportsAFolderEndToEnd) {
    // With the real timer nothing is fired by hand: the test waits until the window's own timer
    // stops, which marks the end of the run.
    real_timer = true;
    script = scriptPath(QCoreApplication::applicationDirPath());
    ASSERT_TRUE(QFile::exists(script)) << qPrintable(script);
    const QString folder = work + QStringLiteral("/month files");
    ASSERT_TRUE(qnd::test::writeFile(folder + QStringLiteral("/b.dat"), "bbbb"));
    ASSERT_TRUE(qnd::test::writeFile(folder + QStringLiteral("/a.csv"),
                                     "Time,Temperature\n2024-03-05 10:00,12.5\n"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/nested")));
    host.answers.push_back(folder);
    app().fileSelectWindow()->selectFolder();
    app().fileSelectWindow()->importChosen();
    ImportWindow& window = importWindow();
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !window.timerActive(); }, 30000));

    // Two and not three: the sub-folder is left out of the total as well as out of the log.
    EXPECT_EQ(labelText(window, "FileCount_StaticText"), QStringLiteral("File 2 of 2"));
    EXPECT_EQ(labelText(window, "File_StaticText"), QStringLiteral("b.dat"));
    EXPECT_TRUE(labelText(window, "Status_StaticText")
                    .startsWith(QStringLiteral("STATUS: done: 1 minutes imported")))
        << qPrintable(labelText(window, "Status_StaticText"));
    EXPECT_EQ(labelText(window, "NumberOfErrors_StaticText"), QStringLiteral("1"));
    EXPECT_EQ(window.progressBar()->value(), 100);
    const QByteArray log = logFileBytes();
    EXPECT_TRUE(log.contains("FILENAME: a.csv\n")) << log.constData();
    EXPECT_TRUE(log.contains("ERROR: b.dat line 1: ")) << log.constData();
    // b.dat was written first, yet a.csv is read first, so the order does not follow the order of
    // creation.
    EXPECT_LT(log.indexOf("FILENAME: a.csv"), log.indexOf("FILENAME: b.dat"));
    EXPECT_FALSE(log.contains("nested"));
    EXPECT_TRUE(log.endsWith(kEnd));
    // The sample is dated 2024-03-05, hence the folder 2024 and the leading 3; no other location
    // was chosen, so it goes to Location1.
    EXPECT_TRUE(QFile::exists(QDir::homePath() +
                              QStringLiteral("/Library/QNDData/Location1/2024/3_QND_Data.qn2")));
}

// A pipe would hold the script for good and /dev/zero would be read without end: each
// such entry, and one far larger than an import file, is an error saying why, and the
// files beside them are imported.
TEST_F(ImporterTest, TheShippedScriptSkipsPipesDevicesAndOversizeFilesWithTheReason) {
    real_timer = true;
    script = scriptPath(QCoreApplication::applicationDirPath());
    const QString folder = work + QStringLiteral("/odd entries");
    ASSERT_TRUE(qnd::test::writeFile(folder + QStringLiteral("/a.csv"),
                                     "Time,Temperature\n2024-03-05 10:00,12.5\n"));
    // 256 × 2^20 is 268435456 bytes, so one byte more is the smallest size that breaks the 256 MB
    // limit.
    const qnd::test::HostileEntries made = qnd::test::makeHostileEntries(
        folder, QStringLiteral("x.csv"), (std::int64_t{256} << 20) + 1);
    // Without the pipe the counts below would not hold, so the test stops here if it could not be
    // made.
    ASSERT_FALSE(made.pipe.isEmpty());
    importFile(folder);
    ImportWindow& window = importWindow();
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !window.timerActive(); }, 30000));

    // Skipped entries still count as files: a.csv, the pipe, the device and the oversize file make
    // four, and three of them are errors.
    EXPECT_EQ(labelText(window, "FileCount_StaticText"), QStringLiteral("File 4 of 4"));
    EXPECT_EQ(labelText(window, "NumberOfErrors_StaticText"), QStringLiteral("3"));
    const QByteArray log = logFileBytes();
    EXPECT_TRUE(log.contains("STATUS: a.csv: 1 minutes imported")) << log.constData();
    for (const char* line : {"ERROR: pipe-x.csv: skipped: it is a named pipe, not a regular file\n",
                             "ERROR: zero-x.csv: skipped: it is a character device, not a regular "
                             "file\n",
                             "ERROR: huge-x.csv: skipped: it is larger than the 256 MB such a file "
                             "may be\n"}) {
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.constData();
    }
    EXPECT_TRUE(log.endsWith(kEnd));
}

TEST_F(ImporterTest, TheShippedScriptReportsAMissingPath) {
    real_timer = true;
    script = scriptPath(QCoreApplication::applicationDirPath());
    // Nothing was written at this path. The run starts all the same, and the missing file comes
    // back as an ordinary ERROR line.
    importFile(work + QStringLiteral("/gone.dat"));
    ImportWindow& window = importWindow();
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !window.timerActive(); }, 30000));
    EXPECT_EQ(labelText(window, "NumberOfErrors_StaticText"), QStringLiteral("1"));
    EXPECT_TRUE(labelText(window, "Status_StaticText").startsWith(QStringLiteral("ERROR: ")));
}

}  // namespace
}  // namespace qnd::importer::test
