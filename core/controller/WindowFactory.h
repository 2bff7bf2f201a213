#pragma once
// Where the controller gets its windows, as ChainWorkerFactory gives it its
// workers. Each window comes as the small interface the controller uses
// (ControllerWindows.h); the program's factory (core/windows/, handed over by
// QND2's entry) makes Qt windows, and tests give factories of their own.
//
// This base makes no window at all: every maker answers null and the controller
// runs without that window. Its alerts go to standard error and take the default
// answer, as they do where no display could show them.
//
// Thread-safety: the controller asks on the main thread.

#include <QString>
#include <functional>
#include <memory>

#include "core/controller/ControllerWindows.h"
#include "core/runtime/ControllerAlerts.h"

class AlertHost;
class ImageryViewerHost;
class MailService;
class ControllerPrefsHosts;
class ControlPanelActions;
class DockIconSink;
class ExtrasHost;
class KeyHost;
class CommsFailureWindow;
class GraphHost;
class QNDDataManager;
class RuleTestSender;
class HistoryProgressView;
class StationPlugInManager;
class JournalModel;
class StatsHost;
class StatsManager;
namespace dataexport {
class DataExporter;
}
class TovrinRulesController;

namespace qnd {
class Clock;
}
namespace qnd::webcam {
class QNDVideoController;
}
namespace qnd::publish::update {
class UpdateNotice;
}
namespace customgraphs {
class ChannelList;
class CustomGraphStore;
}  // namespace customgraphs
class CustomGraphHost;

class WindowFactory {
public:
    virtual ~WindowFactory() = default;

    virtual std::unique_ptr<LogWindowView> makeLogWindow();
    virtual std::unique_ptr<BootWindowView> makeBootWindow();
    virtual std::unique_ptr<QuitWindowView> makeQuitWindow();
    /// A progress window (the data backup's, the station archive's) under `title`.
    virtual std::unique_ptr<HistoryProgressView> makeProgressWindow(const QString& title);
    virtual std::unique_ptr<CommsFailureWindow> makeCommsFailureWindow();
    /// `forWeb`: the panel the web pictures are drawn from, else the one on screen.
    virtual std::unique_ptr<GaugePanelView> makeGaugePanel(bool forWeb);
    /// The main window around `screenPanel` (made by this factory, outlives the
    /// window); its menus also go on `logWindow` when there is one.
    virtual std::unique_ptr<MainWindowView> makeMainWindow(GaugePanelView& screenPanel,
                                                           LogWindowView* logWindow,
                                                           MainWindowCommands commands);
    /// The statistics window over `stats`; `requestStatsString` asks the statistics
    /// thread for the text.
    virtual std::unique_ptr<StatsWindowView> makeStatsWindow(
        StatsManager& stats, StatsHost& host, std::function<void()> requestStatsString);
    /// The station set-up window over `station`; `confirmed` runs once the user has
    /// confirmed it and it has closed, `quit` when the user quits from it instead.
    virtual std::unique_ptr<CommsSetupView> makeCommsSetupWindow(StationPlugInManager& station,
                                                                 std::function<void()> confirmed,
                                                                 std::function<void()> quit);
    /// The fifteen graph windows drawing through `host`; `closedByUser` runs when the
    /// user closes one (with its row).
    virtual std::unique_ptr<GraphWindowsView> makeGraphWindows(
        GraphHost& host, std::function<void(int row)> closedByUser);
    /// The two graph control panels: they report to `actions`, their keys read `keys`,
    /// and their switch fades by `clock`.
    virtual std::unique_ptr<GraphPanelsView> makeGraphPanels(ControlPanelActions& actions,
                                                             KeyHost& keys, qnd::Clock& clock);
    /// The floating conditions picture over `host`; its night pictures follow `clock`.
    virtual std::unique_ptr<FloaterWindowView> makeFloater(ExtrasHost& host, qnd::Clock& clock);
    /// Where the tray readings show; `log` gets the one line that says where.
    virtual std::unique_ptr<DockIconSink> makeDockIconSink(std::function<void(const QString&)> log);
    /// The rule editor and tester over the rule store; `sender` sends the tester's
    /// test mail.
    virtual std::unique_ptr<RuleWindowsView> makeRuleWindows(TovrinRulesController& rules,
                                                             AlertHost& host,
                                                             RuleTestSender& sender);
    /// The custom graphs over `store`: their menu goes in the main window's Custom
    /// Graphs menu (no main window: none is made), their editors build their series
    /// lists from `channels`, their views draw through `host`.
    virtual std::unique_ptr<CustomGraphsView> makeCustomGraphs(
        customgraphs::CustomGraphStore& store, const customgraphs::ChannelList& channels,
        CustomGraphHost& host, AlertPresenter alerts, std::function<void(const QString&)> log);
    /// The window that tells of a newer release; Update opens `productPage()`, and
    /// `log` takes the line saying the browser could not be opened.
    virtual std::unique_ptr<qnd::publish::update::UpdateNotice> makeUpdateWindow(
        std::function<QString()> productPage, std::function<void(const QString&)> log);
    /// The preferences window: its panes are answered by `hosts`, its web-directory
    /// sheet mails through `mail` (may be null), its FTP account test runs on `clock`,
    /// and `log` takes its log lines.
    virtual std::unique_ptr<PrefsWindowView> makePrefsWindow(
        ControllerPrefsHosts& hosts, MailService* mail, qnd::Clock& clock,
        std::function<void(const QString&)> log);
    /// The location browser sheet; the user's choice goes to `client`.
    virtual std::unique_ptr<LocationBrowserView> makeLocationBrowser(LocationBrowserClient& client);
    /// The live web cam window over `video`, hidden.
    virtual std::unique_ptr<VideoPreviewView> makeVideoPreviewWindow(
        qnd::webcam::QNDVideoController& video);
    /// The about box.
    virtual std::unique_ptr<AboutBoxView> makeAboutBox();
    /// The journal window over `model`, its entries stamped by `clock`; `viewDate`
    /// sends the graphs to an entry's date.
    virtual std::unique_ptr<JournalView> makeJournal(JournalModel& model, qnd::Clock& clock,
                                                     std::function<void(const QString&)> viewDate);
    /// The data export window over `exporter`, its "now" from `clock`.
    virtual std::unique_ptr<DataExportView> makeDataExport(dataexport::DataExporter& exporter,
                                                           qnd::Clock& clock);
    /// A window showing a shipped document, titled `title`.
    virtual std::unique_ptr<DocumentWindowView> makeDocumentWindow(const QString& title);
    /// The data viewer over the station's location `dm` (outlives the window): `trace`
    /// takes its console lines, `redrawAll` redraws every display after an edit, and
    /// `exportDay` opens the export window for the sample indexes of a day.
    virtual std::unique_ptr<DataViewerView> makeDataViewer(
        QNDDataManager& dm, std::function<void(const QString&)> trace,
        std::function<void()> redrawAll, std::function<void(int from, int to)> exportDay);
    /// The database management window.
    virtual std::unique_ptr<LaunchedWindow> makeDBManagement();
    /// The print dialog: its graphs drawn through `host` (outlives it), the key's time
    /// from `clock`, a failed job's line to `log`.
    virtual std::unique_ptr<LaunchedWindow> makePrintSelection(
        GraphHost& host, qnd::Clock& clock, std::function<void(const QString&)> log);
    /// The imagery viewer over `host`, which the window keeps.
    virtual std::unique_ptr<ImageViewerView> makeImageViewer(
        std::unique_ptr<ImageryViewerHost> host);
    /// Shows the alerts of the controller and the store.
    virtual AlertPresenter alertPresenter();
    /// Asks the questions nothing waits for (the first run's); by default through
    /// alertPresenter(), answered at once.
    virtual AlertAsker alertAsker();
};
