#pragma once
// Where the controller gets the workers of its start chain: three imagery
// fetchers, the weather-service upload, CWOP, the custom web pages, one to three
// FTP queues, the custom CGI upload, the alert cycle and the simple web pages.
// Each worker's interface belongs to its subsystem's folder; the program's factory
// makes each subsystem's worker over the program's services, and tests give
// factories of their own. A worker that cannot be made is answered as null, and the
// chain reports it as a start-up error.
//
// Thread-safety: the controller asks on the main thread; the workers are then
// moved to their own threads.

#include <functional>
#include <memory>

class AlertsThread;
class CWOPUpdateThread;
class CustomCGIThread;
class CustomWebPagesThread;
class FTPThread;
class SimpleWebPagesThread;
class WundergroundUpdateThread;
class imageFetcherThread;

class ChainWorkerFactory {
public:
    virtual ~ChainWorkerFactory() = default;
    virtual std::unique_ptr<imageFetcherThread> makeImageFetcher(int slot) = 0;
    virtual std::unique_ptr<WundergroundUpdateThread> makeWundergroundUpdateThread() = 0;
    virtual std::unique_ptr<CWOPUpdateThread> makeCWOPUpdateThread() = 0;
    virtual std::unique_ptr<CustomWebPagesThread> makeCustomWebPagesThread() = 0;
    /// `which`: the queue's index, 0 to 2.
    virtual std::unique_ptr<FTPThread> makeFTPThread(int which) = 0;
    virtual std::unique_ptr<CustomCGIThread> makeCustomCGIThread() = 0;
    virtual std::unique_ptr<AlertsThread> makeAlertsThread() = 0;
    virtual std::unique_ptr<SimpleWebPagesThread> makeSimpleWebPagesThread() = 0;
};

/// The program's factory.
class StandardChainWorkerFactory : public ChainWorkerFactory {
public:
    using AlertCycleMaker = std::function<std::unique_ptr<AlertsThread>()>;
    /// The workers made over the program's own services. A maker that is empty
    /// answers null.
    struct Makers {
        /// The alert cycle, once the alerts exist.
        AlertCycleMaker alertCycle;
        std::function<std::unique_ptr<CustomWebPagesThread>()> customWebPages;
        std::function<std::unique_ptr<FTPThread>(int which)> ftp;
        std::function<std::unique_ptr<SimpleWebPagesThread>()> simpleWebPages;
        std::function<std::unique_ptr<CustomCGIThread>()> customCGI;
        std::function<std::unique_ptr<WundergroundUpdateThread>()> weatherService;
        std::function<std::unique_ptr<CWOPUpdateThread>()> cwop;
        /// The imagery fetcher of slot 0 to 2 (empty: one that writes its console
        /// lines to Qt's log).
        std::function<std::unique_ptr<imageFetcherThread>(int slot)> imageFetcher;
    };
    explicit StandardChainWorkerFactory(Makers makers = {});
    std::unique_ptr<imageFetcherThread> makeImageFetcher(int slot) override;
    std::unique_ptr<WundergroundUpdateThread> makeWundergroundUpdateThread() override;
    std::unique_ptr<CWOPUpdateThread> makeCWOPUpdateThread() override;
    std::unique_ptr<CustomWebPagesThread> makeCustomWebPagesThread() override;
    std::unique_ptr<FTPThread> makeFTPThread(int which) override;
    std::unique_ptr<CustomCGIThread> makeCustomCGIThread() override;
    std::unique_ptr<AlertsThread> makeAlertsThread() override;
    std::unique_ptr<SimpleWebPagesThread> makeSimpleWebPagesThread() override;

private:
    Makers makers_;
};
