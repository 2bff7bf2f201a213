// The worker chain's launchers, its part of the port-message hub, the requests to
// the workers and the FTP dispatch.

#include "core/controller/WorkerChain.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <optional>

#include "alerts/AlertsThread.h"
#include "core/controller/ChainWorkers.h"
#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "imaging/ImageFetcherThread.h"
#include "platform/PortCommand.h"
#include "platform/PortMessageIds.h"
#include "platform/WorkerThread.h"
#include "publish/UploadWorkers.h"
#include "ui/UploadStatusDisplay.h"

namespace {

// Looks texts up in the QNDController context, so the translations must be filed under that name
// and not under this class.
QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

// How long stopAllThreads() waits for an alert cycle in progress to end.
constexpr qint64 kAlertsStopWait_ms = 2000;

/// A 4-byte integer component in the host's byte order, as workers write them.
std::optional<qint32> intComponent(const qnd::PortMessage& message, int index) {
    // A missing component and one that is not exactly 4 bytes long both give no value, so the
    // caller has one case to handle for a malformed message.
    if (index >= message.components.size()) return std::nullopt;
    const QByteArray& bytes = message.components.at(index);
    if (bytes.size() != static_cast<qsizetype>(sizeof(qint32))) return std::nullopt;
    qint32 value = 0;
    // Copied byte by byte because the array's data need not be aligned for a qint32.
    std::memcpy(&value, bytes.constData(), sizeof value);
    return value;
}

void run(const std::function<void()>& hook) {
    if (hook) hook();
}

// A hook that is not set counts as yes, so a chain without hooks runs through to its end.
bool yesUnlessSaidNo(const std::function<bool()>& hook) {
    return !hook || hook();
}

}  // namespace

WorkerChain::WorkerChain(ChainWorkerFactory& workers, LogManager& log, Hooks hooks,
                         UploadStatusDisplay* uploadStatus)
    : workers_(workers), log_(log), hooks_(std::move(hooks)), uploadStatus_(uploadStatus) {}

// The threads are dropped in the destructor's body, while the other members, such as the ports and
// hooks, still exist.
WorkerChain::~WorkerChain() {
    stopThreads();
}

void WorkerChain::stopThreads() {
    workerThreads_.clear();
}

// Stores the count within its limits and logs when it had to change it: a wanted 5 becomes 3 with
// a log line, a wanted 2 stays 2 without one. handleFTPHello() and ftpThis() read the count each
// time they run, so a new value counts from their next call.
void WorkerChain::setNumberOfFTPThreads(int wanted) {
    number_of_ftp_threads = std::clamp(wanted, kMinFTPThreads, kMaxFTPThreads);
    if (number_of_ftp_threads != wanted) {
        log_.do_log_entry(
            tr("numberOfFTPThreads is %1, but QND runs 1 to 3 FTP queues: it runs %2.")
                .arg(wanted)
                .arg(number_of_ftp_threads));
    }
}

// Gives a worker its own named thread, queues its thread method there and keeps the thread. The
// result is a plain pointer for sending requests to the worker; the worker itself was moved into
// the thread. It is null when there was no worker or the thread did not start it, and then no
// hello will come to move the chain on.
template <class W>
W* WorkerChain::startWorker(const QString& name, std::unique_ptr<W> worker,
                            void (W::*threadMethod)(qnd::MessagePort*)) {
    if (!worker) {
        // The chain waits for this worker's hello, so start-up ends here: say why.
        const QString line =
            tr("***ERROR*** QND could not make its %1 worker, so its start-up cannot complete. "
               "Please quit QND, start it again, and report the problem if it happens again.")
                .arg(name);
        log_.do_log_entry(line);
        QNDLog(line);
        return nullptr;
    }
    auto thread = std::make_unique<qnd::WorkerThread>(name);
    W* started = thread->start(std::move(worker));
    if (!started) return nullptr;
    // Read here so that the queued call carries its own copies of the worker, method and port, and
    // does not read the chain's members from the worker's thread.
    qnd::MessagePort* port = mainThreadPort_;
    thread->post([started, threadMethod, port] { (started->*threadMethod)(port); });
    // Worker threads run until the process ends; one replaced by supervision is
    // left to idle here rather than joined.
    workerThreads_.push_back(std::move(thread));
    return started;
}

// ---- Launchers ----

void WorkerChain::launchImageFetchers() {
    // Without the main thread's port a worker would have nowhere to send its hello, so nothing is
    // launched. The other launchers begin with the same test.
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching imagery threads..."));
    for (int slot = 0; slot < 3; ++slot) {
        // An empty slot is what handleImageryHello() looks for, so the slots must be cleared for
        // the new hellos to be counted.
        ifPorts[static_cast<size_t>(slot)] = nullptr;
        startWorker(QStringLiteral("Imagery %1").arg(slot + 1), workers_.makeImageFetcher(slot),
                    &imageFetcherThread::imageFetcherThreadMethod);
    }
}

void WorkerChain::launchWundergroundUpdateThread() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching Wunderground update thread..."));
    // A worker replaced by a new one stops uploading: two would send every reading twice.
    if (wunderground_) wunderground_->emergencyStop();
    wunderground_ = startWorker(QStringLiteral("Weather service upload"),
                                workers_.makeWundergroundUpdateThread(),
                                &WundergroundUpdateThread::WundergroundThreadMethod);
}

void WorkerChain::launchCWOPUpdateThread() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching CWOP update thread..."));
    // As with the weather upload, the old worker is stopped before its replacement is made, so
    // that the two do not both send.
    if (cwop_) cwop_->emergencyStop();
    cwop_ = startWorker(QStringLiteral("CWOP"), workers_.makeCWOPUpdateThread(),
                        &CWOPUpdateThread::CWOPThreadMethod);
}

void WorkerChain::launchCustomWebPagesUpdateThread() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching Custom Web Pages update thread..."));
    // The pointer is stored atomically, and the methods that use it load it once into a local, so
    // the pointer they test is the one they call.
    customWebPages_.store(startWorker(QStringLiteral("Custom web pages"),
                                      workers_.makeCustomWebPagesThread(),
                                      &CustomWebPagesThread::customWebPagesThreadMethod));
    // Runs after the pointer is stored, so the hook can already reach the worker through this
    // class.
    run(hooks_.customWebPagesLaunched);
}

void WorkerChain::launchFTPThread(int which) {
    // The number is an index into ftpThreads_, so it must lie from 0 to kMaxFTPThreads - 1. The
    // log and the thread's name count from 1: index 0 is "FTP 1".
    if (!mainThreadPort_ || which < 0 || which >= kMaxFTPThreads) return;
    log_.do_log_entry(tr("Launching FTP management thread %1...").arg(which + 1));
    ftpThreads_[static_cast<size_t>(which)] =
        startWorker(QStringLiteral("FTP %1").arg(which + 1), workers_.makeFTPThread(which),
                    &FTPThread::FTPThreadMethod);
}

void WorkerChain::launchCustomCGIThread() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching Custom CGI update thread..."));
    customCGI_ = startWorker(QStringLiteral("Custom CGI"), workers_.makeCustomCGIThread(),
                             &CustomCGIThread::customCGIThreadMethod);
}

void WorkerChain::launchAlertsThread() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching alert monitoring thread..."));
    alertsThread_.store(startWorker(QStringLiteral("Alerts"), workers_.makeAlertsThread(),
                                    &AlertsThread::alertThreadMethod));
}

void WorkerChain::launchSimpleWebPagesUpdateThread() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching Simple Web Pages update thread..."));
    simpleWeb_ =
        startWorker(QStringLiteral("Simple web pages"), workers_.makeSimpleWebPagesThread(),
                    &SimpleWebPagesThread::SimpleWebPagesThreadMethod);
}

// Same path as the first launch, so the new worker says hello again. The cwopHelloContinues hook
// has to answer no to that hello, or the rest of the chain would be launched a second time.
void WorkerChain::restartCWOP() {
    launchCWOPUpdateThread();
}

// The wundergroundHelloContinues hook plays the same part here, keeping the new worker's hello
// from launching CWOP again.
void WorkerChain::restartWunderground() {
    launchWundergroundUpdateThread();
}

// ---- The chain's part of the hub ----

QPointer<qnd::MessagePort> WorkerChain::keepPort(const qnd::PortMessage& message,
                                                 const QString& line) {
    // Logs the hello and hands back the sender's port as a QPointer, which turns null by itself if
    // the port is deleted.
    log_.do_log_entry(line);
    return message.replyPort;
}

void WorkerChain::sendTo(qnd::MessagePort* port, int msgid) {
    qnd::sendPortCommand(port, msgid, mainThreadPort_);
}

// Moves start-up on by one step for each hello: three image fetchers, weather upload, CWOP, custom
// web pages, the FTP queues one by one, custom CGI, alerts, simple web pages, then the complete
// hook. A step is launched when the one before has reported, so a worker that never says hello
// holds back all that follow. True means the message was the chain's, even if its content was bad;
// false leaves it to the caller.
bool WorkerChain::handlePortMessage(const qnd::PortMessage& message) {
    const int id = message.msgid;
    // The FTP hellos are a run of consecutive ids, one for each possible queue, so they are tested
    // as a range before the switch.
    if (id >= kFTPThreadHello && id < kFTPThreadHello + kMaxFTPThreads) {
        handleFTPHello(message);
        return true;
    }
    switch (id) {
        case kImageryThreadHello:
            handleImageryHello(message);
            return true;
        case kIFThreadImageReady: {
            // Component 0 is the picture and component 1 its location. A location that cannot be
            // read is treated like one outside 0 to 2: it is logged and the picture is dropped.
            const std::optional<qint32> location = intComponent(message, 1);
            if (!location || *location < 0 || *location > 2) {
                QNDLog(
                    QStringLiteral("***ERROR: Location out of range in "
                                   "QNDController:handlePortMessage, kIFThreadImageReady"));
                return true;
            }
            if (hooks_.imageReady)
                hooks_.imageReady(message.components.value(0), static_cast<int>(*location));
            return true;
        }
        case kCWOPThreadHello:
            log_.do_log_entry(tr("CWOP update thread is running."));
            // Only the first CWOP hello goes on with the chain; a restarted one does not.
            if (yesUnlessSaidNo(hooks_.cwopHelloContinues)) launchCustomWebPagesUpdateThread();
            return true;
        case kWundergroundThreadHello:
            // Kept at each hello, also that of a restarted worker, so later answers go to the new
            // worker's port. It is stored before the hook is asked, because it is needed even when
            // the chain does not go on.
            WundergroundUpdatePort =
                keepPort(message, tr("Wunderground update thread is running."));
            if (yesUnlessSaidNo(hooks_.wundergroundHelloContinues)) launchCWOPUpdateThread();
            return true;
        case kCustomWebThreadHello:
            CustomWebPagesUpdatePort =
                keepPort(message, tr("Custom Web pages update thread is running."));
            // Just the first queue is launched here; handleFTPHello() launches the others.
            launchFTPThread(0);
            return true;
        case kCustomWebVideoFrameWanted:
            // A running camera saves its frame for the pages first. The answer goes
            // out in every case, so the thread never waits in vain.
            run(hooks_.customWebVideoFrameWanted);
            sendTo(CustomWebPagesUpdatePort, kVideoFrameDone);
            return true;
        case kWundergroundImageWanted:
            run(hooks_.wundergroundImageWanted);
            // Sent after the hook has returned, so whatever the hook does for the picture is done
            // before the worker is told to go on.
            sendTo(WundergroundUpdatePort, kVideoFrameDone);
            return true;
        case kSimpleWebThreadHello:
            log_.do_log_entry(tr("Simple web pages thread is running."));
            // The last hello of the chain: nothing more is launched from here.
            run(hooks_.complete);
            return true;
        case kCustomCGIThreadHello:
            log_.do_log_entry(tr("Custom CGI thread is running."));
            launchAlertsThread();
            return true;
        case kAlertsThreadHello:
            log_.do_log_entry(tr("Alerts monitoring thread is running."));
            // The hook runs before the last worker is launched, so what it does comes ahead of the
            // complete hook.
            run(hooks_.alertsRunning);
            launchSimpleWebPagesUpdateThread();
            return true;
        default:
            return false;
    }
}

void WorkerChain::handleImageryHello(const qnd::PortMessage& message) {
    for (size_t slot = 0; slot < ifPorts.size(); ++slot) {
        // Ports take the first empty slot in the order the hellos arrive. The third one fills the
        // last slot, and that is what starts the weather upload.
        if (ifPorts[slot]) continue;
        ifPorts[slot] = message.replyPort;
        if (slot == ifPorts.size() - 1) {
            log_.do_log_entry(tr("Imagery threads are running."));
            launchWundergroundUpdateThread();
        }
        return;
    }
    // All three are in: a further hello changes nothing.
}

void WorkerChain::handleFTPHello(const qnd::PortMessage& message) {
    const int which = message.msgid - kFTPThreadHello;
    log_.do_log_entry(tr("FTP thread %1 is running.").arg(which + 1));
    // Decides between one more queue and the next kind of worker. With two queues, the hello of
    // queue 0 launches queue 1, since 1 < 2; the hello of queue 1 finds 2 < 2 false and launches
    // the custom CGI worker.
    if (which + 1 < number_of_ftp_threads) {
        launchFTPThread(which + 1);
    } else {
        launchCustomCGIThread();
    }
}

// ---- Requests to the workers ----

qnd::MessagePort* WorkerChain::getIFThreadPort(int location) const {
    // Tested while still signed, because a negative number cast to size_t would become a huge
    // index. The result can also be null for a valid location whose fetcher has not said hello
    // yet.
    if (location < 0 || location > 2) return nullptr;
    return ifPorts[static_cast<size_t>(location)].data();
}

void WorkerChain::SetCustomCGIRunState(bool run) {
    // A request made before the worker is launched is dropped, not kept for later. The same goes
    // for the run state setters below.
    if (customCGI_) customCGI_->SetRunState(run);
}

void WorkerChain::SetCWOPRunState(bool run) {
    if (cwop_) cwop_->SetRunState(run);
}

void WorkerChain::SetWundregroundRunState(int command) {
    // Passes the number on unchanged, unlike setWundergroundRunning(), which calls a different
    // method of the worker with a plain yes or no.
    if (wunderground_) wunderground_->SetRunStateCommand(command);
}

void WorkerChain::setWundergroundRunning(bool run) {
    if (wunderground_) wunderground_->setRunState(run);
}

void WorkerChain::setCWOPRunning(bool run) {
    if (cwop_) cwop_->setRunState(run);
}

void WorkerChain::setCustomWebPagesRunning(bool run) {
    if (CustomWebPagesThread* pages = customWebPages_.load()) pages->setRunState(run);
}

void WorkerChain::setSimpleWebPagesRunning(bool run) {
    if (simpleWeb_) simpleWeb_->setRunState(run);
}

void WorkerChain::startAllThreads() {
    // The alerts worker is the one started here; the upload workers have run state setters of
    // their own.
    if (AlertsThread* alerts = alertsThread_.load()) alerts->run();
}

// Lets an alert cycle in progress finish, for up to kAlertsStopWait_ms, and then stops the worker
// whether or not it finished. The wait holds up the calling thread, which handles nothing else
// until it is over.
void WorkerChain::stopAllThreads() {
    AlertsThread* alerts = alertsThread_.load();
    if (!alerts) return;
    QElapsedTimer waited;
    waited.start();
    while (alerts->is_running()) {
        if (waited.elapsed() >= kAlertsStopWait_ms) {
            QNDLog(QStringLiteral("AlertsThread didn't stop running when asked..."));
            break;
        }
        // Gives the processor to other threads between two looks at the flag, so the alert cycle
        // being waited for can get on.
        QThread::yieldCurrentThread();
    }
    alerts->stop();
}

void WorkerChain::processCustomWebPagesNow() {
    if (CustomWebPagesThread* pages = customWebPages_.load())
        pages->processCustomWebPagesForPrefs();
}

void WorkerChain::movieReady(const QString& moviePath) {
    // With no custom web pages worker running the path is dropped; nothing here keeps it for
    // later.
    if (CustomWebPagesThread* pages = customWebPages_.load()) pages->movieReady(moviePath);
}

void WorkerChain::lockOutCustomAlertsProcessingTemporarily() {
    if (AlertsThread* alerts = alertsThread_.load()) alerts->lockOutForSomeTime();
}

// ---- FTP requests ----

void WorkerChain::ftpThis(const QString& path, int kind) {
    // Workers hand their uploads over: the dispatch runs on the main thread.
    mainThread_.run([this, path, kind] {
        // The queues are handed requests in turn, starting with the first.
        const int which = ftp_thread_dispatch;
        // Null both for a turn outside the array and for a queue not launched yet, so the one test
        // below covers the two.
        FTPThread* queue = which >= 0 && which < kMaxFTPThreads
                               ? ftpThreads_[static_cast<size_t>(which)]
                               : nullptr;
        // A file that its queue cannot take is logged and given up; it is not offered to another
        // queue.
        if (!queue) {
            log_.do_log_entry_web(tr("FTP queue %1 is not running yet: %2 was not uploaded.")
                                      .arg(which + 1)
                                      .arg(path));
        } else if (!queue->add(path, kind)) {
            log_.do_log_entry_web(
                tr("FTP queue %1 did not take %2: it was not uploaded.").arg(which + 1).arg(path));
        }
        // The turn passes on even after a failure, so one missing queue does not hold up the files
        // that follow. With three queues the turns run 0, 1, 2, 0; with one queue the turn stays
        // at 0. The counter is touched in this queued call alone, so it needs no lock.
        ++ftp_thread_dispatch;
        if (ftp_thread_dispatch > number_of_ftp_threads - 1) ftp_thread_dispatch = 0;
    });
}

// ---- Upload state for the preferences window ----
// The upload threads call these on their own threads; the window is only ever
// touched on the main thread.

void WorkerChain::updatePrefsPaneWithCustomWebStatus(int status) {
    // The status is copied into the call, and uploadStatus_ is tested when the call runs. Without
    // a display the report is dropped.
    mainThread_.run([this, status] {
        if (uploadStatus_) uploadStatus_->updateWithCustomWebStatus(status);
    });
}

void WorkerChain::setGeneratingPages(bool generating) {
    mainThread_.run([this, generating] {
        if (!uploadStatus_) return;
        if (generating)
            uploadStatus_->setGeneratingPages();
        else
            uploadStatus_->clearGeneratingPages();
    });
}

void WorkerChain::updatePrefsWithCustomCGIState(int state, int packets_sent, int packets_not_acked,
                                                std::int64_t sent, double time_sent, double av,
                                                const QString& url_string) {
    // The copy takes in the address text as well, so the caller's string may be gone by the time
    // the main thread gets here.
    mainThread_.run([=, this] {
        if (uploadStatus_) {
            uploadStatus_->updatePrefsWithCustomCGIState(state, packets_sent, packets_not_acked,
                                                         sent, time_sent, av, url_string);
        }
    });
}

void WorkerChain::updatePrefsWithWundergroundState(int state, int packets_sent,
                                                   int packets_not_acked, std::int64_t sent,
                                                   double time_sent, double av) {
    // Stored at once on the calling thread, ahead of the queued update, so the latest state is
    // kept even when there is no display to show it.
    myWundergroundState_.store(state);
    mainThread_.run([=, this] {
        if (uploadStatus_) {
            uploadStatus_->updatePrefsWithWundergroundState(state, packets_sent, packets_not_acked,
                                                            sent, time_sent, av);
        }
    });
}

void WorkerChain::updatePrefsWithCWOPState(int state, int packets_sent, int acks) {
    // Kept straight away for the same reason as the weather upload's state; the packet and
    // acknowledgement counts go to the display alone.
    myCWOPState_.store(state);
    mainThread_.run([=, this] {
        if (uploadStatus_) uploadStatus_->updatePrefsWithCWOPState(state, packets_sent, acks);
    });
}
