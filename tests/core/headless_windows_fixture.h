#pragma once
// A window factory that makes no widget at all: the controller's windows as plain
// objects that record what they were asked (the log's text, the status text,
// whether the main window is shown). With it a controller shows that it reaches its
// windows through their interfaces only.

#include <QString>
#include <QStringList>
#include <memory>

#include "core/controller/WindowFactory.h"

namespace controller_test {

class HeadlessWindows final : public WindowFactory {
public:
    /// What the windows were asked, kept here (the controller owns the windows).
    struct Seen {
        QString logText;
        QString statusText;
        bool mainShown = false;
        bool bootShown = false;
        int setupWindowOpened = 0;
        int statsWindowsMade = 0;
        int statsBroughtForward = 0;
        int statsRecomputed = 0;
    };

    std::unique_ptr<LogWindowView> makeLogWindow() override;
    std::unique_ptr<BootWindowView> makeBootWindow() override;
    std::unique_ptr<GaugePanelView> makeGaugePanel(bool forWeb) override;
    std::unique_ptr<MainWindowView> makeMainWindow(GaugePanelView& screenPanel,
                                                   LogWindowView* logWindow,
                                                   MainWindowCommands commands) override;
    std::unique_ptr<CommsSetupView> makeCommsSetupWindow(StationPlugInManager& station,
                                                         std::function<void()> confirmed,
                                                         std::function<void()> quit) override;
    std::unique_ptr<StatsWindowView> makeStatsWindow(
        StatsManager& stats, StatsHost& host, std::function<void()> requestStatsString) override;

    Seen seen;
};

}  // namespace controller_test
