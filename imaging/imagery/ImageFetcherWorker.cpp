/*
 * Turns fetch requests from a message port into downloads, one at a time, and posts the pictures
 * back. Accepted requests join waiting_; startNext() takes them in arrival order, and each
 * download's callback calls it again until the queue is empty. All of this relies on the hello
 * having registered handlePortMessage().
 */
#include "imaging/imagery/ImageFetcherWorker.h"

#include <QUrl>
#include <QtDebug>

#include "imaging/download/TimedDownload.h"
#include "platform/PortMessageIds.h"
#include "platform/WorkerHello.h"

ImageFetcherWorker::ImageFetcherWorker(Options options) : options_(std::move(options)) {}

ImageFetcherWorker::~ImageFetcherWorker() = default;

void ImageFetcherWorker::consoleLine(const QString& line) const {
    if (options_.console) {
        options_.console(line);
    } else {
        qInfo().noquote() << line;
    }
}

void ImageFetcherWorker::imageFetcherThreadMethod(qnd::MessagePort* mainThreadPort) {
    mainThreadPort_ = mainThreadPort;
    // Created here, not in the constructor, so its network manager and timer belong to the thread
    // running this method; the message handler needs it in place.
    download_ = new qnd::imaging::TimedDownload(this);
    qnd::sayHello(this, mainThreadPort, kImageryThreadHello,
                  portMessageSendDeadline(kImageryThreadHello),
                  [this](const qnd::PortMessage& message) { handlePortMessage(message); });
}

void ImageFetcherWorker::handlePortMessage(const qnd::PortMessage& message) {
    // The watchdog's kick and anything else but a fetch request are not ours.
    if (message.msgid != kIFThreadFetchImage || message.components.size() < 2) return;
    waiting_.append(message);
    // While a download runs, its callback will pick this request up; calling get() now would cut
    // that download short.
    if (!download_->busy()) startNext();
}

void ImageFetcherWorker::startNext() {
    while (!waiting_.isEmpty()) {
        const qnd::PortMessage request = waiting_.takeFirst();
        const QUrl url(QString::fromUtf8(request.components.at(0)), QUrl::StrictMode);
        // An address without a scheme, such as "radar/latest.jpg", is relative; it is logged and
        // skipped so the requests behind it still run.
        if (!url.isValid() || url.isRelative()) {
            consoleLine(QStringLiteral("***ERROR: imageFetcherThread - image data is 0***"));
            continue;
        }
        const QByteArray location = request.components.at(1);
        download_->get(url, options_.timeLimit,
                       [this, location](const qnd::imaging::TimedDownload::Outcome& outcome) {
                           // Bytes are filled only on success, so this covers failed downloads as
                           // well as empty answers.
                           if (outcome.bytes.isEmpty()) {
                               consoleLine(QStringLiteral(
                                   "***ERROR: imageFetcherThread - image data is 0***"));
                           } else if (mainThreadPort_) {
                               qnd::PortMessage reply;
                               reply.msgid = kIFThreadImageReady;
                               reply.components = {outcome.bytes, location};
                               mainThreadPort_->send(std::move(reply),
                                                     portMessageSendDeadline(kIFThreadImageReady));
                           }
                           // Runs after failures too; busy() is already false here, so the next
                           // get() replaces nothing.
                           startNext();
                       });
        return;
    }
}
