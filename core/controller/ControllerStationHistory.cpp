/*
 * Passes the data manager's requests on to the station driver host, the adaptive sampling and two
 * optional callbacks. The host is looked up afresh for each request, so one made later in start-up
 * is picked up. Until then thread pauses and downloads do nothing, and archive reads fall back or
 * report no record.
 */
#include "core/controller/ControllerStationHistory.h"

#include <QDateTime>
#include <utility>

#include "core/sampling/AdaptiveSampling.h"
#include "core/stationhost/StationPlugInManager.h"

namespace {

// Milliseconds keep the fraction of a second: 12.5 becomes 12500. Anything finer is cut off by the
// cast.
QDateTime dateOf(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0));
}

}  // namespace

StationPlugInManager* ControllerStationHistory::station() const {
    return with_.stationHost ? with_.stationHost() : nullptr;
}

void ControllerStationHistory::stopWeatherUpdateThread(bool wait) {
    if (StationPlugInManager* s = station()) s->stopUpdateThread(wait);
}

void ControllerStationHistory::startWeatherUpdateThread() {
    if (StationPlugInManager* s = station()) s->startUpdateThread();
}

int ControllerStationHistory::getSampleTimeInMinutes() {
    return with_.adaptive.getSampleTimeInMinutes();
}

void ControllerStationHistory::reset_AS_lockout() {
    with_.adaptive.reset_AS_lockout();
}

void ControllerStationHistory::setUpdateMinMaxAfterHistorical() {
    if (with_.updateMinMaxAfterHistorical) with_.updateMinMaxAfterHistorical();
}

void ControllerStationHistory::readArchiveAside(const std::shared_ptr<ArchiveCatchUp>& catchUp,
                                                std::function<void()> then) {
    if (StationPlugInManager* s = station()) {
        s->readHistoryAside(catchUp, std::move(then));
        return;
    }
    // Reached only without a host; the return above keeps `then` from being moved twice.
    StationHistorySource::readArchiveAside(catchUp, std::move(then));
}

void ControllerStationHistory::downloadHistoricalFromHW(double fromDate) {
    if (StationPlugInManager* s = station()) s->downloadHistoricalFromHW(dateOf(fromDate));
}

bool ControllerStationHistory::getHistoricalFromHW(double date, HistoricalReading& where) {
    StationPlugInManager* s = station();
    // Clears the caller's reading, so that nothing from an earlier record stays in it.
    if (!s) {
        where = HistoricalReading{};
        return false;
    }
    return s->getHistoricalFromHW(dateOf(date), &where);
}

void ControllerStationHistory::closeHistoricalProgress() {
    if (with_.closeHistoricalProgress) with_.closeHistoricalProgress();
}
