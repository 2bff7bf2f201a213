#include "core/controller/ControllerStoreHost.h"

#include <QCoreApplication>

#include "alerts/MailService.h"
#include "core/controller/CurrentConditionsTexts.h"
#include "core/controller/LocationStores.h"
#include "core/controller/WorkerChain.h"
#include "core/log/ConsoleTrace.h"
#include "core/sampling/RealTimeUpdates.h"
#include "core/stationhost/StationPlugInManager.h"
#include "platform/ProcessEnd.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

}  // namespace

ControllerStoreHost::ControllerStoreHost(Collaborators collaborators, Stops stops)
    : with_(std::move(collaborators)),
      stops_(std::move(stops)),
      dataFolderMadeUntold_(with_.dataFolderMadeAtStart) {}

// ---- shared ----

void ControllerStoreHost::logEntry(const QString& text) {
    if (with_.logEntry) with_.logEntry(text);
}

void ControllerStoreHost::consoleTrace(const QString& text) {
    QNDLog(text);
}

QString ControllerStoreHost::getUnitsString(DataTypeCode code) {
    return with_.unitsText ? with_.unitsText(code) : QString();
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
    // The store raises it holding its lock (the time-zone guard): shown here, at once,
    // every thread reading the store and the next sample would wait for the user's
    // OK on a machine nobody may be watching. Queued, it comes once the lock is free.
    mainThread_.post([this, title, message] {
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
    const AlertAnswer answer =
        stops_.alert ? stops_.alert({AlertRequest::Style::Critical, title, message, buttons})
                     : AlertAnswer(0);
    // Closed by a quit, the file is left as it is, as after "Quit".
    if (offerInitialize && answer.is(1)) return true;
    endForDamagedData(title);
    return false;
}

void ControllerStoreHost::corruptDataStop(const QString& title, const QString& message) {
    quitForDamagedData(title, message);
}

bool ControllerStoreHost::confirmDataUpdate(const QString& title, const QString& message) {
    // Nobody can be asked off the main thread: the month stays as it is until a
    // layout on the main thread meets it again.
    if (!MainThreadHandOff::isMainThread()) return false;
    if (!with_.haveDoneUpdateDialog || with_.haveDoneUpdateDialog()) return true;
    const AlertAnswer answer =
        stops_.alert
            ? stops_.alert(
                  {AlertRequest::Style::Informational, title, message, {tr("OK"), tr("Quit")}})
            : AlertAnswer(0);
    // Only "OK" converts: a quit that closed the question ends as "Quit" does.
    if (answer.is(0)) return true;
    if (stops_.stopRelauncher) stops_.stopRelauncher();
    // The log tells a user who chose Quit from a quit that closed the question (a
    // signal, the end of the session), which nobody answered.
    qnd::endProcessNow(answer.isQuit() ? QStringLiteral("QND: the program quit while the data "
                                                        "update question waited; nothing was "
                                                        "converted.")
                                       : QStringLiteral("QND: the data update was declined."),
                       0);
    return false;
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
    mainThread_.run([this, location] {
        if (with_.reinitStats) with_.reinitStats(location);
    });
}

void ControllerStoreHost::stopAllThreads() {
    with_.chain.stopAllThreads();
}

void ControllerStoreHost::startAllThreads() {
    with_.chain.startAllThreads();
}

bool ControllerStoreHost::takeDataFolderMadeAtStart() {
    return dataFolderMadeUntold_.exchange(false);
}

QString ControllerStoreHost::currentConditionsText(int location) {
    return with_.texts.get(location).value_or(QString());
}

float ControllerStoreHost::realTimeAverageWindDirection() {
    return with_.realTime.immediateWeather().average_winddirection;
}

float ControllerStoreHost::pressureDelta3Unconverted() {
    return with_.pressureDelta3Unconverted ? with_.pressureDelta3Unconverted() : 0.0f;
}

bool ControllerStoreHost::liveWind(float* speed_kmh, float* direction) {
    if (!with_.haveStation || !with_.haveStation()) return false;
    const WeatherReading reading = with_.realTime.immediateWeather();
    if (speed_kmh) *speed_kmh = reading.windspeed_in_KMH;
    if (direction) *direction = reading.winddirection_in_degrees;
    return true;
}

QNDDataManager* ControllerStoreHost::dataManager(int location) {
    return stores_ ? stores_->dataManager(location) : nullptr;
}

std::shared_ptr<StatsManagerThread> ControllerStoreHost::statsManagerThread(int location) {
    return stores_ ? stores_->statsManagerThread(location) : nullptr;
}

QString ControllerStoreHost::getUnitsStringAbs(DataTypeCode code) {
    return with_.unitsTextAbs ? with_.unitsTextAbs(code) : QString();
}

bool ControllerStoreHost::isLocationInUse(int location) {
    return with_.isLocationInUse && with_.isLocationInUse(location);
}

bool ControllerStoreHost::channelExists(int channelType) {
    const StationPlugInManager* station = with_.stationHost ? with_.stationHost() : nullptr;
    return station && station->channelExists(channelType);
}

std::optional<float> ControllerStoreHost::stationRain24Hour_mm() {
    const WeatherReading w = with_.realTime.immediateWeather();
    if (!w.got_precipitation_per_24hour) return std::nullopt;
    return w.precipitation_in_mm_24hour;
}

bool ControllerStoreHost::sendEmail(const QString& subject, const QString& content,
                                    const QString& address) {
    if (!with_.mail || address.isEmpty()) return false;
    return with_.mail->sendEmail(subject, content, address);
}
