/*
 * Answers the web cam overlay from the settings, the custom web pages thread, the log and the
 * scripting keys. The thread and the keys are looked up at each call and may be null: no picture
 * size is then needed, and every change is NaN.
 */
#include "core/controller/ControllerWebCamFilesHost.h"

#include <limits>

#include "core/log/LogManager.h"
#include "core/scripting/ScriptingKeys.h"
#include "publish/UploadWorkers.h"
#include "publish/worker/WebFolder.h"
#include "store/QNDDataManager.h"

QString ControllerWebCamFilesHost::webFolder() {
    return qnd::publish::webFolder(with_.settings);
}

// Each needWebCam question passes its own member function, so the null check stands here once.
bool ControllerWebCamFilesHost::pagesNeed(bool (CustomWebPagesThread::*question)() const) {
    const CustomWebPagesThread* pages = with_.customPages();
    return pages && (pages->*question)();
}

void ControllerWebCamFilesHost::do_log_entry(const QString& text) {
    with_.log.do_log_entry(text);
}

QString ControllerWebCamFilesHost::compassWords(double degrees, int units) {
    // The words are the same for every location's data manager.
    return QNDDataManager::getDirectionAsCompassFullyExpanded(static_cast<float>(degrees), units);
}

qnd::webcam::OverlayChanges ControllerWebCamFilesHost::changes() {
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    const ScriptingKeys* keys = with_.scriptingKeys();
    if (!keys) return {none, none, none, none, none, none, none, none, none};
    // A channel the station lacks has no change to show: asking for it anyway gave
    // "0 minus an hour ago" and a console line for each, at every picture.
    const auto measured = [keys](ChannelType type, double (ScriptingKeys::*delta)() const) {
        // The channel is tested first, so the delta method runs only where the station has it;
        // NaN, unlike 0, cannot pass for an unchanged value.
        return keys->hasChannel(type) ? (keys->*delta)() : none;
    };
    // Values reach the fields by position, so this order must follow OverlayChanges; two swapped
    // doubles would still compile. Pressure alone uses a Delta3 method.
    return {measured(ChannelType::OutsideTemperature, &ScriptingKeys::ExternalTempDelta1),
            measured(ChannelType::DewPoint, &ScriptingKeys::DewPointDelta1),
            measured(ChannelType::OutsideHumidity, &ScriptingKeys::ExternalRHDelta1),
            measured(ChannelType::Pressure, &ScriptingKeys::PressureDelta3),
            measured(ChannelType::AverageWindSpeed, &ScriptingKeys::AverageWindSpeedDelta1),
            measured(ChannelType::Gust10Minutes, &ScriptingKeys::WindGustDelta1),
            measured(ChannelType::AverageWindDirection, &ScriptingKeys::AverageWindDirectionDelta1),
            measured(ChannelType::RainRate, &ScriptingKeys::PrecipitationPerHourDelta1),
            measured(ChannelType::RainToday, &ScriptingKeys::PrecipitationDelta1)};
}
