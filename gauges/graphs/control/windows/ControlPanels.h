#pragma once
// The two graph control panels, horizontal ("hControllerWin") and vertical
// ("vControllerWin"), one shown at a time and kept alike: what the user does on one
// is copied to the other, stored in the settings and reported to the program
// (ControlPanelActions). The program tells the panels the scroll buttons' enabling,
// the date and title to show, the status line and the lookups in progress.
//
// Switching layouts cross-fades the two windows from a timer of the clock service
// (the main thread stays free), and ends with the shown panel fully opaque and the
// other closed, its opacity put back for the next time it is shown.
//
// A typed date that cannot be read leaves the graphs where they are and says so in
// the status line.
//
// Thread-safety: main thread only.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "gauges/graphs/control/ControlPanelActions.h"
#include "gauges/graphs/control/windows/QNDControlPanel.h"
#include "gauges/keys/KeyHost.h"

class KeyViewWidget;

namespace qnd {
class Clock;
class Defaults;
class Timer;
}  // namespace qnd

class ControlPanels : public QObject {
    Q_OBJECT
public:
    /// The length of a switch between the layouts.
    static constexpr double kFade_s = 0.3;
    /// The time between two steps of the fade.
    static constexpr double kFadeStep_s = 1.0 / 60.0;

    /// `made` is handed each panel once, as it is made (the program keeps its frame).
    ControlPanels(ControlPanelActions& actions, KeyHost& keys, qnd::Defaults& defaults,
                  qnd::Clock& clock, std::function<void(QNDControlPanel&)> made = {});
    ~ControlPanels() override;

    /// The panels, created on first use.
    QNDControlPanel* horizontal();
    QNDControlPanel* vertical();
    /// A panel if it was created; null otherwise.
    QNDControlPanel* existing(QNDControlPanel::Layout layout) const;

    // Showing and hiding.
    void showHControlPanel();
    void showVControlPanel();
    void hideHControlPanel();
    void hideVControlPanel();
    /// Switch to the vertical or the horizontal layout with a cross-fade.
    void showVController();
    void showHController();
    /// True while a switch is fading.
    bool isFading() const { return static_cast<bool>(fadeTimer_); }
    /// The key to redraw: the vertical panel's, else the horizontal's (the vertical
    /// panel is made when neither exists).
    KeyViewWidget* getKeyView();

    // The controls set from the settings.
    void setUpGraphButtons();
    void set_graph_scale();
    void setUpFilterSlider();

    // What the program shows in both panels.
    void changeFwdButtonsStatus(bool enabled);
    void changeBackButtonsStatus(bool enabled);
    /// The date fields show `dateText`, the titles the present or the past.
    void showScrolledDate(const QString& dateText, bool historical);
    void setStatusText(const QString& text);
    /// The lookup indicator of a location (0..2).
    void setLookupBusy(int location, bool busy);
    void forceKeyRedraw();

    /// A date typed or handed over by the journal: both date fields show it; when it
    /// names a date the program takes the graphs there, otherwise the status line
    /// says why nothing moved. Returns whether it was read.
    bool viewDate(const QString& text);

    /// The slider stop of a `Scale`, and the `Scale` of a stop.
    static int stopForScale(int scale);
    static int scaleForStop(int stop);

private:
    QNDControlPanel* make(QNDControlPanel::Layout layout);
    QNDControlPanel* other(QNDControlPanel* panel) const;
    void showPanel(QNDControlPanel* panel);
    void switchTo(QNDControlPanel::Layout layout);
    void fadeStep();
    void finishFade();

    // The controls' actions.
    void scaleSliderIn(QNDControlPanel* panel);
    void externalFilterAction(QNDControlPanel* panel);
    void externalGraphButtonAction(QNDControlPanel* panel);
    void dateAction(QNDControlPanel* panel);
    void showFilterValue(float value);

    ControlPanelActions& actions_;
    KeyHost& keys_;
    qnd::Defaults& defaults_;
    qnd::Clock& clock_;
    std::function<void(QNDControlPanel&)> made_;
    std::unique_ptr<QNDControlPanel> h_;
    std::unique_ptr<QNDControlPanel> v_;

    std::shared_ptr<qnd::Timer> fadeTimer_;
    double fadeStart_s_ = 0.0;
    QNDControlPanel* fadeIn_ = nullptr;
    QNDControlPanel* fadeOut_ = nullptr;
};
