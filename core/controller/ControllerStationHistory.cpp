#include "core/controller/ControllerStationHistory.h"

#include <QDateTime>

#include "core/controller/QNDController.h"
#include "core/stationhost/StationPlugInManager.h"

namespace {

QDateTime dateOf(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0));
}

}  // namespace

void ControllerStationHistory::stopWeatherUpdateThread(bool wait) {
    if (StationPlugInManager* station = controller_.stationHost()) station->stopUpdateThread(wait);
}

void ControllerStationHistory::startWeatherUpdateThread() {
    if (StationPlugInManager* station = controller_.stationHost()) station->startUpdateThread();
}

int ControllerStationHistory::getSampleTimeInMinutes() {
    return controller_.adaptiveSampling().getSampleTimeInMinutes();
}

void ControllerStationHistory::reset_AS_lockout() {
    controller_.reset_AS_lockout();
}

void ControllerStationHistory::setUpdateMinMaxAfterHistorical() {
    controller_.setUpdateMinMaxAfterHistorical();
}

void ControllerStationHistory::downloadHistoricalFromHW(double fromDate) {
    if (StationPlugInManager* station = controller_.stationHost())
        station->downloadHistoricalFromHW(dateOf(fromDate));
}

bool ControllerStationHistory::getHistoricalFromHW(double date, HistoricalReading& where) {
    StationPlugInManager* station = controller_.stationHost();
    if (!station) {
        where = HistoricalReading{};
        return false;
    }
    return station->getHistoricalFromHW(dateOf(date), &where);
}

void ControllerStationHistory::getOldestHistoricalFromHW(HistoricalReading& where) {
    where = HistoricalReading{};
    if (StationPlugInManager* station = controller_.stationHost())
        station->getOldestHistoricalFromHW(&where);
}

void ControllerStationHistory::closeHistoricalProgress() {
    controller_.closeHistoricalProgress();
}
