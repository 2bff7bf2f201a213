/*
 * Answers null from each maker without touching its arguments, so a controller built on this base
 * has no window objects and must test what it gets. Alerts are the exception: alertPresenter()
 * returns a working function that prints the alert and picks the first button, and alertAsker() is
 * built on top of it. A derived factory overrides just the makers it can serve, and the rest keep
 * answering null. Nothing is stored here, so the calls need no order among themselves.
 */
#include "core/controller/WindowFactory.h"

#include <cstdio>

#include "core/stationhost/HistoryDownloadProgress.h"
#include "core/stationhost/StationCommsFailure.h"
#include "gauges/extras/Aux_UI.h"
#include "publish/update/UpdateCheck.h"

std::unique_ptr<LogWindowView> WindowFactory::makeLogWindow() {
    return nullptr;
}

std::unique_ptr<BootWindowView> WindowFactory::makeBootWindow() {
    return nullptr;
}

std::unique_ptr<QuitWindowView> WindowFactory::makeQuitWindow() {
    return nullptr;
}

std::unique_ptr<HistoryProgressView> WindowFactory::makeProgressWindow(const QString&) {
    return nullptr;
}

std::unique_ptr<CommsFailureWindow> WindowFactory::makeCommsFailureWindow() {
    return nullptr;
}

// Null for the screen panel and the web panel alike. makeMainWindow() takes its panel by
// reference, so a caller must test this result before it can go on to ask for a main window.
std::unique_ptr<GaugePanelView> WindowFactory::makeGaugePanel(bool) {
    return nullptr;
}

std::unique_ptr<MainWindowView> WindowFactory::makeMainWindow(GaugePanelView&, LogWindowView*,
                                                              MainWindowCommands) {
    return nullptr;
}

std::unique_ptr<StatsWindowView> WindowFactory::makeStatsWindow(StatsManager&, StatsHost&,
                                                                std::function<void()>) {
    return nullptr;
}

std::unique_ptr<GraphWindowsView> WindowFactory::makeGraphWindows(GraphHost&,
                                                                  std::function<void(int)>) {
    return nullptr;
}

std::unique_ptr<GraphPanelsView> WindowFactory::makeGraphPanels(ControlPanelActions&, KeyHost&,
                                                                qnd::Clock&) {
    return nullptr;
}

std::unique_ptr<FloaterWindowView> WindowFactory::makeFloater(ExtrasHost&, qnd::Clock&) {
    return nullptr;
}

std::unique_ptr<DockIconSink> WindowFactory::makeDockIconSink(std::function<void(const QString&)>) {
    return nullptr;
}

std::unique_ptr<CustomGraphsView> WindowFactory::makeCustomGraphs(
    customgraphs::CustomGraphStore&, const customgraphs::ChannelList&, CustomGraphHost&,
    AlertPresenter, std::function<void(const QString&)>) {
    return nullptr;
}

// UpdateCheckSchedule accepts this null and puts its own notice, which shows nothing, in its
// place, so an update check can still run.
std::unique_ptr<qnd::publish::update::UpdateNotice> WindowFactory::makeUpdateWindow(
    std::function<QString()>, std::function<void(const QString&)>) {
    return nullptr;
}

std::unique_ptr<PrefsWindowView> WindowFactory::makePrefsWindow(
    ControllerPrefsHosts&, MailService*, qnd::Clock&, std::function<void(const QString&)>) {
    return nullptr;
}

std::unique_ptr<LocationBrowserView> WindowFactory::makeLocationBrowser(LocationBrowserClient&) {
    return nullptr;
}

std::unique_ptr<AboutBoxView> WindowFactory::makeAboutBox() {
    return nullptr;
}

std::unique_ptr<VideoPreviewView> WindowFactory::makeVideoPreviewWindow(
    qnd::webcam::QNDVideoController&) {
    return nullptr;
}

std::unique_ptr<JournalView> WindowFactory::makeJournal(JournalModel&, qnd::Clock&,
                                                        std::function<void(const QString&)>) {
    return nullptr;
}

std::unique_ptr<DataExportView> WindowFactory::makeDataExport(dataexport::DataExporter&,
                                                              qnd::Clock&) {
    return nullptr;
}

// The host comes by value, so ownership passes to this call and the host is destroyed with the
// parameter although no viewer was made. A caller must not keep a raw pointer to it.
std::unique_ptr<ImageViewerView> WindowFactory::makeImageViewer(
    std::unique_ptr<ImageryViewerHost>) {
    return nullptr;
}

std::unique_ptr<DocumentWindowView> WindowFactory::makeDocumentWindow(const QString&) {
    return nullptr;
}

std::unique_ptr<DataViewerView> WindowFactory::makeDataViewer(QNDDataManager&,
                                                              std::function<void(const QString&)>,
                                                              std::function<void()>,
                                                              std::function<void(int, int)>) {
    return nullptr;
}

// As a maker registered with WindowLaunchers, a null result is not remembered as made: the
// launcher writes no log line and asks again at the next request.
std::unique_ptr<LaunchedWindow> WindowFactory::makeDBManagement() {
    return nullptr;
}

std::unique_ptr<LaunchedWindow> WindowFactory::makePrintSelection(
    GraphHost&, qnd::Clock&, std::function<void(const QString&)>) {
    return nullptr;
}

std::unique_ptr<RuleWindowsView> WindowFactory::makeRuleWindows(TovrinRulesController&, AlertHost&,
                                                                RuleTestSender&) {
    return nullptr;
}

std::unique_ptr<CommsSetupView> WindowFactory::makeCommsSetupWindow(StationPlugInManager&,
                                                                    std::function<void()>,
                                                                    std::function<void()>) {
    return nullptr;
}

// The returned function captures nothing, so it may be kept and called after this factory is gone.
AlertPresenter WindowFactory::alertPresenter() {
    return [](const AlertRequest& alert) {
        // Nobody could answer: the alert goes where it can be read, with its default.
        const QString answer =
            alert.buttons.isEmpty() ? QStringLiteral("OK") : alert.buttons.first();
        // The printed answer must agree with the index returned below. With the buttons "Retry"
        // and "Quit" it prints "Answered: Retry" and returns 0, the index of "Retry"; with no
        // buttons it prints "OK" and still returns 0.
        std::fprintf(stderr, "QND alert (no window to show it): %s\n%s\nAnswered: %s\n",
                     qPrintable(alert.title), qPrintable(alert.text), qPrintable(answer));
        return 0;
    };
}

// alertPresenter() is virtual, so a factory that overrides just that one has its questions asked
// through its own presenter too.
AlertAsker WindowFactory::alertAsker() {
    return askThrough(alertPresenter());
}
