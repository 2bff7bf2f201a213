// The process entry of QND2: signals, the application, the system's sleep and wake
// notices, then the controller's start-up stages.

#include <QApplication>
#include <csignal>
#include <cstdio>

#include "core/QNDController.h"
#include "platform/Defaults.h"
#include "platform/EndSignals.h"
#include "platform/PowerNotices.h"

int main(int argc, char** argv) {
    // A closed pipe or an ended child process must never end the program. Child
    // exits keep their default (not ignored), so that child processes are still
    // waited for and their exit codes read.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGCHLD, SIG_DFL);

    qnd::Defaults::setStandardProgram(QStringLiteral("QND2"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QND2"));
    QApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    // The program runs unattended: closing its windows does not quit it.
    QApplication::setQuitOnLastWindowClosed(false);

    QNDController controller;

    // SIGINT, SIGTERM and SIGHUP quit in order, as the menu's Quit does.
    qnd::EndSignals endSignals([&controller](int) { controller.QNDQuit(); });
    if (const qnd::Status started = endSignals.start(); !started.ok()) {
        std::fprintf(stderr, "QND: %s Signals end the program without its orderly quit.\n",
                     started.message().toLocal8Bit().constData());
    }

    qnd::PowerNotices notices;
    // Without the notices the program runs on; the controller says so in the log.
    controller.registerForSleepAndWake(notices);
    controller.init();
    controller.awakeFromNib();
    return QApplication::exec();
}
