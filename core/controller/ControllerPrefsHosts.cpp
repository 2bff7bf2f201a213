/*
 * Answers what the preferences panes ask by passing it to the controller or to a service the
 * controller holds. Services are looked up at each call and not stored, since several of them can
 * be absent. An absent one leads to a skipped action, an empty answer, a log line or an error
 * status, depending on what the pane can use. Little state is kept here: the view that shows
 * lookup progress and the list of absent services already logged.
 */
#include "core/controller/ControllerPrefsHosts.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include "alerts/AlertLock.h"
#include "alerts/mail/MailManager.h"
#include "alerts/rules/TovrinRulesController.h"
#include "alerts/sms/modem.h"
#include "alerts/speech/SpeechManager.h"
#include "core/controller/AlertSystem.h"
#include "core/controller/ControllerWindows.h"
#include "core/controller/QNDController.h"
#include "core/controller/WorkerChain.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/tools/QNDToolManager.h"
#include "core/tools/locationLookup.h"
#include "imaging/imagery/QNDImagery.h"
#include "imaging/webcam/QNDVideoController.h"
#include "platform/Defaults.h"
#include "platform/capture/CaptureDevices.h"
#include "publish/UploadWorkers.h"
#include "publish/worker/WebFolder.h"
#include "store/QNDDataManager.h"
#include "store/WeatherAlgorithms.h"

namespace {

// This context differs from the one used for the controller's documents, so the same English text
// needs its own translation entry here.
QString tr(const char* text) {
    return QCoreApplication::translate("ControllerPrefsHosts", text);
}

}  // namespace

// Copies between two types that share a name but not a namespace, so the preferences do not depend
// on the lookup tool's own type. A field added to one must be added to the other and here, or it
// is silently lost. The accepted flag becomes 1 or 0.
qnd::prefs::LocationLookupRecord prefsLookupRecord(const LocationLookupRecord& found) {
    qnd::prefs::LocationLookupRecord record;
    record.loc_name = found.loc_name;
    record.serverName = found.serverName;
    record.loc_url1 = found.loc_url1;
    record.decoderName1 = found.decoderName1;
    record.loc_url2 = found.loc_url2;
    record.decoderName2 = found.decoderName2;
    record.loc_url3 = found.loc_url3;
    record.decoderName3 = found.decoderName3;
    record.accepted = found.accepted ? 1 : 0;
    return record;
}

ControllerPrefsHosts::ControllerPrefsHosts(QNDController& controller) : controller_(controller) {}

void ControllerPrefsHosts::notThereYet(const QString& service) {
    // Each service is logged once in the life of this object, however often a pane asks for it.
    // The key is the name as passed in, so callers must use the same text for the same service.
    if (saidNotThere_.contains(service)) return;
    saidNotThere_.append(service);
    controller_.do_log_entry(
        tr("The preferences asked the %1, which this version of QND does not have yet.")
            .arg(service));
}

// ---- Locations ----

void ControllerPrefsHosts::incrementLocationLookupIndicator() {
    // Progress may arrive when no view is set; it is then dropped.
    if (lookupView_) lookupView_->incrementLocationLookupIndicator();
}

void ControllerPrefsHosts::finishLocationLookupIndicator() {
    if (lookupView_) lookupView_->finishLocationLookupIndicator();
}

int ControllerPrefsHosts::getNumberOfDecoders() {
    return controller_.tools().getNumberOfDecoders();
}

void ControllerPrefsHosts::startLocationLookupTimer() {
    controller_.timeBaseService().startLookupProgressTimer();
}

void ControllerPrefsHosts::stopLocationLookupTimer() {
    controller_.timeBaseService().stopLookupProgressTimer();
}

std::optional<qnd::prefs::LocationLookupRecord> ControllerPrefsHosts::get_location(
    const QString& place, int whichLocation) {
    // No lookup tool and no match both give nullopt, so the caller cannot tell them apart. A match
    // is copied into the preferences' own record, so the caller holds no pointer into the lookup
    // tool. A record can be returned with accepted at 0, so having a result is not the same as an
    // accepted one.
    locationLookup* lookup = controller_.get_location_lookup();
    if (!lookup) return std::nullopt;
    const LocationLookupRecord* found = lookup->get_location(place, whichLocation);
    if (!found) return std::nullopt;
    return prefsLookupRecord(*found);
}

void ControllerPrefsHosts::eraseLocation(int location) {
    // A location without a data manager is skipped without a message, here and in the two methods
    // that follow.
    if (QNDDataManager* store = controller_.get_QNDdatamanager(location)) store->eraseLocation();
}

void ControllerPrefsHosts::createLocation(int location) {
    if (QNDDataManager* store = controller_.get_QNDdatamanager(location)) store->createLocation();
}

void ControllerPrefsHosts::initLocation(int location) {
    if (QNDDataManager* store = controller_.get_QNDdatamanager(location)) store->initLocation();
}

void ControllerPrefsHosts::initStatsManager(int location) {
    controller_.initStatsManager(location);
}

void ControllerPrefsHosts::changeJournalLocation() {
    controller_.changeJournalLocation();
}

void ControllerPrefsHosts::forceKeyRedraw() {
    controller_.forceKeyRedraw();
}

void ControllerPrefsHosts::force_redraw(bool all) {
    controller_.force_redraw(all ? 1 : 0);
}

void ControllerPrefsHosts::updateStats() {
    controller_.updateStats();
}

void ControllerPrefsHosts::setImmediateDecoderUpdate() {
    controller_.setImmediateDecoderUpdate();
}

void ControllerPrefsHosts::update_weather() {
    controller_.update_weather();
}

void ControllerPrefsHosts::calcSunSetRiseTimes() {
    // Goes to the shared algorithms object and not through the controller, so it works for the
    // whole program and takes no location.
    WeatherAlgorithms::sharedInstance().calcSunSetRiseTimes();
}

// ---- Units, display and colours ----

void ControllerPrefsHosts::set_units() {
    // All three stores are told, whether or not their location is in use, so one that is switched
    // on later does not keep the old units.
    for (int location = 0; location < 3; ++location)
        if (QNDDataManager* store = controller_.get_QNDdatamanager(location)) store->set_units();
}

void ControllerPrefsHosts::update_dock_icon() {
    controller_.update_dock_icon();
}

void ControllerPrefsHosts::resetMinMaxGauges() {
    controller_.resetMinMaxGauges();
}

void ControllerPrefsHosts::update_dock_update_timer() {
    controller_.timeBaseService().update_dock_update_timer();
}

bool ControllerPrefsHosts::isLocationInUse(int location) {
    return controller_.isLocationInUse(location);
}

void ControllerPrefsHosts::changeShowSolar(bool show) {
    controller_.changeShowSolar(show);
}

// ---- Sampling, alerts and messaging ----

void ControllerPrefsHosts::test_email(
    const QString& address, QObject* context,
    std::function<void(const qnd::prefs::MailTestOutcome&)> done) {
    qnd::mail::MailManager* mail = controller_.mailManager();
    // The pane waits for an outcome, so done must be called on this path too.
    if (!mail) {
        qnd::prefs::MailTestOutcome outcome;
        outcome.showSheet = true;
        outcome.title = tr("Mail Test Failed");
        outcome.message = tr("QND has no mail service to send the test with.");
        // Queued, so done runs later from the event loop of the context's thread and never inside
        // this call. If context is destroyed before that, Qt drops the call, and done cannot reach
        // a pane that has gone.
        QMetaObject::invokeMethod(
            context, [done = std::move(done), outcome] { done(outcome); }, Qt::QueuedConnection);
        return;
    }
    mail->test_email(address, context,
                     [done = std::move(done)](const qnd::mail::MailTestResult& r) {
                         // The fields are filled by position: sent, showSheet, title, message.
                         // Reordering MailTestOutcome could swap the two flags or the two texts
                         // without a compile error.
                         done({r.sent, r.showSheet, r.title, r.message});
                     });
}

bool ControllerPrefsHosts::isSMSInProgress() {
    AlertSystem* alerts = controller_.alertSystem();
    // Without an alert system there is no modem, so nothing can be in progress and the answer is
    // false.
    return alerts && alerts->smsModem().isSMSInProgress();
}

void ControllerPrefsHosts::startSMS(const QString& centreLine, const QString& message) {
    AlertSystem* alerts = controller_.alertSystem();
    // The message is not kept for later: it is dropped, with one log line at the first such
    // request.
    if (!alerts) {
        notThereYet(tr("SMS service"));
        return;
    }
    alerts->smsModem().startSMS(centreLine, message);
}

void ControllerPrefsHosts::speak_speech_prefs_changes(bool speech, bool speechDeltas,
                                                      bool speechTime) {
    if (SpeechManager* speaking = controller_.speechManager())
        speaking->speak_speech_prefs_changes(speech, speechDeltas, speechTime);
}

QStringList ControllerPrefsHosts::ruleNames() {
    QStringList names;
    AlertSystem* alerts = controller_.alertSystem();
    if (!alerts) return names;
    TovrinRulesController& rules = alerts->getRulesController();
    // Held until the return, so code that takes the same mutex cannot change the array during the
    // loop. The names are copied out in array order, and the pane can use them after the lock is
    // released.
    QMutexLocker held(&rules.lock().mutex());
    for (const RuleDictionary& rule : rules.getRulesArray()) names.append(rule.ruleName);
    return names;
}

void ControllerPrefsHosts::newRule() {
    // Without rule windows, as when there is nothing to show them on, the request is ignored.
    if (RuleWindowsView* windows = controller_.ruleWindows()) windows->newRule();
}

void ControllerPrefsHosts::editSelectedRule(int index) {
    if (RuleWindowsView* windows = controller_.ruleWindows()) windows->editSelectedRule(index);
}

qnd::Status ControllerPrefsHosts::deleteRule(int index) {
    AlertSystem* alerts = controller_.alertSystem();
    // Unlike the calls that just do nothing, this returns an error status with a text, so the
    // caller can tell that no rule was deleted.
    if (!alerts) return qnd::Status::notFound(tr("There is no custom alert list."));
    return alerts->getRulesController().deleteRule(index);
}

void ControllerPrefsHosts::forceReloadFromDiskForLocalFile() {
    if (auto* video = controller_.getVideoController()) video->forceReloadFromDiskForLocalFile();
}

// ---- Web pages ----

void ControllerPrefsHosts::launchKicker() {
    controller_.tools().launchKicker();
}

void ControllerPrefsHosts::quitKicker() {
    controller_.tools().quitKicker();
}

QString ControllerPrefsHosts::getWebPath() {
    // Worked out from the settings at each call, so a changed folder setting is seen at once.
    return qnd::publish::webFolder(qnd::Defaults::standard());
}

void ControllerPrefsHosts::viewWebPages() {
    // The page thread can still be absent when the pane asks. The request is then not queued: the
    // log line asks the user to try again, and uploadNow behaves the same way.
    if (SimpleWebPagesThread* pages = controller_.workerChain().simpleWebPages()) {
        pages->viewWebPages();
        return;
    }
    controller_.do_log_entry(tr("The simple web pages are not running yet; try again shortly."));
}

void ControllerPrefsHosts::uploadNow() {
    if (SimpleWebPagesThread* pages = controller_.workerChain().simpleWebPages()) {
        pages->uploadNow();
        return;
    }
    controller_.do_log_entry(tr("The simple web pages are not running yet; try again shortly."));
}

void ControllerPrefsHosts::processCustomWebPagesNow() {
    controller_.workerChain().processCustomWebPagesNow();
}

QStringList ControllerPrefsHosts::customWebPagesWritten() {
    CustomWebPagesThread* pages = controller_.workerChain().customWebPages();
    // An empty list can mean that there is no custom page thread or that its last run for the
    // preferences wrote no files.
    return pages ? pages->lastPrefsRunFiles() : QStringList();
}

// ---- Imagery and the web cam ----

void ControllerPrefsHosts::fetchImageryForLocation(int location) {
    controller_.imagery().fetchImageryForLocation(location);
}

void ControllerPrefsHosts::directSetDesktopImage(int location) {
    controller_.imagery().directSetDesktopImage(location);
}

// ---- Web cam: services this version does not have yet ----

QList<qnd::prefs::WebCamPaneHost::Camera> ControllerPrefsHosts::cameras() {
    QList<Camera> cameras;
    // The devices are listed afresh at each call, in the order the platform layer gives them.
    // Camera is filled by position, the identifier first and the displayed name second.
    for (const qnd::capture::CaptureDevice& device : qnd::capture::listCaptureDevices())
        cameras.append({device.uniqueId, device.displayName});
    return cameras;
}

void ControllerPrefsHosts::doStop() {
    if (auto* video = controller_.getVideoController()) video->doStop();
}

// The flag has no effect: the video controller's run() takes no argument. The same holds for
// reconfigure() below.
void ControllerPrefsHosts::run(bool) {
    if (auto* video = controller_.getVideoController()) video->run();
}

void ControllerPrefsHosts::reconfigure(bool) {
    if (auto* video = controller_.getVideoController()) video->reconfigure();
}

void ControllerPrefsHosts::doPlay() {
    if (auto* video = controller_.getVideoController()) video->doPlay();
}

bool ControllerPrefsHosts::isWebCamWindowShown() {
    return controller_.getWebCamVisible();
}

void ControllerPrefsHosts::removeCaptureDevice() {
    if (auto* video = controller_.getVideoController()) video->removeCaptureDevice();
}

void ControllerPrefsHosts::setWebCamStatus(int status) {
    controller_.setWebCamStatus(status);
}

void ControllerPrefsHosts::setOverlayAttributes() {
    if (auto* video = controller_.getVideoController()) video->setOverlayAttributes();
}

void ControllerPrefsHosts::enableCameraSettingsButton(bool enabled) {
    if (auto* video = controller_.getVideoController()) video->enableCameraSettingsButton(enabled);
}

void ControllerPrefsHosts::setPreviewVisible(bool visible) {
    if (auto* video = controller_.getVideoController()) video->setPreviewVisible(visible);
}

bool ControllerPrefsHosts::useOldWebCamCode() {
    return controller_.useOldWebCamCode();
}

void ControllerPrefsHosts::showLiveVideo() {
    controller_.showLiveVideo();
}

void ControllerPrefsHosts::runVideo() {
    controller_.runVideo();
}

// ---- Uploads ----

void ControllerPrefsHosts::SetWundregroundRunState(int state) {
    // Passed on as it is, any number included, unlike the two run states below, which become a
    // bool.
    controller_.workerChain().SetWundregroundRunState(state);
}

void ControllerPrefsHosts::SetCWOPRunState(int state) {
    // Only 0 and 1 are acted on: 1 starts as true, 0 as false, and a value such as 2 or -1 leaves
    // the current state alone. Without the test, state == 1 would turn such a value into false.
    if (state == 0 || state == 1) controller_.workerChain().SetCWOPRunState(state == 1);
}

void ControllerPrefsHosts::SetCustomCGIRunState(int state) {
    // The same rule as for CWOP: anything but 0 or 1 is ignored.
    if (state == 0 || state == 1) controller_.workerChain().SetCustomCGIRunState(state == 1);
}

double ControllerPrefsHosts::now() const {
    // The controller's clock, so the panes share one time source with the rest of the program,
    // also when that clock is not the system's.
    return controller_.clock().now();
}
