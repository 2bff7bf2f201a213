#pragma once
// The main window: the current-conditions gauge panel with the gauges' midnight
// reset check box, the status field (version and build, and passing messages), and
// the menus of the program. The actions are connected by the controller; menus
// that other parts fill (custom graphs, plug-in tools) start empty.
//
// The window takes the panel's size, and follows it when the solar gauges widen the
// panel. Closing the window hides it; the program quits only through Quit.
//
// A Linux desktop has no menu bar of its own: the menus are reachable only through
// a window that carries them. The same menus are put on the log window
// (addMenusTo), and MenuWindows keeps one of those windows within reach.
//
// Thread-safety: widgets; main thread only.

#include <QHash>
#include <QMainWindow>
#include <QObject>
#include <functional>
#include <vector>

class GaugePanelWidget;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class currentConditionsView;

class QNDMainWindow final : public QMainWindow {
    Q_OBJECT
public:
    /// `panel` must outlive the window.
    explicit QNDMainWindow(currentConditionsView& panel, QWidget* parent = nullptr);
    ~QNDMainWindow() override;

    QAction* updateNowAction() const { return updateNow_; }
    QAction* quitAction() const { return quit_; }
    QAction* showLogAction() const { return showLog_; }
    QAction* showGaugesAction() const { return showGauges_; }
    QAction* showStatsAction() const { return showStats_; }
    QAction* showGraphControlsAction() const { return showGraphControls_; }
    QAction* showVControllerAction() const { return showVController_; }
    QAction* showHControllerAction() const { return showHController_; }
    QAction* showFloaterAction() const { return showFloater_; }
    QAction* showRulesAction() const { return showRules_; }
    QAction* showPrefsAction() const { return showPrefs_; }
    QAction* showRulesTesterAction() const { return showRulesTester_; }
    /// The active station driver's own settings window, and the station set-up again.
    QAction* showStationSettingsAction() const { return showStationSettings_; }
    QAction* configureCommsAction() const { return configureComms_; }
    /// The graph windows' items in the window sets' order.
    const QList<QAction*>& showGraphActions() const { return showGraph_; }
    /// The set items; each carries its tag (1-5) as its data.
    const QList<QAction*>& saveWindowSetActions() const { return saveWindowSet_; }
    const QList<QAction*>& restoreWindowSetActions() const { return restoreWindowSet_; }
    QAction* restoreDefaultWindowSetAction() const { return restoreDefaultWindowSet_; }
    /// The items of the kept windows (data viewer, journal, print...); each carries
    /// its LaunchedWindowId as an int in its data.
    const QList<QAction*>& launchedWindowActions() const { return launchedWindow_; }
    QAction* aboutAction() const { return about_; }
    QAction* manualAction() const { return manual_; }
    /// The shipped documents and the test data, as the controller's commands name them.
    QAction* releaseNotesAction() const { return releaseNotes_; }
    QAction* licenseAction() const { return license_; }
    QAction* techManualAction() const { return techManual_; }
    QAction* testArchiveAction() const { return testArchive_; }
    /// The help links; each carries its HelpLink as an int in its data.
    const QList<QAction*>& helpLinkActions() const { return helpLinks_; }
    QMenu* customGraphsMenu() const { return customGraphs_; }
    QMenu* toolMenu() const { return tools_; }
    QCheckBox* gaugesResetMinMax() const { return resetMinMax_; }

    void setStatusText(const QString& text);
    QString statusText() const;
    /// Fits the window to the panel after it grew or shrank for the solar gauges.
    void fitToPanel();
    /// Puts this window's menus on the top of `window` (which must have a layout);
    /// they act as they do here.
    QMenuBar* addMenusTo(QWidget& window) const;

private:
    GaugePanelWidget* gauges_;
    QCheckBox* resetMinMax_;
    QLabel* status_;
    QAction* updateNow_;
    QAction* quit_;
    QAction* showLog_;
    QAction* showGauges_;
    QAction* showStats_;
    QAction* showGraphControls_;
    QAction* showVController_;
    QAction* showHController_;
    QAction* showFloater_;
    QAction* showRules_;
    QAction* showPrefs_;
    QAction* showRulesTester_;
    QAction* showStationSettings_;
    QAction* configureComms_;
    QList<QAction*> showGraph_;
    QList<QAction*> saveWindowSet_;
    QList<QAction*> restoreWindowSet_;
    QAction* restoreDefaultWindowSet_;
    QList<QAction*> launchedWindow_;
    QAction* about_;
    QAction* manual_;
    QAction* releaseNotes_;
    QAction* license_;
    QAction* techManual_;
    QAction* testArchive_;
    QList<QAction*> helpLinks_;
    QMenu* customGraphs_;
    QMenu* tools_;
};

/// The windows that carry the menus. Closing the last of them that is shown would
/// leave the program running with no way to its menus: it asks first whether to
/// quit or to keep running in the background (starting QND2 again brings a window
/// back).
class MenuWindows final : public QObject {
    Q_OBJECT
public:
    /// `askQuit` asks the question and answers true for quit; `quit` runs the
    /// program's quit; `quitting` is true once it runs (the application then closes
    /// every window on its way out, and they close without a question).
    MenuWindows(std::function<bool()> askQuit, std::function<void()> quit,
                std::function<bool()> quitting, QObject* parent = nullptr);
    ~MenuWindows() override;

    /// Watches `window`'s closing, for as long as it lives; `closedByUser` runs when
    /// the user's close goes ahead (not when it quits the program).
    void add(QWidget& window, std::function<void()> closedByUser = {});
    /// True when one of the windows is shown.
    bool anyShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> askQuit_;
    std::function<void()> quit_;
    std::function<bool()> quitting_;
    std::vector<QWidget*> windows_;  // until each is destroyed
    QHash<const QObject*, std::function<void()>> closedByUser_;
};
