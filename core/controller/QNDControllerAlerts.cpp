// The controller's alerts: what they ask of the program, their making once the
// data folder is settled, and the windows of the custom-alert rules.

#include <QCoreApplication>

#include "alerts/custom/customAlert.h"
#include "alerts/mail/MailManager.h"
#include "alerts/rules/TovrinRulesController.h"
#include "alerts/sms/modem.h"
#include "core/controller/AlertSystem.h"
#include "core/controller/ControllerAlertHost.h"
#include "core/controller/ControllerModemHost.h"
#include "core/controller/CurrentConditionsTexts.h"
#include "core/controller/QNDController.h"
#include "core/controller/WindowFactory.h"
#include "core/controller/WorkerChain.h"
#include "core/log/LogManager.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

// Connects the alert code to the rest of the controller. makeAlertHost packs the controller's
// readings, texts and actions into callbacks, and launchAlerts builds the modem host, the alert
// system and the rule windows on top of that host, then reports a rules file that failed to load.
// launchAlerts dereferences alertHost_ and alertMail_, so both must exist before it runs. The
// accessors at the end test their pointer first, so calling them before launchAlerts does nothing
// or gives nullptr.
QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

}  // namespace

// Each callback captures this and reads the controller when it is called, not when the host is
// made. The host therefore sees current values, but must not be used once the controller is gone.
std::unique_ptr<ControllerAlertHost> QNDController::makeAlertHost() {
    ControllerAlertHost::Collaborators with;
    with.haveStation = [this] { return have_hw_wx.load() ? 1 : 0; };
    with.reading = [this] {
        WeatherReading reading;
        realTime_.getImmediateHWWeather(reading);
        return reading;
    };
    with.realTimeConverted = [this](DataTypeCode code) {
        return static_cast<double>(realTime_.getRealTimeDataConverted(code));
    };
    with.firstSampleTaken = [this] { return hasFirstSampleBeenTaken(); };
    with.locationInUse = [this](int location) { return isLocationInUse(location); };
    // An absent text becomes an empty string, so the host cannot tell a location without
    // conditions from one whose text is empty. The location name below works the same way.
    with.conditions = [this](int location) { return texts_->get(location).value_or(QString()); };
    with.locationName = [this](int location) {
        return getLocationString(location).value_or(QString());
    };
    with.dataManager = [this](int location) { return get_QNDdatamanager(location); };
    with.units = [this](DataTypeCode code) { return getUnitsString(code); };
    with.unitsDelta = [this](DataTypeCode code) { return getUnitsDeltaString(code); };
    with.log = [this](const QString& text) { do_log_entry(text); };
    // The desktop opens files on the main thread; the alert cycle never waits for it.
    with.open = [this](const QString& path) {
        // The path is captured by value because the task may run after this callback has returned
        // and its reference has gone.
        mainThread_.run([this, path] { openUserItem(path); });
    };
    with.emailFail = [this](bool failed) { setEmailFail(failed); };
    with.lockOut = [this] { chain_->lockOutCustomAlertsProcessingTemporarily(); };
    return std::make_unique<ControllerAlertHost>(std::move(with));
}

void QNDController::launchAlerts() {
    // Made before the alert system, which is handed a reference to it.
    modemHost_ = std::make_unique<ControllerModemHost>(ControllerModemHost::Collaborators{
        log_, timeBase_, [this](const QString& line) { consoleTrace(line); },
        [this](bool enabled) {
            // prefs_ is tested inside the posted task, so the test sees the preferences as they
            // are when the main thread gets to it.
            mainThread_.run([this, enabled] {
                if (!prefs_) return;
                if (enabled)
                    prefs_->messagingStatus().setCanDoSMSTest();
                else
                    prefs_->messagingStatus().clearCanDoSMSTest();
            });
        }});
    alertSystem_ = std::make_unique<AlertSystem>(AlertSystem::Collaborators{
        *alertHost_, *alertMail_, clock(), firstAlertTickDelay_s_, *modemHost_});
    // The rule windows take references to the alert host, the alert system and its rules
    // controller, so they can only be made after these.
    ruleWindows_ =
        windows_.makeRuleWindows(alertSystem_->getRulesController(), *alertHost_, *alertSystem_);
    // The preferences' rule list was made before the rules were loaded, and follows
    // every change the rule editor makes.
    if (prefs_) prefs_->messagingStatus().kickBrowser();
    alertSystem_->getRulesController().setListChangedHandler([this] {
        if (prefs_) prefs_->messagingStatus().kickBrowser();
    });
    reportRulesFileProblem();
}

// Works from the status the rules controller kept from its start, so launchAlerts must have made
// alertSystem_ first. The same message text goes into the mail and the panel.
void QNDController::reportRulesFileProblem() {
    const qnd::Status loaded = alertSystem_->getRulesController().startupStatus();
    if (loaded.ok()) return;  // the rules controller has logged the details
    // Who relies on unattended alerts may not be at the screen: the mail goes
    // first, as the panel waits for its button.
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (settings.get(qnd::setting::sendAdminEmail)) {
        // Without a mail_ the && stops early and sent is false. In that case, as when sendEmail
        // returns false, no log line is written here, and the warning panel below still appears.
        const bool sent =
            mail_ && mail_->sendEmail(tr("QND Admin Alert (Alert rules file)"), loaded.message(),
                                      settings.get(qnd::setting::Email1));
        if (sent) log_.do_log_entry(tr("Admin alert sent to email address 1."));
    }
    alert(AlertRequest::Style::Warning, tr("Alert Rules Not Readable"), loaded.message(),
          {tr("OK")});
}

void QNDController::handleSMSPoll() {
    if (alertSystem_) alertSystem_->smsModem().handleSMSPoll();
}

TovrinRulesController* QNDController::getRulesController() const {
    return alertSystem_ ? &alertSystem_->getRulesController() : nullptr;
}

// Valid locations are 0 to 2: 2 gives an alert, while -1 and 3 give nullptr, as does any location
// before launchAlerts. The alert system keeps ownership, so callers must not delete the result.
customAlert* QNDController::getCustomAlert(int location) const {
    if (!alertSystem_ || location < 0 || location > 2) return nullptr;
    return &alertSystem_->getCustomAlert(location);
}

void QNDController::showRules() {
    if (ruleWindows_) ruleWindows_->showRules();
}

void QNDController::showRulesTester() {
    if (ruleWindows_) ruleWindows_->showRulesTester();
}
