#pragma once
// An imagery fetcher as the application controller sees it: one of three workers,
// each on a thread of its own (qnd::WorkerThread) for the life of the process. Its
// thread method says hello 110 to the main-thread port; the imagery service then
// sends it fetch requests (111) on the port it named, and it answers with the
// image (112).
//
// Thread-safety: the thread method runs on the worker's own thread; nothing else
// is called from outside.

#include <QObject>

namespace qnd {
class MessagePort;
}

class imageFetcherThread : public QObject {
public:
    virtual void imageFetcherThreadMethod(qnd::MessagePort* mainThreadPort) = 0;
};
