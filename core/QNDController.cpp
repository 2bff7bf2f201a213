/*
 * Brings the controller up in stages and passes timer ticks and driver calls on to the objects it
 * owns. init() registers the settings and starts the clock service, awakeFromNib() builds the
 * windows and the objects that use them, and launchStationDriverManager() must run before
 * connectToWeatherStation() can succeed. Progress and comms-failure calls test for their object
 * first, so they do nothing until awakeFromNib() has made it.
 */
#include "core/QNDController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "core/CommsFailureWindowWidget.h"
#include "core/ConsoleTrace.h"
#include "core/ControllerSamplingHost.h"
#include "core/HistoryDownloadProgress.h"
#include "core/HistoryProgressWindow.h"
#include "core/LogManager.h"
#include "core/LogWindow.h"
#include "core/QNDToolManager.h"
#include "core/SamplingCycle.h"
#include "core/SettingsRegistration.h"
#include "core/StationPlugInManager.h"
#include "core/TimeBaseManager.h"
#include "platform/Defaults.h"
#include "store/StoreTrace.h"
#include "store/WeatherAlgorithms.h"

// samplingHost_ is declared before sampling_, so it already exists when it is dereferenced here,
// and it is destroyed after the cycle that refers to it.
QNDController::QNDController()
    : samplingHost_(std::make_unique<ControllerSamplingHost>(*this)),
      sampling_(std::make_unique<SamplingCycle>(*samplingHost_)) {
    // Wired in the body because adaptive_ is declared after realTime_ and is constructed only by
    // now.
    realTime_.setAdaptiveSampling(&adaptive_);
}

// Left to the reverse order of declaration, stationHost_ would outlive commsFailure_ and
// historyProgress_; the explicit reset puts it first.
QNDController::~QNDController() {
    // The driver thread calls into the objects below: it stops first.
    stationHost_.reset();
}

void QNDController::init() {
    CheckForceVerbose();
    QNDLog(QStringLiteral("QND. Main Controller initialising..."));
    // The store's diagnostics go to the console trace like every other.
    StoreTrace::setHook([](const QString& line) { QNDLog(line); });
    registerDefaultSettings(qnd::Defaults::standard(), [](const QString& line) {
        LogManager::sharedInstance().do_log_entry(line);
    });
    TimeBaseManager::sharedInstance().init(this);
    QNDLog(QStringLiteral("Main Controller initialised."));
}

void QNDController::awakeFromNib() {
    logWindow_ = std::make_unique<LogWindow>();
    logWindow_->setWindowTitle(QStringLiteral("QND Log"));
    LogManager& log = LogManager::sharedInstance();
    // The log gets a plain pointer; logWindow_ keeps ownership. The window is made even when
    // logWinOpen is off, and is then just not shown.
    log.init(logWindow_.get(), nullptr, nullptr);
    log.setMyController(this);
    if (qnd::Defaults::standard().boolForKey(QStringLiteral("logWinOpen"))) logWindow_->show();
    // The decoder tools register on the manager's first use; the relauncher starts only
    // when the user asked for it (kicker).
    log.do_log_entry(QStringLiteral("Loading decoders..."));
    QNDToolManager::sharedInstance().launchKicker();
    commsFailWindow_ = std::make_unique<CommsFailureWindowWidget>();
    // Takes a plain pointer to the window, so the window is made first; being declared first, it
    // is also destroyed last. The history pair below follows the same rule.
    commsFailure_ = std::make_unique<StationCommsFailure>(commsFailWindow_.get(), this);
    // The upload threads join the list as they are built, ahead of the clock.
    commsFailure_->setRunStateTargets(
        {[](bool run) { TimeBaseManager::sharedInstance().setRunState(run); }});
    archiveWindow_ = std::make_unique<HistoryProgressWindow>();
    historyProgress_ =
        std::make_unique<HistoryDownloadProgress>(archiveWindow_.get(), [this] { kickWD(); });
    WeatherAlgorithms::sharedInstance().calcSunSetRiseTimes();
    TimeBaseManager::sharedInstance().setup_initial_fetch_timer(0);
    // areWeBooted() answers false until this point, after the windows are built and the first
    // fetch timer is set up.
    booted_ = true;
    log.do_log_entry(QStringLiteral("QND is running..."));
}

void QNDController::update_weather() {
    sampling_->update_weather();
}

void QNDController::weather_is_ready() {
    sampling_->weather_is_ready();
}

// Recalculates the sun times when the clock hour differs from the last one seen. last_hour_ starts
// at -1, so the first call always calculates; after a call at 14:05, one at 14:59 returns early
// and one at 15:00 calculates again.
void QNDController::checkDailyCalcs() {
    const int hour = TimeBaseManager::sharedInstance().getCurrentTimeAsCalendarDate().time().hour();
    if (hour == last_hour_) return;
    last_hour_ = hour;
    WeatherAlgorithms::sharedInstance().calcSunSetRiseTimes();
}

// ---- Station driver host ----

void QNDController::launchStationDriverManager() {
    LogManager::sharedInstance().do_log_entry(
        QCoreApplication::translate("QNDController", "Station Driver Manager loading..."));
    stationHost_ = std::make_unique<StationPlugInManager>(this, nullptr);
    // Given before the drivers load, so realTime_ already has its host while loadAllBundles()
    // runs.
    realTime_.setStationHost(stationHost_.get());
    stationHost_->loadAllBundles();
}

void QNDController::connectToWeatherStation() {
    // Cleared first, so a missing host leaves haveStation() false even if an earlier connection
    // had worked.
    have_hw_wx = false;
    if (!stationHost_) return;
    qnd::Defaults& settings = qnd::Defaults::standard();
    have_hw_wx =
        stationHost_->connectToStation(settings.stringForKey(QStringLiteral("stationDriverName1")),
                                       settings.stringForKey(QStringLiteral("stationCommsPort1")),
                                       settings.stringForKey(QStringLiteral("stationIPAddress1")));
}

void QNDController::do_log_entry(const QString& text) {
    LogManager::sharedInstance().do_log_entry(text);
}

void QNDController::performCriticalAlertWithQuit(const QStringList& title_and_message) {
    // value() gives an empty string for a missing entry, so a short list is harmless. The box
    // blocks until dismissed; quit() then only asks the event loop to end, and control still
    // returns to the caller.
    QMessageBox::critical(nullptr, title_and_message.value(0), title_and_message.value(1));
    QCoreApplication::quit();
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
