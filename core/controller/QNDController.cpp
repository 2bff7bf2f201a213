// The controller's construction and teardown, its windows, and the station host's
// side of it.

#include "core/controller/QNDController.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <thread>

#include "core/windows/BootWindow.h"
#include "core/controller/ChainWorkers.h"
#include "core/windows/CommsFailureWindowWidget.h"
#include "core/windows/CommsSetupWindow.h"
#include "core/log/ConsoleTrace.h"
#include "core/controller/ControllerSamplingHost.h"
#include "core/controller/ControllerStationHistory.h"
#include "core/controller/ControllerStoreHost.h"
#include "core/sampling/CurrentConditionsPanelAdapter.h"
#include "core/stationhost/HistoryDownloadProgress.h"
#include "core/windows/HistoryProgressWindow.h"
#include "core/controller/LocationStores.h"
#include "core/log/LogManager.h"
#include "core/windows/LogWindow.h"
#include "core/windows/QNDMainWindow.h"
#include "core/tools/QNDToolManager.h"
#include "core/windows/QuitWindow.h"
#include "core/sampling/SamplingCycle.h"
#include "core/stationhost/StationDataManagerView.h"
#include "core/stationhost/StationPlugInManager.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/tools/ToolManagerDataLookup.h"
#include "core/tools/locationLookup.h"
#include "gauges/panel/currentConditionsView.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerThread.h"
#include "store/windows/QueryDialog.h"
#include "store/windows/StatsWindow.h"

QNDController::QNDController() : QNDController(Setup{}) {}

QNDController::QNDController(Setup setup)
    : timeBase_(setup.timeBase ? *setup.timeBase : TimeBaseManager::sharedInstance()),
      log_(setup.log ? *setup.log : LogManager::sharedInstance()),
      tools_(setup.tools),
      decoderLookup_(setup.decoderLookup),
      mail_(setup.mail),
      clock_(setup.clock),
      ownWorkers_(setup.workers ? nullptr : std::make_unique<StandardChainWorkerFactory>()),
      workers_(setup.workers ? *setup.workers : *ownWorkers_),
      alerts_(setup.alerts ? std::move(setup.alerts) : AlertPresenter(showAlertBox)),
      pause_(std::move(setup.pauseMainThread)),
      openCommsSetupWindow_(std::move(setup.openCommsSetupWindow)),
      uploadStatus_(setup.uploadStatus) {
    realTime_.setAdaptiveSampling(&adaptive_);
    samplingHost_ = std::make_unique<ControllerSamplingHost>(*this);
    sampling_ = std::make_unique<SamplingCycle>(*samplingHost_);
    stationHistory_ = std::make_unique<ControllerStationHistory>(*this);
    storeHost_ = std::make_unique<ControllerStoreHost>(
        *this, ControllerStoreHost::Stops{alerts_, [this] { tools().quitKicker(); }});
    stores_ = std::make_unique<LocationStores>(*storeHost_);
    stationDataView_ = std::make_unique<StationDataManagerView>(
        [this] { return get_QNDdatamanager(0); },
        [this](DataTypeCode code) { return get_units(code); });
}

void QNDController::update_weather() {
    sampling_->update_weather();
}

void QNDController::weather_is_ready() {
    sampling_->weather_is_ready();
}

QNDController::~QNDController() {
    // Whatever calls into the controller from another thread stops first: the
    // station driver thread, the workers, the watchdog.
    stationHost_.reset();
    workerThreads_.clear();
    statsThread_.reset();
    watchdogThread_.reset();
    // The gauge panels' animation reads the stores on its own thread: it stops
    // before they go.
    mainWindow_.reset();
    realTime_.setPanels(nullptr, nullptr);
    CCviewSink_.reset();
    CCWebviewSink_.reset();
    CCview_.reset();
    CCWebview_.reset();
    for (auto* timer : {&MaintenanceTimer, &continue_boot_timer, &updateMinMaxTimer_}) {
        if (*timer) (*timer)->cancel();
        timer->reset();
    }
    log_.init(nullptr, nullptr, nullptr);
    log_.setMyController(nullptr);
}

QNDToolManager& QNDController::tools() {
    return tools_ ? *tools_ : QNDToolManager::sharedInstance();
}

ToolManagerDataLookup& QNDController::decoderLookup() {
    return decoderLookup_ ? *decoderLookup_ : ToolManagerDataLookup::sharedInstance();
}

qnd::Clock& QNDController::clock() const {
    return clock_ ? *clock_ : qnd::Clock::shared();
}

double QNDController::now() const {
    return clock().now();
}

void QNDController::pauseMainThread(double seconds) {
    if (pause_) {
        pause_(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

int QNDController::alert(AlertRequest::Style style, const QString& title, const QString& text,
                         const QStringList& buttons) {
    AlertRequest request;
    request.style = style;
    request.title = title;
    request.text = text;
    request.buttons = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
    return alerts_(request);
}

// ---- Windows ----

void QNDController::makeWindows() {
    logWindow_ = std::make_unique<LogWindow>();
    logWindow_->setWindowTitle(QStringLiteral("QND Log"));
    bootWindow_ = std::make_unique<BootWindow>();
    quitWindow_ = std::make_unique<QuitWindow>();
    backupWindow_ = std::make_unique<HistoryProgressWindow>();
    backupWindow_->setWindowTitle(QStringLiteral("QND Backup"));

    // The two gauge panels: the one on screen, and the one the web pictures are
    // drawn from. Both take every live reading.
    CCview_ = std::make_unique<currentConditionsView>();
    CCWebview_ = std::make_unique<currentConditionsView>();
    CCviewSink_ = std::make_unique<CurrentConditionsPanelAdapter>(*CCview_);
    CCWebviewSink_ = std::make_unique<CurrentConditionsPanelAdapter>(*CCWebview_);
    realTime_.setPanels(CCviewSink_.get(), CCWebviewSink_.get());
    CCview_->register_controller(this, false);
    CCWebview_->register_controller(this, true);

    mainWindow_ = std::make_unique<QNDMainWindow>(*CCview_);
    QObject::connect(mainWindow_->updateNowAction(), &QAction::triggered, mainWindow_.get(),
                     [this] { update_weather(); });
    QObject::connect(mainWindow_->quitAction(), &QAction::triggered, mainWindow_.get(),
                     [this] { QNDQuit(); });
    QObject::connect(mainWindow_->showLogAction(), &QAction::triggered, mainWindow_.get(),
                     [this] { showLog(); });
    QObject::connect(mainWindow_->showGaugesAction(), &QAction::triggered, mainWindow_.get(),
                     [this] { launchCC(); });
    QObject::connect(mainWindow_->showStatsAction(), &QAction::triggered, mainWindow_.get(),
                     [this] { showStats(); });
    // The log window, often the only one open, carries the menus too.
    mainWindow_->addMenusTo(*logWindow_);
    menuWindows_ =
        std::make_unique<MenuWindows>([this] { return askQuitOrKeepRunning(); },
                                      [this] { QNDQuit(); }, [this] { return shuttingDown(); });
    menuWindows_->add(*mainWindow_);
    menuWindows_->add(*logWindow_);
    QObject::connect(mainWindow_->gaugesResetMinMax(), &QCheckBox::toggled, mainWindow_.get(),
                     [this](bool checked) { handleGaugesResetMinMax(checked); });

    commsFailWindow_ = std::make_unique<CommsFailureWindowWidget>();
    archiveWindow_ = std::make_unique<HistoryProgressWindow>();
}

void QNDController::launchCC() {
    if (!mainWindow_) return;
    mainWindow_->show();
    mainWindow_->raise();
    // Today's extremes for the thermometers' markers and the dials' ranges; without
    // them they would stand at the ends of the scales.
    if (CCview_) CCview_->setMinMax(getMinMaxTodayConverted());
}

void QNDController::hideCC() {
    if (mainWindow_) mainWindow_->hide();
}

void QNDController::comeForward() {
    log_.do_log_entry(QCoreApplication::translate(
        "QNDController",
        "QND was started again on this home folder; this one runs on and comes to the front."));
    launchCC();
    if (mainWindow_) mainWindow_->activateWindow();
}

void QNDController::showMenusIfNoneShown() {
    if (menuWindows_ && !menuWindows_->anyShown()) launchCC();
}

bool QNDController::askQuitOrKeepRunning() {
    const int answer = alert(
        AlertRequest::Style::Warning,
        QCoreApplication::translate("QNDController", "Keep QND running?"),
        QCoreApplication::translate(
            "QNDController",
            "No other QND window with the menus is open. QND can keep running in the background "
            "and sample as before; starting QND again brings its window back."),
        {QCoreApplication::translate("QNDController", "Keep Running"),
         QCoreApplication::translate("QNDController", "Quit QND")});
    return answer == 1;
}

void QNDController::showStats() {
    launchStats();
    if (!statsWindow_) return;
    qnd::Defaults::standard().set(qnd::setting::StatsWinOpen, true);
    statsWindow_->show();
    statsWindow_->raise();
    // Before the statistics thread is there, its hello asks for the text.
    if (StatsManagerPort) statsWindow_->doStats();
}

void QNDController::showLog() {
    if (!logWindow_) return;
    logWindow_->show();
    logWindow_->raise();
    log_.scrollToVisible();
}

// ---- Station driver host ----

void QNDController::launchStationDriverManager() {
    do_log_entry(QCoreApplication::translate("QNDController", "Station Driver Manager loading..."));
    stationHost_ = std::make_unique<StationPlugInManager>(this, mail_);
    realTime_.setStationHost(stationHost_.get());
    stationHost_->loadAllBundles();
}

void QNDController::connectToWeatherStation() {
    have_hw_wx.store(false);
    if (!stationHost_) return;
    const qnd::Defaults& settings = qnd::Defaults::standard();
    have_hw_wx.store(stationHost_->connectToStation(settings.get(qnd::setting::stationDriverName1),
                                                    settings.get(qnd::setting::stationCommsPort1),
                                                    settings.get(qnd::setting::stationIPAddress1)));
}

void QNDController::showHistoricalProgress(double total) {
    if (historyProgress_) historyProgress_->showHistoricalProgress(total);
}

void QNDController::updateHistoricalProgress(double done) {
    if (historyProgress_) historyProgress_->updateHistoricalProgress(done);
}

void QNDController::closeHistoricalProgress() {
    if (historyProgress_) historyProgress_->closeHistoricalProgress();
}

void QNDController::setHWCommsFail() {
    if (commsFailure_) commsFailure_->setHWCommsFail();
}

void QNDController::clearHWCommsFail() {
    if (commsFailure_) commsFailure_->clearHWCommsFail();
}

void QNDController::openUserItem(const QString& path) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        do_log_entry(QCoreApplication::translate("QNDController", "Could not open %1.").arg(path));
    }
}

void QNDController::playFailureSound(const QString& path) {
    // No sound output yet: the count-down still runs, as for a file that cannot be loaded.
    QNDLog(QStringLiteral("QND: comms failure sound not played: %1").arg(path));
}
