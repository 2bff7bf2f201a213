#pragma once
// The worker chain: the workers the controller starts one after the other, each
// by the hello of the one before it (the three imagery fetchers, the
// weather-service upload, CWOP, the custom web pages, one to three FTP queues, the
// custom CGI upload, the alert cycle, the simple web pages), the ports their hellos
// name, the requests the main thread sends them, the FTP dispatch, and the upload
// threads' state for the preferences window.
//
// Hellos and replies are queued, never dropped, so a main thread that is busy while
// the chain starts only delays it. What the rest of the program does at two of the
// hellos (the alert cycle's arms the first sample, the simple web pages' ends the
// start-up) and whether a restarted upload's hello goes on with the chain are the
// controller's: it says so through the hooks.
//
// Thread-safety: main thread, except where marked. Worker threads run until the
// process ends or this object goes; one replaced by supervision is left to idle.

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/runtime/MainThreadHandOff.h"
#include "platform/PortMessage.h"

class AlertsThread;
class CWOPUpdateThread;
class ChainWorkerFactory;
class CustomCGIThread;
class CustomWebPagesThread;
class FTPThread;
class LogManager;
class SimpleWebPagesThread;
class UploadStatusDisplay;
class WundergroundUpdateThread;
class imageFetcherThread;

namespace qnd {
class WorkerThread;
}

class WorkerChain {
public:
    static constexpr int kMinFTPThreads = 1;
    static constexpr int kMaxFTPThreads = 3;

    /// What the controller does at points of the chain; an empty hook does nothing
    /// (and a missing "continues" answer counts as yes).
    struct Hooks {
        /// The custom web pages worker was started (the web gauge panel binds to it).
        std::function<void()> customWebPagesLaunched;
        /// Whether a CWOP / weather-service hello goes on with the chain.
        std::function<bool()> cwopHelloContinues;
        std::function<bool()> wundergroundHelloContinues;
        /// The alert cycle said hello; the simple web pages are started after it.
        std::function<void()> alertsRunning;
        /// The simple web pages said hello: the chain is complete.
        std::function<void()> complete;
        /// An imagery fetcher's picture (112) for location 0..2.
        std::function<void(const QByteArray& bytes, int location)> imageReady;
        /// The custom web pages (610) or the weather-service upload (611) want a web
        /// cam picture; the 900 answer goes out right after the hook.
        std::function<void()> customWebVideoFrameWanted;
        std::function<void()> wundergroundImageWanted;
    };

    /// `workers` outlives the chain. `uploadStatus` may be null.
    WorkerChain(ChainWorkerFactory& workers, LogManager& log, Hooks hooks,
                UploadStatusDisplay* uploadStatus);
    ~WorkerChain();
    WorkerChain(const WorkerChain&) = delete;
    WorkerChain& operator=(const WorkerChain&) = delete;

    /// Where the workers say hello; nothing is started before it is set.
    void setMainThreadPort(qnd::MessagePort* port) { mainThreadPort_ = port; }
    /// The FTP queues to run: `wanted` held to 1..3; one outside is logged.
    void setNumberOfFTPThreads(int wanted);
    int numberOfFTPThreads() const { return number_of_ftp_threads; }

    // ---- Launchers ----
    void launchImageFetchers();
    void launchWundergroundUpdateThread();
    void launchCWOPUpdateThread();
    void launchCustomWebPagesUpdateThread();
    void launchFTPThread(int which);
    void launchCustomCGIThread();
    void launchAlertsThread();
    void launchSimpleWebPagesUpdateThread();
    /// Supervision's restarts: the worker is stopped at once and a new one started.
    /// (Every launcher stops the worker it replaces.)
    void restartCWOP();
    void restartWunderground();
    /// Whether the chain has started the worker yet: supervision leaves alone what
    /// start-up has not reached (it may wait at the station set-up window for hours).
    bool wundergroundLaunched() const { return wunderground_ != nullptr; }
    bool cwopLaunched() const { return cwop_ != nullptr; }
    /// Ends every worker thread (the controller's teardown).
    void stopThreads();

    /// A message for the chain: true when it was one (a hello of the chain, an image,
    /// a web cam frame request), false for any other.
    bool handlePortMessage(const qnd::PortMessage& message);

    // ---- Requests to the workers ----
    /// The port of imagery thread 0 to 2 (as their hellos came); null otherwise.
    qnd::MessagePort* getIFThreadPort(int location) const;
    /// The preferences' run switches of three uploads.
    void SetCustomCGIRunState(bool run);
    void SetCWOPRunState(bool run);
    /// 0 stop, 1 start, 2 upload now.
    void SetWundregroundRunState(int command);
    /// The comms failure halts and restarts these (looked up when it happens:
    /// supervision may have replaced them).
    void setWundergroundRunning(bool run);
    void setCWOPRunning(bool run);
    void setCustomWebPagesRunning(bool run);
    void setSimpleWebPagesRunning(bool run);
    /// Resume and pause the alert cycle (around a long cache rebuild; any thread).
    void startAllThreads();
    void stopAllThreads();
    void processCustomWebPagesNow();
    void movieReady(const QString& moviePath);
    void lockOutCustomAlertsProcessingTemporarily();
    /// Any thread: the custom web pages worker; null before it started.
    CustomWebPagesThread* customWebPages() const { return customWebPages_.load(); }
    /// Main thread: the simple web pages worker; null before it started.
    SimpleWebPagesThread* simpleWebPages() const { return simpleWeb_; }

    /// Any thread: hands an upload to the next FTP queue in turn (on the main thread).
    void ftpThis(const QString& path, int kind);

    // ---- Upload state for the preferences window (called on the upload threads;
    // shown on the main thread) ----
    /// Where the state is shown from now on (main thread); null: nowhere.
    void setUploadStatus(UploadStatusDisplay* display) { uploadStatus_ = display; }
    void updatePrefsPaneWithCustomWebStatus(int status);
    void setGeneratingPages(bool generating);
    void updatePrefsWithCustomCGIState(int state, int packets_sent, int packets_not_acked,
                                       std::int64_t sent, double time_sent, double av,
                                       const QString& url_string);
    void updatePrefsWithWundergroundState(int state, int packets_sent, int packets_not_acked,
                                          std::int64_t sent, double time_sent, double av);
    void updatePrefsWithCWOPState(int state, int packets_sent, int acks);
    /// Any thread: the last state each reported.
    int myWundergroundState() const { return myWundergroundState_.load(); }
    int myCWOPState() const { return myCWOPState_.load(); }

private:
    template <class W>
    W* startWorker(const QString& name, std::unique_ptr<W> worker,
                   void (W::*threadMethod)(qnd::MessagePort*));
    /// Keeps a hello's port and writes its log line.
    QPointer<qnd::MessagePort> keepPort(const qnd::PortMessage& message, const QString& line);
    void handleImageryHello(const qnd::PortMessage& message);
    void handleFTPHello(const qnd::PortMessage& message);
    void sendTo(qnd::MessagePort* port, int msgid);

    ChainWorkerFactory& workers_;
    LogManager& log_;
    Hooks hooks_;
    UploadStatusDisplay* uploadStatus_;
    MainThreadHandOff mainThread_;
    qnd::MessagePort* mainThreadPort_ = nullptr;

    std::vector<std::unique_ptr<qnd::WorkerThread>> workerThreads_;
    // Only the ports a message is sent to are kept from the hellos. CWOP, the FTP
    // queues, the custom CGI upload, the alert cycle and the simple web pages are
    // reached through their objects' thread-safe calls (run states, the FTP
    // dispatch), so a port of theirs would be kept for nothing.
    std::array<QPointer<qnd::MessagePort>, 3> ifPorts;
    QPointer<qnd::MessagePort> WundergroundUpdatePort;
    QPointer<qnd::MessagePort> CustomWebPagesUpdatePort;
    WundergroundUpdateThread* wunderground_ = nullptr;
    CWOPUpdateThread* cwop_ = nullptr;
    std::atomic<CustomWebPagesThread*> customWebPages_{nullptr};
    std::array<FTPThread*, kMaxFTPThreads> ftpThreads_{};
    CustomCGIThread* customCGI_ = nullptr;
    std::atomic<AlertsThread*> alertsThread_{nullptr};
    SimpleWebPagesThread* simpleWeb_ = nullptr;
    int number_of_ftp_threads = 2;
    int ftp_thread_dispatch = 0;

    std::atomic<int> myWundergroundState_{0};
    std::atomic<int> myCWOPState_{0};
};
