// The controller's side of scripting: the keys read the controller's own flags,
// the station host and the first location's data manager, and the service puts
// them on the session bus.

#include <QDBusConnection>
#include <utility>

#include "core/controller/CurrentConditionsTexts.h"
#include "core/controller/QNDController.h"
#include "core/controller/WorkerChain.h"
#include "core/log/LogManager.h"
#include "core/scripting/ScriptingKeys.h"
#include "core/scripting/ScriptingService.h"

void QNDController::launchScripting() {
    if (scriptingKeys_) return;
    ScriptingKeys::Sources sources;
    sources.station = [this] { return stationHost(); };
    sources.history = [this] { return get_QNDdatamanager(0); };
    sources.emailFail = [this] { return getEmailFail(); };
    sources.ftpFail = [this] { return getFTPFail(); };
    sources.wundergroundState = [this] { return chain_->myWundergroundState(); };
    sources.cwopState = [this] { return chain_->myCWOPState(); };
    sources.bootTime = [this] { return QND_boot_time; };
    sources.clock = &clock();
    sources.keepConditions = [this](const QString& text) { texts_->setScripted(text); };
    // The conditions plug-in is told too, so its own text can follow the script's.
    sources.conditionsPlugIn = [this](const QString& text) { setCurrentConditionsString(text); };
    scriptingKeys_ = std::make_unique<ScriptingKeys>(std::move(sources));

    scripting_ = std::make_unique<ScriptingService>(*scriptingKeys_, QDBusConnection::sessionBus());
    if (const qnd::Status started = scripting_->start(); !started.ok()) {
        log_.do_log_entry(started.message());
    }
}
