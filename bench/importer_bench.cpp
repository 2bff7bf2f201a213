// The importer and its script: how fast the shipped import script brings a month of
// minutes exported by QND2 back into the month files, and how much memory and log the
// importer keeps while a script writes without end for ten seconds (the output caps).
//
//   importer_bench [seconds of endless output]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "bench/support/BenchExport.h"
#include "bench/support/BenchHome.h"
#include "importer/ImporterHost.h"
#include "importer/ImporterPaths.h"
#include "importer/windows/ImporterApp.h"
#include "importer/windows/LogWindow.h"
#include "platform/Defaults.h"
#include "store/DataPaths.h"
#include "store/LocalCalendar.h"

namespace {

// Answers for the user so that the importer can run unattended: choosers report nothing chosen,
// proposed targets are accepted as they stand, and messages go to stderr, away from the figures on
// stdout.
class BenchHost final : public qnd::importer::ImporterHost {
public:
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    // Ignoring the request leaves the event loop running, so the timer in endlessOutput decides
    // how long the run lasts.
    void exitProgram(int) override {}
    std::optional<QString> chooseFolder() override { return std::nullopt; }
    std::optional<QString> chooseFile() override { return std::nullopt; }
    std::optional<qnd::importer::ImportTargets> chooseTargets(
        const qnd::importer::ImportTargets& proposed,
        const qnd::importer::LocationNames&) override {
        return proposed;
    }
};

// The header lines go out once, then the loop, which has no exit of its own, writes numbered
// STATUS lines so that no two are alike.
const char* kEndless =
    "import sys\n"
    "out = sys.stdout.buffer\n"
    "out.write(b'TOTALFILES: 3\\nFILECOUNT: 1\\n')\n"
    "n = 0\n"
    "while True:\n"
    "    n += 1\n"
    "    out.write(b'STATUS: line %d of a script that never ends\\n' % n)\n";

// Exports February 2024 of a minute archive and imports it again into an empty month.
bool importSpeed(const QString& home, const QString& script) {
    qnd::Defaults defaults(home + QStringLiteral("/QND2.conf"));
    const QString exported = home + QStringLiteral("/export.txt");
    // The time given is noon on 15 March 2024, local time, when all of February has passed.
    if (!bench::writeFebruaryExport(defaults, storecal::localMidnight(2024, 3, 15) + 12 * 3600,
                                    exported)) {
        return false;
    }
    const QString month =
        DataPaths::dataFolder() + QStringLiteral("/Location1/2024/2_QND_Data.qn2");
    // Has to stay between the export and the timer: the size printed below is read from this same
    // path, so a file left here would be measured as the import's.
    QFile::remove(month);

    QProcess process;
    QElapsedTimer elapsed;
    elapsed.start();
    // The clock is already running, so the interpreter's own start-up counts in the time.
    process.start(QStringLiteral("python3"), {script, exported});
    // The limit is in milliseconds, ten minutes in all; a python3 that cannot be started also ends
    // here with false.
    if (!process.waitForFinished(600000)) return false;
    const double seconds = static_cast<double>(elapsed.elapsed()) / 1000.0;
    const QByteArray out = process.readAllStandardOutput();
    const qsizetype done = out.lastIndexOf("STATUS: done: ");
    std::printf("Import of February 2024 exported by QND2 (41,760 minutes, all eight items)\n");
    // Cuts the last done line without its newline: found at 100 with the newline at 130, it gives
    // 30 bytes.
    std::printf("  script says    %s\n", out.mid(done, out.indexOf('\n', done) - done).constData());
    // 41,760 is 29 days of 1,440 minutes; an import of 20 s would print 2,088 minutes/s.
    std::printf("  time                                       %10.2f s   %10.0f minutes/s\n",
                seconds, 41760.0 / seconds);
    std::printf("  month file                                 %10.1f MB\n",
                static_cast<double>(QFileInfo(month).size()) / 1e6);
    return true;
}

// The importer itself, its real 200-ms poll, over a script that never stops writing.
void endlessOutput(const QString& home, int run_seconds) {
    const QString script = home + QStringLiteral("/endless.py");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(kEndless) < 0) return;
    // Closed before the import so that the whole script is on disk when the interpreter opens it.
    file.close();
    // Declared before the importer, which is given its address through the setup, so that it is
    // destroyed after it.
    BenchHost host;
    qnd::importer::ImporterSetup setup;
    setup.host = &host;
    setup.script_path = script;
    setup.log_file_path = home + QStringLiteral("/importer_log.txt");
    qnd::importer::ImporterApp importer(std::move(setup));
    // A peak never falls, so this figure already holds what importSpeed and the importer's
    // construction used in this process.
    const long before_kb = bench::peakResidentKB();
    // The endless script reads no arguments, so the scratch folder will do as the thing to import.
    importer.setFileToProcess(home, true);
    importer.import();
    // Set only once import() has returned, and fires only inside the event loop started below; 10
    // s becomes 10,000 ms.
    QTimer::singleShot(run_seconds * 1000, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    importer.endProgram();
    const long after_kb = bench::peakResidentKB();
    std::printf("An endless script for %d s under the importer's default caps\n", run_seconds);
    std::printf(
        "  log file                                   %10.1f MB\n",
        static_cast<double>(QFileInfo(home + QStringLiteral("/importer_log.txt")).size()) / 1e6);
    // Counts UTF-16 units of the text, not bytes of memory.
    std::printf("  log window text                            %10.1f MB\n",
                static_cast<double>(importer.logWindow()->logField()->toPlainText().size()) / 1e6);
    // Kilobytes over 1024, so 102,400 prints as 100.0, whereas the file sizes above are in units
    // of 1e6 bytes.
    std::printf("  peak resident memory before the run        %10.1f MB\n",
                static_cast<double>(before_kb) / 1024.0);
    std::printf("  peak resident memory after it              %10.1f MB\n",
                static_cast<double>(after_kb) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int run_seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::optional<std::string> scratch = bench::makeScratchHome("importer-bench");
    if (!scratch) return 1;
    // Qt reads this while the application object is built, so it must be set first; offscreen lets
    // the log window exist without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString home = QString::fromStdString(*scratch);
    // applicationDirPath() needs the application object made above.
    const QString script = qnd::importer::scriptPath(QCoreApplication::applicationDirPath());
    if (!importSpeed(home, script)) {
        std::fprintf(stderr, "the import could not be run with %s\n", qPrintable(script));
        return 1;
    }
    endlessOutput(home, run_seconds);
    QDir(home).removeRecursively();
    return 0;
}
