/*
 * Declares the concrete factory behind the WindowFactory interface. Each make method returns an
 * owning pointer to an interface, and many also store the address of the concrete window in a
 * private member that a getter of similar name returns. Document windows are the exception: they
 * are stored by title in a map and counted. Control runs one way, from the makers that write these
 * members to the getters that read them, apart from makeCustomGraphs, which reads the main
 * window's address itself.
 */
#pragma once
// The program's windows: the Qt windows of the core (this folder), the gauge
// panels (gauges/) and the statistics windows (store/windows/), each made as the
// interface the controller drives it through, and message boxes for the alerts.
// QND2's entry hands it to the controller.
//
// It keeps a pointer to the newest window of each kind it made, for whoever
// needs the widget itself (tests drive them); the controller owns the windows,
// and a pointer is good only while the controller that owns that window lives.
//
// Thread-safety: main thread only.

#include <QString>
#include <map>

#include "core/controller/WindowFactory.h"

// Forward declarations are enough because the header names these classes only as pointers, which
// keeps the widget headers out of the files that include it. Code that calls something on a
// returned pointer must include that class's own header.
class AboutBox;
class DataViewerHolder;
class DBManagementWindow;
class DocumentWindow;
class ImageViewerHolder;
class PrintSelectionHolder;
class BootWindow;
class MyLocationBrowserController;
class CommsFailureWindowWidget;
class CommsSetupWindow;
class GaugePanelWindow;
class HistoryProgressWindow;
class LogWindow;
class MainWindowWithMenus;
class FloaterWindowHolder;
class GraphPanelWindows;
class GraphWindows;
class QuitWindow;
class RuleWindows;
class StatisticsWindows;

// Nothing here clears a stored address when its window is destroyed, so a non-null getter result
// does not prove that the window still exists. Making a second window of a recorded kind moves the
// getter to the new one, though the first may still be open.
class StandardWindowFactory : public WindowFactory {
public:
    std::unique_ptr<LogWindowView> makeLogWindow() override;
    std::unique_ptr<BootWindowView> makeBootWindow() override;
    std::unique_ptr<QuitWindowView> makeQuitWindow() override;
    // Leaves no address behind, so the returned pointer is the caller's only way to the window. An
    // empty title is not applied.
    std::unique_ptr<HistoryProgressView> makeProgressWindow(const QString& title) override;
    std::unique_ptr<CommsFailureWindow> makeCommsFailureWindow() override;
    // forWeb decides which of two members records the panel, so a screen panel and a web panel can
    // be reached side by side.
    std::unique_ptr<GaugePanelView> makeGaugePanel(bool forWeb) override;
    // Null when screenPanel is not a GaugePanelWindow, so the result needs a test. logWindow may
    // be null. commands is taken by value and moved into the window.
    std::unique_ptr<MainWindowView> makeMainWindow(GaugePanelView& screenPanel,
                                                   LogWindowView* logWindow,
                                                   MainWindowCommands commands) override;
    std::unique_ptr<StatsWindowView> makeStatsWindow(
        StatsManager& stats, StatsHost& host, std::function<void()> requestStatsString) override;
    // quit may be empty, in which case no quit action is set on the window.
    std::unique_ptr<CommsSetupView> makeCommsSetupWindow(StationPlugInManager& station,
                                                         std::function<void()> confirmed,
                                                         std::function<void()> quit) override;
    std::unique_ptr<GraphWindowsView> makeGraphWindows(
        GraphHost& host, std::function<void(int row)> closedByUser) override;
    std::unique_ptr<GraphPanelsView> makeGraphPanels(ControlPanelActions& actions, KeyHost& keys,
                                                     qnd::Clock& clock) override;
    std::unique_ptr<FloaterWindowView> makeFloater(ExtrasHost& host, qnd::Clock& clock) override;
    std::unique_ptr<DockIconSink> makeDockIconSink(
        std::function<void(const QString&)> log) override;
    std::unique_ptr<RuleWindowsView> makeRuleWindows(TovrinRulesController& rules, AlertHost& host,
                                                     RuleTestSender& sender) override;
    // Null before makeMainWindow has recorded a window, because the graphs need its menu. The
    // result itself is not recorded.
    std::unique_ptr<CustomGraphsView> makeCustomGraphs(
        customgraphs::CustomGraphStore& store, const customgraphs::ChannelList& channels,
        CustomGraphHost& host, AlertPresenter alerts,
        std::function<void(const QString&)> log) override;
    std::unique_ptr<qnd::publish::update::UpdateNotice> makeUpdateWindow(
        std::function<QString()> productPage, std::function<void(const QString&)> log) override;
    std::unique_ptr<PrefsWindowView> makePrefsWindow(
        ControllerPrefsHosts& hosts, MailService* mail, qnd::Clock& clock,
        std::function<void(const QString&)> log) override;
    std::unique_ptr<JournalView> makeJournal(JournalModel& model, qnd::Clock& clock,
                                             std::function<void(const QString&)> viewDate) override;
    std::unique_ptr<DataExportView> makeDataExport(dataexport::DataExporter& exporter,
                                                   qnd::Clock& clock) override;
    std::unique_ptr<LocationBrowserView> makeLocationBrowser(
        LocationBrowserClient& client) override;
    std::unique_ptr<AboutBoxView> makeAboutBox() override;
    std::unique_ptr<VideoPreviewView> makeVideoPreviewWindow(
        qnd::webcam::QNDVideoController& video) override;
    // Titles may repeat: each call makes a new window, and documentWindow(title) then finds the
    // latest.
    std::unique_ptr<DocumentWindowView> makeDocumentWindow(const QString& title) override;
    std::unique_ptr<DataViewerView> makeDataViewer(
        QNDDataManager& dm, std::function<void(const QString&)> trace,
        std::function<void()> redrawAll, std::function<void(int from, int to)> exportDay) override;
    std::unique_ptr<LaunchedWindow> makeDBManagement() override;
    std::unique_ptr<LaunchedWindow> makePrintSelection(
        GraphHost& host, qnd::Clock& clock, std::function<void(const QString&)> log) override;
    // Takes over host, which is null on the caller's side afterwards if it was moved in.
    std::unique_ptr<ImageViewerView> makeImageViewer(
        std::unique_ptr<ImageryViewerHost> host) override;
    AlertPresenter alertPresenter() override;
    AlertAsker alertAsker() override;

    // The newest of each kind (null before one was made).
    LogWindow* logWindow() const { return logWindow_; }
    BootWindow* bootWindow() const { return bootWindow_; }
    QuitWindow* quitWindow() const { return quitWindow_; }
    CommsFailureWindowWidget* commsFailureWindow() const { return commsFailureWindow_; }
    // Set by makeGaugePanel(false); its neighbour webGauges() is set by makeGaugePanel(true).
    GaugePanelWindow* screenGauges() const { return screenGauges_; }
    GaugePanelWindow* webGauges() const { return webGauges_; }
    MainWindowWithMenus* mainWindow() const { return mainWindow_; }
    // Gives the holder of two windows and not a widget: its window() and queryDialog() lead to the
    // widgets.
    StatisticsWindows* statsWindows() const { return statsWindows_; }
    CommsSetupWindow* commsSetupWindow() const { return commsSetupWindow_; }
    // Also a holder: editor() and tester() on it reach the two rule windows.
    RuleWindows* ruleWindows() const { return ruleWindows_; }
    GraphWindows* graphWindows() const { return graphWindows_; }
    GraphPanelWindows* graphPanels() const { return graphPanels_; }
    FloaterWindowHolder* floater() const { return floater_; }
    MyLocationBrowserController* locationBrowser() const { return locationBrowser_; }
    AboutBox* aboutBox() const { return aboutBox_; }
    DataViewerHolder* dataViewer() const { return dataViewer_; }
    DBManagementWindow* dbManagement() const { return dbManagement_; }
    PrintSelectionHolder* printSelection() const { return printSelection_; }
    ImageViewerHolder* imageViewer() const { return imageViewer_; }
    /// The newest document window titled `title` (null when none was made).
    DocumentWindow* documentWindow(const QString& title) const;
    // Counts windows made, not titles or windows still open.
    int documentWindowsMade() const { return documentWindowsMade_; }

private:
    // Plain pointers on purpose of ownership: the unique_ptr given to the caller deletes the
    // window, so these must not be deleted here. The null initialisers give the getters their
    // value before a first window is made.
    LogWindow* logWindow_ = nullptr;
    BootWindow* bootWindow_ = nullptr;
    QuitWindow* quitWindow_ = nullptr;
    CommsFailureWindowWidget* commsFailureWindow_ = nullptr;
    GaugePanelWindow* screenGauges_ = nullptr;
    GaugePanelWindow* webGauges_ = nullptr;
    // Read by makeCustomGraphs as well as by the getter, so its null start is also what makes that
    // call return null when it comes too early.
    MainWindowWithMenus* mainWindow_ = nullptr;
    StatisticsWindows* statsWindows_ = nullptr;
    CommsSetupWindow* commsSetupWindow_ = nullptr;
    RuleWindows* ruleWindows_ = nullptr;
    GraphWindows* graphWindows_ = nullptr;
    GraphPanelWindows* graphPanels_ = nullptr;
    FloaterWindowHolder* floater_ = nullptr;
    MyLocationBrowserController* locationBrowser_ = nullptr;
    AboutBox* aboutBox_ = nullptr;
    DataViewerHolder* dataViewer_ = nullptr;
    DBManagementWindow* dbManagement_ = nullptr;
    PrintSelectionHolder* printSelection_ = nullptr;
    ImageViewerHolder* imageViewer_ = nullptr;
    // Entries are added or overwritten but not erased, so the map grows by one for each new title.
    std::map<QString, DocumentWindow*> documentWindows_;
    // Goes up even when a title repeats, so it can exceed the size of the map.
    int documentWindowsMade_ = 0;
};
