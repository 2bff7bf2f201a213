/*
 * Answers the sampling cycle by forwarding each call to a collaborator the controller handed in,
 * keeping no sampling state of its own. The references are used directly, while pointers and
 * functions that may be empty are checked first, so a call made before a service exists does
 * nothing or returns a neutral value such as null, false or an empty string. Stores, statistics
 * and the pages worker are looked up again on each call, so one that appears later is picked up
 * without rebuilding the host.
 */
#include "core/controller/ControllerSamplingHost.h"

#include "alerts/MailService.h"
#include "core/controller/CurrentConditionsTexts.h"
#include "core/controller/LocationStores.h"
#include "core/controller/WorkerChain.h"
#include "publish/UploadWorkers.h"
#include "store/QNDDataManager.h"
#include "store/StatsManager.h"
#include "store/StatsManagerThread.h"

ControllerSamplingHost::ControllerSamplingHost(Collaborators collaborators)
    : with_(std::move(collaborators)) {}

QNDDataManager* ControllerSamplingHost::dataManager(int location) {
    return with_.stores.dataManager(location);
}

StationPlugInManager* ControllerSamplingHost::stationHost() {
    // Both an empty function and a host not yet made come back as null, so the caller has one case
    // to check.
    return with_.stationHost ? with_.stationHost() : nullptr;
}

bool ControllerSamplingHost::haveStation() {
    return with_.haveStation && with_.haveStation();
}

ToolManagerDataLookup& ControllerSamplingHost::decoderLookup() {
    return with_.decoderLookup;
}

TimeBaseManager& ControllerSamplingHost::timeBase() {
    return with_.timeBase;
}

LogManager& ControllerSamplingHost::log() {
    return with_.log;
}

bool ControllerSamplingHost::sendEmail(const QString& subject, const QString& content,
                                       const QString& address) {
    // An empty address is refused here, before the mail service is asked; false also covers having
    // no service.
    if (!with_.mail || address.isEmpty()) return false;
    return with_.mail->sendEmail(subject, content, address);
}

void ControllerSamplingHost::set_current_conditions_str(int location, const QString& text) {
    with_.texts.set(location, text);
}

QString ControllerSamplingHost::get_current_str(int location) {
    // A location with no text yet reads as an empty string, so the caller cannot tell it from a
    // text that was set empty.
    return with_.texts.get(location).value_or(QString());
}

QString ControllerSamplingHost::getUnitsString(DataTypeCode code) {
    return with_.unitsText ? with_.unitsText(code) : QString();
}

QString ControllerSamplingHost::getDirectionAsCompassMoreEnglish(float degrees, int units) {
    return QNDDataManager::getDirectionAsCompassMoreEnglish(degrees, units);
}

void ControllerSamplingHost::setStatusBarText(const QString& text) {
    if (with_.setStatusBarText) with_.setStatusBarText(text);
}

void ControllerSamplingHost::force_redraw(bool all) {
    if (with_.forceRedraw) with_.forceRedraw(all);
}

void ControllerSamplingHost::checkForNewRecord(float temperature, float dewpoint, float windchill,
                                               float pressure, float windspeed, float precipitation,
                                               int location) {
    // Without a statistics manager the sample is not compared with the records and is not kept for
    // later.
    if (StatsManager* stats = with_.stores.statsManager()) {
        stats->checkForNewRecord(temperature, dewpoint, windchill, pressure, windspeed,
                                 precipitation, location);
    }
}

void ControllerSamplingHost::updateStatistics(int location) {
    // The shared pointer is held for the whole statement, so the worker object cannot be destroyed
    // while update() runs, even if the stores drop theirs.
    if (const std::shared_ptr<StatsManagerThread> stats = with_.stores.statsManagerThread(location))
        stats->update();
}

void ControllerSamplingHost::weatherSync() {
    if (CustomWebPagesThread* pages = with_.chain.customWebPages()) pages->weatherSync();
}

void ControllerSamplingHost::check_email_test() {
    if (with_.checkDailyMails) with_.checkDailyMails();
}
