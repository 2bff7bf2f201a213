// The controller's services to the rest of the program: small accessors, the
// FTP dispatch, the upload threads' state for the preferences window, the
// maintenance mail, the status field, and the relays between parts that do not
// know each other.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>

#include "alerts/AlertsThread.h"
#include "core/log/LogManager.h"
#include "core/runtime/MailService.h"
#include "core/controller/MaintenanceSchedule.h"
#include "platform/PortMessageIds.h"
#include "core/controller/QNDController.h"
#include "core/windows/QNDMainWindow.h"
#include "core/runtime/TimeBaseManager.h"
#include "gauges/panel/currentConditionsView.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/Paths.h"
#include "publish/UploadWorkers.h"
#include "store/QNDDataManager.h"
#include "store/WeatherAlgorithms.h"
#include "ui/UploadStatusDisplay.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

qnd::Defaults& settings() {
    return qnd::Defaults::standard();
}

constexpr double kScriptedConditionsLifetime_s = 600.0;
constexpr double kUpdateMinMaxDelay_s = 1.0;

}  // namespace

// ---- Small accessors ----

void QNDController::setImmediateDecoderUpdate() {
    location2_last_fetch_time = 0.0;
    location3_last_fetch_time = 0.0;
}

bool QNDController::have_done_update_dialog() {
    const bool done = have_done_update_dialog_flag;
    have_done_update_dialog_flag = true;
    return done;
}

void QNDController::set_current_conditions_str(const QString& text) {
    setCurrentConditions(get_current_site(), text);
}

void QNDController::setCurrentConditions(int location, const QString& text) {
    if (location < 0 || location > 2) return;
    QMutexLocker lock(&textsMutex_);
    currentConditions_[static_cast<size_t>(location)] = text;
    haveCurrentConditions_[static_cast<size_t>(location)] = true;
}

std::optional<QString> QNDController::get_current_str(int location) const {
    if (location < 0 || location > 2) return std::nullopt;
    QMutexLocker lock(&textsMutex_);
    if (!haveCurrentConditions_[static_cast<size_t>(location)]) return std::nullopt;
    return currentConditions_[static_cast<size_t>(location)];
}

void QNDController::do_log_entry(const QString& text) {
    log_.do_log_entry(text);
}

// ---- FTP requests ----

void QNDController::ftpThis(const QString& path, int kind) {
    // Workers hand their uploads over: the dispatch runs on the main thread.
    mainThread_.run([this, path, kind] {
        // The queues are handed requests in turn, starting with the first.
        const int which = ftp_thread_dispatch;
        FTPThread* queue = which >= 0 && which < kMaxFTPThreads
                               ? ftpThreads_[static_cast<size_t>(which)]
                               : nullptr;
        if (!queue) {
            log_.do_log_entry_web(tr("FTP queue %1 is not running yet: %2 was not uploaded.")
                                      .arg(which + 1)
                                      .arg(path));
        } else if (!queue->add(path, kind)) {
            log_.do_log_entry_web(
                tr("FTP queue %1 did not take %2: it was not uploaded.").arg(which + 1).arg(path));
        }
        ++ftp_thread_dispatch;
        if (ftp_thread_dispatch > number_of_ftp_threads - 1) ftp_thread_dispatch = 0;
    });
}

// ---- Upload state for the preferences window ----
// The upload threads call these on their own threads; the window is only ever
// touched on the main thread.

void QNDController::updatePrefsPaneWithCustomWebStatus(const QString& status) {
    mainThread_.run([this, status] {
        if (uploadStatus_) uploadStatus_->updateWithCustomWebStatus(status);
    });
}

void QNDController::updatePrefsWithCustomCGIState(int state, int packets_sent,
                                                  int packets_not_acked, int sent,
                                                  const QString& time_sent, double av,
                                                  const QString& url_string) {
    mainThread_.run([=, this] {
        if (uploadStatus_) {
            uploadStatus_->updatePrefsWithCustomCGIState(state, packets_sent, packets_not_acked,
                                                         sent, time_sent, av, url_string);
        }
    });
}

void QNDController::updatePrefsWithWundergroundState(int state, int packets_sent,
                                                     int packets_not_acked, int sent,
                                                     const QString& time_sent, double av) {
    myWundergroundState_.store(state);
    mainThread_.run([=, this] {
        if (uploadStatus_) {
            uploadStatus_->updatePrefsWithWundergroundState(state, packets_sent, packets_not_acked,
                                                            sent, time_sent, av);
        }
    });
}

void QNDController::updatePrefsWithCWOPState(int state, int packets_sent, int acks) {
    myCWOPState_.store(state);
    mainThread_.run([=, this] {
        if (uploadStatus_) uploadStatus_->updatePrefsWithCWOPState(state, packets_sent, acks);
    });
}

void QNDController::processCustomWebPagesNow() {
    if (CustomWebPagesThread* pages = customWebPages_.load())
        pages->processCustomWebPagesForPrefs();
}

// ---- Maintenance mail ----

void QNDController::runMaintenance() {
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now() * 1000.0), Qt::LocalTime).date();
    last_maintenance_day = today.day();
    const QString due = settings().get(qnd::setting::MaintenanceStartDate);
    if (!MaintenanceSchedule::isDueOn(due, today)) return;

    const QString dataFolder = qnd::paths::dataFolder();
    if (QNDDataManager* station = get_QNDdatamanager(0)) {
        station->check_QND_data_directory();
    } else {
        qnd::paths::makeFolder(dataFolder);
    }
    QFile schedule(dataFolder + QStringLiteral("/QND_Maintenance_schedule.rtf"));
    if (!schedule.exists()) {
        log_.do_log_entry(tr("Did not sent maintenance email, maintenance not set up."));
    } else if (!schedule.open(QIODevice::ReadOnly)) {
        log_.do_log_entry(tr("***Failed*** to send maintenance email: %1 could not be read (%2).")
                              .arg(schedule.fileName(), schedule.errorString()));
    } else {
        const QString body = MaintenanceSchedule::plainText(schedule.readAll());
        const bool sent = mail_ && mail_->sendEmail(tr("QND Maintenance message"), body,
                                                    settings().get(qnd::setting::Email1));
        log_.do_log_entry(sent ? tr("Sent maintenance email to Email1.")
                               : tr("***Failed*** to send maintenance email."));
    }
    settings().set(
        qnd::setting::MaintenanceStartDate,
        MaintenanceSchedule::advancedBy(due, settings().get(qnd::setting::MaintenancePeriod)));
}

// ---- The main window ----

void QNDController::initGaugesResetMinMax() {
    if (!mainWindow_) return;
    const QSignalBlocker quiet(mainWindow_->gaugesResetMinMax());
    mainWindow_->gaugesResetMinMax()->setChecked(
        settings().get(qnd::setting::ResetGaugesMinMaxAtMidnight));
}

void QNDController::handleGaugesResetMinMax(bool checked) {
    settings().set(qnd::setting::ResetGaugesMinMaxAtMidnight, checked);
}

void QNDController::setStatusBarText(const QString& text) {
    mainThread_.run([this, text] {
        if (mainWindow_) mainWindow_->setStatusText(text);
        timeBase_.setupStatusBarUpdateTimer();
    });
}

void QNDController::showBuildText() {
    if (mainWindow_) {
        mainWindow_->setStatusText(
            tr("Quillmoor Nimbus Desk V%1 Build %2").arg(kVersion, 0, 'f', 2).arg(kBuild));
    }
}

void QNDController::setWideWindow() {
    if (CCview_) CCview_->setShowSolar(true);
    if (CCWebview_) CCWebview_->setShowSolar(true);
    if (mainWindow_) mainWindow_->fitToPanel();
}

void QNDController::clearWideWindow() {
    if (CCview_) CCview_->setShowSolar(false);
    if (CCWebview_) CCWebview_->setShowSolar(false);
    if (mainWindow_) mainWindow_->fitToPanel();
}

// ---- Relays ----

void QNDController::checkDailyCalcs() {
    const int hour = timeBase_.getCurrentTimeAsCalendarDate().time().hour();
    if (hour == last_hour) return;
    last_hour = hour;
    WeatherAlgorithms::sharedInstance().calcSunSetRiseTimes();
}

void QNDController::setUpdateMinMaxAfterHistorical() {
    historicalDownloadInProgress.store(false);
    if (updateMinMaxTimer_) updateMinMaxTimer_->cancel();
    updateMinMaxTimer_ =
        clock().startTimer(kUpdateMinMaxDelay_s, 0.0, [this] { updateMinMaxAll(); });
}

void QNDController::updateMinMaxAll() {
    const MinMaxStruct today = getMinMaxTodayConverted();
    if (CCview_) CCview_->setMinMax(today);
    if (CCWebview_) CCWebview_->setMinMax(today);
}

void QNDController::movieReady(const QString& moviePath) {
    if (CustomWebPagesThread* pages = customWebPages_.load()) pages->movieReady(moviePath);
}

void QNDController::lockOutCustomAlertsProcessingTemporarily() {
    if (alertsThread_) alertsThread_->lockOutForSomeTime();
}

void QNDController::requestStatsString() {
    sendTo(StatsManagerPort, kStatsThreadHello);
}

void QNDController::setASCurrentConditions(const QString& text) {
    QMutexLocker lock(&textsMutex_);
    ASCurrentConditionsString = text;
    ASCurrentConditionsTimeStamp = now();
    haveASCurrentConditions_ = true;
}

std::optional<QString> QNDController::getASCurrentConditions() {
    const double at = now();
    QMutexLocker lock(&textsMutex_);
    if (!haveASCurrentConditions_ ||
        at - ASCurrentConditionsTimeStamp > kScriptedConditionsLifetime_s) {
        return std::nullopt;
    }
    return ASCurrentConditionsString;
}
