#include "core/ControllerSamplingHost.h"

#include <QMutexLocker>

#include "core/LogManager.h"
#include "core/QNDController.h"
#include "core/TimeBaseManager.h"
#include "core/ToolManagerDataLookup.h"

ControllerSamplingHost::ControllerSamplingHost(QNDController& controller)
    : controller_(controller) {}

QNDDataManager* ControllerSamplingHost::dataManager(int /*location*/) {
    // The controller does not make the data managers yet; the cycle logs each
    // location it cannot store.
    return nullptr;
}

StationPlugInManager* ControllerSamplingHost::stationHost() {
    return controller_.stationHost();
}

bool ControllerSamplingHost::haveStation() {
    return controller_.get_have_hw_wx();
}

ToolManagerDataLookup& ControllerSamplingHost::decoderLookup() {
    return ToolManagerDataLookup::sharedInstance();
}

TimeBaseManager& ControllerSamplingHost::timeBase() {
    return TimeBaseManager::sharedInstance();
}

LogManager& ControllerSamplingHost::log() {
    return LogManager::sharedInstance();
}

bool ControllerSamplingHost::sendEmail(const QString& /*subject*/, const QString& /*content*/,
                                       const QString& /*address*/) {
    // No mail service yet: the mail is reported as not sent.
    return false;
}

void ControllerSamplingHost::set_current_conditions_str(int location, const QString& text) {
    if (location < 0 || location >= static_cast<int>(conditions_.size())) return;
    QMutexLocker lock(&conditionsMutex_);
    conditions_[static_cast<std::size_t>(location)] = text;
}

QString ControllerSamplingHost::get_current_str(int location) {
    if (location < 0 || location >= static_cast<int>(conditions_.size())) return {};
    QMutexLocker lock(&conditionsMutex_);
    return conditions_[static_cast<std::size_t>(location)];
}

QString ControllerSamplingHost::getUnitsString(DataTypeCode /*code*/) {
    // The unit labels come with the controller's display texts.
    return {};
}

QString ControllerSamplingHost::getDirectionAsCompassMoreEnglish(float degrees, int /*units*/) {
    // The compass words come with the data manager's direction texts; until then the
    // line shows degrees.
    return QString::number(static_cast<double>(degrees), 'f', 0) + QStringLiteral("°");
}
