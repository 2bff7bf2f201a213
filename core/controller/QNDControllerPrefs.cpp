// The preferences window: made once at start-up and kept, so that the upload
// threads' state and the location lookup's progress always have somewhere to go.

#include <QCoreApplication>

#include "core/controller/ControllerPrefsHosts.h"
#include "core/controller/QNDController.h"
#include "core/controller/WindowFactory.h"
#include "core/controller/WorkerChain.h"
#include "core/tools/QNDToolManager.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

}  // namespace

void QNDController::launchPrefs() {
    if (prefs_) return;
    prefsHosts_ = std::make_unique<ControllerPrefsHosts>(*this);
    prefs_ = windows_.makePrefsWindow(*prefsHosts_, mail_, clock(),
                                      [this](const QString& line) { do_log_entry(line); });
    if (!prefs_) return;
    prefsHosts_->setLookupView(&prefs_->lookupProgress());
    tools().setLookupProgress(prefsHosts_.get());
    // A window given by whoever made the controller (tests) keeps the reports.
    if (!ownUploadStatus_) chain_->setUploadStatus(&prefs_->uploadStatus());
}

void QNDController::showPrefs() {
    showPrefsWindow(false);
}

void QNDController::showLocationPrefs() {
    showPrefsWindow(true);
}

void QNDController::showPrefsWindow(bool onLocations) {
    if (!prefs_) launchPrefs();
    if (!prefs_) {
        do_log_entry(tr("There is no preferences window in this run of QND."));
    } else if (onLocations) {
        prefs_->showLocationsPane();
    } else {
        prefs_->showPrefs();
    }
}

void QNDController::timedIncrementLocationLookupIndicator() {
    if (prefs_) prefs_->lookupProgress().timedIncrementLocationLookupIndicator();
}
