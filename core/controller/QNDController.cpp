// The controller's construction and teardown, its windows, and the station host's
// side of it.

#include "core/controller/QNDController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <thread>

#include "alerts/AlertsThread.h"
#include "alerts/mail/MailManager.h"
#include "alerts/speech/SpeechManager.h"
#include "core/controller/AlertSystem.h"
#include "core/controller/ChainWorkers.h"
#include "core/controller/ControllerAlertHost.h"
#include "core/controller/ControllerAppPlugInHost.h"
#include "core/controller/ControllerCustomGraphHost.h"
#include "core/controller/ControllerDisplayHosts.h"
#include "core/controller/ControllerDocuments.h"
#include "core/controller/ControllerGraphHost.h"
#include "core/controller/ControllerImagery.h"
#include "core/controller/ControllerModemHost.h"
#include "core/controller/ControllerPrefsHosts.h"
#include "core/controller/ControllerPublishHosts.h"
#include "core/controller/ControllerSamplingHost.h"
#include "core/controller/ControllerSpeechHost.h"
#include "core/controller/ControllerStationHistory.h"
#include "core/controller/ControllerStoreHost.h"
#include "core/controller/ControllerUploadHosts.h"
#include "core/controller/ControllerWebCamFilesHost.h"
#include "core/controller/ControllerWebCamHost.h"
#include "core/controller/CurrentConditionsTexts.h"
#include "core/controller/GraphScrolling.h"
#include "core/controller/GraphWindowSets.h"
#include "core/controller/LocationStores.h"
#include "core/controller/ThreadSupervision.h"
#include "core/controller/UpdateCheckSchedule.h"
#include "core/controller/WindowFactory.h"
#include "core/controller/WindowLaunchers.h"
#include "core/controller/WorkerChain.h"
#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "core/plughost/AppPlugInManager.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/sampling/SamplingCycle.h"
#include "core/scripting/ScriptingKeys.h"
#include "core/scripting/ScriptingService.h"
#include "core/stationhost/CommsSetupModel.h"
#include "core/stationhost/HistoryDownloadProgress.h"
#include "core/stationhost/StationDataManagerView.h"
#include "core/stationhost/StationPlugInManager.h"
#include "core/tools/QNDToolManager.h"
#include "core/tools/ToolManagerDataLookup.h"
#include "core/tools/locationLookup.h"
#include "customgraphs/CustomGraphStore.h"
#include "gauges/extras/Aux_UI.h"
#include "gauges/graphs/WebGraphView.h"
#include "imaging/movie/DailyMovieController.h"
#include "imaging/webcam/QNDVideoController.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/UrlOpener.h"
#include "platform/WorkerThread.h"
#include "platform/capture/CaptureDevices.h"
#include "platform/speech/Speaker.h"
#include "publish/dataserver/BonjourSharingController.h"
#include "publish/ftp/FTPAccounts.h"
#include "store/QNDDataManager.h"
#include "store/export/DataExport.h"
#include "store/journal/JournalModel.h"

// An empty Setup leaves every choice to the delegated constructor, which then falls back to the
// shared managers and to workers and windows of its own.
QNDController::QNDController() : QNDController(Setup{}) {}

// The shared tool manager is looked up at each call, unlike the time base and the log, which are
// bound once in the constructor.
QNDToolManager& QNDController::tools() {
    return toolsGiven_ ? *toolsGiven_ : QNDToolManager::sharedInstance();
}

// Each collaborator missing from the Setup is replaced by a shared or an own one. Members are
// initialised in the order the class declares them, and several depend on it: ownMail_ comes
// before mail_ and alertMail_, ownWindows_ before windows_, and questions_ before alerts_, because
// alerts_ moves setup.alerts away while questions_ still tests and uses it. ownMail_ is null only
// when both mail roles were handed in; with just one given, the shared manager fills the other.
QNDController::QNDController(Setup setup)
    : timeBase_(setup.timeBase ? *setup.timeBase : TimeBaseManager::sharedInstance()),
      log_(setup.log ? *setup.log : LogManager::sharedInstance()),
      toolsGiven_(setup.tools),
      decoderLookup_(setup.decoderLookup ? *setup.decoderLookup
                                         : ToolManagerDataLookup::sharedInstance()),
      ownMail_(setup.mail && setup.alertMail ? nullptr : &qnd::mail::MailManager::sharedInstance()),
      mail_(setup.mail ? setup.mail : ownMail_),
      alertMail_(setup.alertMail ? setup.alertMail : ownMail_),
      firstAlertTickDelay_s_(setup.firstAlertTickDelay_s),
      firstPagesCycleDelay_s_(setup.firstPagesCycleDelay_s),
      firstSimplePagesCycleDelay_s_(setup.firstSimplePagesCycleDelay_s),
      clock_(setup.clock),
      ownWorkers_(setup.workers ? nullptr
                                : std::make_unique<StandardChainWorkerFactory>(workerMakers())),
      ownWindows_(setup.windows ? nullptr : std::make_unique<WindowFactory>()),
      windows_(setup.windows ? *setup.windows : *ownWindows_),
      questions_(setup.questions ? std::move(setup.questions)
                 : setup.alerts  ? askThrough(setup.alerts)
                                 : windows_.alertAsker()),
      alerts_(setup.alerts ? std::move(setup.alerts) : windows_.alertPresenter()),
      pause_(std::move(setup.pauseMainThread)),
      quitPause_(std::move(setup.quitPause)) {
    realTime_.setAdaptiveSampling(&adaptive_);
    speaker_ = setup.speaker;
    captureSources_ = std::move(setup.captureSources);
    webCamWriterMaker_ = std::move(setup.webCamWriter);
    // The clock is asked at each call through now(), so the texts follow a clock given in the
    // Setup as well.
    texts_ = std::make_unique<CurrentConditionsTexts>([this] { return now(); });
    launchers_ =
        std::make_unique<WindowLaunchers>([this](const QString& line) { do_log_entry(line); });
    registerWindows();

    // The hooks are filled in completely before the chain is made, because they are moved into it.
    // They capture this and look up members such as webGauges_ when they run, not now.
    WorkerChain::Hooks hooks;
    hooks.customWebPagesLaunched = [this] {
        // The web gauge panel is animated by this worker: bind it now that it exists.
        if (webGauges_) {
            webGauges_->registerHost(this);
            webGauges_->setMinMax(getMinMaxTodayConverted());
        }
    };
    // supervision_ is made only after the chain, since it takes a reference to it. This hook and
    // the next use it without a null check, so no worker may say hello before the constructor has
    // got that far.
    hooks.cwopHelloContinues = [this] { return supervision_->cwopHelloContinuesChain(); };
    hooks.wundergroundHelloContinues = [this] {
        return supervision_->wundergroundHelloContinuesChain();
    };
    hooks.alertsRunning = [this] { alertCycleRunning(); };
    hooks.complete = [this] { chainComplete(); };
    hooks.imageReady = [this](const QByteArray& bytes, int location) {
        imageryIsReady(bytes, location);
    };
    hooks.customWebVideoFrameWanted = [this] { handleCustomWebVideoFrame(); };
    hooks.wundergroundImageWanted = [this] { getImageForWunderground(); };
    chain_ = std::make_unique<WorkerChain>(setup.workers ? *setup.workers : *ownWorkers_, log_,
                                           std::move(hooks), setup.uploadStatus);
    // True when the upload status came with the Setup. The destructor then leaves it attached to
    // the chain, and detaches it otherwise.
    ownUploadStatus_ = setup.uploadStatus != nullptr;
    supervision_ = std::make_unique<ThreadSupervision>(*chain_, log_, mail_);

    // These lambdas hand out the current state at each call, not a copy of it. The station host is
    // made later, in launchStationDriverManager(), and is gone again during teardown, so whoever
    // asks must expect null.
    const auto station = [this] { return stationHost_.get(); };
    const auto haveStation = [this] { return have_hw_wx.load(); };
    const auto unitsText = [this](DataTypeCode code) { return getUnitsString(code); };

    storeHost_ = std::make_unique<ControllerStoreHost>(
        ControllerStoreHost::Collaborators{
            *texts_,
            realTime_,
            *chain_,
            mail_,
            [this](const QString& text) { do_log_entry(text); },
            station,
            haveStation,
            unitsText,
            [this](DataTypeCode code) { return getUnitsStringAbs(code); },
            [this] { return PressureDelta3Unconverted(); },
            [this](int location) { return isLocationInUse(location); },
            [this](int location) { reinitStats(location); },
            [this] { return have_done_update_dialog(); },
            setup.dataFolderMadeAtStart,
        },
        ControllerStoreHost::Stops{alerts_, [this] { tools().quitKicker(); }});
    // The store host and the stores refer to each other. The host is made first because the stores
    // take it by reference, and it learns of the stores in the next statement; until then it has
    // none to work with.
    stores_ = std::make_unique<LocationStores>(*storeHost_);
    storeHost_->setStores(stores_.get());
    stationHistory_ =
        std::make_unique<ControllerStationHistory>(ControllerStationHistory::Collaborators{
            adaptive_,
            station,
            [this] { setUpdateMinMaxAfterHistorical(); },
            [this] { closeHistoricalProgress(); },
        });
    // The view asks for the data manager of location 0, the station's, at each use. It cannot keep
    // a pointer from here, because the data managers are made later by createDataManagers().
    stationDataView_ = std::make_unique<StationDataManagerView>(
        [this] { return get_QNDdatamanager(0); },
        [this](DataTypeCode code) { return get_units(code); });

    // Made after the stores, the texts and the chain because it is given references to all three.
    // The speech, data server and graph panel objects are instead looked up and tested for null in
    // each callback, so a sampling cycle also runs while one of them does not exist.
    samplingHost_ = std::make_unique<ControllerSamplingHost>(ControllerSamplingHost::Collaborators{
        *stores_,
        *texts_,
        *chain_,
        decoderLookup_,
        timeBase_,
        log_,
        mail_,
        station,
        haveStation,
        unitsText,
        [this](const QString& text) { setStatusBarText(text); },
        [this](bool all) { force_redraw(all ? 1 : 0); },
        [this] {
            // With both mail roles handed in there is no ownMail_, and the e-mail test is not
            // looked at.
            if (ownMail_) ownMail_->check_email_test();
        },
        [this] {
            // Only a listening server hands today's extremes to clients; one that does
            // not listen now never will in this run (its setting is read at start).
            if (dataServer_ && dataServer_->port() != 0)
                dataServer_->updateCurrentMinMax(getMinMaxTodayNotConverted());
        },
        [this](int location) {
            if (speech_) speech_->speak_weather(location);
        },
        [this](std::function<void()> answered) { checkReadManual(std::move(answered)); },
        [this] { checkLocationSet(); },
        [this] { getWebVideoFrame(); },
        [this] { enableDataViewer(); },
        [this](int location, bool running) {
            if (graphPanels_) graphPanels_->setLookupBusy(location, running);
        },
    });
    alertHost_ = makeAlertHost();
    makeGraphs();
    // Comes last because the cycle works through the finished sampling host. update_weather() and
    // weather_is_ready() use sampling_ without a null check.
    sampling_ = std::make_unique<SamplingCycle>(*samplingHost_);
}

void QNDController::update_weather() {
    sampling_->update_weather();
}

void QNDController::weather_is_ready() {
    sampling_->weather_is_ready();
}

// Takes the program down from the callers to what they call: first scripts and threads, then
// windows and panels, then the timers, preferences and log links. Members not reset here are
// destroyed afterwards, in the reverse order of their declaration. A new member that runs a thread
// or holds a pointer into another one needs its place in this sequence.
QNDController::~QNDController() {
    // Scripts stop reaching the program before anything they read goes.
    scripting_.reset();
    // Whatever calls into the controller from another thread stops first: the
    // station driver thread (a catch-up's download on it told to stop, and the
    // thread joined), the workers, the watchdog.
    if (QNDDataManager* station = get_QNDdatamanager(0)) station->cancelCatchUp();
    // Joined while the host can still be reached: the thread asks the controller for
    // it until its last cycle ends.
    if (stationHost_) stationHost_->stopThread();
    stationHost_.reset();
    // The real-time part holds plain pointers to the server and, further down, to the panels. Each
    // is cleared so that no late reading follows it to an object already destroyed.
    realTime_.setDataServer(nullptr);
    chain_->stopThreads();
    // Its update check may be sending mail.
    remoteWebcamThread_.reset();
    // Only the shared mail manager taken by this controller is shut down. When both roles were
    // handed in, ownMail_ is null and those objects are left to their owner. The controller link
    // is cut after the shutdown because the shared instance can outlive this object.
    if (ownMail_) {
        ownMail_->shutdown(kMailStopWait);
        ownMail_->set_controller(nullptr);
    }
    statsThread_.reset();
    watchdogThread_.reset();
    // The gauge panels' animation reads the stores on its own thread: it stops
    // before they go.
    quitConnection_.reset();
    forgetDisplays();
    // The main window was built over a reference to the screen panel, so it goes before
    // screenGauges_. The real-time part then drops both panel pointers before the panels
    // themselves are destroyed.
    mainWindow_.reset();
    aboutBox_.reset();
    realTime_.setPanels(nullptr, nullptr);
    screenGauges_.reset();
    webGauges_.reset();
    for (auto* timer : {&MaintenanceTimer, &continue_boot_timer, &updateMinMaxTimer_,
                        &PlugInManagerUpdateTimer}) {
        // A timer may never have been made, hence the test. Cancelling comes first, so that no
        // timer is still set to call into the controller when its object goes.
        if (*timer) (*timer)->cancel();
        timer->reset();
    }
    // The preferences window's panes answer through hosts over the controller.
    tools().setLookupProgress(nullptr);
    if (!ownUploadStatus_) chain_->setUploadStatus(nullptr);
    prefs_.reset();
    prefsHosts_.reset();
    // The log can be the shared instance, which outlives the controller, so it must keep neither
    // the objects it was given nor the way back to this one.
    log_.init(nullptr, nullptr, nullptr);
    log_.setMyController(nullptr);
    // The kept windows go while what they show is still there: a window closing asks
    // its model once more, and the data viewer's model reads the station's store.
    logWindow_ = nullptr;
    statsWindow_ = nullptr;
    journalWindow_ = nullptr;
    // logWindow_ was obtained from launchers_ in makeWindows() and does not own its window. Such
    // pointers are cleared before the launchers go, so none is left dangling.
    launchers_.reset();
}

qnd::Clock& QNDController::clock() const {
    return clock_ ? *clock_ : qnd::Clock::shared();
}

double QNDController::now() const {
    return clock().now();
}

// Without a hook from the Setup this blocks the calling thread for the whole time, and nothing
// else on that thread runs meanwhile, including its event handling.
void QNDController::pauseMainThread(double seconds) {
    if (pause_) {
        pause_(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

AlertAnswer QNDController::alert(AlertRequest::Style style, const QString& title,
                                 const QString& text, const QStringList& buttons) {
    // Once the program quits nobody is left to answer: the question is closed as the
    // quit closes one already on screen.
    if (shutting_down.load()) return AlertAnswer::closedByQuit();
    AlertRequest request;
    request.style = style;
    request.title = title;
    request.text = text;
    // An empty list becomes a single "OK" button, so a question always has an answer at index 0.
    request.buttons = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
    const AlertAnswer answer = alerts_(request);
    // The flag is read a second time because a quit can begin while the question is open. The
    // user's choice is then dropped, and is(0) and is(1) are both false for the caller.
    return shutting_down.load() ? AlertAnswer::closedByQuit() : answer;
}

// The counterpart of alert() for callers that do not need the answer on the spot: it returns
// nothing and passes the callback on to questions_. The quitting state is not tested here, unlike
// in alert().
void QNDController::ask(const QString& title, const QString& text, const QStringList& buttons,
                        std::function<void(int)> answered) {
    AlertRequest request;
    request.style = AlertRequest::Style::Informational;
    request.title = title;
    request.text = text;
    request.buttons = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
    questions_.ask(std::move(request), std::move(answered));
}

// ---- Windows ----

void QNDController::makeWindows() {
    logWindow_ = launchers_->as<LogWindowView>(LaunchedWindowId::Log);
    bootWindow_ = windows_.makeBootWindow();
    quitWindow_ = windows_.makeQuitWindow();
    backupWindow_ = windows_.makeProgressWindow(QStringLiteral("QND Backup"));

    // The two gauge panels: the one on screen, and the one the web pictures are
    // drawn from. Both take every live reading.
    screenGauges_ = windows_.makeGaugePanel(false);
    webGauges_ = windows_.makeGaugePanel(true);
    // Either panel may be null, as the checks below show. The pointers stay owned by screenGauges_
    // and webGauges_, and the destructor clears them here before it frees the panels.
    realTime_.setPanels(screenGauges_.get(), webGauges_.get());
    if (screenGauges_) screenGauges_->registerHost(this);
    if (webGauges_) webGauges_->registerHost(this);

    // The main window is built around the screen panel. Without one mainWindow_ stays null, and
    // the methods that show, hide or raise it do nothing.
    if (screenGauges_) {
        // The commands capture this and call back into the controller, so the main window must not
        // outlive it.
        MainWindowCommands commands;
        commands.updateNow = [this] { update_weather(); };
        commands.quit = [this] { QNDQuit(); };
        commands.showLog = [this] { showLog(); };
        commands.showGauges = [this] { showCC(); };
        commands.showStats = [this] { showStats(); };
        commands.showRules = [this] { showRules(); };
        commands.showPrefs = [this] { showPrefs(); };
        commands.showHardwareSettings = [this] { showHardwareSettings(); };
        commands.configureComms = [this] { configureComms(); };
        commands.showGraphControls = [this] { showGraphControls(); };
        commands.showVController = [this] { showVController(); };
        commands.showHController = [this] { showHController(); };
        commands.showFloater = [this] { showFloater(); };
        commands.showGraph = [this](int row) { showGraph(row); };
        commands.saveWindowSet = [this](int tag) { saveWindowPositions(tag); };
        commands.restoreWindowSet = [this](int tag) { restoreWindowPositions(tag); };
        commands.restoreDefaultWindowSet = [this] { restoreDefaultWindowPositions(); };
        commands.showRulesTester = [this] { showRulesTester(); };
        commands.gaugesResetMinMaxChanged = [this](bool checked) {
            handleGaugesResetMinMax(checked);
        };
        commands.askQuitOrKeepRunning = [this] { return askQuitOrKeepRunning(); };
        commands.quitting = [this] { return shuttingDown(); };
        // Closing a window clears its "open" setting. For the log, showLog() is the other half and
        // sets logWinOpen to true.
        commands.gaugesClosed = [] {
            qnd::Defaults::standard().set(qnd::setting::CCWinOpen, false);
        };
        commands.logClosed = [] { qnd::Defaults::standard().set(qnd::setting::logWinOpen, false); };
        commands.showWindow = [this](LaunchedWindowId id) { showWindow(id); };
        commands.windowAvailable = [this](LaunchedWindowId id) { return canShowWindow(id); };
        commands.showAboutBox = [this] { showAboutBox(); };
        commands.displayManual = [this] { displayManual(); };
        commands.openHelpLink = [this](HelpLink link) { openHelpLink(link); };
        commands.displayReleaseNotes = [this] { documents().displayReleaseNotes(); };
        commands.displayLicense = [this] { documents().displayLicense(); };
        commands.displayTechManual = [this] { documents().displayTechManual(); };
        commands.debugGenArchive = [this] { documents().debugGenArchive(); };
        mainWindow_ = windows_.makeMainWindow(*screenGauges_, logWindow_, std::move(commands));
    }

    makeGraphWindows();
    commsFailWindow_ = windows_.makeCommsFailureWindow();
    archiveWindow_ = windows_.makeProgressWindow(QString());
}

// Besides the menu command, comeForward() and showMenusIfNoneShown() come through here, so the
// extremes are renewed each time the window is brought up.
void QNDController::launchCC() {
    if (!mainWindow_) return;
    mainWindow_->show();
    mainWindow_->raise();
    // Today's extremes for the thermometers' markers and the dials' ranges; without
    // them they would stand at the ends of the scales.
    if (screenGauges_) screenGauges_->setMinMax(getMinMaxTodayConverted());
}

void QNDController::hideCC() {
    if (mainWindow_) mainWindow_->hide();
}

void QNDController::comeForward() {
    log_.do_log_entry(QCoreApplication::translate(
        "QNDController",
        "QND was started again on this home folder; this one runs on and comes to the front."));
    // The window is shown before it is activated, since it may have been hidden while the program
    // ran on in the background.
    launchCC();
    if (mainWindow_) mainWindow_->activate();
}

void QNDController::showMenusIfNoneShown() {
    if (mainWindow_ && !mainWindow_->anyMenuWindowShown()) launchCC();
}

// Returns true for quitting. "Keep Running" is button 0 and gives false; "Quit QND" is button 1
// and gives true, and so does a question closed by a quit.
bool QNDController::askQuitOrKeepRunning() {
    const AlertAnswer answer = alert(
        AlertRequest::Style::Warning,
        QCoreApplication::translate("QNDController", "Keep QND running?"),
        QCoreApplication::translate(
            "QNDController",
            "No other QND window with the menus is open. QND can keep running in the background "
            "and sample as before; starting QND again brings its window back."),
        {QCoreApplication::translate("QNDController", "Keep Running"),
         QCoreApplication::translate("QNDController", "Quit QND")});
    // Closed by a quit: as "Quit QND", so the window is not noted as closed by the user.
    return !answer.is(0);
}

void QNDController::showStats() {
    launchStats();
    // The launch may leave no window. The setting is written only after this test, so it never
    // records a window that did not open.
    if (!statsWindow_) return;
    qnd::Defaults::standard().set(qnd::setting::StatsWinOpen, true);
    statsWindow_->bringForward();
    // Before the statistics thread is there, its hello asks for the text.
    if (StatsManagerPort) statsWindow_->doStats();
}

void QNDController::showLog() {
    if (!logWindow_) return;
    logWindow_->bringForward();
    qnd::Defaults::standard().set(qnd::setting::logWinOpen, true);
    log_.scrollToVisible();
}

// ---- Station driver host ----

void QNDController::launchStationDriverManager() {
    do_log_entry(QCoreApplication::translate("QNDController", "Station Driver Manager loading..."));
    stationHost_ = std::make_unique<StationPlugInManager>(this, mail_);
    realTime_.setStationHost(stationHost_.get());
    // Bundles are loaded last. By now stationHost_ and the pointer in the real-time part are both
    // set, so a driver that calls back while loading already finds its host.
    stationHost_->loadAllBundles();
}

void QNDController::connectToWeatherStation() {
    // Cleared before the attempt, so that other threads see no station while connecting is under
    // way, and also when there is no host and the method returns early. Only the result of
    // connectToStation() can set it again.
    have_hw_wx.store(false);
    if (!stationHost_) return;
    const qnd::Defaults& settings = qnd::Defaults::standard();
    have_hw_wx.store(stationHost_->connectToStation(settings.get(qnd::setting::stationDriverName1),
                                                    settings.get(qnd::setting::stationCommsPort1),
                                                    settings.get(qnd::setting::stationIPAddress1)));
}

void QNDController::showHardwareSettings() {
    if (!stationHost_ || !have_hw_wx.load()) {
        // Nothing would open: say why instead.
        do_log_entry(QCoreApplication::translate(
            "QNDController",
            "No weather station is connected, so there are no station settings to show. "
            "Set the station up with File > Configure Comms..."));
        return;
    }
    stationHost_->showHardwarePrefs();
}

void QNDController::configureComms() {
    const AlertAnswer answer =
        alert(AlertRequest::Style::Critical,
              QCoreApplication::translate("QNDController", "Configure Comms"),
              QCoreApplication::translate(
                  "QNDController",
                  "QND will forget how it reaches the weather station and quit. At the next start "
                  "it opens the station set-up window, where you choose the station and its port "
                  "or network address again."),
              {QCoreApplication::translate("QNDController", "Cancel"),
               QCoreApplication::translate("QNDController", "Configure Comms & Exit")});
    // A quit that closed the question leaves the station set up.
    if (!answer.is(1)) return;
    qnd::Defaults& settings = qnd::Defaults::standard();
    // The address too: a network station is set up by its address alone, and the
    // next start would connect to it again instead of opening the set-up window.
    CommsSetupModel::forgetStationCommsSetup(settings);
    // The settings are written out at once, because the program is about to quit and the next
    // start reads them from the file. A failed write is only logged, and the quit goes ahead.
    if (!settings.synchronize())
        do_log_entry(QCoreApplication::translate(
            "QNDController",
            "Could not write the settings file; the station set-up window may not "
            "open at the next start."));
    QNDQuit();
}

// This and the two methods below pass the station's calls on to the progress display. Calls made
// while there is none are dropped, so a download does not depend on a display. The history object
// also reaches closeHistoricalProgress() through the callback given to it in the constructor.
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
    // fromLocalFile() builds a proper file address, so a '#', '%' or '?' in the file name is not
    // read as part of the URL syntax.
    if (!qnd::openUrl(QUrl::fromLocalFile(path))) {
        do_log_entry(QCoreApplication::translate("QNDController", "Could not open %1.").arg(path));
    }
}

void QNDController::playFailureSound(const QString& path) {
    // No sound output yet: the count-down still runs, as for a file that cannot be loaded.
    QNDLog(QStringLiteral("QND: comms failure sound not played: %1").arg(path));
}

// ---- The application plug-ins -------------------------------------------------------

void QNDController::launchAppPlugInManager() {
    // A second call changes nothing. It would otherwise replace the host and the manager while
    // plug-ins are loaded and the driver thread may be asking them.
    if (appPlugIns_) return;
    log_.do_log_entry(
        QCoreApplication::translate("QNDController", "QND Plugin Manager loading..."));
    appPlugInHost_ = std::make_unique<ControllerAppPlugInHost>(*this, [this](const QString& name) {
        // A plug-in gets a menu entry only if the main window exists at this moment, so
        // makeWindows() has to run before the plug-ins are loaded. The name is captured by value,
        // as the menu entry lives longer than this call.
        if (mainWindow_) {
            mainWindow_->addToolToMenu(name, [this, name] { externalToolMenuHit(name); });
        }
    });
    appPlugIns_ = std::make_unique<AppPlugInManager>(*appPlugInHost_);
    // The driver thread runs already: it asks through this pointer from now on.
    appPlugInsForStation_.store(appPlugIns_.get());
    appPlugIns_->loadAllBundles();
}

void QNDController::runPlugInManagerUpdate() {
    if (appPlugIns_) appPlugIns_->updateTimerFired();
}

void QNDController::externalToolMenuHit(const QString& title) {
    // The title is the name under which the plug-in was added to the menu, and the manager uses it
    // to find the plug-in to run.
    if (appPlugIns_) appPlugIns_->runPlugIn(title);
}

void QNDController::setCurrentConditionsString(const std::optional<QString>& text) {
    if (appPlugIns_) appPlugIns_->setCurrentConditionsString(text);
}

std::optional<QString> QNDController::getPlugInCurrentConditions() {
    // The station driver thread comes through here, so the pointer is atomic and is read once: the
    // test and the call then use the same value. Null, before the plug-ins are launched, gives the
    // caller no text. The destructor joins the driver thread before the manager goes, so the
    // pointer holds for as long as that thread asks.
    AppPlugInManager* host = appPlugInsForStation_.load();
    return host ? host->getCurrentConditionsString() : std::nullopt;
}
