#include "core/QNDController.h"

#include "core/ConsoleTrace.h"
#include "core/LogManager.h"
#include "core/LogWindow.h"
#include "core/QNDToolManager.h"
#include "core/SettingsRegistration.h"
#include "core/TimeBaseManager.h"
#include "platform/Defaults.h"
#include "store/StoreTrace.h"
#include "store/WeatherAlgorithms.h"

#include <QDateTime>

QNDController::QNDController() = default;
QNDController::~QNDController() = default;

void QNDController::init() {
    CheckForceVerbose();
    QNDLog(QStringLiteral("QND. Main Controller initialising..."));
    // The store's diagnostics go to the console trace like every other.
    StoreTrace::setHook([](const QString& line) { QNDLog(line); });
    registerDefaultSettings(qnd::Defaults::standard(),
                            [](const QString& line) { LogManager::sharedInstance().do_log_entry(line); });
    TimeBaseManager::sharedInstance().init(this);
    QNDLog(QStringLiteral("Main Controller initialised."));
}

void QNDController::awakeFromNib() {
    logWindow_ = std::make_unique<LogWindow>();
    logWindow_->setWindowTitle(QStringLiteral("QND Log"));
    LogManager& log = LogManager::sharedInstance();
    log.init(logWindow_.get(), nullptr, nullptr);
    log.setMyController(this);
    if (qnd::Defaults::standard().boolForKey(QStringLiteral("logWinOpen"))) logWindow_->show();
    // The decoder tools register on the manager's first use; the relauncher starts only
    // when the user asked for it (kicker).
    log.do_log_entry(QStringLiteral("Loading decoders..."));
    QNDToolManager::sharedInstance().launchKicker();
    WeatherAlgorithms::sharedInstance().calcSunSetRiseTimes();
    TimeBaseManager::sharedInstance().setup_initial_fetch_timer(0);
    booted_ = true;
    log.do_log_entry(QStringLiteral("QND is running..."));
}

void QNDController::checkDailyCalcs() {
    const int hour = TimeBaseManager::sharedInstance().getCurrentTimeAsCalendarDate().time().hour();
    if (hour == last_hour_) return;
    last_hour_ = hour;
    WeatherAlgorithms::sharedInstance().calcSunSetRiseTimes();
}
