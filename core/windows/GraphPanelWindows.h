/*
 * Adapts the controller's graph panel interface to one ControlPanels object, which is built in the
 * constructor and receives each call unchanged. What this class adds is the callback given to that
 * object: for a panel handed to it, the callback picks a setting and an alignment by the panel's
 * layout and registers the panel with WindowFrameMemory.
 */
#pragma once
// The two graph control panels as the controller drives them. Each keeps its frame
// with the other windows' frames, under its own name.
//
// Thread-safety: widgets; main thread only.

#include "core/controller/ControllerWindows.h"
#include "gauges/graphs/control/windows/ControlPanels.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/windows/WindowFrameMemory.h"

class GraphPanelWindows final : public GraphPanelsView {
public:
    // `defaults` is captured by reference in the callback as well as passed on, so it has to
    // outlive any use panels_ makes of that callback.
    GraphPanelWindows(ControlPanelActions& actions, KeyHost& keys, qnd::Defaults& defaults,
                      qnd::Clock& clock)
        : panels_(actions, keys, defaults, clock, [&defaults](QNDControlPanel& panel) {
              // A horizontal panel gets hControllerWin with bottom centre, any other layout
              // vControllerWin with bottom left.
              const bool horizontal = panel.layout() == QNDControlPanel::Layout::Horizontal;
              WindowFrameMemory::keep(panel, panel.frameKey(), defaults,
                                      defaults.get(horizontal ? qnd::setting::hControllerWin
                                                              : qnd::setting::vControllerWin),
                                      horizontal ? Qt::AlignHCenter | Qt::AlignBottom
                                                 : Qt::AlignLeft | Qt::AlignBottom);
          }) {}

    void showHControlPanel() override { panels_.showHControlPanel(); }
    void showVControlPanel() override { panels_.showVControlPanel(); }
    void showHController() override { panels_.showHController(); }
    void showVController() override { panels_.showVController(); }
    void changeFwdButtonsStatus(bool enabled) override { panels_.changeFwdButtonsStatus(enabled); }
    void changeBackButtonsStatus(bool enabled) override {
        panels_.changeBackButtonsStatus(enabled);
    }
    void showScrolledDate(const QString& dateText, bool historical) override {
        panels_.showScrolledDate(dateText, historical);
    }
    // The interface returns nothing, so the result of viewDate() is dropped and the controller
    // doesn't learn it from here.
    void viewDate(const QString& text) override { static_cast<void>(panels_.viewDate(text)); }
    void setStatusText(const QString& text) override { panels_.setStatusText(text); }
    void setLookupBusy(int location, bool busy) override { panels_.setLookupBusy(location, busy); }
    void forceKeyRedraw() override { panels_.forceKeyRedraw(); }

    ControlPanels& panels() { return panels_; }

private:
    ControlPanels panels_;
};
