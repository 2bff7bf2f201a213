// The importer under scripts that misbehave: output without end and a line without
// end stay within the caps (with a note in the log), and a script, its own children
// included, ends whenever the importer does.

#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <csignal>
#include <functional>

#include "importer/StopSignals.h"
#include "importer/importer_fixture.h"
#include "importer/windows/ImportWindow.h"
#include "importer/windows/LogWindow.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace qnd::importer::test {
namespace {

using qnd::test::PrintTo;

const QByteArray kEnd = "----------- END OF IMPORT -----------\n";

// Gone, or a zombie nobody waits for any more: either way no longer running.
bool processGone(qint64 pid) {
    const QByteArray stat = qnd::test::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty()) return true;
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && stat.mid(close + 2, 1) == "Z";
}

class ScriptLimits : public ImporterTest {
protected:
    ScriptLimits() {
        caps.line_bytes = 4096;
        caps.window_bytes = 64 * 1024;
        caps.file_bytes = 256 * 1024;
    }
    // Steps the run until `done`, checking after every poll that what is held of a line
    // never passes its cap.
    bool stepUntil(const std::function<bool()>& done) {
        ImportWindow& window = importWindow();
        return qnd::test::waitUntil([&] {
            timer->fire();
            max_pending = std::max(max_pending, window.state().pending().size());
            return done();
        });
    }
    qsizetype max_pending = 0;
};

TEST_F(ScriptLimits, EndlessOutputStaysUnderTheWindowAndFileCaps) {
    useScript(QStringLiteral("endless.py"));
    importFile(work);
    ImportWindow& window = importWindow();
    // Well past both caps: the file's note is written once the cap is reached.
    ASSERT_TRUE(
        stepUntil([&] { return logFileBytes().contains("(The log file keeps the first"); }));
    for (int i = 0; i < 20; ++i) timer->fire();
    EXPECT_TRUE(window.label("Status_StaticText")
                    ->text()
                    .contains(QRegularExpression(QStringLiteral("^STATUS: line \\d+ of a"))));

    window.abort();
    ASSERT_TRUE(runToEnd());
    const QByteArray log = logFileBytes();
    // The start line, the command and the note beside the capped output.
    EXPECT_LE(log.size(), caps.file_bytes + 1024);
    EXPECT_EQ(log.count("(The log file keeps the first 262144 bytes"), 1);
    EXPECT_TRUE(log.endsWith(kEnd));
    const QString shown = app().logWindow()->text();
    EXPECT_LE(shown.size(), caps.window_bytes + 1024);
    EXPECT_EQ(shown.count(QStringLiteral("(The log window shows the first 65536 bytes")), 1);
    EXPECT_LE(max_pending, caps.line_bytes);
    EXPECT_TRUE(waitForChildGone());
}

TEST_F(ScriptLimits, ALineWithoutEndIsCutToItsStartAndTheLinesAfterItStillAct) {
    useScript(QStringLiteral("no_newline.py"));
    importFile(work);
    ImportWindow& window = importWindow();
    ASSERT_TRUE(stepUntil([&] { return !window.timerActive(); }));

    EXPECT_LE(max_pending, caps.line_bytes);
    // The start of the long line was acted on, and the protocol went on after it.
    EXPECT_EQ(window.label("Status_StaticText")->text(),
              QStringLiteral("STATUS: ") + QString(caps.line_bytes - 8, QLatin1Char('x')));
    EXPECT_EQ(window.label("FileCount_StaticText")->text(), QStringLiteral("File 2 of 3"));
    EXPECT_EQ(window.label("File_StaticText")->text(), QStringLiteral("after.dat"));
    const QByteArray log = logFileBytes();
    EXPECT_EQ(log.count("(A line of the script's output was longer than 4096 bytes: only its "
                        "start was read.)"),
              1);
    EXPECT_LE(log.size(), caps.file_bytes + 1024);
}

enum class Ending { Signal, WindowClosed, ProgramEnd };

struct EndingCase {
    const char* name;
    Ending ending;
};

class ScriptEnds : public ImporterTest, public ::testing::WithParamInterface<EndingCase> {};

// However the importer ends, the script ends with it, and so does a child of the
// script's that ignores the terminate: the whole group is killed after the grace.
TEST_P(ScriptEnds, WithTheImporterChildrenIncluded) {
    kill_grace_ms = 200;
    useScript(QStringLiteral("with_child.py"));
    importFile(work);
    ASSERT_TRUE(qnd::test::waitUntil([&] {
        timer->fire();
        return logFileBytes().contains("PIDS: ");
    }));
    const QByteArray log = logFileBytes();
    const QList<QByteArray> pids =
        log.mid(log.indexOf("PIDS: ") + 6).split('\n').first().split(' ');
    ASSERT_EQ(pids.size(), 2);
    const qint64 script_pid = pids[0].toLongLong();
    const qint64 child_pid = pids[1].toLongLong();
    ASSERT_FALSE(processGone(child_pid));

    switch (GetParam().ending) {
        case Ending::Signal:
            app().endProgram();
            break;
        case Ending::WindowClosed:
            ASSERT_TRUE(importWindow().close());
            break;
        case Ending::ProgramEnd:
            destroyApp();
            break;
    }
    if (GetParam().ending != Ending::ProgramEnd) {
        EXPECT_EQ(host.exits, QList<int>{0});
        EXPECT_TRUE(logFileBytes().endsWith(kEnd));
    }
    EXPECT_TRUE(qnd::test::waitUntil([&] { return processGone(script_pid); }));
    EXPECT_TRUE(qnd::test::waitUntil([&] { return processGone(child_pid); }));
}

INSTANTIATE_TEST_SUITE_P(Ways, ScriptEnds,
                         ::testing::Values(EndingCase{"Signal", Ending::Signal},
                                           EndingCase{"WindowClosed", Ending::WindowClosed},
                                           EndingCase{"ProgramEnd", Ending::ProgramEnd}));

// A signal to end reaches the event loop as a call, once; the mask is put back after.
TEST(StopSignals, ASignalToEndBecomesACallOnTheLoop) {
    blockStopSignals();
    QList<int> seen;
    {
        StopSignals stop([&](int signal) { seen.append(signal); });
        ASSERT_TRUE(stop.ok());
        ::raise(SIGTERM);
        EXPECT_TRUE(qnd::test::waitUntil([&] { return !seen.isEmpty(); }));
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    EXPECT_EQ(seen, QList<int>{SIGTERM});
}

}  // namespace
}  // namespace qnd::importer::test
