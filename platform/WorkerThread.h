#pragma once
// A long-lived thread with its own event loop, running one worker object.
//
// The worker is moved to the thread and lives there: its timers, ports and queued
// calls run on that thread. Work handed over with post() runs on the thread in the
// order it was posted, including work posted before start(), which waits for the
// loop. Stopping asks the loop to end and waits a bounded time; the worker is
// deleted on its own thread as the loop ends.
//
// Thread-safety: post(), isRunning() and thread() may be called from any thread.
// start(), quitAndWait() and the destructor belong to the thread that owns this
// object, and never to the worker's own thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QThread;

namespace qnd {

class WorkerThread {
public:
    /// `name` names the thread for debuggers and log lines.
    explicit WorkerThread(const QString& name);
    /// Stops the thread (quitAndWait with the stop limit). A thread that does not
    /// stop in time is logged and left running rather than destroyed under itself.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    /// Starts the thread, with `worker` (if any) moved onto it; the worker must have
    /// no parent. Returns the worker, or nullptr when the thread was started before.
    template <class W>
    W* start(std::unique_ptr<W> worker) {
        W* raw = worker.get();
        return startWith(std::unique_ptr<QObject>(worker.release())) ? raw : nullptr;
    }
    /// Starts the thread without a worker object (work comes through post()).
    bool start() { return startWith(nullptr); }

    /// The worker object, or nullptr. It belongs to the worker's thread.
    QObject* worker() const { return worker_; }
    QThread* thread() const { return thread_; }
    QString name() const;

    /// Runs `fn` on the worker's thread, after everything posted before it. False
    /// once the thread was stopped (the work would never run).
    bool post(std::function<void()> fn);

    /// True from start() until the loop ended.
    bool isRunning() const;

    /// Ends the loop and waits at most `limit` for the thread to finish. True when
    /// it finished (or never started). Work blocking the thread is asked to stop
    /// through QThread::isInterruptionRequested().
    bool quitAndWait(std::chrono::milliseconds limit);

    /// How long the destructor waits for the thread to stop.
    void setStopLimit(std::chrono::milliseconds limit) { stopLimit_ = limit; }

private:
    struct State;
    bool startWith(std::unique_ptr<QObject> worker);

    std::shared_ptr<State> state_;  // shared with the thread, which may outlive us
    QThread* thread_;               // owned; leaked only when it will not stop
    QPointer<QObject> worker_;      // deleted on its thread as the loop ends
    std::chrono::milliseconds stopLimit_{5000};
};

}  // namespace qnd
