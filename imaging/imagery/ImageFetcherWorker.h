#pragma once
// The imagery fetcher of one location: on its own thread it says hello (110) to the
// main-thread port, then downloads each picture asked for by a fetch request (111:
// the address as UTF-8 text, the location as a 4-byte integer) and hands the bytes
// back (112: the bytes, the request's location bytes unchanged). Requests queue and
// are fetched one after the other; a download that fails, times out or brings
// nothing sends nothing back, and the next request works as usual.
//
// Thread-safety: as in ImageFetcherThread.h; everything runs on the worker's thread.

#include <QByteArray>
#include <QList>
#include <chrono>
#include <functional>

#include "imaging/ImageFetcherThread.h"
#include "platform/PortMessage.h"

namespace qnd::imaging {
class TimedDownload;
}

class ImageFetcherWorker : public imageFetcherThread {
public:
    struct Options {
        /// The longest a download may take.
        std::chrono::milliseconds timeLimit{std::chrono::seconds(120)};
        /// Console lines (empty: Qt's info log).
        std::function<void(const QString&)> console;
    };

    explicit ImageFetcherWorker(Options options);
    ImageFetcherWorker() : ImageFetcherWorker(Options{}) {}
    ~ImageFetcherWorker() override;

    void imageFetcherThreadMethod(qnd::MessagePort* mainThreadPort) override;

private:
    void handlePortMessage(const qnd::PortMessage& message);
    void startNext();
    void consoleLine(const QString& line) const;

    Options options_;
    qnd::MessagePort* mainThreadPort_ = nullptr;
    qnd::imaging::TimedDownload* download_ = nullptr;
    QList<qnd::PortMessage> waiting_;
};
