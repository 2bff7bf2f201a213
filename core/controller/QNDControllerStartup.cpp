// The controller's start-up stages, each in its fixed order: the process entry's
// sleep and wake notices, init(), awakeFromNib() and continueBoot(), with the
// checks on the way that ask the user or end the program.

#include <QCoreApplication>
#include <QDir>
#include <algorithm>

#include "alerts/mail/MailManager.h"
#include "core/controller/ControllerAlertHost.h"
#include "core/controller/ControllerStationHistory.h"
#include "core/controller/ControllerStoreHost.h"
#include "core/controller/CurrentConditionsTexts.h"
#include "core/controller/DataBackup.h"
#include "core/controller/LocationStores.h"
#include "core/controller/QNDController.h"
#include "core/controller/SettingsRegistration.h"
#include "core/controller/ShortKeyText.h"
#include "core/controller/ThreadSupervision.h"
#include "core/controller/WindowFactory.h"
#include "core/controller/WindowLaunchers.h"
#include "core/controller/WorkerChain.h"
#include "core/controller/upgradeAssistant.h"
#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/stationhost/CommsSetupModel.h"
#include "core/stationhost/HistoryDownloadProgress.h"
#include "core/stationhost/StationPlugInManager.h"
#include "core/tools/QNDToolManager.h"
#include "core/tools/locationLookup.h"
#include "platform/CFormat.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "platform/PowerNotices.h"
#include "platform/ProcessEnd.h"
#include "platform/SettingsCatalogue.h"
#include "store/QNDDataManager.h"
#include "store/StoreTrace.h"
#include "store/WeatherAlgorithms.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

qnd::Defaults& settings() {
    return qnd::Defaults::standard();
}

constexpr double kMaintenancePeriod_s = 60.0;
constexpr double kContinueBootDelay_s = 1.0;
constexpr double kBootProgressRange = 20.0;
constexpr double kPlugInTick_s = 1.0;

}  // namespace

// ---- Process entry ----

bool QNDController::registerForSleepAndWake(qnd::PowerNotices& notices) {
    if (notices.start([this] { do_sleep(); }, [this] { do_awake(); })) return true;
    const QString line = tr("***WARNING*** The system's sleep and wake notices are not available "
                            "(%1). QND runs on, but cannot prepare the station for a sleep or "
                            "re-align its sampling after one.")
                             .arg(notices.errorString());
    QNDLog(line);
    deferredWarnings_.append(line);
    if (logWindow_) logDeferredWarnings();
    return false;
}

void QNDController::logDeferredWarnings() {
    for (const QString& line : std::as_const(deferredWarnings_)) log_.do_log_entry(line);
    deferredWarnings_.clear();
}

void QNDController::reportSettingsNotSaved(const qnd::Status& problem) {
    QString why = problem.message();
    if (!why.endsWith(QLatin1Char('.'))) why += QLatin1Char('.');
    const QString text = tr("QND could not save its settings. %1 The settings changed in this "
                            "run hold until QND quits.")
                             .arg(why);
    log_.do_log_entry(text);
    alert(AlertRequest::Style::Warning, tr("Settings Not Saved"), text, {tr("OK")});
}

// ---- init ----

void QNDController::init() {
    booted.store(false);
    CheckForceVerbose();
    QNDLog(QStringLiteral("QND. Main Controller initialising..."));
    // No system-version checks: the libraries the build links already decide where it runs.
    shutting_down.store(false);
    // Known before this start writes to the data folder itself (the decoder list,
    // the locations' folders; the lock is ours): a brand-new install has nothing to
    // back up.
    dataBeforeStart_ = DataBackup::holdsData(
        qnd::paths::dataFolder(), {qnd::InstanceLock::lockFilePath(QStringLiteral("QND2"))});

    // The store's diagnostics go to the console trace like every other.
    StoreTrace::setHook([](const QString& line) { QNDLog(line); });
    // A settings write that fails on any thread is told once a run, on the main
    // thread at its next turn: the thread whose write failed never waits for the user.
    if (!settingsWrites_) {
        settingsWrites_ = std::make_unique<qnd::Defaults::WriteFailureWatch>(
            settings(), [this](const qnd::Status& problem) {
                mainThread_.post([this, problem] { reportSettingsNotSaved(problem); });
            });
    }
    registerDefaultSettings(settings(), [this](const QString& line) { log_.do_log_entry(line); });
    {
        QMutexLocker lock(&unitsMutex_);
        units_.set_units();
        units_.are_units_set = true;
    }

    timeBase_.init(this);

    if (settings().get(qnd::setting::buildNumber) != kBuild) {
        installed = true;
        settings().set(qnd::setting::buildNumber, kBuild);
    }

    QNDLog(QStringLiteral("Main Controller initialised."));
    QNDLog(QStringLiteral("QND is Running."));

    MaintenanceTimer = clock().startTimer(kMaintenancePeriod_s, kMaintenancePeriod_s,
                                          [this] { runMaintenance(); });

    // So that the first supervision check restarts nothing.
    supervision_->trustBoth();
}

// ---- awakeFromNib ----

void QNDController::awakeFromNib() {
    // A quit while one of the questions below waits (a signal, the menu, the session's
    // end) has shut the program down in order before the question returns, closed by
    // it: start-up stops there, and nothing of it runs after the quit.
    QND_boot_time = now();
    PlugInManagerUpdateTimer =
        clock().startTimer(kPlugInTick_s, kPlugInTick_s, [this] { runPlugInManagerUpdate(); });
    log_.setMyController(this);

    const QString bootLine = tr("Quillmoor Nimbus Desk V%1 Build %2. %3 %4 loading...")
                                 .arg(qnd::cformat("%.2f", kVersion))
                                 .arg(kBuild)
                                 .arg(QString::fromLatin1(__DATE__), QString::fromLatin1(__TIME__));

    makeWindows();
    const QString speechNote = startSpeech();
    log_.init(logWindow_, bootWindow_.get(), logSpeaker_.get());
    if (!speechNote.isEmpty()) log_.do_log_entry_no_speech(speechNote);
    if (ownMail_) ownMail_->set_controller(alertHost_.get());
    if (bootWindow_) bootWindow_->bringForward();
    if (settings().get(qnd::setting::logWinOpen)) showLog();
    if (bootWindow_) {
        bootWindow_->bringForward();
        bootWindow_->setProgressRange(kBootProgressRange);
    }

    launchWatchdog();

    log_.do_log_entry(bootLine);
    logDeferredWarnings();
    // Scripts may read as soon as the main window is there, while start-up still
    // waits for the station set-up window.
    launchScripting();
    // A settings file that could not be read was moved aside at start: the user is
    // told before the program goes on as a new install.
    if (const qnd::Status opened = settings().openStatus(); !opened.ok()) {
        log_.do_log_entry(opened.message());
        alert(AlertRequest::Style::Warning, tr("Settings Not Readable"), opened.message(),
              {tr("OK")});
        if (shuttingDown()) return;
    }

    showBuildText();

    log_.do_log_entry(tr("Loading decoders..."));
    tools().launchKicker();

    useOldWebCamCode_.store(settings().get(qnd::setting::WebCamUseOldCodeCB));
    log_.do_log_entry(tr("Initialising video..."));
    runVideo();
    if (shuttingDown()) return;

    log_.do_log_entry(tr("Setting up locations. Please wait, this can take some time..."));
    locationLookup_ = std::make_unique<locationLookup>(toolsGiven_);
    // The window controllers of the controller's initialisation: the location
    // browser needs the lookup it reports to.
    launchers_->launchStage(WindowLaunchers::Stage::ControllerInit);
    launchPrefs();
    // Before the data managers, so that they find the locations' folders under the
    // names of the newer layout.
    upgradeAssistant(settings(), qnd::paths::dataFolder(), [this](const QString& line) {
        log_.do_log_entry(line);
    }).run();

    checkForBackup();
    if (shuttingDown()) return;

    stores_->createDataManagers(stationHistory_.get(), [this](int location) {
        log_.do_log_entry(tr("Loading Location %1...").arg(location + 1));
    });
    if (shuttingDown()) return;
    if (have_done_update_dialog_flag) {
        const AlertAnswer answer =
            alert(AlertRequest::Style::Informational, tr("Data Update Complete"),
                  tr("QND has finished updating your data and will now quit. Please re-launch QND "
                     "to complete the update."),
                  {tr("Quit")});
        if (answer.isQuit()) return;
        tools().quitKicker();
        qnd::endProcessNow(QStringLiteral("QND: data update complete."), 0);
        return;
    }

    log_.do_log_entry(tr("Starting Stats..."));
    stores_->createStats(*storeHost_);
    launchAlerts();
    if (shuttingDown()) return;
    log_.do_log_entry(tr("Initialising algorithms..."));

    commsFailure_ = std::make_unique<StationCommsFailure>(commsFailWindow_.get(), this);
    // Halted and restarted in this order while the station's data are stale; the
    // workers are looked up when it happens (supervision may have replaced them).
    commsFailure_->setRunStateTargets({
        [this](bool run) { chain_->setWundergroundRunning(run); },
        [this](bool run) { chain_->setCWOPRunning(run); },
        [this](bool run) { chain_->setCustomWebPagesRunning(run); },
        [this](bool run) { chain_->setSimpleWebPagesRunning(run); },
        [this](bool run) { timeBase_.setRunState(run); },
    });
    historyProgress_ =
        std::make_unique<HistoryDownloadProgress>(archiveWindow_.get(), [this] { kickWD(); });

    launchStationDriverManager();
    connectToWeatherStation();
    // A station driver may have asked the user something.
    if (shuttingDown()) return;

    if (!have_hw_wx.load() && checkStationCommsSetup()) {
        const AlertAnswer answer =
            alert(AlertRequest::Style::Critical, tr("Weather Station Not Found"),
                  tr("Could not find the weather station. Hit OK to set up the weather station "
                     "communications."),
                  {tr("OK")});
        if (answer.isQuit()) return;
        // Forgotten, so that the set-up window opens below (and at the next start).
        CommsSetupModel::forgetStationCommsSetup(settings());
    }

    texts_->setAllNotAvailable();
    if (settings().get(qnd::setting::ShowSolar)) setWideWindow();
    initGaugesResetMinMax();
    old_station_driver_string = settings().get(qnd::setting::stationDriverName1);

    if (checkStationCommsSetup()) {
        continueBoot();
        return;
    }
    showCommsSetupWindow();
}

bool QNDController::checkStationCommsSetup() const {
    return CommsSetupModel::checkStationCommsSetup(settings());
}

void QNDController::showCommsSetupWindow() {
    // Made once; start-up continues when the user confirms the window.
    if (!commsSetupWindow_ && stationHost()) {
        // A quit from the window is the menu's: the orderly one.
        commsSetupWindow_ = windows_.makeCommsSetupWindow(
            *stationHost(), [this] { startContinueToBoot(); }, [this] { QNDQuit(); });
    }
    if (commsSetupWindow_) {
        commsSetupWindow_->showSetUp();
        // Start-up now waits for the window. Where nobody can see it, nobody sees the
        // log window either: standard error is the one place left to say why nothing
        // more happens.
        if (!commsSetupWindow_->canBeSeen()) {
            log_.do_log_entry_and_trace(
                tr("No weather station is set up, and there is no display to show the set-up "
                   "window on: start-up waits for it. Quit QND, set stationCommsPort1 (or "
                   "stationIPAddress1) and stationDriverName1 in the settings file %1 (man QND2 "
                   "lists the driver names), then start QND again.")
                    .arg(settings().filePath()));
        }
        return;
    }
    log_.do_log_entry_and_trace(
        tr("No weather station is set up, and there is no set-up window to set one up. Quit QND, "
           "set stationCommsPort1 (or stationIPAddress1) and stationDriverName1 in the settings "
           "file %1 (man QND2 lists the driver names), then start QND again.")
            .arg(settings().filePath()));
}

void QNDController::startContinueToBoot() {
    connectToWeatherStation();
    if (continue_boot_timer) continue_boot_timer->cancel();
    continue_boot_timer = clock().startTimer(kContinueBootDelay_s, 0.0, [this] { continueBoot(); });
}

// ---- continueBoot ----

void QNDController::continueBoot() {
    // A quit before the set-up window's confirmation took effect, or while a question
    // below waited, has shut down already.
    if (shuttingDown()) return;
    const QString driverName = settings().get(qnd::setting::stationDriverName1);
    const QNDDataManager* station = get_QNDdatamanager(0);
    const bool wasQNDInstalled = station && station->wasQNDInstalled();
    if (!old_station_driver_string.isEmpty() && driverName != old_station_driver_string &&
        !wasQNDInstalled) {
        alert(AlertRequest::Style::Informational, tr("Hardware change detected"),
              tr("QND has detected your hardware has changed. Please check any custom rules as "
                 "it's possible the channels available on the new weather station are different "
                 "to the channels on the old station."),
              {tr("OK")});
        if (shuttingDown()) return;
    }

    if (have_hw_wx.load() && stationHost_) {
        stationHost_->startThread(driverName, settings().get(qnd::setting::stationCommsPort1));
    }
    launchAppPlugInManager();

    WeatherAlgorithms::sharedInstance().calcSunSetRiseTimes();

    // Before the worker chain starts: windows that other threads ask for (the
    // journal) are made here, on the main thread, never lazily on theirs.
    launchers_->launchStage(WindowLaunchers::Stage::StartUp);

    chain_->setNumberOfFTPThreads(settings().get(qnd::setting::numberOfFTPThreads));
    launchRemoteWebcamThread();
    chain_->launchImageFetchers();
    initImageryTimers();

    timeBase_.setupStatusBarUpdateTimer();
    timeBase_.setupMovieCaptureTimer();

    launchCC();
    if (!settings().get(qnd::setting::CCWinOpen)) hideCC();
    // The menus stay within reach: with no other window carrying them open, the main
    // window is shown whatever CCWinOpen says.
    showMenusIfNoneShown();
    // Its menu is the main window's, made just above.
    initMyCustomGraphsManager();
    // A custom graphs file that could not be read is told in an alert.
    if (shuttingDown()) return;

    reopenGraphWindows();

    launchStats();
    launchStatsManagerThread();
    // Its text is asked for once the statistics thread reports in.
    if (statsWindow_ && settings().get(qnd::setting::StatsWinOpen)) statsWindow_->show();
    reopenGraphControls();
    if (settings().get(qnd::setting::webcamWinOpen)) showLiveVideo();
    startDataServer();

    // Every quit from here on shuts down in order.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        quitConnection_ = std::make_unique<QObject>();
        QObject::connect(app, &QCoreApplication::aboutToQuit, quitConnection_.get(),
                         [this] { applicationShouldTerminate(); });
    }

    booted.store(true);
}

// ---- The checks that may end the start-up ----

void QNDController::checkForBackup() {
    if (!installed || !dataBeforeStart_) return;
    const QString dataFolder = qnd::paths::dataFolder();
    const QString backup = DataBackup::backupPath(dataFolder, now());

    const QString question = shortKeyText(
        "BackupString",
        "This is the first start of a new version of QND. A copy of your data folder %1 can be "
        "made first, as %2.");
    const AlertAnswer answer =
        alert(AlertRequest::Style::Critical, tr("QND Updated"), question.arg(dataFolder, backup),
              {tr("OK"), tr("Skip Backup"), tr("Quit")});
    // Closed by a quit: the program has ended in order, and copies nothing.
    if (answer.isQuit() || answer.is(1)) return;
    if (answer.is(2)) {
        tools().quitKicker();
        qnd::endProcessNow(QStringLiteral("QND: quit before the backup."), 0);
        return;
    }

    const std::optional<int> count = DataBackup::countEntries(dataFolder);
    HistoryProgressView* progress = backupWindow_.get();
    if (progress) {
        progress->openProgress(count.value_or(0));
        progress->setProgressText(tr("Backing up data to %1.").arg(backup));
    }
    if (!count) {
        if (progress) progress->closeProgress();
        return;
    }
    const int updateEvery = std::max(1, *count / 100);
    int copied = 0;
    int sinceUpdate = 0;
    DataBackup::Handler handler;
    handler.willProcessPath = [&](const QString& path) {
        ++copied;
        if (++sinceUpdate < updateEvery) return;
        sinceUpdate = 0;
        if (!progress) return;
        progress->setProgressValue(copied);
        progress->setProgressText(path);
    };
    bool failed = false;
    handler.shouldProceedAfterError = [&](const QString& error, const QString& path) {
        failed = true;
        alert(AlertRequest::Style::Critical, tr("QND"),
              tr("File backup error: %1 with file: %2.").arg(error, path), {tr("Quit")});
        return false;
    };
    DataBackup::copyFolder(dataFolder, backup, handler);
    if (progress) progress->closeProgress();
    if (failed) {
        tools().quitKicker();
        qnd::endProcessNow(QStringLiteral("QND: the data backup failed."));
    }
}

void QNDController::performCriticalAlertWithQuit(const QStringList& title_and_message) {
    const AlertAnswer answer = alert(AlertRequest::Style::Critical, title_and_message.value(0),
                                     title_and_message.value(1), {tr("OK"), tr("Quit")});
    // The relauncher is left running: it starts the program again. A quit that closed
    // the alert has ended the program in order, relauncher and all.
    if (answer.is(1)) qnd::endProcessNow(QStringLiteral("QND: quit after a critical alert."));
}
