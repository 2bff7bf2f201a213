#pragma once
// The main window: the current-conditions gauge panel with the gauges' midnight
// reset check box, the status field (version and build, and passing messages), and
// the menus of the program. The actions are connected by the controller; menus
// that other parts fill (custom graphs, plug-in tools) start empty.
//
// The window takes the panel's size, and follows it when the solar gauges widen the
// panel. Closing the window hides it; the program quits only through Quit.
//
// Thread-safety: a widget; main thread only.

#include <QMainWindow>

class GaugePanelWidget;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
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
    QMenu* customGraphsMenu() const { return customGraphs_; }
    QMenu* toolMenu() const { return tools_; }
    QCheckBox* gaugesResetMinMax() const { return resetMinMax_; }

    void setStatusText(const QString& text);
    QString statusText() const;
    /// Fits the window to the panel after it grew or shrank for the solar gauges.
    void fitToPanel();

private:
    GaugePanelWidget* gauges_;
    QCheckBox* resetMinMax_;
    QLabel* status_;
    QAction* updateNow_;
    QAction* quit_;
    QAction* showLog_;
    QAction* showGauges_;
    QMenu* customGraphs_;
    QMenu* tools_;
};
