/*
 * Chooses between running work inside the caller and queueing it against a QObject that lives on
 * the application's thread; post() skips that choice and queues.
 */
#include "core/runtime/MainThreadHandOff.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include "platform/QueuedCall.h"

MainThreadHandOff::MainThreadHandOff() : context_(std::make_unique<QObject>()) {
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        // moveToThread() can only push an object away from its current thread; that holds here
        // because the calling thread has just created context_.
        if (context_->thread() != app->thread()) context_->moveToThread(app->thread());
    }
}

MainThreadHandOff::~MainThreadHandOff() = default;

bool MainThreadHandOff::isMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void MainThreadHandOff::run(std::function<void()> work) {
    if (!work) return;
    if (isMainThread()) {
        work();
        return;
    }
    qnd::queueCall(context_.get(), std::move(work));
}

void MainThreadHandOff::post(std::function<void()> work) {
    if (!work) return;
    qnd::queueCall(context_.get(), std::move(work));
}
