#include "platform/ProcessEnd.h"

#include <unistd.h>

#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace qnd {

namespace {
QMutex hookMutex;
EndProcessHook endHook;  // guarded by hookMutex
}  // namespace

void endProcessNow(const QString& reason, int exitCode) {
    EndProcessHook hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = endHook;
    }
    if (hook) {
        hook(reason, exitCode);
        return;
    }
    const QByteArray line = reason.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit: no atexit handlers and no destructors, so nothing of the orderly quit
    // runs and child processes (the relauncher) are left alone.
    ::_exit(exitCode);
}

void setEndProcessHook(EndProcessHook hook) {
    QMutexLocker lock(&hookMutex);
    endHook = std::move(hook);
}

}  // namespace qnd
