// The controller's services to the rest of the program: small accessors, the
// maintenance mail, the status field, and the relays between parts that do not
// know each other.

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "alerts/MailService.h"
#include "core/controller/ControllerWindows.h"
#include "core/controller/CurrentConditionsTexts.h"
#include "core/controller/MaintenanceSchedule.h"
#include "core/controller/QNDController.h"
#include "core/log/LogManager.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/sampling/SamplingCycle.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/SettingsCatalogue.h"
#include "store/QNDDataManager.h"
#include "store/WeatherAlgorithms.h"

namespace {

// The context "QNDController" is part of the key Qt looks translations up by; under another
// context these strings would come back untranslated.
QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

qnd::Defaults& settings() {
    return qnd::Defaults::standard();
}

constexpr double kUpdateMinMaxDelay_s = 1.0;

}  // namespace

// ---- Small accessors ----

void QNDController::setImmediateDecoderUpdate() {
    sampling_->setImmediateDecoderUpdate();
}

// Answers whether it was asked before: false on the first call, true on later ones. Asking has an
// effect beyond the answer, because awakeFromNib() reads the same flag after creating the data
// managers and, when it is set, announces the finished data update and ends the program.
bool QNDController::have_done_update_dialog() {
    const bool done = have_done_update_dialog_flag;
    have_done_update_dialog_flag = true;
    return done;
}

void QNDController::set_current_conditions_str(const QString& text) {
    texts_->set(get_current_site(), text);
}

void QNDController::do_log_entry(const QString& text) {
    log_.do_log_entry(text);
}

// ---- Maintenance mail ----

void QNDController::runMaintenance() {
    // now() counts seconds and Qt wants milliseconds, hence the factor of 1000. The date is taken
    // in local time, so the day changes at local midnight.
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now() * 1000.0), Qt::LocalTime).date();
    const QString due = settings().get(qnd::setting::MaintenanceStartDate);
    if (!MaintenanceSchedule::isDueOn(due, today)) return;

    const QString dataFolder = qnd::paths::dataFolder();
    // There may be no data manager yet: init() starts the maintenance timer before awakeFromNib()
    // creates the managers. The folder is then made directly.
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
        // Without a mail service the && stops before the call, and the log reports a failure just
        // as for a refused send.
        const bool sent = mail_ && mail_->sendEmail(tr("QND Maintenance message"), body,
                                                    settings().get(qnd::setting::Email1));
        log_.do_log_entry(sent ? tr("Sent maintenance email to Email1.")
                               : tr("***Failed*** to send maintenance email."));
    }
    // The date moves on whatever happened above, even with no schedule file or a failed send. Left
    // unchanged, it would still be due when the timer fires a minute later, and the mail or log
    // entry would repeat.
    settings().set(
        qnd::setting::MaintenanceStartDate,
        MaintenanceSchedule::advancedBy(due, settings().get(qnd::setting::MaintenancePeriod)));
}

// ---- The main window ----

void QNDController::initGaugesResetMinMax() {
    if (!mainWindow_) return;
    mainWindow_->setGaugesResetMinMax(settings().get(qnd::setting::ResetGaugesMinMaxAtMidnight));
}

void QNDController::handleGaugesResetMinMax(bool checked) {
    settings().set(qnd::setting::ResetGaugesMinMaxAtMidnight, checked);
}

void QNDController::setStatusBarText(const QString& text) {
    // The windows are touched inside mainThread_.run(), and the lambda holds its own copy of the
    // text.
    mainThread_.run([this, text] {
        if (mainWindow_) mainWindow_->setStatusText(text);
        if (graphPanels_) graphPanels_->setStatusText(text);
        timeBase_.setupStatusBarUpdateTimer();
    });
}

void QNDController::showBuildText() {
    // The version is shown with two decimals, so 3.1 reads "V3.10". Unlike setStatusBarText(),
    // this sets up no status bar timer.
    const QString text =
        tr("Quillmoor Nimbus Desk V%1 Build %2").arg(kVersion, 0, 'f', 2).arg(kBuild);
    if (mainWindow_) mainWindow_->setStatusText(text);
    if (graphPanels_) graphPanels_->setStatusText(text);
}

void QNDController::setWideWindow() {
    // The gauges change first and the window is fitted last, so the fit follows the new solar
    // setting. clearWideWindow() keeps the same order.
    if (screenGauges_) screenGauges_->setShowSolar(true);
    if (webGauges_) webGauges_->setShowSolar(true);
    if (mainWindow_) mainWindow_->fitToPanel();
}

void QNDController::clearWideWindow() {
    if (screenGauges_) screenGauges_->setShowSolar(false);
    if (webGauges_) webGauges_->setShowSolar(false);
    if (mainWindow_) mainWindow_->fitToPanel();
}

// ---- Relays ----

void QNDController::checkDailyCalcs() {
    const int hour = timeBase_.getCurrentTimeAsCalendarDate().time().hour();
    // Calls within one clock hour calculate once: after a call at 14:05, one at 14:50 returns here
    // and one at 15:00 calculates again.
    if (hour == last_hour) return;
    last_hour = hour;
    WeatherAlgorithms::sharedInstance().calcSunSetRiseTimes();
}

void QNDController::setUpdateMinMaxAfterHistorical() {
    historicalDownloadInProgress.store(false);
    // A second call within the delay replaces the pending timer, so the gauges are refreshed once,
    // a full second after the last call.
    if (updateMinMaxTimer_) updateMinMaxTimer_->cancel();
    updateMinMaxTimer_ =
        clock().startTimer(kUpdateMinMaxDelay_s, 0.0, [this] { updateMinMaxAll(); });
}

void QNDController::updateMinMaxAll() {
    // Read once, so that both sets of gauges show the same values.
    const MinMaxStruct today = getMinMaxTodayConverted();
    if (screenGauges_) screenGauges_->setMinMax(today);
    if (webGauges_) webGauges_->setMinMax(today);
}

void QNDController::requestStatsString() {
    // Posted, not waited for: the statistics thread may take a while over years of
    // data, and the main thread goes on; the text comes back as its own message.
    if (!StatsManagerPort) return;
    qnd::PortMessage request;
    request.msgid = kStatsThreadHello;
    // A bare pointer: mainThreadPort_ keeps ownership and must outlive the request.
    request.replyPort = mainThreadPort_.get();
    StatsManagerPort->post(std::move(request));
}

std::optional<QString> QNDController::getASCurrentConditions() {
    // This is the text stored by the keepConditions source of launchScripting(), held apart from
    // the per-site texts that set_current_conditions_str() writes.
    return texts_->scripted();
}
