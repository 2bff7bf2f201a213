#include "platform/WorkerThread.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include "platform/QueuedCall.h"

namespace qnd {

namespace {
Q_LOGGING_CATEGORY(lcThreads, "qnd.threads")
}

struct WorkerThread::State {
    QMutex mutex;
    // Lives on the thread and runs posted work there; deleted there as the loop ends.
    QObject* context = nullptr;  // guarded by mutex
    bool started = false;        // guarded by mutex
    bool accepting = true;       // guarded by mutex; false once the loop is ending
};

WorkerThread::WorkerThread(const QString& name)
    : state_(std::make_shared<State>()), thread_(new QThread) {
    thread_->setObjectName(name);
    auto* context = new QObject;
    context->moveToThread(thread_);
    state_->context = context;
    // Emitted on the thread itself just before its objects are deleted: from here
    // on posted work could never run, so post() refuses it. Direct, so the flag is
    // down before the context goes.
    QObject::connect(
        thread_, &QThread::finished, context,
        [state = state_] {
            QMutexLocker lock(&state->mutex);
            state->accepting = false;
        },
        Qt::DirectConnection);
    QObject::connect(thread_, &QThread::finished, context, &QObject::deleteLater);
}

WorkerThread::~WorkerThread() {
    if (!quitAndWait(stopLimit_)) {
        qCWarning(lcThreads).noquote()
            << QStringLiteral("Thread \"%1\" did not stop within %2 ms; it is left running.")
                   .arg(name())
                   .arg(stopLimit_.count());
        return;  // thread_ is leaked on purpose: destroying a running QThread aborts
    }
    {
        QMutexLocker lock(&state_->mutex);
        if (!state_->started) delete state_->context;  // never moved into a running loop
        state_->context = nullptr;
    }
    delete thread_;
}

QString WorkerThread::name() const {
    return thread_->objectName();
}

bool WorkerThread::startWith(std::unique_ptr<QObject> worker) {
    {
        QMutexLocker lock(&state_->mutex);
        if (state_->started || !state_->accepting) return false;
        state_->started = true;
    }
    if (worker) {
        QObject* raw = worker.release();
        worker_ = raw;
        raw->moveToThread(thread_);
        QObject::connect(thread_, &QThread::finished, raw, &QObject::deleteLater);
    }
    thread_->start();
    return true;
}

bool WorkerThread::post(std::function<void()> fn) {
    QMutexLocker lock(&state_->mutex);
    if (!state_->accepting || !state_->context) return false;
    // Queued calls to one receiver run in the order they were posted.
    return queueCall(state_->context, std::move(fn));
}

bool WorkerThread::isRunning() const {
    return thread_->isRunning();
}

bool WorkerThread::quitAndWait(std::chrono::milliseconds limit) {
    {
        QMutexLocker lock(&state_->mutex);
        state_->accepting = false;
        if (!state_->started) return true;
    }
    if (QThread::currentThread() == thread_) {
        qCWarning(lcThreads).noquote()
            << QStringLiteral("Thread \"%1\" cannot wait for itself to stop.").arg(name());
        thread_->quit();
        return false;
    }
    // Work that blocks the thread (a child process it waits for) looks at this flag,
    // since the loop's quit cannot reach it until that work returns.
    thread_->requestInterruption();
    thread_->quit();
    return thread_->wait(QDeadlineTimer(limit));
}

}  // namespace qnd
