#include "core/controller/ControllerStoreHost.h"

#include <QCoreApplication>

#include "core/log/ConsoleTrace.h"
#include "core/runtime/MailService.h"
#include "core/controller/QNDController.h"
#include "core/stationhost/StationPlugInManager.h"
#include "platform/ProcessEnd.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

}  // namespace

ControllerStoreHost::ControllerStoreHost(QNDController& controller, Stops stops)
    : controller_(controller), stops_(std::move(stops)) {}

// ---- shared ----

void ControllerStoreHost::logEntry(const QString& text) {
    controller_.do_log_entry(text);
}

void ControllerStoreHost::consoleTrace(const QString& text) {
    QNDLog(text);
}

QString ControllerStoreHost::getUnitsString(DataTypeCode code) {
    return controller_.getUnitsString(code);
}

// ---- alerts and stops ----

void ControllerStoreHost::fatalStop(const QString& title, const QString& message) {
    mainThread_.run([this, title, message] {
        if (stops_.alert) {
            stops_.alert({AlertRequest::Style::Critical, title, message, {tr("OK")}});
        }
        endForDamagedData(title);
    });
}

void ControllerStoreHost::criticalAlert(const QString& title, const QString& message) {
    mainThread_.run([this, title, message] {
        if (stops_.alert) {
            stops_.alert({AlertRequest::Style::Critical, title, message, {tr("OK")}});
        }
    });
}

bool ControllerStoreHost::damagedFileAlert(const QString& title, const QString& message,
                                           bool offerInitialize) {
    if (!MainThreadHandOff::isMainThread()) {
        // Nobody can answer here without the main thread, which may be waiting for
        // this very read: the read is refused and the user told there.
        quitForDamagedData(title, message);
        return false;
    }
    QStringList buttons{tr("Quit")};
    if (offerInitialize) buttons.append(tr("Initialize"));
    const int answer =
        stops_.alert ? stops_.alert({AlertRequest::Style::Critical, title, message, buttons}) : 0;
    if (offerInitialize && answer == 1) return true;
    endForDamagedData(title);
    return false;
}

void ControllerStoreHost::corruptDataStop(const QString& title, const QString& message) {
    quitForDamagedData(title, message);
}

void ControllerStoreHost::quitForDamagedData(const QString& title, const QString& message) {
    mainThread_.run([this, title, message] {
        if (stops_.alert) {
            stops_.alert({AlertRequest::Style::Critical, title, message, {tr("Quit")}});
        }
        endForDamagedData(title);
    });
}

void ControllerStoreHost::endForDamagedData(const QString& title) {
    if (stops_.stopRelauncher) stops_.stopRelauncher();
    qnd::endProcessNow(QStringLiteral("QND: stopped for damaged or missing data (%1).").arg(title));
}

// ---- the controller's objects ----

void ControllerStoreHost::reinitStats(int location) {
    // The month-file writer asks from the thread that stores; the statistics are
    // remade where the controller keeps them.
    mainThread_.run([this, location] { controller_.reinitStats(location); });
}

void ControllerStoreHost::stopAllThreads() {
    controller_.stopAllThreads();
}

void ControllerStoreHost::startAllThreads() {
    controller_.startAllThreads();
}

QString ControllerStoreHost::currentConditionsText(int location) {
    return controller_.get_current_str(location).value_or(QString());
}

float ControllerStoreHost::realTimeAverageWindDirection() {
    return controller_.realTimeUpdates().immediateWeather().average_winddirection;
}

float ControllerStoreHost::pressureDelta3Unconverted() {
    return controller_.PressureDelta3Unconverted();
}

bool ControllerStoreHost::liveWind(float* speed_kmh, float* direction) {
    if (!controller_.get_have_hw_wx()) return false;
    const WeatherReading reading = controller_.realTimeUpdates().immediateWeather();
    if (speed_kmh) *speed_kmh = reading.windspeed_in_KMH;
    if (direction) *direction = reading.winddirection_in_degrees;
    return true;
}

QNDDataManager* ControllerStoreHost::dataManager(int location) {
    return controller_.get_QNDdatamanager(location);
}

std::shared_ptr<StatsManagerThread> ControllerStoreHost::statsManagerThread(int location) {
    return controller_.getStatsManagerThread(location);
}

QString ControllerStoreHost::getUnitsStringAbs(DataTypeCode code) {
    return controller_.getUnitsStringAbs(code);
}

bool ControllerStoreHost::isLocationInUse(int location) {
    return controller_.isLocationInUse(location);
}

bool ControllerStoreHost::channelExists(int channelType) {
    const StationPlugInManager* station = controller_.stationHost();
    return station && station->channelExists(channelType);
}

float ControllerStoreHost::stationRain24Hour_mm() {
    return controller_.realTimeUpdates().immediateWeather().precipitation_in_mm_24hour;
}

bool ControllerStoreHost::sendEmail(const QString& subject, const QString& content,
                                    const QString& address) {
    MailService* mail = controller_.mailService();
    if (!mail || address.isEmpty()) return false;
    return mail->sendEmail(subject, content, address);
}
