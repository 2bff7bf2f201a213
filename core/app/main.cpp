// The process entry of QND2.

#include "core/QNDController.h"
#include "platform/Defaults.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv) {
    // A closed pipe or an ended child process must never end the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGCHLD, SIG_DFL);

    qnd::Defaults::setStandardProgram(QStringLiteral("QND2"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QND2"));
    QApplication::setOrganizationName(QStringLiteral("Quillmoor"));

    QNDController controller;
    controller.init();
    controller.awakeFromNib();
    return QApplication::exec();
}
