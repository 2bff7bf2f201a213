// The worker chain and the port-message hub. Each worker is started by the hello
// of the one before it: the three imagery fetchers, the weather-service upload,
// CWOP, the custom web pages, one to three FTP queues, the custom CGI upload, the
// alert cycle (whose hello arms the first sample) and the simple web pages (whose
// hello completes the start-up). Hellos and replies are queued, never dropped, so
// a main thread that is busy while the chain starts only delays it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstring>
#include <optional>

#include "alerts/AlertsThread.h"
#include "core/controller/ChainWorkers.h"
#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "core/runtime/MailService.h"
#include "platform/PortMessageIds.h"
#include "core/controller/QNDController.h"
#include "core/runtime/TimeBaseManager.h"
#include "gauges/panel/currentConditionsView.h"
#include "imaging/ImageFetcherThread.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerThread.h"
#include "publish/UploadWorkers.h"
#include "store/windows/StatsWindow.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

constexpr int kFirstFetchDelayArgument = 60;
// How long stopAllThreads() waits for an alert cycle in progress to end.
constexpr qint64 kAlertsStopWait_ms = 2000;

/// A 4-byte integer component in the host's byte order, as workers write them.
std::optional<qint32> intComponent(const qnd::PortMessage& message, int index) {
    if (index >= message.components.size()) return std::nullopt;
    const QByteArray& bytes = message.components.at(index);
    if (bytes.size() != static_cast<qsizetype>(sizeof(qint32))) return std::nullopt;
    qint32 value = 0;
    std::memcpy(&value, bytes.constData(), sizeof value);
    return value;
}

}  // namespace

template <class W>
W* QNDController::startWorker(const QString& name, std::unique_ptr<W> worker,
                              void (W::*threadMethod)(qnd::MessagePort*)) {
    if (!worker) return nullptr;
    auto thread = std::make_unique<qnd::WorkerThread>(name);
    W* started = thread->start(std::move(worker));
    if (!started) return nullptr;
    qnd::MessagePort* port = mainThreadPort_.get();
    thread->post([started, threadMethod, port] { (started->*threadMethod)(port); });
    // Worker threads run until the process ends; one replaced by supervision is
    // left to idle here rather than joined.
    workerThreads_.push_back(std::move(thread));
    return started;
}

// ---- Launchers ----

void QNDController::launchImageFetchers() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching imagery threads..."));
    for (int slot = 0; slot < 3; ++slot) {
        ifPorts[static_cast<size_t>(slot)] = nullptr;
        ifThreads[static_cast<size_t>(slot)] =
            startWorker(QStringLiteral("Imagery %1").arg(slot + 1), workers_.makeImageFetcher(slot),
                        &imageFetcherThread::imageFetcherThreadMethod);
    }
}

void QNDController::launchWundergroundUpdateThread() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching Wunderground update thread..."));
    wunderground_ = startWorker(QStringLiteral("Weather service upload"),
                                workers_.makeWundergroundUpdateThread(),
                                &WundergroundUpdateThread::WundergroundThreadMethod);
}

void QNDController::launchCWOPUpdateThread() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching CWOP update thread..."));
    cwop_ = startWorker(QStringLiteral("CWOP"), workers_.makeCWOPUpdateThread(),
                        &CWOPUpdateThread::CWOPThreadMethod);
}

void QNDController::launchCustomWebPagesUpdateThread() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching Custom Web Pages update thread..."));
    customWebPages_.store(startWorker(QStringLiteral("Custom web pages"),
                                      workers_.makeCustomWebPagesThread(),
                                      &CustomWebPagesThread::customWebPagesThreadMethod));
    // The web gauge panel is animated by this worker: bind it now that it exists.
    if (CCWebview_) {
        CCWebview_->register_controller(this, true);
        CCWebview_->setMinMax(getMinMaxTodayConverted());
    }
}

void QNDController::launchFTPThread(int which) {
    if (!mainThreadPort_ || which < 0 || which >= kMaxFTPThreads) return;
    log_.do_log_entry(tr("Launching FTP management thread %1...").arg(which + 1));
    ftpThreads_[static_cast<size_t>(which)] =
        startWorker(QStringLiteral("FTP %1").arg(which + 1), workers_.makeFTPThread(which),
                    &FTPThread::FTPThreadMethod);
}

void QNDController::launchCustomCGIThread() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching Custom CGI update thread..."));
    customCGI_ = startWorker(QStringLiteral("Custom CGI"), workers_.makeCustomCGIThread(),
                             &CustomCGIThread::customCGIThreadMethod);
}

void QNDController::launchAlertsThread() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching alert monitoring thread..."));
    alertsThread_ = startWorker(QStringLiteral("Alerts"), workers_.makeAlertsThread(),
                                &AlertsThread::alertThreadMethod);
}

void QNDController::launchSimpleWebPagesUpdateThread() {
    if (!mainThreadPort_) return;
    log_.do_log_entry(tr("Launching Simple Web Pages update thread..."));
    simpleWeb_ =
        startWorker(QStringLiteral("Simple web pages"), workers_.makeSimpleWebPagesThread(),
                    &SimpleWebPagesThread::SimpleWebPagesThreadMethod);
}

// ---- The hub ----

QPointer<qnd::MessagePort> QNDController::keepPort(const qnd::PortMessage& message,
                                                   const QString& line) {
    log_.do_log_entry(line);
    return message.replyPort;
}

void QNDController::sendTo(qnd::MessagePort* port, int msgid) {
    if (!port) return;
    qnd::PortMessage message;
    message.msgid = msgid;
    message.replyPort = mainThreadPort_.get();
    port->send(std::move(message), portMessageSendDeadline(msgid));
}

void QNDController::handlePortMessage(const qnd::PortMessage& message) {
    const int id = message.msgid;
    if (id >= kFTPThreadHello && id < kFTPThreadHello + kMaxFTPThreads) {
        handleFTPHello(message);
        return;
    }
    switch (id) {
        case kWatchdogHello:
            watchdogPort_ = keepPort(message, tr("Watchdog thread is running."));
            timeBase_.setupWDKickTimer();
            return;
        case kImageryThreadHello:
            handleImageryHello(message);
            return;
        case kIFThreadImageReady: {
            const std::optional<qint32> location = intComponent(message, 1);
            if (!location || *location < 0 || *location > 2) {
                QNDLog(
                    QStringLiteral("***ERROR: Location out of range in "
                                   "QNDController:handlePortMessage, kIFThreadImageReady"));
                return;
            }
            // Waiting for the imagery service: the image goes to its imageryIsReady.
            return;
        }
        case kStationThreadHello:
            stationThreadPort_ = keepPort(message, tr("HWWX thread is running."));
            return;
        case kCWOPThreadHello:
            CWOPUpdatePort = keepPort(message, tr("CWOP update thread is running."));
            // Only the first CWOP hello goes on with the chain; a restarted one does not.
            if (!CWOP_restarting && CWOP_restart_count == 0) launchCustomWebPagesUpdateThread();
            return;
        case kWundergroundThreadHello:
            WundergroundUpdatePort =
                keepPort(message, tr("Wunderground update thread is running."));
            if (!wunderground_restarting) launchCWOPUpdateThread();
            return;
        case kCustomWebThreadHello:
            CustomWebPagesUpdatePort =
                keepPort(message, tr("Custom Web pages update thread is running."));
            launchFTPThread1();
            return;
        case kCustomWebVideoFrameWanted:
            // Waiting for the web cam: a running camera saves its frame for the pages
            // first. The answer goes out in every case, so the thread never waits in vain.
            sendTo(CustomWebPagesUpdatePort, kVideoFrameDone);
            return;
        case kWundergroundImageWanted:
            sendTo(WundergroundUpdatePort, kVideoFrameDone);
            return;
        case kSimpleWebThreadHello:
            SimpleWebPort = keepPort(message, tr("Simple web pages thread is running."));
            QND_can_speak.store(true);
            log_.do_log_entry(tr("QND is running..."));
            return;
        case kCWOPAlive:
            handleCWOPAlive();
            return;
        case kWundergroundAlive:
            handleWundergroundAlive();
            return;
        case kStatsThreadHello:
            StatsManagerPort = keepPort(message, tr("Stats manager thread is running."));
            // A window reopened at start-up asked before the thread could answer.
            if (statsWindow_ && statsWindow_->isVisible()) statsWindow_->doStats();
            return;
        case kStatsString:
            showStatsString(message);
            return;
        case kCustomCGIThreadHello:
            CustomCGIPort = keepPort(message, tr("Custom CGI thread is running."));
            launchAlertsThread();
            return;
        case kAlertsThreadHello:
            handleAlertsHello(message);
            return;
        default:
            QNDLog(QStringLiteral("Unhandled port message."));
            return;
    }
}

void QNDController::handleImageryHello(const qnd::PortMessage& message) {
    for (size_t slot = 0; slot < ifPorts.size(); ++slot) {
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

void QNDController::handleFTPHello(const qnd::PortMessage& message) {
    const int which = message.msgid - kFTPThreadHello;
    FTPThreadUpdatePort = keepPort(message, tr("FTP thread %1 is running.").arg(which + 1));
    if (which + 1 < number_of_ftp_threads) {
        launchFTPThread(which + 1);
    } else {
        launchCustomCGIThread();
    }
}

void QNDController::handleAlertsHello(const qnd::PortMessage& message) {
    AlertsThreadPort = keepPort(message, tr("Alerts monitoring thread is running."));
    if (log_webcam_not_found) {
        log_.do_log_entry(
            tr("***NOTE*** !!!Web-cam is enabled but the webcam was not found during launch!!!"));
        do_log_entry(tr("QND - Camera was not found. Please check it."));
        const QString admin = qnd::Defaults::standard().get(qnd::setting::Email1);
        if (!admin.isEmpty()) {
            const bool sent =
                mail_ && mail_->sendEmail(tr("QND Admin Alert - Camera Not Found"),
                                          tr("QND - Camera was not found. Please check it.") +
                                              QStringLiteral("\n\n") +
                                              qnd::Defaults::standard().get(qnd::setting::UserText),
                                          admin);
            do_log_entry(sent ? tr("Camera failure admin alert sent to admin email addresses.")
                              : tr("Failed to send camera failure admin alert to admin email "
                                   "addresses."));
        } else {
            do_log_entry(
                tr("Failed to send camera failure admin alert to admin email addresses "
                   "(as the admin email list is empty)."));
        }
    }
    if (!have_hw_wx.load()) {
        log_.do_log_entry(
            tr("***Running with no weather station - data will not update but QND "
               "will otherwise run normally***"));
    }
    timeBase_.setup_initial_fetch_timer(kFirstFetchDelayArgument);
    launchSimpleWebPagesUpdateThread();
}

// ---- Services to the workers ----

qnd::MessagePort* QNDController::getIFThreadPort(int location) const {
    if (location < 0 || location > 2) return nullptr;
    return ifPorts[static_cast<size_t>(location)].data();
}

void QNDController::SetCustomCGIRunState(bool run) {
    if (customCGI_) customCGI_->SetRunState(run);
}

void QNDController::SetCWOPRunState(bool run) {
    if (cwop_) cwop_->SetRunState(run);
}

void QNDController::SetWundregroundRunState(bool run) {
    if (wunderground_) wunderground_->SetRunState(run);
}

void QNDController::startAllThreads() {
    if (alertsThread_) alertsThread_->run();
}

void QNDController::stopAllThreads() {
    if (!alertsThread_) return;
    QElapsedTimer waited;
    waited.start();
    while (alertsThread_->is_running()) {
        if (waited.elapsed() >= kAlertsStopWait_ms) {
            QNDLog(QStringLiteral("AlertsThread didn't stop running when asked..."));
            break;
        }
        QThread::yieldCurrentThread();
    }
    alertsThread_->stop();
}
