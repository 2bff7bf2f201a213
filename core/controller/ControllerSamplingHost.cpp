#include "core/controller/ControllerSamplingHost.h"

#include "core/log/LogManager.h"
#include "core/runtime/MailService.h"
#include "core/controller/QNDController.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/tools/ToolManagerDataLookup.h"
#include "publish/UploadWorkers.h"
#include "store/QNDDataManager.h"
#include "store/StatsManager.h"
#include "store/StatsManagerThread.h"

ControllerSamplingHost::ControllerSamplingHost(QNDController& controller)
    : controller_(controller) {}

QNDDataManager* ControllerSamplingHost::dataManager(int location) {
    return controller_.get_QNDdatamanager(location);
}

StationPlugInManager* ControllerSamplingHost::stationHost() {
    return controller_.stationHost();
}

bool ControllerSamplingHost::haveStation() {
    return controller_.get_have_hw_wx();
}

ToolManagerDataLookup& ControllerSamplingHost::decoderLookup() {
    return controller_.decoderLookupService();
}

TimeBaseManager& ControllerSamplingHost::timeBase() {
    return controller_.timeBaseService();
}

LogManager& ControllerSamplingHost::log() {
    return controller_.logService();
}

bool ControllerSamplingHost::sendEmail(const QString& subject, const QString& content,
                                       const QString& address) {
    MailService* mail = controller_.mailService();
    if (!mail || address.isEmpty()) return false;
    return mail->sendEmail(subject, content, address);
}

void ControllerSamplingHost::set_current_conditions_str(int location, const QString& text) {
    controller_.setCurrentConditions(location, text);
}

QString ControllerSamplingHost::get_current_str(int location) {
    return controller_.get_current_str(location).value_or(QString());
}

QString ControllerSamplingHost::getUnitsString(DataTypeCode code) {
    return controller_.getUnitsString(code);
}

QString ControllerSamplingHost::getDirectionAsCompassMoreEnglish(float degrees, int units) {
    return QNDDataManager::getDirectionAsCompassMoreEnglish(degrees, units);
}

void ControllerSamplingHost::setStatusBarText(const QString& text) {
    controller_.setStatusBarText(text);
}

void ControllerSamplingHost::force_redraw(bool all) {
    controller_.force_redraw(all ? 1 : 0);
}

void ControllerSamplingHost::checkForNewRecord(float temperature, float dewpoint, float windchill,
                                               float pressure, float windspeed, float precipitation,
                                               int location) {
    if (StatsManager* stats = controller_.getStatsManager()) {
        stats->checkForNewRecord(temperature, dewpoint, windchill, pressure, windspeed,
                                 precipitation, location);
    }
}

void ControllerSamplingHost::updateStatistics(int location) {
    if (const std::shared_ptr<StatsManagerThread> stats =
            controller_.getStatsManagerThread(location))
        stats->update();
}

void ControllerSamplingHost::weatherSync() {
    if (CustomWebPagesThread* pages = controller_.getCustomWebPagesThread()) pages->weatherSync();
}
