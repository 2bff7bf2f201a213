/*
 * Builds the preferences panes in the constructor, gives them to one MyPrefsController and keeps
 * raw pointers to the panes it must reach later. Host calls from the web and uploads panes arrive
 * here and go on to the shared hosts_, except those that open a sheet, which are answered here.
 * Sheets are built at their first use, reused afterwards and shown over the frame. Reports from
 * the program go straight to the frame, which serves as all three status interfaces.
 */
#include "core/windows/PrefsWindow.h"

#include <QMessageBox>
#include <QUrl>

#include "core/controller/ControllerPrefsHosts.h"
#include "platform/Defaults.h"
#include "platform/UrlOpener.h"
#include "publish/ftp/FTPAccountDetails.h"
#include "publish/ftp/FTPAccounts.h"
#include "ui/prefs/CWOPSettingsSheet.h"
#include "ui/prefs/FTPDetailsSheet.h"
#include "ui/prefs/WebDirectoryDialog.h"
#include "ui/prefs/display/DisplayPane.h"
#include "ui/prefs/imagery/ImageryPane.h"
#include "ui/prefs/imagery/WebCamPane.h"
#include "ui/prefs/locations/LocationsPane.h"
#include "ui/prefs/messaging/MessagingPanes.h"
#include "ui/prefs/uploads/UploadsPane.h"
#include "ui/prefs/web/WebPagesPane.h"
#include "ui/prefs/window/MyPrefsController.h"
#include "ui/prefs/window/QtPrefsDialogs.h"

using namespace qnd::prefs;

PrefsWindow::PrefsWindow(ControllerPrefsHosts& hosts, MailService* mail, qnd::Clock& clock,
                         std::function<void(const QString&)> log)
    : hosts_(hosts),
      mail_(mail),
      clock_(clock),
      log_(std::move(log)),
      dialogs_(std::make_unique<QtPrefsDialogs>()),
      ftpPasswords_(std::make_unique<qnd::publish::SecretStoreFTPPasswords>()),
      ftpAccounts_(std::make_unique<qnd::publish::FTPAccountDetails>(qnd::Defaults::standard(),
                                                                     *ftpPasswords_)) {
    // The panes take this context before the frame exists, so dialogs_ gets its window only at the
    // end of the constructor.
    const PaneContext context{qnd::Defaults::standard(), *dialogs_,
                              [](const QUrl& url) { return qnd::openUrl(url); }, log_};

    std::vector<std::unique_ptr<PrefsPane>> panes;
    auto locations = std::make_unique<LocationsPane>(context, hosts_);
    // The raw pointer is taken before the move, which leaves `locations` null; the pane itself
    // stays at the same address for as long as the frame keeps it.
    LocationsPane* lookup = locations.get();
    locationsPane_ = lookup;
    panes.push_back(std::move(locations));
    panes.push_back(std::make_unique<DisplayPane>(context, hosts_));
    messaging_ = std::make_unique<MessagingPanes>(context, hosts_);
    // emplace_back wraps each raw pointer in a unique_ptr, so the panes are owned by this vector
    // from here on, while messaging_ stays behind as a route target.
    for (PrefsPane* pane : messaging_->panes()) panes.emplace_back(pane);
    // The host bases are private, so the cast has to be written inside this class; make_unique
    // could not convert *this itself.
    auto web = std::make_unique<WebPagesPane>(context, static_cast<WebPaneHost&>(*this));
    webPages_ = web.get();
    panes.push_back(std::move(web));
    panes.push_back(std::make_unique<ImageryPane>(context, hosts_));
    panes.push_back(std::make_unique<WebCamPane>(context, hosts_));
    auto uploads = std::make_unique<UploadsPane>(context, static_cast<UploadsPaneHost&>(*this));
    UploadsPane* panels = uploads.get();
    panes.push_back(std::move(uploads));

    PrefsRouteTargets routes;
    routes.lookup = lookup;
    routes.uploads = panels;
    routes.webPages = webPages_;
    routes.messaging = messaging_.get();
    frame_ = std::make_unique<MyPrefsController>(context, hosts_, std::move(panes), routes);
    dialogs_->setWindow(frame_.get());
}

PrefsWindow::~PrefsWindow() {
    // The sheets sit on the window; they go first.
    webDirectory_.reset();
    cwopSheet_.reset();
    // Its callback uses webPages_, which dies with the frame, so the sheet is released before it.
    ftpSheet_.reset();
    frame_.reset();
}

void PrefsWindow::showPrefs() {
    frame_->showPrefs();
}

void PrefsWindow::showLocationsPane() {
    frame_->showPane(locationsPane_);
}

UploadStatusDisplay& PrefsWindow::uploadStatus() {
    return *frame_;
}

qnd::prefs::LookupProgressView& PrefsWindow::lookupProgress() {
    return *frame_;
}

qnd::prefs::MessagingStatus& PrefsWindow::messagingStatus() {
    return *frame_;
}

// ---- The web pages pane's host ----

void PrefsWindow::launchKicker() {
    hosts_.launchKicker();
}

void PrefsWindow::quitKicker() {
    hosts_.quitKicker();
}

QString PrefsWindow::getWebPath() {
    return hosts_.getWebPath();
}

void PrefsWindow::viewWebPages() {
    hosts_.viewWebPages();
}

void PrefsWindow::uploadNow() {
    hosts_.uploadNow();
}

void PrefsWindow::processCustomWebPagesNow() {
    hosts_.processCustomWebPagesNow();
}

QStringList PrefsWindow::customWebPagesWritten() {
    return hosts_.customWebPagesWritten();
}

void PrefsWindow::showFTPDetails(bool customWeb) {
    // The callback reads webPages_ when it runs, not when the sheet is built, and returns the
    // pane's answer to the sheet. customWeb is not stored here: it is passed at each showing, so
    // one sheet serves both cases.
    if (!ftpSheet_) {
        ftpSheet_ = std::make_unique<FTPDetailsSheet>(
            [this](const QString& user, const QString& password, const QString& url) {
                return webPages_->setFTPPrefs(user, password, url);
            },
            *ftpAccounts_, qnd::Defaults::standard(), clock_);
    }
    ftpSheet_->showDetails(frame_.get(), customWeb);
}

void PrefsWindow::showWebDirectory() {
    // Without a mail service the form is never built, so the *mail_ below is dereferenced only
    // when it is non-null.
    if (!mail_) {
        log_(QObject::tr("The web directory form needs the mail service, which is not running."));
        return;
    }
    if (!webDirectory_)
        webDirectory_ = std::make_unique<WebDirectoryDialog>(qnd::Defaults::standard(), *mail_);
    webDirectory_->showForm(frame_.get());
}

// ---- The uploads pane's host ----

void PrefsWindow::SetWundregroundRunState(int state) {
    hosts_.SetWundregroundRunState(state);
}

void PrefsWindow::SetCWOPRunState(int state) {
    hosts_.SetCWOPRunState(state);
}

void PrefsWindow::SetCustomCGIRunState(int state) {
    hosts_.SetCustomCGIRunState(state);
}

void PrefsWindow::showCWOPDetails() {
    if (!cwopSheet_) cwopSheet_ = std::make_unique<CWOPSettingsSheet>(qnd::Defaults::standard());
    cwopSheet_->showDetails(frame_.get());
}

double PrefsWindow::now() const {
    return hosts_.now();
}
