#include "publish/ftp/FTPThread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUrl>
#include <algorithm>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/PortMessageIds.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/CurlUpload.h"
#include "publish/ftp/FTPAccounts.h"

namespace qnd::publish {

namespace {

QString lookUp(const char* key) {
    return QCoreApplication::translate("QND2", key);
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

QString fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

constexpr char kOverdrive[] =
    "***FTP ERROR 1000*** Files are being generated faster than they can be uploaded - this may "
    "be a temporary problem. If the problem doesn't cure itself, slow down the web page update "
    "rate.";

}  // namespace

FTPQueueThread::FTPQueueThread(int which, FTPHost& host, Defaults& settings, FTPAccounts& accounts,
                               qnd::Clock& clock, Options options)
    : host_(host),
      settings_(settings),
      accounts_(accounts),
      clock_(clock),
      options_(std::move(options)),
      which_thread_am_i(which),
      skeleton_(*this, clock, host,
                WorkerSkeleton::Profile{
                    .logPrefix = QStringLiteral("FTP%1: ").arg(which + 1),
                    .logWhile = [&settings] { return settings.get(setting::FTPLog); },
                    .helloId = kFTPThreadHello + which,
                    .firstCycle_s = options_.firstTick_s,
                },
                [this] { skeleton_.armCycle(doProcessing()); }) {}

FTPQueueThread::~FTPQueueThread() = default;

void FTPQueueThread::FTPThreadMethod(qnd::MessagePort* mainThreadPort) {
    can_run.store(true);
    skeleton_.start(mainThreadPort);
    if (!QFileInfo::exists(options_.curlPath)) {
        can_run.store(false);
        log(
            QStringLiteral("***ERROR*** Could not find cURL on your system - FTP WILL NOT BE "
                           "AVAILABLE. Please contact Quillmoor for advice."));
    }
}

bool FTPQueueThread::add(const QString& path, int kind) {
    bool sayUnavailable = false;
    {
        QMutexLocker lock(&mutex_);
        if (!can_run.load()) {
            const double now = clock_.now();
            if (now - last_error_time > kUnavailableLineGap_s) {
                last_error_time = now;
                sayUnavailable = true;
            }
        } else if (myUploadArray.size() >= kMaxQueuedRequests) {
            overdriven = true;
            return false;
        } else {
            myUploadArray.append({path, kind});
            return true;
        }
    }
    if (sayUnavailable) {
        log(
            QStringLiteral("***ERROR***FTP is not available because QND could not find cURL on "
                           "your system. Please contact Quillmoor for assistance."));
    }
    return false;
}

QStringList FTPQueueThread::queuedPaths() const {
    QMutexLocker lock(&mutex_);
    QStringList paths;
    for (const Request& request : myUploadArray) paths << request.path;
    return paths;
}

void FTPQueueThread::reportOverdrive() {
    {
        QMutexLocker lock(&mutex_);
        if (!std::exchange(overdriven, false)) return;
    }
    const QString text = lookUp(kOverdrive);
    log(text);
    const double now = clock_.now();
    if (now - last_email_time <= kOverdriveMailGap_s) return;
    // The mail is due whether or not the user wants it: turning the mails on does not
    // bring on one at once.
    last_email_time = now;
    if (!settings_.get(setting::sendAdminEmail)) return;
    log(lookUp("Sending admin alert email because of FTP overdrive."));
    if (host_.sendEmail(lookUp("QND Admin Alert (FTP Overdrive)"), text,
                        settings_.get(setting::Email1))) {
        log(lookUp("Admin alert sent to email address 1."));
    }
}

void FTPQueueThread::dropFirst(bool pair) {
    QMutexLocker lock(&mutex_);
    const qsizetype n = std::min<qsizetype>(pair ? 2 : 1, myUploadArray.size());
    myUploadArray.remove(0, n);
}

double FTPQueueThread::staleCheck() {
    if (upload_timer > kStaleTicks) {
        {
            QMutexLocker lock(&mutex_);
            myUploadArray.clear();
        }
        log(lookUp("FTP WARNING 5: Upload timed out."));
        upload_timer = 0;
    }
    return kTick_s;
}

double FTPQueueThread::doProcessing() {
    reportOverdrive();

    int kind = 0;
    qsizetype left = 0;
    QString second;
    {
        QMutexLocker lock(&mutex_);
        left = myUploadArray.size() - 1;
        if (left >= 0) {
            FTPingPath = myUploadArray.at(0).path;
            kind = myUploadArray.at(0).kind;
            if (left >= 1 && myUploadArray.at(1).kind == kind) second = myUploadArray.at(1).path;
        }
    }
    // Two files travel together only when both are there: a pair whose second file
    // is missing would fail as a whole, again and again. (Only this thread removes
    // requests, so the second is still second after the lock.)
    FTPingPath2 = !second.isEmpty() && QFileInfo::exists(second) ? second : QString();
    if (left < 0) {
        if (uploading) {
            const auto seconds = static_cast<qint64>(clock_.now() - StartTime);
            // A run shorter than a second (or a clock set back) has no rate of its own.
            const qint64 rate = seconds > 0
                                    ? static_cast<qint64>(static_cast<double>(total_bytes_sent) /
                                                          static_cast<double>(seconds))
                                    : total_bytes_sent;
            log(lookUp("Finished. Uploaded %1 bytes in %2 seconds at %3 bytes per second.")
                    .arg(total_bytes_sent)
                    .arg(seconds)
                    .arg(rate));
            uploading = false;
        }
        return staleCheck();
    }
    if (!uploading) {
        log(lookUp("FTP upload starting."));
        StartTime = clock_.now();
        total_bytes_sent = 0;
    }
    uploading = true;
    const bool pair = !FTPingPath2.isEmpty();

    const FTPAccount account = accounts_.account(kind);
    if (!account.folder) {
        dropFirst(false);
        upload_timer = 0;
        return kAccountPause_s;
    }
    if (!QFileInfo(*account.folder + QLatin1Char('/')).isDir()) {
        log(lookUp("***Error*** Directory doesn't exist?. Path was: %1").arg(*account.folder));
        dropFirst(false);
        upload_timer = 0;
        return kAccountPause_s;
    }
    if (!QFileInfo::exists(FTPingPath)) {
        log(lookUp(
                "FTP advice - file wasn't ready to upload - will try again shortly. Path was: ") +
            FTPingPath);
        dropFirst(false);
        ++upload_timer;
        return staleCheck();
    }

    if (left > 1 && pair) {
        log(lookUp("Uploading %1 & %2. (%3 files left to upload.)")
                .arg(fileName(FTPingPath), fileName(FTPingPath2), QString::number(left)));
    } else if (left > 1) {
        log(lookUp("Uploading %1. (%2 files left to upload.)")
                .arg(fileName(FTPingPath), QString::number(left)));
    } else if (left == 1) {
        log(lookUp("Uploading %1. (%2 file left to upload.)")
                .arg(fileName(FTPingPath), QString::number(left)));
    } else {
        log(lookUp("Uploading %1.").arg(fileName(FTPingPath)));
    }
    total_bytes_sent += QFileInfo(FTPingPath).size();
    upload_timer = 0;

    const char* blank = nullptr;
    if (!account.url) {
        blank = "FTP ERROR 900: Not uploading as URL is blank.";
    } else if (!account.user) {
        blank = "FTP ERROR 901: Not uploading as FTP user name is blank.";
    } else if (!account.password) {
        if (!account.passwordProblem.isEmpty()) {
            log(lookUp("The FTP password could not be read from the Secret Service: %1")
                    .arg(account.passwordProblem));
        }
        blank = "FTP ERROR 902: Not uploading as FTP password is blank.";
    }
    if (blank) {
        log(lookUp(blank));
        dropFirst(false);
        return kAccountPause_s;
    }

    if (upload(*account.url, *account.user, *account.password)) {
        host_.setFTPFail(false);
        dropFirst(pair);
        error_count = 0;
        bool empty = false;
        {
            QMutexLocker lock(&mutex_);
            empty = myUploadArray.isEmpty();
        }
        if (!empty) return kTick_s;
        ++upload_timer;
        return staleCheck();
    }

    host_.setFTPFail(true);
    ++error_count;
    if (error_count <= 2) {
        log(lookUp("FTP ERROR 910: Failed to start upload %1 - retrying in 1 second.")
                .arg(fileUrl(FTPingPath)));
    }
    if (error_count >= kAttempts) {
        log(lookUp("FTP ERROR 911: Could not upload %1 - Aborting upload.")
                .arg(fileUrl(FTPingPath)));
        // Only what failed is given up: the requests behind it, other accounts'
        // among them, still have their turn.
        dropFirst(pair);
        error_count = 0;
    }
    ++upload_timer;
    return staleCheck();
}

bool FTPQueueThread::upload(const QString& url, const QString& user, const QString& password) {
    const QString target = curlUploadTarget(FTPingPath, FTPingPath2);
    const CurlRun run =
        runCurl(options_.curlPath, curlArguments(target, url, settings_.get(setting::UsePortFTP)),
                QFileInfo(FTPingPath).absolutePath(), curlCredentials(user, password));
    if (!run.started) {
        skeleton_.trace(QStringLiteral("***Detected FTP malfunction, handled. Error was: %1***")
                            .arg(run.problem));
        // A curl that never ran uploaded nothing: the attempt failed.
        log(QStringLiteral("Could not run %1: %2").arg(options_.curlPath, run.problem));
        return false;
    }
    if (run.succeeded) return true;
    QString said = run.output;
    if (said.isEmpty()) {
        said = run.crashed ? QStringLiteral("curl crashed.")
                           : QStringLiteral("curl (%1) ended without a word.").arg(run.exitCode);
    }
    log(said);
    log(curlErrorText(said));
    return false;
}

}  // namespace qnd::publish
