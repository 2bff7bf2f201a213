/*
 * Sends station readings to the weather service in timed cycles, and web cam pictures on a
 * separate timer. doProcessing() is the cycle: it checks run state and settings, lets
 * handleHistoricalUpload() send a missed record if there is one, and otherwise sends the current
 * reading. Both ways go through doUpload(), and the outcome comes back in uploadFinished(). The
 * two sides share historicalUploadDate, doingHistorical and uploadIsHistorical, so a new upload
 * must not begin while one is in flight. An accepted upload stores its time in a file, from which
 * a later catch-up starts.
 */
#include "publish/weatherservice/WeatherServiceUpload.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <atomic>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/QueuedCall.h"
#include "platform/SafeFile.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/FTPAccounts.h"
#include "publish/weatherservice/LastUpload.h"
#include "publish/weatherservice/UploadQuery.h"
#include "publish/worker/WebFolder.h"
#include "publish/worker/WorkerStatus.h"

namespace qnd::publish::weatherservice {

namespace {

QString lookUp(const char* key) {
    return QCoreApplication::translate("QND2", key);
}

/// A date as the log shows it: "2023-11-14 22:13:20 +0000".
QString dateDescription(double date_s) {
    // Floors to the whole second and formats in UTC, which is why the offset can be fixed text.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(date_s)), QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss '+0000'"));
}

/// The service's reply rule, on the whole text.
ReplyVerdict judgeReply(const QByteArray& text) {
    // The final newline is part of the match: "success" without it is judged as another reply, not
    // as accepted.
    if (text == kAcceptedReply) return {true, status::kRunning};
    if (text == kRejectedLoginReply) return {false, status::kRejected};
    return {false, status::kOtherReply};
}

HttpUploadRules uploadRules(const WeatherServiceUploadThread::Options& options) {
    HttpUploadRules rules;
    rules.replyDeadline_s = options.replyDeadline_s;
    rules.transferLimit_s = options.transferLimit_s;
    rules.tooLongStatus = status::kOtherReply;
    rules.namesAddressFailures = false;
    rules.replyRule = judgeReply;
    return rules;
}

// The shortest period for both the upload cycle and the web cam turns: a rate setting of 0 gives
// one turn a second.
constexpr double kMinimumPeriod_s = 1.0;

}  // namespace

// The rules for http_ are built from options_, not from the parameter, which has been moved from
// by then. Members are initialised in the order of their declaration, so options_ must be declared
// before http_.
WeatherServiceUploadThread::WeatherServiceUploadThread(WeatherServiceHost& host, Defaults& settings,
                                                       FTPPasswordSource& passwords,
                                                       qnd::Clock& clock, Options options)
    : host_(host),
      settings_(settings),
      passwords_(passwords),
      clock_(clock),
      options_(std::move(options)),
      skeleton_(*this, clock, host,
                WorkerSkeleton::Profile{
                    .logPrefix = QStringLiteral("Wunderground: "),
                    .logWhile = {},
                    .helloId = kWundergroundThreadHello,
                    .firstCycle_s = 1.0,
                    .aliveId = kWundergroundAlive,
                    .alivePeriod_s = kAlivePeriod_s,
                    .countDownEnd = status::kWeatherServiceCountDown,
                },
                [this] { doProcessing(); }),
      http_(*this, clock, uploadRules(options_),
            [this](const HttpOutcome& outcome) { uploadFinished(outcome); }),
      FTPTimer(*this, clock),
      WebCamTimer(*this, clock) {}

WeatherServiceUploadThread::~WeatherServiceUploadThread() = default;

// Starts two independent chains: the skeleton's cycle, which runs doProcessing(), and the web cam
// timer, which doWebcam() arms again at the end of its turn.
void WeatherServiceUploadThread::WundergroundThreadMethod(qnd::MessagePort* mainThreadPort) {
    skeleton_.start(mainThreadPort, settings_.get(setting::wundergroundEnabled),
                    [this](const qnd::PortMessage& message) { handlePortMessage(message); });
    FTPTimer.start(kWebcamFirst_s, [this] { doWebcam(); });
}

void WeatherServiceUploadThread::SetRunStateCommand(int command) {
    // The callback stores the user's choice in the same setting that doProcessing() reads in its
    // cycle.
    skeleton_.userRunState(
        command, [this](bool on) { settings_.set(setting::wundergroundEnabled, on); },
        http_.report(ReportMoment::Other));
}

bool WeatherServiceUploadThread::historicalLogging() const {
    return settings_.get(setting::wundergroundEnableHistoricalLogging);
}

// Gives an empty string when the password cannot be read, which doProcessing() treats as no
// password. A missing entry is not logged as an error.
QString WeatherServiceUploadThread::stationPassword() {
    const SecretResult read = passwords_.read(kWebCamKind);
    QString problem;
    if (!read.ok && read.status != SecretResult::Status::NotFound) problem = read.error;
    // The password is read again cycle after cycle, so a lasting keyring problem is logged only
    // when its text changes. A good read clears the memory, and the same problem is then logged
    // anew if it returns.
    if (problem != lastPasswordProblem) {
        lastPasswordProblem = problem;
        if (!problem.isEmpty()) {
            log(lookUp("***Error*** The station password could not be read from the "
                       "keyring: %1")
                    .arg(problem));
        }
    }
    return read.ok ? read.secret : QString();
}

// Each early return either arms the next cycle here or follows a helper that has taken over the
// turn. A new early return must see to the next cycle too, or the uploads stop.
void WeatherServiceUploadThread::doProcessing() {
    if (skeleton_.stopped()) {
        skeleton_.armCycle(thread_wait);
        return;
    }
    // historicalUploadDate and uploadIsHistorical still belong to the upload in flight; going on
    // would change them before uploadFinished() uses them.
    if (http_.inFlight()) {
        skeleton_.armCycle(kInFlightRetry_s);
        return;
    }
    if (skeleton_.countDown(http_.report(ReportMoment::Other))) return;
    if (!settings_.get(setting::wundergroundEnabled)) {
        // Reports only on the change to disabled, not again in later cycles.
        if (currentState() != status::kDisabled) {
            setState(status::kDisabled);
            report(ReportMoment::Other);
        }
        skeleton_.armCycle(thread_wait);
        return;
    }

    // The rapid-fire rate is in seconds, the normal one in minutes: a normal rate of 5 gives 300
    // seconds.
    const bool rapidFire = settings_.get(setting::wundergroundRapdFire);
    thread_wait = rapidFire ? settings_.getAs<double>(setting::wundergroundUpdateRFRate)
                            : settings_.getAs<double>(setting::wundergroundUpdateRate) * 60.0;
    // A period of zero or less would run the cycle back to back.
    thread_wait = std::max(thread_wait, kMinimumPeriod_s);

    const StationLogin login{settings_.get(setting::wundergroundStationID), stationPassword()};
    const int before = currentState();
    if (login.id.isEmpty()) setState(status::kNoIdOrURL);
    // Set after the ID's state, so when both are missing the user is told of the password.
    if (login.password.isEmpty()) setState(status::kNoPassword);
    // Both stay until the user starts or stops the service, even once the settings
    // are filled in: the user then sees the upload start.
    if (currentState() == status::kNoIdOrURL || currentState() == status::kNoPassword) {
        if (currentState() != before) report(ReportMoment::Other);
        skeleton_.armCycle(thread_wait);
        return;
    }
    // Before the first stored sample there may be nothing complete to send, and during sampling
    // the store is being written, so the turn is left to the next cycle.
    if (!host_.hasFirstSampleBeenTaken() || host_.isSamplingInProgress()) {
        skeleton_.armCycle(thread_wait);
        return;
    }
    if (handleHistoricalUpload(login)) return;

    const double now = clock_.now();
    // uploadFinished() stores this date when the service accepts the upload, so it must be set for
    // current readings too.
    historicalUploadDate = now;
    const WeatherReading reading = host_.getImmediateHWWeather();
    // The cast drops the fraction, so a reading less than one second over the limit still goes. A
    // reading that is too old is skipped, but the cycle goes on.
    const auto age_s = static_cast<long long>(now - reading.time_of_last_write);
    if (reading.got_comms && age_s <= kMaxReadingAge_s) doUpload(rapidFire, reading, now, login);
    skeleton_.armCycle(thread_wait);
}

// Takes at most one stored record per cycle. True means that this turn was used for catching up
// and the next cycle is already armed; false lets doProcessing() go on to the current reading.
bool WeatherServiceUploadThread::handleHistoricalUpload(const StationLogin& login) {
    const bool logging = historicalLogging();
    const auto logCatchUp = [this, logging](const QString& line) {
        if (!logging) return;
        log(line);
        skeleton_.trace(QStringLiteral("Wunderground: ") + line);
    };
    const double last = getLastUploadDate();
    const double now = clock_.now();
    if (!settings_.get(setting::wundergroundEnableHistoricalUploads)) {
        doingHistorical = false;
        return false;
    }
    if (!doingHistorical) {
        // Tested only when no pass is running; a running pass carries on from
        // historicalUploadDate. Without a readable file the last date is the present, so the gap
        // is about zero and no pass begins.
        if (now - last < kCatchUpGap_s) return false;
        doingHistorical = true;
        // Rounds down to a whole step: if the step were 300 seconds, a last time of 1000 would
        // start the pass at 900.
        historicalUploadDate = std::floor(last / kCatchUpStep_s) * kCatchUpStep_s;
    }
    // After a failure the server gets a minute before the next record.
    skeleton_.armCycle(currentState() <= 399 ? kCatchUpNext_s : kCatchUpRetry_s);

    // A time with no stored record is logged and passed over, so a hole in the history does not
    // hold up the pass.
    if (const std::optional<WeatherReading> record =
            host_.getHistoricalHWWeather(historicalUploadDate)) {
        logCatchUp(lookUp("Uploading historical data to Wunderground for %1")
                       .arg(dateDescription(historicalUploadDate)));
        doUpload(false, *record, historicalUploadDate, login);
    } else {
        logCatchUp(lookUp("***No data to upload to Wunderground for %1***")
                       .arg(dateDescription(historicalUploadDate)));
    }
    // Moves on without waiting for the reply. A reply that comes later therefore stores the step
    // after the accepted record: with a 300-second step, accepting the record for 900 stores 1200,
    // where the next pass would begin.
    historicalUploadDate += kCatchUpStep_s;
    // With a 300-second step and a present time of 1000, a next date of 700 continues the pass and
    // 900 ends it.
    if (now - historicalUploadDate >= kCatchUpStep_s) return true;

    logCatchUp(lookUp("Finished uploading historical data to Wunderground."));
    doingHistorical = false;
    // The pass reached the present: what it could not send (no stored samples, a
    // silent server) is given up, or the next cycle would start the same pass again
    // and the current readings would never go.
    setLastUploadDate();
    return true;
}

void WeatherServiceUploadThread::doUpload(bool rapidFire, const WeatherReading& reading,
                                          double date_s, const StationLogin& login) {
    const UploadMode mode = rapidFire ? UploadMode::RapidFire : UploadMode::Normal;
    const QString host = rapidFire ? settings_.get(setting::wundergroundRapidFireHost)
                                   : settings_.get(setting::wundergroundUploadHost);
    const QByteArray url = uploadUrl(host, uploadQuery(reading, login, date_s, mode));
    // Remembered per upload because the last step of a pass clears doingHistorical while its
    // record may still be waiting for a reply; uploadFinished() must still treat it as a catch-up
    // record.
    uploadIsHistorical = doingHistorical;
    setState(uploadIsHistorical ? status::kRunningHistorical : status::kRunning);
    report(ReportMoment::StartOrFailure);
    if (!http_.start(QString::fromLatin1(url))) {
        setState(status::kNoConnection);
        report(ReportMoment::StartOrFailure);
        return;
    }
    report(ReportMoment::StartOrFailure);
}

// Sets the state first, then logs, stores the date or ends the catch-up according to the outcome,
// and reports last. The state set here also decides how long the next catch-up step waits.
void WeatherServiceUploadThread::uploadFinished(const HttpOutcome& outcome) {
    const bool logging = historicalLogging();
    const auto logCatchUp = [this](const QString& line, bool write) {
        if (!uploadIsHistorical || !write) return;
        log(line);
        skeleton_.trace(QStringLiteral("Wunderground: ") + line);
    };
    // A failed record ends the catch-up; the next cycle begins it again from the last
    // accepted record, a minute later.
    const auto endCatchUp = [this] {
        if (uploadIsHistorical) doingHistorical = false;
    };
    setState(outcome.status);

    switch (outcome.kind) {
        case HttpOutcome::Kind::Failed:
            skeleton_.trace(QStringLiteral("Wunderground: Connection failed! Error - ") +
                            outcome.error);
            logCatchUp(lookUp("Historical record upload FAILED - retrying in 1 minute"), logging);
            endCatchUp();
            report(ReportMoment::StartOrFailure);
            return;
        case HttpOutcome::Kind::NoResponse:
            // A silent server does not end a catch-up: its next step follows.
            report(ReportMoment::ReplyOrDeadline);
            return;
        case HttpOutcome::Kind::Replied:
            break;
    }
    if (outcome.accepted) {
        http_.counters().bytes_sent += http_.counters().data_sent_length;
        logCatchUp(lookUp("Historical record upload OK"), logging);
        // Reached for current and historical uploads alike, so the file follows normal operation
        // and a later gap is measured from the last accepted upload.
        setLastUploadDate();
    } else if (outcome.status == status::kRejected) {
        // Logged even with historical logging off, unlike the other catch-up lines.
        logCatchUp(lookUp("Historical record upload FAILED - password error - retrying in 1 "
                          "minute."),
                   true);
        endCatchUp();
    } else if (outcome.status == status::kReplyUnreadable) {
        logCatchUp(lookUp("Historical record upload FAILED - no reply from server - retrying "
                          "in 1 minute"),
                   logging);
        endCatchUp();
    } else {
        logCatchUp(lookUp("Historical record upload FAILED - retrying in 1 minute"), logging);
        endCatchUp();
    }
    report(ReportMoment::ReplyOrDeadline);
}

// Falls back to the present time when the file gives no value. A missing file is not logged, since
// there is none before the first accepted upload.
double WeatherServiceUploadThread::getLastUploadDate() {
    host_.check_QND_data_directory();
    const QString folder = lastUploadFolder();
    if (!paths::makeFolder(folder)) {
        log(lookUp("***Error*** Couldn't make directory for temporary files. Path was: %1")
                .arg(folder));
    }
    const QString file = lastUploadFile();
    const Result<double> read = readLastUploadTime(file);
    if (read.ok()) return read.value;
    if (read.status.code() == Status::Code::InvalidData) {
        // Kept as evidence; until the next accepted upload no catch-up begins.
        const Result<QString> aside = safefile::moveAside(file);
        log(aside.ok() ? lookUp("***Error*** %1 It was moved aside to \"%2\".")
                             .arg(read.status.message(), aside.value)
                       : lookUp("***Error*** %1").arg(read.status.message()));
    } else if (!read.status.isNotFound()) {
        log(lookUp("***Error*** %1").arg(read.status.message()));
    }
    return clock_.now();
}

void WeatherServiceUploadThread::setLastUploadDate() {
    // Zero means that no upload date has been set yet, so there is nothing to store.
    if (historicalUploadDate == 0.0) return;
    host_.check_QND_data_directory();
    const QString folder = lastUploadFolder();
    if (!paths::makeFolder(folder)) {
        log(lookUp("***Error*** Couldn't make directory for temporary files. Path was: %1")
                .arg(folder));
    }
    const Status written = writeLastUploadTime(lastUploadFile(), historicalUploadDate);
    if (!written.ok()) log(lookUp("***Error*** %1").arg(written.message()));
}

// Asks for a picture and arms the next turn; the picture itself arrives later through
// handlePortMessage(). Settings are read on each turn, so switching the camera upload on or
// changing its rate takes effect without a restart.
void WeatherServiceUploadThread::doWebcam() {
    // Without a station there is nothing to show the service: the turns end for good.
    if (!host_.get_have_hw_wx()) return;
    const bool webCamLog = settings_.get(setting::WebCamLog);
    if (host_.getWebCamStatus() == 2 && settings_.get(setting::wundergroundEnabled) &&
        settings_.get(setting::wundergroundCameraEnabledCB)) {
        if (webCamLog) log(lookUp("Generating image for Wunderground."));
        if (sendGenWebCamMessage() && webCamLog) {
            log(lookUp("Waiting for web cam picture to stabilise."));
        }
    }
    const double period_s = std::max(
        settings_.getAs<double>(setting::wundergroundCameraUpdateRate) * 60.0, kMinimumPeriod_s);
    FTPTimer.start(period_s, [this] { doWebcam(); });
}

bool WeatherServiceUploadThread::sendGenWebCamMessage() {
    qnd::MessagePort* to = skeleton_.distantPort();
    if (!to) return false;
    qnd::PortMessage message;
    message.msgid = kWundergroundImageWanted;
    // The answer comes back to this worker's own port and from there to handlePortMessage().
    message.replyPort = skeleton_.port();
    return to->send(std::move(message), portMessageSendDeadline(kWundergroundImageWanted));
}

void WeatherServiceUploadThread::handlePortMessage(const qnd::PortMessage& message) {
    if (message.msgid != kVideoFrameDone) {
        skeleton_.trace(QStringLiteral("Wunderground: ignored port message %1").arg(message.msgid));
        return;
    }
    // The camera writes the picture after the answer: give it time to settle.
    WebCamTimer.start(kWebcamSettle_s, [this] { webcamCompleteDelayed(); });
}

void WeatherServiceUploadThread::webcamCompleteDelayed() {
    const bool webCamLog = settings_.get(setting::WebCamLog);
    if (webCamLog) log(lookUp("Getting web cam picture file."));
    const QString path = webFolder(settings_) + QStringLiteral("/image.jpg");
    QFile picture(path);
    // Opening only tests that the picture exists and can be read; the upload is queued by path, so
    // the file is closed first.
    if (!picture.open(QIODevice::ReadOnly)) {
        log(lookUp("Web cam image wasn't ready.."));
    } else {
        picture.close();
        if (webCamLog) log(lookUp("Wunderground image ready for FTP."));
        host_.ftpThis(path, kWebCamKind);
    }
    // Runs whether or not the picture was ready, so a failed turn does not leave the preview open.
    host_.closeWebcamWindow();
}

}  // namespace qnd::publish::weatherservice
