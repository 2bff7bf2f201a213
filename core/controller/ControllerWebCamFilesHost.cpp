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
    const ScriptingKeys* keys = with_.scriptingKeys();
    if (!keys) {
        constexpr double none = std::numeric_limits<double>::quiet_NaN();
        return {none, none, none, none, none, none, none, none, none};
    }
    return {keys->ExternalTempDelta1(),         keys->DewPointDelta1(),
            keys->ExternalRHDelta1(),           keys->PressureDelta3(),
            keys->AverageWindSpeedDelta1(),     keys->WindGustDelta1(),
            keys->AverageWindDirectionDelta1(), keys->PrecipitationPerHourDelta1(),
            keys->PrecipitationDelta1()};
}
