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
        } else if (waitingAlready(path, kind)) {
            // The file is read when its turn comes, so the request already waiting
            // uploads what this one would. Producers ask again at every run: while an
            // account keeps failing, its requests would otherwise pile up run after
            // run.
            return true;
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

bool FTPQueueThread::waitingAlready(const QString& path, int kind) const {
    const auto copies =
        std::count_if(myUploadArray.cbegin(), myUploadArray.cend(),
                      [&](const Request& r) { return r.path == path && r.kind == kind; });
    // The one being uploaded may have been read before the file changed: a request
    // for it waits behind it, once.
    return copies > (inFlight_.contains(path) ? 1 : 0);
}

qsizetype FTPQueueThread::pick() const {
    if (held_kind != 0) {
        for (qsizetype i = 0; i < myUploadArray.size(); ++i)
            if (myUploadArray.at(i).kind != held_kind) return i;
    }
    return 0;
}

void FTPQueueThread::drop(qsizetype at, bool pair) {
    QMutexLocker lock(&mutex_);
    if (at >= myUploadArray.size()) return;
    const qsizetype n = std::min<qsizetype>(pair ? 2 : 1, myUploadArray.size() - at);
    myUploadArray.remove(at, n);
}

qsizetype FTPQueueThread::dropAll(int kind) {
    QMutexLocker lock(&mutex_);
    return myUploadArray.removeIf([kind](const Request& r) { return r.kind == kind; });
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
    const std::optional<Turn> turn = takeTurn();
    if (!turn) return finishRun();
    startRun();

    const FTPAccount account = accounts_.account(turn->kind);
    if (const std::optional<double> pause = notReady(account, turn->at)) return *pause;
    logUploading(turn->left, turn->pair);
    // The bytes of this attempt; they count once the server has them.
    const qint64 bytes =
        QFileInfo(FTPingPath).size() + (turn->pair ? QFileInfo(FTPingPath2).size() : qint64{0});
    upload_timer = 0;
    if (!credentialsComplete(account, turn->kind)) {
        drop(turn->at, false);
        return kAccountPause_s;
    }

    switch (upload(*account.url, *account.user, *account.password, bytes)) {
        case Outcome::Uploaded:
            return uploaded(*turn, bytes);
        case Outcome::LoginRefused:
            return loginRefused(turn->kind);
        case Outcome::Failed:
            break;
    }
    return failed(*turn);
}

std::optional<FTPQueueThread::Turn> FTPQueueThread::takeTurn() {
    std::optional<Turn> turn;
    QString second;
    {
        QMutexLocker lock(&mutex_);
        // An account whose login was refused gets no further try in this run.
        if (!refused_kinds.isEmpty()) {
            myUploadArray.removeIf(
                [this](const Request& r) { return refused_kinds.contains(r.kind); });
        }
        const qsizetype queued = myUploadArray.size();
        if (queued > 0) {
            const qsizetype at = pick();
            FTPingPath = myUploadArray.at(at).path;
            const int kind = myUploadArray.at(at).kind;
            if (at + 1 < queued && myUploadArray.at(at + 1).kind == kind)
                second = myUploadArray.at(at + 1).path;
            inFlight_ = {FTPingPath, second};
            turn = Turn{kind, queued - 1, at, false};
        } else {
            inFlight_.clear();
        }
    }
    // Two files travel together only when both are there: a pair whose second file
    // is missing would fail as a whole, again and again. (Only this thread removes
    // requests, and add() only appends, so `at` still names the same request after
    // the lock.)
    FTPingPath2 = !second.isEmpty() && QFileInfo::exists(second) ? second : QString();
    if (turn && !FTPingPath2.isEmpty()) {
        turn->pair = true;
        --turn->left;
    }
    return turn;
}

double FTPQueueThread::finishRun() {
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
    refused_kinds.clear();
    held_kind = 0;
    return staleCheck();
}

void FTPQueueThread::startRun() {
    if (!uploading) {
        log(lookUp("FTP upload starting."));
        StartTime = clock_.now();
        total_bytes_sent = 0;
    }
    uploading = true;
}

std::optional<double> FTPQueueThread::notReady(const FTPAccount& account, qsizetype at) {
    if (!account.folder) {
        drop(at, false);
        upload_timer = 0;
        return kAccountPause_s;
    }
    if (!QFileInfo(*account.folder + QLatin1Char('/')).isDir()) {
        log(lookUp("***Error*** Directory doesn't exist?. Path was: %1").arg(*account.folder));
        drop(at, false);
        upload_timer = 0;
        return kAccountPause_s;
    }
    if (!QFileInfo::exists(FTPingPath)) {
        log(lookUp(
                "FTP advice - file wasn't ready to upload - will try again shortly. Path was: ") +
            FTPingPath);
        drop(at, false);
        ++upload_timer;
        return staleCheck();
    }
    return std::nullopt;
}

void FTPQueueThread::logUploading(qsizetype left, bool pair) const {
    // Every file sent is named, and the count is what waits once this attempt's
    // files are gone: a pair's second file is neither left unnamed nor counted as
    // still to go.
    const QString first = fileName(FTPingPath);
    const QString count = QString::number(left);
    if (pair) {
        const QString second = fileName(FTPingPath2);
        if (left > 1) {
            log(lookUp("Uploading %1 & %2. (%3 files left to upload.)").arg(first, second, count));
        } else if (left == 1) {
            log(lookUp("Uploading %1 & %2. (%3 file left to upload.)").arg(first, second, count));
        } else {
            log(lookUp("Uploading %1 & %2.").arg(first, second));
        }
    } else if (left > 1) {
        log(lookUp("Uploading %1. (%2 files left to upload.)").arg(first, count));
    } else if (left == 1) {
        log(lookUp("Uploading %1. (%2 file left to upload.)").arg(first, count));
    } else {
        log(lookUp("Uploading %1.").arg(first));
    }
}

bool FTPQueueThread::credentialsComplete(const FTPAccount& account, int kind) const {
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
    if (!blank) return true;
    log(lookUp(blank));
    // The one account whose URL is not among the FTP settings: say where it is set.
    if (!account.url && kind == kWebCamKind)
        log(
            lookUp("The web cam picture needs the weather service's web cam upload host: "
                   "fill in \"Web cam upload host\" beside the camera ID in the Preferences' "
                   "weather-service pane."));
    return false;
}

double FTPQueueThread::uploaded(const Turn& turn, qint64 bytes) {
    host_.setFTPFail(false);
    total_bytes_sent += bytes;
    drop(turn.at, turn.pair);
    error_count.remove(turn.kind);
    if (held_kind == turn.kind) held_kind = 0;
    bool empty = false;
    {
        QMutexLocker lock(&mutex_);
        empty = myUploadArray.isEmpty();
    }
    if (!empty) return kTick_s;
    ++upload_timer;
    return staleCheck();
}

double FTPQueueThread::loginRefused(int kind) {
    host_.setFTPFail(true);
    // Every further login would be refused as well, and a burst of refused logins
    // is what makes a host lock the account: none until the next run.
    const qsizetype dropped = dropAll(kind);
    refused_kinds.insert(kind);
    error_count.remove(kind);
    if (held_kind == kind) held_kind = 0;
    log(lookUp("FTP ERROR 912: The server refused the login - no more uploads to this "
               "account until the next run (requests left out: %1).")
            .arg(dropped));
    ++upload_timer;
    return staleCheck();
}

double FTPQueueThread::failed(const Turn& turn) {
    host_.setFTPFail(true);
    const int failures = ++error_count[turn.kind];
    // The other accounts' requests go before the retry.
    held_kind = turn.kind;
    if (failures <= 2) {
        log(lookUp("FTP ERROR 910: Failed to start upload %1 - retrying in 1 second.")
                .arg(fileUrl(FTPingPath)));
    }
    if (failures >= kAttempts) {
        log(lookUp("FTP ERROR 911: Could not upload %1 - Aborting upload.")
                .arg(fileUrl(FTPingPath)));
        // Only what failed is given up: the requests behind it, other accounts'
        // among them, still have their turn.
        drop(turn.at, turn.pair);
        error_count.remove(turn.kind);
        held_kind = 0;
    }
    ++upload_timer;
    return staleCheck();
}

FTPQueueThread::Outcome FTPQueueThread::upload(const QString& url, const QString& user,
                                               const QString& password, qint64 bytes) {
    const QString target = curlUploadTarget(FTPingPath, FTPingPath2);
    const CurlRun run = runCurl(
        options_.curlPath,
        curlArguments(target, url, settings_.get(setting::UsePortFTP), options_.limits, bytes),
        QFileInfo(FTPingPath).absolutePath(), curlCredentials(user, password));
    if (!run.started) {
        skeleton_.trace(QStringLiteral("***Detected FTP malfunction, handled. Error was: %1***")
                            .arg(run.problem));
        // A curl that never ran uploaded nothing: the attempt failed.
        log(QStringLiteral("Could not run %1: %2").arg(options_.curlPath, run.problem));
        return Outcome::Failed;
    }
    // The program is quitting: nothing more to say.
    if (run.interrupted) return Outcome::Failed;
    if (run.succeeded) return Outcome::Uploaded;
    QString said = run.output;
    if (said.isEmpty()) {
        said = run.crashed ? QStringLiteral("curl crashed.")
                           : QStringLiteral("curl (%1) ended without a word.").arg(run.exitCode);
    }
    log(said);
    log(curlErrorText(said));
    return run.exitCode == kCurlLoginDenied ? Outcome::LoginRefused : Outcome::Failed;
}

}  // namespace qnd::publish
