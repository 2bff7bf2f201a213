#include "core/controller/ChainWorkers.h"

#include "alerts/StandInAlertsThread.h"
#include "imaging/StandInImageFetcher.h"
#include "publish/StandInUploadWorkers.h"

// Every worker here but the alert cycle is its subsystem's stand-in until that
// subsystem's worker is built.

StandardChainWorkerFactory::StandardChainWorkerFactory(AlertCycleMaker alertCycle)
    : alertCycle_(std::move(alertCycle)) {}

std::unique_ptr<imageFetcherThread> StandardChainWorkerFactory::makeImageFetcher(int /*slot*/) {
    return std::make_unique<StandInImageFetcher>();
}

std::unique_ptr<WundergroundUpdateThread>
StandardChainWorkerFactory::makeWundergroundUpdateThread() {
    return std::make_unique<StandInWundergroundUpdateThread>();
}

std::unique_ptr<CWOPUpdateThread> StandardChainWorkerFactory::makeCWOPUpdateThread() {
    return std::make_unique<StandInCWOPUpdateThread>();
}

std::unique_ptr<CustomWebPagesThread> StandardChainWorkerFactory::makeCustomWebPagesThread() {
    return std::make_unique<StandInCustomWebPagesThread>();
}

std::unique_ptr<FTPThread> StandardChainWorkerFactory::makeFTPThread(int which) {
    return std::make_unique<StandInFTPThread>(which);
}

std::unique_ptr<CustomCGIThread> StandardChainWorkerFactory::makeCustomCGIThread() {
    return std::make_unique<StandInCustomCGIThread>();
}

std::unique_ptr<AlertsThread> StandardChainWorkerFactory::makeAlertsThread() {
    if (alertCycle_)
        if (std::unique_ptr<AlertsThread> cycle = alertCycle_()) return cycle;
    return std::make_unique<StandInAlertsThread>();
}

std::unique_ptr<SimpleWebPagesThread> StandardChainWorkerFactory::makeSimpleWebPagesThread() {
    return std::make_unique<StandInSimpleWebPagesThread>();
}
