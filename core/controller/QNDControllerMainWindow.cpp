// The main window's menu actions: the kept window controllers and their show
// actions, the gauge window, the about box, the user manual and the help links, and
// the first-run questions the sampling cycle asks.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "core/controller/AlertSystem.h"
#include "core/controller/ControllerDocuments.h"
#include "core/controller/ControllerGraphHost.h"
#include "core/controller/ControllerImageryViewerHost.h"
#include "core/controller/ControllerStoreHost.h"
#include "core/controller/QNDController.h"
#include "core/controller/ShortKeyText.h"
#include "core/controller/WindowFactory.h"
#include "core/controller/WindowLaunchers.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/tools/locationLookup.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/UrlOpener.h"
#include "store/QNDDataManager.h"
#include "store/QueryDates.h"
#include "store/export/DataExport.h"
#include "store/journal/JournalModel.h"

namespace {

// Supplies the makers of the kept windows and answers the menu's requests to show them.
// registerWindows hands launchers_ one maker per window; showWindow sends some windows to their
// own show methods and the rest through bringForward. Models that a window works on, such as the
// journal and the exporter, belong to the controller, so they do not depend on the window's
// lifetime. The manual, the help links and the shipped documents share the opener built by
// helpOpener(), while the first-run questions use ask() and continue in its answer callbacks.
QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

}  // namespace

// ---- The kept window controllers ----

void QNDController::registerWindows() {
    // Nothing is made at this point: the launchers receive functions to call later. A maker
    // returns null when something its window needs is absent, so users of the launchers must
    // expect a window that cannot be made.
    launchers_->add(LaunchedWindowId::Log, [this]() -> std::unique_ptr<LaunchedWindow> {
        return windows_.makeLogWindow();
    });
    launchers_->add(LaunchedWindowId::Stats, [this]() -> std::unique_ptr<LaunchedWindow> {
        // Its query sheet comes with it.
        if (!getStatsManager()) return nullptr;
        // The window gets the manager by reference, which is why the null test above has to come
        // first. The callback lets it request the statistics text through the controller.
        return windows_.makeStatsWindow(*getStatsManager(), *storeHost_,
                                        [this] { requestStatsString(); });
    });
    launchers_->add(LaunchedWindowId::LocationBrowser, [this]() -> std::unique_ptr<LaunchedWindow> {
        if (!locationLookup_) return nullptr;
        std::unique_ptr<LocationBrowserView> browser =
            windows_.makeLocationBrowser(*locationLookup_);
        // The lookup keeps working with the browser through a bare pointer, while ownership goes
        // to the launchers with the return value. Set only when a browser was really made.
        if (browser) locationLookup_->setBrowser(browser.get());
        return browser;
    });
    launchers_->add(LaunchedWindowId::Journal, [this]() -> std::unique_ptr<LaunchedWindow> {
        // The model is made once and kept by the controller. The autosave timer is started
        // together with it, so a second run of this maker neither replaces unsaved text nor starts
        // the timer again.
        if (!journal_) {
            journal_ = std::make_unique<JournalModel>(qnd::Defaults::standard(), *storeHost_);
            timeBase_.startJournalAutosaveTimer();
        }
        std::unique_ptr<JournalView> window = windows_.makeJournal(
            *journal_, clock(), [this](const QString& date) { viewDate(date); });
        // Noted before ownership passes to the caller, so that changeJournalLocation can reach the
        // window. It is null when no window could be made.
        journalWindow_ = window.get();
        return window;
    });
    launchers_->add(LaunchedWindowId::DBManagement, [this]() -> std::unique_ptr<LaunchedWindow> {
        return windows_.makeDBManagement();
    });
    launchers_->add(LaunchedWindowId::DataExport, [this]() -> std::unique_ptr<LaunchedWindow> {
        // Kept across windows like the journal model. It fetches a location's data manager through
        // the callback when it needs one, instead of holding pointers from the start.
        if (!exporter_) {
            exporter_ = std::make_unique<dataexport::DataExporter>(
                qnd::Defaults::standard(), *storeHost_,
                [this](int location) { return get_QNDdatamanager(location); });
        }
        return windows_.makeDataExport(*exporter_, clock());
    });
    launchers_->add(LaunchedWindowId::DataViewer, [this]() -> std::unique_ptr<LaunchedWindow> {
        // The viewer shows location 0, the station itself; without its store there is no window.
        // The pointer is also captured by the export callback below, so the store must outlive the
        // viewer.
        QNDDataManager* station = get_QNDdatamanager(0);
        if (!station) return nullptr;
        std::unique_ptr<DataViewerView> viewer = windows_.makeDataViewer(
            *station, [this](const QString& line) { consoleTrace(line); },
            [this] { force_redraw(1); },
            [this, station](int from, int to) {
                // The export window has to be up before its dates can be set, so it is shown
                // first. The two record indexes chosen in the viewer are then turned into printed
                // dates through the station's store.
                showWindow(LaunchedWindowId::DataExport);
                // Null when the export window could not be made; the chosen range is then dropped.
                if (auto* exporter = launchers_->as<DataExportView>(LaunchedWindowId::DataExport))
                    exporter->setDates(querydates::printDate(station->getDateFromIndex(from)),
                                       querydates::printDate(station->getDateFromIndex(to)));
            });
        // A connected station first sends its history: the viewer waits for it, and
        // the sampling cycle enables it once a reading was processed.
        if (viewer) {
            if (have_hw_wx.load())
                viewer->disable();
            else
                viewer->enable();
        }
        return viewer;
    });
    launchers_->add(LaunchedWindowId::ImageViewer, [this]() -> std::unique_ptr<LaunchedWindow> {
        TimeBaseManager* time = &timeBase_;
        // The functions are matched to the host's collaborators by position alone, so their order
        // here must follow the declaration. The last two start and stop the animation timer of the
        // time base, reached through a pointer to a member of this controller.
        return windows_.makeImageViewer(std::make_unique<ControllerImageryViewerHost>(
            ControllerImageryViewerHost::Collaborators{
                [this](int location) { return getImageryDataManager(location); },
                [this](int location) { return get_QNDdatamanager(location); },
                [this](int location) { return getLocationString(location); },
                [this] { return static_cast<int>(getScrollIndex()); },
                [time](double interval_s) { time->setImageryAnimationTimer(interval_s); },
                [time] { time->stopImageryAnimationTimer(); },
            }));
    });
    launchers_->add(LaunchedWindowId::PrintSelection, [this]() -> std::unique_ptr<LaunchedWindow> {
        // The print selection draws on the graph host by reference, so there is no window without
        // one.
        if (!graphHost_) return nullptr;
        return windows_.makePrintSelection(*graphHost_, clock(),
                                           [this](const QString& line) { do_log_entry(line); });
    });
}

// ---- The journal ----

void QNDController::autoSaveJournal() {
    if (journal_) static_cast<void>(journal_->save());  // a failure is logged and told there
}

void QNDController::changeJournalLocation() {
    // Null until the journal's maker has run; a window made later has no need of this notice.
    if (journalWindow_) journalWindow_->locationsChanged();
}

void QNDController::enableDataViewer() {
    // Enabling must not be a reason to make the window. A viewer that does not exist yet is left
    // alone, since its maker sets the first state itself.
    if (!launchers_->isMade(LaunchedWindowId::DataViewer)) return;
    if (auto* viewer = launchers_->as<DataViewerView>(LaunchedWindowId::DataViewer))
        viewer->enable();
}

void QNDController::showWindow(LaunchedWindowId id) {
    // The windows named here have show methods of their own and return at once. Any other id
    // leaves the switch and is handled by the launchers.
    switch (id) {
        case LaunchedWindowId::Stats:
            showStats();
            return;
        case LaunchedWindowId::Log:
            showLog();
            return;
        case LaunchedWindowId::Prefs:
            showPrefs();
            return;
        case LaunchedWindowId::Rules:
            showRules();
            return;
        case LaunchedWindowId::RulesTester:
            showRulesTester();
            return;
        case LaunchedWindowId::WebCam:
            // With its alerts when there is nothing to show.
            showLiveVideo();
            return;
        default:
            break;
    }
    // A window that did not come forward ends the call here, so the open flag below is set only
    // for an image viewer that was really shown.
    if (!launchers_->bringForward(id)) return;
    if (id == LaunchedWindowId::ImageViewer)
        qnd::Defaults::standard().set(qnd::setting::ImageViewerWinOpen, true);
}

bool QNDController::canShowWindow(LaunchedWindowId id) const {
    // Answers without making anything. The preferences and the two rule windows are not judged by
    // the launchers' register but by the objects that hold them, and the rules window and its
    // tester share one. For the others being registered is enough, though the maker may still
    // return null later.
    switch (id) {
        case LaunchedWindowId::Prefs:
            return prefs_ != nullptr;
        case LaunchedWindowId::Rules:
        case LaunchedWindowId::RulesTester:
            return ruleWindows_ != nullptr;
        default:
            return launchers_->isRegistered(id);
    }
}

// ---- The gauge window ----

void QNDController::showCC() {
    // Stored before the launch, so the wish to have the window open is kept whatever launchCC
    // manages to do.
    qnd::Defaults::standard().set(qnd::setting::CCWinOpen, true);
    launchCC();
    if (mainWindow_) mainWindow_->activate();
}

void QNDController::resetMinMaxGauges() {
    if (screenGauges_) screenGauges_->forceRedraw();
    // Read once, so that the screen panel and the web panel get the same values even if a new
    // sample arrives in between.
    const MinMaxStruct today = getMinMaxTodayConverted();
    // Either panel can be absent without the other being skipped: a run without a screen still
    // updates the gauges used for the web pages.
    if (screenGauges_) screenGauges_->setMinMax(today);
    if (webGauges_) webGauges_->setMinMax(today);
}

void QNDController::setNumberOfRules() {
    if (alertSystem_) alertSystem_->passNumberOfRules();
}

// ---- About box, manual and help links ----

void QNDController::showAboutBox() {
    // Made at the first request and then reused. It can remain null, which the log line at the end
    // covers.
    if (!aboutBox_) aboutBox_ = windows_.makeAboutBox();
    // The built-in text is the fallback. A credits file that opens replaces it completely, so an
    // empty file gives empty credits and not the built-in ones.
    QString credits = helplinks::fixedCredits();
    QFile file(helplinks::creditsPath());
    if (file.open(QIODevice::ReadOnly)) credits = QString::fromUtf8(file.readAll());
    if (aboutBox_) {
        aboutBox_->showAbout(credits, helplinks::versionLine());
        return;
    }
    // Without windows the version still reaches the user.
    do_log_entry(QStringLiteral("QND ") + helplinks::versionLine());
}

HelpOpener QNDController::helpOpener() {
    // Returned by value, but its log and alert functions capture this controller, so a copy, such
    // as the one documents() passes on, must not be used after the controller is gone.
    HelpOpener opener;
    opener.openUrl = [](const QUrl& url) { return qnd::openUrl(url); };
    opener.log = [this](const QString& line) { do_log_entry(line); };
    opener.alert = [this](const AlertRequest& request) {
        return alert(request.style, request.title, request.text, request.buttons);
    };
    return opener;
}

void QNDController::displayManual() {
    // Kept in a variable because it is used twice: to open the manual, and in the message that
    // tells the user where it lies.
    const QString path = helplinks::manualPath();
    static_cast<void>(helpOpener().openDocument(
        path, tr("QND Manual"),
        tr("The QND2 User Manual can be found in the Documentation folder of the QND2 "
           "distribution."),
        // The desktop has no browser to hand the page to: say where it is.
        tr("No program to show the QND2 User Manual could be started. Open %1 in a web "
           "browser.")
            .arg(path)));
}

void QNDController::openHelpLink(HelpLink link) {
    // The same address is opened and, if that fails, written out in the message so that the user
    // can copy it.
    const QUrl address = helplinks::url(link);
    static_cast<void>(helpOpener().open(
        address, tr("QND Help"),
        tr("No program to open %1 could be started. Copy the address into a web browser or "
           "mail program.")
            .arg(address.toDisplayString())));
}

// ---- The shipped documents and the test data ----

ControllerDocuments& QNDController::documents() {
    // Built on first use and kept, so later calls share one object and whatever state it holds.
    if (!documents_) {
        ControllerDocuments::Collaborators with;
        with.log = [this](const QString& line) { do_log_entry(line); };
        with.alert = [this](const AlertRequest& request) {
            return alert(request.style, request.title, request.text, request.buttons);
        };
        with.makeWindow = [this](const QString& title) {
            return windows_.makeDocumentWindow(title);
        };
        with.help = helpOpener();
        // Looks the manager up at each call, so the documents object holds no pointer to a store
        // and can be built before the stores are.
        with.dataManager = [this](int location) { return get_QNDdatamanager(location); };
        with.generate = [](QNDDataManager& dm) { dm.generateDebugArchive(); };
        // Goes through QNDQuit, so an end asked for from here performs the same orderly shutdown
        // as any other quit.
        with.quit = [this] { QNDQuit(); };
        with.now = [this] { return now(); };
        // All the functions have to be set before this move; assigning to the local struct
        // afterwards would not reach the object.
        documents_ = std::make_unique<ControllerDocuments>(std::move(with));
    }
    return *documents_;
}

void QNDController::timedReleaseNotes() {
    documents().timedReleaseNotes(installed);
}

// ---- First-run questions ----

// Asked from the sampling cycle, which goes on sampling while they are open: a first
// start left alone still stores its readings. Asked in one cycle, they come up one
// after the other, the set-up once the manual question is answered, so that neither
// opens over the other.

void QNDController::checkReadManual(std::function<void()> answered) {
    if (askedReadManual_) return;
    // Set before asking and not in the answer: sampling goes on while the question is open, so the
    // next cycle would otherwise ask it again.
    askedReadManual_ = true;
    ask(tr("Welcome To QND"), tr("Would you like QND to display the User Manual?"),
        {tr("Yes"), tr("No")}, [this, answered = std::move(answered)](int answer) {
            // Runs for either answer and before the manual opens, so the follow-up question does
            // not depend on a Yes. With No the answer is 1: this still runs, and the manual stays
            // closed.
            if (answered) answered();
            if (answer == 0) displayManual();
        });
}

void QNDController::checkLocationSet() {
    // Has its own flag, so it is asked once per controller whether or not the manual question ever
    // came up.
    if (askedLocationSet_) return;
    askedLocationSet_ = true;
    const QString text = shortKeyText(
        "Welcomestring",
        "Welcome to QND. Your station's location has not been set up yet: its name, "
        "position and the internet sources of your other locations. Would you like to open "
        "the preferences to set it up now?");
    ask(tr("Setup"), text, {tr("Yes"), tr("No")}, [this](int answer) {
        // The answer is the button's index: 0 is Yes and opens the preferences on the locations
        // pane. Any other answer leaves things as they are, and the flag above keeps the question
        // from returning in this run.
        if (answer == 0) showLocationPrefs();
    });
}
