// Sleep, wake and the orderly quit. The sleep notice warns and puts the station
// driver to sleep; the wake notice wakes it, gives the hardware 10 s, opens the
// clock service's wake-up window, ends a decoder tool left running, reports the
// sleep and puts the sampling clock back on its grid. Every quit shuts down once,
// in a fixed order.

#include <QCoreApplication>

#include "alerts/mail/MailManager.h"
#include "alerts/sms/modem.h"
#include "core/controller/AlertSystem.h"
#include "core/controller/ControllerWindows.h"
#include "core/controller/DisplayTexts.h"
#include "core/controller/QNDController.h"
#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "core/plughost/AppPlugInManager.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/stationhost/StationPlugInManager.h"
#include "core/tools/QNDToolManager.h"
#include "core/tools/ToolManagerDataLookup.h"
#include "gauges/extras/Aux_UI.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/dataserver/BonjourSharingController.h"
#include "store/QNDDataManager.h"
#include "store/journal/JournalModel.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

constexpr double kWakePause_s = 10.0;
constexpr double kQuitPause_s = 2.0;
constexpr double kQuitPauseWithSpeech_s = 4.0;

}  // namespace

void QNDController::do_sleep() {
    log_.do_log_entry(
        tr("***WARNING*** This computer is going to sleep, QND will not issue any email "
           "alerts."));
    QNDLog(QStringLiteral("QNDController:do_sleep called"));
    if (stationHost_) stationHost_->doSleep();
    sleep_time = now();
}

void QNDController::do_awake() {
    // Taken first: the report counts neither the driver's wake nor the pause.
    const double awake_at = now();
    if (stationHost_) stationHost_->doAwake();
    if (sleep_time == 0.0) return;
    pauseMainThread(kWakePause_s);
    timeBase_.startJustWokenUpTimer();
    decoderLookup_.killAnyDecoders();
    log_.do_log_entry(DisplayTexts::wakeReport(
        sleep_time, awake_at, qnd::Defaults::standard().get(qnd::setting::SampleTime)));
    timeBase_.reset_fetch_timer();
    sleep_time = 0.0;
}

void QNDController::applicationShouldTerminate() {
    // A quit cannot be cancelled, and runs once whichever way it came.
    if (shutting_down.exchange(true)) return;
    showQuitWindow();
    log_.do_log_entry(tr("QND is shutting down - please wait..."));
    // A station archive download under way stops at its next page, during the pause
    // below; its gap is asked for again at the next start.
    if (QNDDataManager* station = get_QNDdatamanager(0)) station->cancelCatchUp();
    // Lets the log's speech finish; a user who asks again to end does not wait for it.
    const double pause = qnd::Defaults::standard().get(qnd::setting::OPSpeechCB)
                             ? kQuitPauseWithSpeech_s
                             : kQuitPause_s;
    if (quitPause_) {
        quitPause_(pause);
    } else {
        pauseMainThread(pause);
    }
    if (QNDDataManager* station = get_QNDdatamanager(0)) station->saveDataSet();
    // The journal's doQuit: what was typed since the last autosave is kept.
    if (journal_) static_cast<void>(journal_->save());
    // As soon as the data is stored, so that the relauncher does not start the
    // program again, whatever ends the process from here on.
    tools().quitKicker();
    // The program's own icon comes back.
    Aux_UI::sharedInstance().reset_dock_icon();
    if (dataServer_) dataServer_->weAreQuitting();
    // Before the windows close, so that the graphs open now open again next time.
    if (customGraphs_) customGraphs_->shutDown();
    // The movie's work files go, and the camera is let go of.
    quitWebCam();
    // A daily or test mail in transit gets a moment to finish; none starts after.
    if (ownMail_) ownMail_->shutdown(kMailStopWait);
    // A call in progress is hung up.
    if (alertSystem_) alertSystem_->smsModem().quit();
    if (appPlugIns_) appPlugIns_->quitPlugIns();
    log_.do_log_entry(tr("QND - shutdown complete..."));
}

void QNDController::showQuitWindow() {
    if (quitWindow_) quitWindow_->showQuitting();
}

void QNDController::QNDQuit() {
    QNDLog(QStringLiteral("QND is quitting now."));
    applicationShouldTerminate();
    // Not quit(): that asks every window to close first, and a window that keeps
    // itself open (the station set-up window start-up waits for) would cancel an
    // end the orderly quit above has already carried out.
    QCoreApplication::exit(0);
}
