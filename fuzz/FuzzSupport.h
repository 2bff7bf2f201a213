#pragma once
// What every fuzz target shares: the process set up once as the program sets itself
// up (a QCoreApplication, which also takes the user's locale as QND2 does at start),
// and a message handler that keeps the readers' diagnostics off the terminal so that
// the fuzzer's own output stays readable. Critical and fatal messages still print:
// they are what a finding looks like.
//
// Thread-safety: called once, from LLVMFuzzerInitialize, before any input is run.

#include <QCoreApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace qnd::fuzz {

inline void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

/// Creates the application object once; the fuzzer's own arguments are not Qt's, so
/// Qt is shown only the program name.
inline void initialize(int* argc, char*** argv) {
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argc > 0 && (*argv)[0]) ? (*argv)[0] : const_cast<char*>("fuzz"),
                             nullptr};
    qInstallMessageHandler(quietMessages);
    static QCoreApplication* app = new QCoreApplication(qtArgc, qtArgv);
    static_cast<void>(app);
}

}  // namespace qnd::fuzz
