/*
 * Builds each window on request and hands it over as a unique_ptr to the interface its caller
 * drives it through, so the factory itself owns none of them. Many makers pass the finished window
 * through kept, which notes its address in a member for the header's getters; others return it
 * unrecorded. Order matters in places: makeMainWindow needs a panel that is a GaugePanelWindow,
 * and makeCustomGraphs takes its menu from the main window recorded last. Windows whose frame is
 * remembered are registered with WindowFrameMemory before they are handed over.
 */
#include "core/windows/StandardWindowFactory.h"

#include "core/windows/AboutBox.h"
#include "core/windows/BootWindow.h"
#include "core/windows/CommsFailureWindowWidget.h"
#include "core/windows/CommsSetupWindow.h"
#include "core/windows/ControllerAlertBox.h"
#include "core/windows/CustomGraphsWindows.h"
#include "core/windows/DBManagementWindow.h"
#include "core/windows/DataToolWindows.h"
#include "core/windows/DataViewerHolder.h"
#include "core/windows/DocumentWindow.h"
#include "core/windows/FloaterWindowHolder.h"
#include "core/windows/GaugePanelWindow.h"
#include "core/windows/GraphPanelWindows.h"
#include "core/windows/GraphWindows.h"
#include "core/windows/HistoryProgressWindow.h"
#include "core/windows/ImageViewerHolder.h"
#include "core/windows/LogWindow.h"
#include "core/windows/MainWindowWithMenus.h"
#include "core/windows/MyLocationBrowserController.h"
#include "core/windows/PrefsWindow.h"
#include "core/windows/PrintSelectionHolder.h"
#include "core/windows/QNDMainWindow.h"
#include "core/windows/QuitWindow.h"
#include "core/windows/RuleWindows.h"
#include "core/windows/StatisticsWindows.h"
#include "core/windows/VideoPreviewHolder.h"
#include "gauges/extras/windows/DockIconDisplay.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/windows/WindowFrameMemory.h"
#include "store/windows/StatsWindow.h"
#include "ui/update/AutoUpdateWindow.h"

namespace {

/// Keeps the newest made window's address and hands the window over.
template <class View, class Made>
std::unique_ptr<View> kept(std::unique_ptr<Made> made, Made*& newest) {
    // Read while made still owns the window, since the return below empties it. Made is deduced
    // from both arguments, so the member passed as newest must point to exactly the type that was
    // built. An earlier address there is overwritten; the window it named is not touched.
    newest = made.get();
    // Ownership moves into a unique_ptr of the interface, which compiles only where a Made pointer
    // converts to a View pointer.
    return made;
}

}  // namespace

std::unique_ptr<LogWindowView> StandardWindowFactory::makeLogWindow() {
    auto window = std::make_unique<LogWindow>();
    window->setWindowTitle(QStringLiteral("QND Log"));
    // The name is the key of the saved frame. It has to differ from the other windows' names,
    // which share one settings group, and changing it would lose the position a user already has.
    WindowFrameMemory::keep(*window, QStringLiteral("logWin"), qnd::Defaults::standard(), {},
                            Qt::AlignRight | Qt::AlignTop);
    // Last step, because the move leaves the local pointer null and the calls above still need the
    // concrete LogWindow.
    return kept<LogWindowView>(std::move(window), logWindow_);
}

std::unique_ptr<BootWindowView> StandardWindowFactory::makeBootWindow() {
    return kept<BootWindowView>(std::make_unique<BootWindow>(), bootWindow_);
}

std::unique_ptr<QuitWindowView> StandardWindowFactory::makeQuitWindow() {
    return kept<QuitWindowView>(std::make_unique<QuitWindow>(), quitWindow_);
}

std::unique_ptr<HistoryProgressView> StandardWindowFactory::makeProgressWindow(
    const QString& title) {
    auto window = std::make_unique<HistoryProgressWindow>();
    // An empty title leaves the window with whatever title its constructor gave it.
    if (!title.isEmpty()) window->setWindowTitle(title);
    return window;
}

std::unique_ptr<CommsFailureWindow> StandardWindowFactory::makeCommsFailureWindow() {
    return kept<CommsFailureWindow>(std::make_unique<CommsFailureWindowWidget>(),
                                    commsFailureWindow_);
}

std::unique_ptr<GaugePanelView> StandardWindowFactory::makeGaugePanel(bool forWeb) {
    // Both branches name members of the same type, so the conditional yields the member itself and
    // kept writes into it. A web panel therefore does not replace the address of the screen panel.
    return kept<GaugePanelView>(std::make_unique<GaugePanelWindow>(forWeb),
                                forWeb ? webGauges_ : screenGauges_);
}

std::unique_ptr<MainWindowView> StandardWindowFactory::makeMainWindow(GaugePanelView& screenPanel,
                                                                      LogWindowView* logWindow,
                                                                      MainWindowCommands commands) {
    // Both were made here: the main window holds the panel's widget itself.
    auto* panel = dynamic_cast<GaugePanelWindow*>(&screenPanel);
    // The cast is on a pointer, so a panel of another class gives null and no exception. The whole
    // call then returns null and mainWindow_ keeps its earlier value.
    if (!panel) return nullptr;
    // A null logWindow stays null through the cast, and a log window of another class becomes
    // null, so the constructor can receive null here.
    auto window = std::make_unique<MainWindowWithMenus>(
        panel->panel(), dynamic_cast<LogWindow*>(logWindow), std::move(commands));
    WindowFrameMemory::keep(window->window(), QStringLiteral("CCWin"), qnd::Defaults::standard(),
                            {}, Qt::AlignLeft | Qt::AlignTop);
    // Recording the window here is what lets makeCustomGraphs find its menu later.
    return kept<MainWindowView>(std::move(window), mainWindow_);
}

std::unique_ptr<StatsWindowView> StandardWindowFactory::makeStatsWindow(
    StatsManager& stats, StatsHost& host, std::function<void()> requestStatsString) {
    auto windows = std::make_unique<StatisticsWindows>(stats, host, qnd::Defaults::standard(),
                                                       std::move(requestStatsString));
    // One StatisticsWindows holds both the statistics window and its query dialog. window() is the
    // former, so this registration covers that window alone.
    WindowFrameMemory::keep(windows->window(), QStringLiteral("StatsWin"),
                            qnd::Defaults::standard(), {}, Qt::AlignRight | Qt::AlignBottom);
    return kept<StatsWindowView>(std::move(windows), statsWindows_);
}

std::unique_ptr<GraphWindowsView> StandardWindowFactory::makeGraphWindows(
    GraphHost& host, std::function<void(int row)> closedByUser) {
    return kept<GraphWindowsView>(std::make_unique<GraphWindows>(host, std::move(closedByUser)),
                                  graphWindows_);
}

std::unique_ptr<GraphPanelsView> StandardWindowFactory::makeGraphPanels(
    ControlPanelActions& actions, KeyHost& keys, qnd::Clock& clock) {
    return kept<GraphPanelsView>(
        std::make_unique<GraphPanelWindows>(actions, keys, qnd::Defaults::standard(), clock),
        graphPanels_);
}

std::unique_ptr<FloaterWindowView> StandardWindowFactory::makeFloater(ExtrasHost& host,
                                                                      qnd::Clock& clock) {
    return kept<FloaterWindowView>(
        std::make_unique<FloaterWindowHolder>(host, qnd::Defaults::standard(), clock), floater_);
}

std::unique_ptr<DockIconSink> StandardWindowFactory::makeDockIconSink(
    std::function<void(const QString&)> log) {
    // Returned without being recorded: the factory has no getter for the sink.
    return std::make_unique<DockIconDisplay>(std::move(log));
}

std::unique_ptr<CustomGraphsView> StandardWindowFactory::makeCustomGraphs(
    customgraphs::CustomGraphStore& store, const customgraphs::ChannelList& channels,
    CustomGraphHost& host, AlertPresenter alerts, std::function<void(const QString&)> log) {
    // The graphs are listed in a menu of the main window, so makeMainWindow must have succeeded
    // first; until then the result is null. The recorded pointer is not cleared when that window
    // goes, so call this only while it lives.
    if (!mainWindow_) return nullptr;
    return std::make_unique<CustomGraphsWindows>(*mainWindow_->window().customGraphsMenu(), store,
                                                 channels, host, std::move(alerts), std::move(log));
}

std::unique_ptr<qnd::publish::update::UpdateNotice> StandardWindowFactory::makeUpdateWindow(
    std::function<QString()> productPage, std::function<void(const QString&)> log) {
    return std::make_unique<AutoUpdateWindow>(std::move(productPage), std::move(log));
}

std::unique_ptr<RuleWindowsView> StandardWindowFactory::makeRuleWindows(
    TovrinRulesController& rules, AlertHost& host, RuleTestSender& sender) {
    return kept<RuleWindowsView>(std::make_unique<RuleWindows>(rules, host, sender), ruleWindows_);
}

std::unique_ptr<CommsSetupView> StandardWindowFactory::makeCommsSetupWindow(
    StationPlugInManager& station, std::function<void()> confirmed, std::function<void()> quit) {
    auto window = std::make_unique<CommsSetupWindow>(station);
    window->setMyController(std::move(confirmed));
    // An empty quit is not passed on, so setQuitAction runs only when there is something to call;
    // confirmed is handed over without such a test.
    if (quit) window->setQuitAction(std::move(quit));
    return kept<CommsSetupView>(std::move(window), commsSetupWindow_);
}

std::unique_ptr<PrefsWindowView> StandardWindowFactory::makePrefsWindow(
    ControllerPrefsHosts& hosts, MailService* mail, qnd::Clock& clock,
    std::function<void(const QString&)> log) {
    // mail is the one argument that comes as a plain pointer, and it goes on untested: a null
    // reaches PrefsWindow as null.
    return std::make_unique<PrefsWindow>(hosts, mail, clock, std::move(log));
}

std::unique_ptr<LocationBrowserView> StandardWindowFactory::makeLocationBrowser(
    LocationBrowserClient& client) {
    return kept<LocationBrowserView>(std::make_unique<MyLocationBrowserController>(&client),
                                     locationBrowser_);
}

std::unique_ptr<JournalView> StandardWindowFactory::makeJournal(
    JournalModel& model, qnd::Clock& clock, std::function<void(const QString&)> viewDate) {
    return std::make_unique<JournalWindowHolder>(model, qnd::Defaults::standard(), clock,
                                                 std::move(viewDate));
}

std::unique_ptr<DataExportView> StandardWindowFactory::makeDataExport(
    dataexport::DataExporter& exporter, qnd::Clock& clock) {
    return std::make_unique<ExportWindowHolder>(exporter, qnd::Defaults::standard(), clock);
}

std::unique_ptr<AboutBoxView> StandardWindowFactory::makeAboutBox() {
    return kept<AboutBoxView>(std::make_unique<AboutBox>(), aboutBox_);
}

std::unique_ptr<VideoPreviewView> StandardWindowFactory::makeVideoPreviewWindow(
    qnd::webcam::QNDVideoController& video) {
    return std::make_unique<VideoPreviewHolder>(video);
}

std::unique_ptr<DocumentWindowView> StandardWindowFactory::makeDocumentWindow(
    const QString& title) {
    auto window = std::make_unique<DocumentWindow>(title);
    // Adds an entry or replaces the one with the same title. After two windows titled "Help" the
    // map has one entry, for the second, while documentWindowsMade_ is 2.
    documentWindows_[title] = window.get();
    ++documentWindowsMade_;
    return window;
}

DocumentWindow* StandardWindowFactory::documentWindow(const QString& title) const {
    // Uses find because operator[] would add a null entry for an unknown title, and could not be
    // called in a const method. The whole title must match, case included.
    const auto it = documentWindows_.find(title);
    return it == documentWindows_.end() ? nullptr : it->second;
}

std::unique_ptr<DataViewerView> StandardWindowFactory::makeDataViewer(
    QNDDataManager& dm, std::function<void(const QString&)> trace, std::function<void()> redrawAll,
    std::function<void(int from, int to)> exportDay) {
    return kept<DataViewerView>(
        std::make_unique<DataViewerHolder>(dm, std::move(trace), std::move(redrawAll),
                                           std::move(exportDay)),
        dataViewer_);
}

std::unique_ptr<ImageViewerView> StandardWindowFactory::makeImageViewer(
    std::unique_ptr<ImageryViewerHost> host) {
    // The caller gives up host with this call; it is moved on into the new holder.
    return kept<ImageViewerView>(std::make_unique<ImageViewerHolder>(std::move(host)),
                                 imageViewer_);
}

std::unique_ptr<LaunchedWindow> StandardWindowFactory::makeDBManagement() {
    // The data folder is asked for at each call, so the window works on the folder in force when
    // it is made.
    auto window = std::make_unique<DBManagementWindow>(qnd::paths::dataFolder());
    WindowFrameMemory::keep(*window, QStringLiteral("DBManagement"), qnd::Defaults::standard());
    return kept<LaunchedWindow>(std::move(window), dbManagement_);
}

std::unique_ptr<LaunchedWindow> StandardWindowFactory::makePrintSelection(
    GraphHost& host, qnd::Clock& clock, std::function<void(const QString&)> log) {
    return kept<LaunchedWindow>(std::make_unique<PrintSelectionHolder>(host, clock, std::move(log)),
                                printSelection_);
}

AlertPresenter StandardWindowFactory::alertPresenter() {
    // Wraps a plain function and captures nothing of the factory, so the presenter stays usable
    // after the factory is gone.
    return AlertPresenter(showAlertBox);
}

AlertAsker StandardWindowFactory::alertAsker() {
    // Built like the presenter, over openAlertBox: each call gives a new asker that runs the same
    // function.
    return AlertAsker(openAlertBox);
}
