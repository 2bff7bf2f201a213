/*
 * Answers each request for a worker by calling the matching maker given at construction. Workers
 * are built at the request, not before, and ownership passes to the caller. An empty maker yields
 * null, except for the imagery fetcher, which has a fallback.
 */
#include "core/controller/ChainWorkers.h"

#include "alerts/AlertsThread.h"
#include "imaging/imagery/ImageFetcherWorker.h"
#include "publish/UploadWorkers.h"

namespace {

/// The maker's worker; null when there is no maker (the chain reports it).
template <class W, class Maker, class... A>
std::unique_ptr<W> made(const Maker& maker, A... arguments) {
    // The function object is tested first because calling an empty std::function throws. A null
    // returned by the maker itself passes through unchanged.
    return maker ? maker(arguments...) : nullptr;
}

}  // namespace

StandardChainWorkerFactory::StandardChainWorkerFactory(Makers makers)
    : makers_(std::move(makers)) {}

std::unique_ptr<imageFetcherThread> StandardChainWorkerFactory::makeImageFetcher(int slot) {
    // Skips made() since an empty maker here still has to give a working fetcher; the slot number
    // is then unused.
    if (!makers_.imageFetcher) return std::make_unique<ImageFetcherWorker>();
    return makers_.imageFetcher(slot);
}

std::unique_ptr<WundergroundUpdateThread>
StandardChainWorkerFactory::makeWundergroundUpdateThread() {
    return made<WundergroundUpdateThread>(makers_.weatherService);
}

std::unique_ptr<CWOPUpdateThread> StandardChainWorkerFactory::makeCWOPUpdateThread() {
    return made<CWOPUpdateThread>(makers_.cwop);
}

std::unique_ptr<CustomWebPagesThread> StandardChainWorkerFactory::makeCustomWebPagesThread() {
    return made<CustomWebPagesThread>(makers_.customWebPages);
}

std::unique_ptr<FTPThread> StandardChainWorkerFactory::makeFTPThread(int which) {
    // The index is passed on unchecked: which = 2 calls the maker with 2.
    return made<FTPThread>(makers_.ftp, which);
}

std::unique_ptr<CustomCGIThread> StandardChainWorkerFactory::makeCustomCGIThread() {
    return made<CustomCGIThread>(makers_.customCGI);
}

std::unique_ptr<AlertsThread> StandardChainWorkerFactory::makeAlertsThread() {
    return made<AlertsThread>(makers_.alertCycle);
}

std::unique_ptr<SimpleWebPagesThread> StandardChainWorkerFactory::makeSimpleWebPagesThread() {
    return made<SimpleWebPagesThread>(makers_.simpleWebPages);
}
