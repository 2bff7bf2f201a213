// The controller's hold on the data of the three locations: their data managers
// and hourly statistics, the statistics manager with its thread, window and query
// dialog, and the station location's values that the station driver host asks for.

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include "core/controller/ControllerStoreHost.h"
#include "core/controller/ControllerWindows.h"
#include "core/controller/LocationStores.h"
#include "core/controller/QNDController.h"
#include "core/controller/WindowLaunchers.h"
#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "core/sampling/SamplingCycle.h"
#include "core/stationhost/StationDataManagerView.h"
#include "platform/PortMessageIds.h"
#include "platform/WorkerThread.h"
#include "store/QNDDataManager.h"
#include "store/StatsManager.h"
#include "store/StatsManagerThread.h"

namespace {

// Most calls here pass straight to a collaborator: the stores for data managers and statistics,
// the sampling cycle for its state. Statistics text travels in a loop instead:
// launchStatsManagerThread gives its worker the main thread's port, the text comes back as a port
// message, and showStatsString puts it in the window. That port is made in launchWatchdog, which
// therefore has to run first. The station values at the end read location 0 and fall back on an
// empty or zero answer when it has no data manager.
QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

}  // namespace

// ---- Accessors (any thread) ----

QNDDataManager* QNDController::get_QNDdatamanager(int location) const {
    return stores_->dataManager(location);
}

std::shared_ptr<StatsManagerThread> QNDController::getStatsManagerThread(int location) const {
    return stores_->statsManagerThread(location);
}

StatsManager* QNDController::getStatsManager() const {
    return stores_->statsManager();
}

bool QNDController::IsQNDReady() const {
    return sampling_->IsQNDReady();
}

bool QNDController::hasFirstSampleBeenTaken() const {
    return sampling_->hasFirstSampleBeenTaken();
}

bool QNDController::isSamplingInProgress() const {
    return sampling_->isSamplingInProgress();
}

int QNDController::get_current_site() const {
    return sampling_->currentLocation();
}

// ---- Statistics ----

void QNDController::initStatsManager(int location) {
    stores_->reinitStats(location);
}

void QNDController::reinitStats(int location) {
    // A location outside 0 to kLocations - 1 is dropped before it is logged or reaches the stores.
    if (location < 0 || location >= LocationStores::kLocations) return;
    QNDLog(QStringLiteral("Reinitialising stats for location %1").arg(location));
    stores_->reinitStats(location);
}

void QNDController::updateStats() {
    if (statsWindow_) statsWindow_->doStats();
}

void QNDController::launchStats() {
    // The launchers are asked only while no view is held, so a repeated call keeps the one in use.
    if (!statsWindow_) statsWindow_ = launchers_->as<StatsWindowView>(LaunchedWindowId::Stats);
}

void QNDController::launchStatsManagerThread() {
    // The worker needs a port to answer on and a statistics manager to work with; a thread already
    // held makes a second call do nothing.
    if (!mainThreadPort_ || statsThread_ || !getStatsManager()) return;
    log_.do_log_entry(tr("Launching Stats Manager thread..."));
    auto made = std::make_unique<StatsManagerThread>();
    // Setup has to come before start, which takes the worker over and leaves made empty.
    made->setup(storeHost_.get(), getStatsManager());
    statsThread_ = std::make_unique<qnd::WorkerThread>(QStringLiteral("Stats manager"));
    StatsManagerThread* worker = statsThread_->start(std::move(made));
    if (!worker) {
        log_.do_log_entry(
            tr("***ERROR*** The Stats manager thread could not be started; the "
               "statistics window will not be filled."));
        // Dropping the thread object lets a later call pass the guard above and try again.
        statsThread_.reset();
        return;
    }
    qnd::MessagePort* port = mainThreadPort_.get();
    // Port and worker are captured as bare pointers, so both must outlive the posted method.
    statsThread_->post([worker, port] { worker->StatsManagerThreadMethod(port); });
}

void QNDController::showStatsString(const qnd::PortMessage& message) {
    // The test for an empty list protects first(), which needs at least one element.
    if (!statsWindow_ || message.components.isEmpty()) return;
    statsWindow_->displayStatsString(QString::fromUtf8(message.components.first()));
}

// ---- The station location's values for the station driver host ----

QDateTime QNDController::getLastKnownGoodDataDate() {
    QNDDataManager* station = get_QNDdatamanager(0);
    if (!station) return {};
    // The date is in seconds with a fraction, Qt wants whole milliseconds: 1000.5 becomes 1000500.
    const double date = station->getDateFromIndex(station->getLastKnownHistoricalSampleIndex());
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date * 1000.0));
}

float QNDController::getLastKnownRawRainInMM() {
    QNDDataManager* station = get_QNDdatamanager(0);
    // Zero also stands for a missing data manager, so a caller cannot tell that from a real zero.
    return station ? station->getLastKnownRawRainInMM() : 0.0f;
}

QNDDataManagerAPI* QNDController::stationDataManager() {
    return stationDataView_.get();
}

float QNDController::getDailyRainWithCurrent(float total_rain_mm) {
    QNDDataManager* station = get_QNDdatamanager(0);
    return station ? station->getDailyRainWithCurrent(total_rain_mm) : 0.0f;
}

std::optional<float> QNDController::measuredDailyRain() {
    QNDDataManager* station = get_QNDdatamanager(0);
    // Here the empty optional keeps "no measurement" apart from a measured zero.
    return station ? station->measuredDailyRain() : std::nullopt;
}
