/*
 * Hands each address to the installed hook when there is one, otherwise to QDesktopServices.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>
#include <QMutex>
#include <QMutexLocker>

namespace qnd {

namespace {
QMutex hookMutex;
UrlOpenerHook openerHook;  // guarded by hookMutex
}  // namespace

bool openUrl(const QUrl& url) {
    UrlOpenerHook hook;
    {
        // The lock covers only the copy, so a hook may itself call setUrlOpenerHook() without a
        // deadlock.
        QMutexLocker lock(&hookMutex);
        hook = openerHook;
    }
    if (hook) return hook(url);
    return QDesktopServices::openUrl(url);
}

void setUrlOpenerHook(UrlOpenerHook hook) {
    QMutexLocker lock(&hookMutex);
    openerHook = std::move(hook);
}

}  // namespace qnd
