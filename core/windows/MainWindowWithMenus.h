#pragma once
// The main window as the controller drives it: the QNDMainWindow around the
// on-screen gauge panel, its actions and check box connected to the commands the
// controller gave, its menus also put on the log window, and the MenuWindows that
// keep one of the two within reach.
//
// Thread-safety: widgets; main thread only.

#include <memory>

#include "core/controller/ControllerWindows.h"

class LogWindow;
class MenuWindows;
class QNDMainWindow;
class currentConditionsView;

class MainWindowWithMenus final : public MainWindowView {
public:
    /// `panel` must outlive the window; `logWindow` (may be null) carries the menus too
    /// and must outlive this object.
    MainWindowWithMenus(currentConditionsView& panel, LogWindow* logWindow,
                        MainWindowCommands commands);
    ~MainWindowWithMenus() override;

    QNDMainWindow& window() { return *window_; }
    MenuWindows& menuWindows() { return *menuWindows_; }

    // MainWindowView
    void show() override;
    void hide() override;
    void raise() override;
    void activate() override;
    void setStatusText(const QString& text) override;
    void setGaugesResetMinMax(bool checked) override;
    void fitToPanel() override;
    bool anyMenuWindowShown() const override;
    void addToolToMenu(const QString& title, std::function<void()> chosen) override;

    /// The kept windows' items enabled for the windows the program has (also done
    /// each time a menu opens).
    void updateWindowItems();

private:
    MainWindowCommands commands_;
    std::unique_ptr<QNDMainWindow> window_;
    std::unique_ptr<MenuWindows> menuWindows_;
};
