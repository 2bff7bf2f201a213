#pragma once
// The alert cycle's worker as the application controller sees it. It runs on a
// thread of its own (qnd::WorkerThread) for the life of the process; its thread
// method says hello 1300 to the main-thread port, and that hello arms the first
// sample of the program.
//
// Thread-safety: the thread method runs on the worker's own thread; run(), stop(),
// is_running() and lockOutForSomeTime() are called from the main thread and guard
// what they share with the cycle (the object's own lock, or atomic flags).

#include <QObject>

namespace qnd {
class MessagePort;
}

class AlertsThread : public QObject {
public:
    virtual void alertThreadMethod(qnd::MessagePort* mainThreadPort) = 0;
    /// Resumes the alert cycle.
    virtual void run() = 0;
    /// Pauses it.
    virtual void stop() = 0;
    /// True while a cycle is in progress.
    virtual bool is_running() = 0;
    /// Pauses rule processing for a while after a rule was edited.
    virtual void lockOutForSomeTime() = 0;
};
