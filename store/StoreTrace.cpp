/*
 * Passes each line to the installed hook, or to standard error when there is none.
 */
#include "store/StoreTrace.h"

#include <QMutex>
#include <cstdio>

namespace {
QMutex hookMutex;
StoreTrace::Hook& currentHook() {
    static StoreTrace::Hook hook;  // guarded by hookMutex
    return hook;
}
}  // namespace

void StoreTrace::setHook(Hook hook) {
    QMutexLocker lock(&hookMutex);
    currentHook() = std::move(hook);
}

void StoreTrace::write(const QString& line) {
    Hook hook;
    {
        QMutexLocker lock(&hookMutex);
        // Copied so the hook runs unlocked and may itself call write(); a replaced hook can still
        // receive a line already under way.
        hook = currentHook();
    }
    if (hook) {
        hook(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}
