#include "core/controller/ChainWorkers.h"

#include "alerts/StandInAlertsThread.h"
#include "imaging/imagery/ImageFetcherWorker.h"
#include "publish/StandInUploadWorkers.h"

// The workers whose subsystem is not built yet are stand-ins.

StandardChainWorkerFactory::StandardChainWorkerFactory(Makers makers)
    : makers_(std::move(makers)) {}

std::unique_ptr<imageFetcherThread> StandardChainWorkerFactory::makeImageFetcher(int slot) {
    if (makers_.imageFetcher)
        if (std::unique_ptr<imageFetcherThread> fetcher = makers_.imageFetcher(slot))
            return fetcher;
    return std::make_unique<ImageFetcherWorker>();
}

std::unique_ptr<WundergroundUpdateThread>
StandardChainWorkerFactory::makeWundergroundUpdateThread() {
    if (makers_.weatherService)
        if (std::unique_ptr<WundergroundUpdateThread> upload = makers_.weatherService())
            return upload;
    return std::make_unique<StandInWundergroundUpdateThread>();
}

std::unique_ptr<CWOPUpdateThread> StandardChainWorkerFactory::makeCWOPUpdateThread() {
    if (makers_.cwop)
        if (std::unique_ptr<CWOPUpdateThread> cwop = makers_.cwop()) return cwop;
    return std::make_unique<StandInCWOPUpdateThread>();
}

std::unique_ptr<CustomWebPagesThread> StandardChainWorkerFactory::makeCustomWebPagesThread() {
    if (makers_.customWebPages)
        if (std::unique_ptr<CustomWebPagesThread> pages = makers_.customWebPages()) return pages;
    return std::make_unique<StandInCustomWebPagesThread>();
}

std::unique_ptr<FTPThread> StandardChainWorkerFactory::makeFTPThread(int which) {
    if (makers_.ftp)
        if (std::unique_ptr<FTPThread> queue = makers_.ftp(which)) return queue;
    return std::make_unique<StandInFTPThread>(which);
}

std::unique_ptr<CustomCGIThread> StandardChainWorkerFactory::makeCustomCGIThread() {
    if (makers_.customCGI)
        if (std::unique_ptr<CustomCGIThread> cgi = makers_.customCGI()) return cgi;
    return std::make_unique<StandInCustomCGIThread>();
}

std::unique_ptr<AlertsThread> StandardChainWorkerFactory::makeAlertsThread() {
    if (makers_.alertCycle)
        if (std::unique_ptr<AlertsThread> cycle = makers_.alertCycle()) return cycle;
    return std::make_unique<StandInAlertsThread>();
}

std::unique_ptr<SimpleWebPagesThread> StandardChainWorkerFactory::makeSimpleWebPagesThread() {
    if (makers_.simpleWebPages)
        if (std::unique_ptr<SimpleWebPagesThread> pages = makers_.simpleWebPages()) return pages;
    return std::make_unique<StandInSimpleWebPagesThread>();
}
