// The process entry of QNDImporter: the file selection window, the import run of the
// chosen path through the import script in share/qnd2, and the log under the user's
// home. It shares no code, settings or files with QND2.

#include <QApplication>
#include <QDir>

#include "importer/ImporterPaths.h"
#include "importer/StopSignals.h"
#include "importer/program/DesktopHost.h"
#include "importer/windows/ImporterApp.h"

int main(int argc, char** argv) {
    // Before Qt makes any thread, so that every thread leaves these signals to the loop.
    qnd::importer::blockStopSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QNDImporter"));
    // Desktops match the windows to the desktop entry by this name under Wayland, and
    // by the application name (the X11 window class, StartupWMClass) under X11.
    QApplication::setDesktopFileName(QStringLiteral("com.quillmoor.qnd.QNDImporter"));
    // The program ends only through its own quit paths, never because a window hid.
    QApplication::setQuitOnLastWindowClosed(false);

    qnd::importer::DesktopHost host;
    qnd::importer::ImporterSetup setup;
    setup.host = &host;
    setup.script_path = qnd::importer::scriptPath(QApplication::applicationDirPath());
    setup.log_file_path = qnd::importer::logFilePath(QDir::homePath());
    setup.qnd2_home = QDir::homePath();
    qnd::importer::ImporterApp importer(std::move(setup));
    // Ended from outside, it ends its script with it and gives the log its end line.
    const qnd::importer::StopSignals stop([&importer](int) { importer.endProgram(); });
    importer.start();
    return QApplication::exec();
}
