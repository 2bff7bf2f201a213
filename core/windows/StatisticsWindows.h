#pragma once
// The statistics window and its query dialog (store/windows) as the controller
// drives them: made together, the dialog opened from the window's Query button.
//
// Thread-safety: widgets; main thread only.

#include <functional>
#include <memory>

#include "core/controller/ControllerWindows.h"

class QueryDialog;
class StatsHost;
class StatsManager;
class StatsWindow;

namespace qnd {
class Defaults;
}

class StatisticsWindows final : public StatsWindowView {
public:
    /// `stats` and `host` must outlive this object.
    StatisticsWindows(StatsManager& stats, StatsHost& host, qnd::Defaults& settings,
                      std::function<void()> requestStatsString);
    ~StatisticsWindows() override;

    StatsWindow& window() { return *window_; }
    QueryDialog& queryDialog() { return *queryDialog_; }

    // StatsWindowView
    void bringForward() override;
    void show() override;
    void raise() override;
    bool isShown() const override;
    void doStats() override;
    void displayStatsString(const QString& text) override;

private:
    std::unique_ptr<StatsWindow> window_;
    std::unique_ptr<QueryDialog> queryDialog_;
};
