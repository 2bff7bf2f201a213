/*
 * Turns menu choices, window closes and the min/max check box into calls of the commands the
 * controller supplied. The constructor does the wiring: it connects the window's actions, adds the
 * menus to the log window if there is one, and hands the windows to MenuWindows with callbacks for
 * asking, quitting and closing. Commands are looked up when an action fires, and one that wasn't
 * given makes its item do nothing. The other methods mostly pass the controller's requests on to
 * the window, while updateWindowItems() disables the items of windows that aren't available.
 */
#include "core/windows/MainWindowWithMenus.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

#include "core/windows/LogWindow.h"
#include "core/windows/QNDMainWindow.h"

namespace {

/// Runs the command when it was given.
template <class F, class... A>
void call(const F& command, A... arguments) {
    // Commands are optional: an unset one is passed over, so the connections below needn't test
    // for it.
    if (command) command(arguments...);
}

}  // namespace

MainWindowWithMenus::MainWindowWithMenus(currentConditionsView& panel, LogWindow* logWindow,
                                         MainWindowCommands commands)
    : commands_(std::move(commands)), window_(std::make_unique<QNDMainWindow>(panel)) {
    QNDMainWindow* w = window_.get();
    // The window is the context object of these connections, so they end with it; the lambdas
    // reach commands_ through `this`, which therefore has to stay at the same address.
    QObject::connect(w->updateNowAction(), &QAction::triggered, w,
                     [this] { call(commands_.updateNow); });
    QObject::connect(w->quitAction(), &QAction::triggered, w, [this] { call(commands_.quit); });
    QObject::connect(w->showLogAction(), &QAction::triggered, w,
                     [this] { call(commands_.showLog); });
    QObject::connect(w->showGaugesAction(), &QAction::triggered, w,
                     [this] { call(commands_.showGauges); });
    QObject::connect(w->showStatsAction(), &QAction::triggered, w,
                     [this] { call(commands_.showStats); });
    QObject::connect(w->showGraphControlsAction(), &QAction::triggered, w,
                     [this] { call(commands_.showGraphControls); });
    QObject::connect(w->showVControllerAction(), &QAction::triggered, w,
                     [this] { call(commands_.showVController); });
    QObject::connect(w->showHControllerAction(), &QAction::triggered, w,
                     [this] { call(commands_.showHController); });
    QObject::connect(w->showFloaterAction(), &QAction::triggered, w,
                     [this] { call(commands_.showFloater); });
    QObject::connect(w->showRulesAction(), &QAction::triggered, w,
                     [this] { call(commands_.showRules); });
    QObject::connect(w->showPrefsAction(), &QAction::triggered, w,
                     [this] { call(commands_.showPrefs); });
    QObject::connect(w->showRulesTesterAction(), &QAction::triggered, w,
                     [this] { call(commands_.showRulesTester); });
    QObject::connect(w->showStationSettingsAction(), &QAction::triggered, w,
                     [this] { call(commands_.showHardwareSettings); });
    QObject::connect(w->configureCommsAction(), &QAction::triggered, w,
                     [this] { call(commands_.configureComms); });
    // The position in showGraphActions() is the row number sent to the controller, so the order of
    // that list has to match the graph rows: the third action sends 2.
    for (int row = 0; row < w->showGraphActions().size(); ++row) {
        QObject::connect(w->showGraphActions()[row], &QAction::triggered, w, [this, row] {
            if (commands_.showGraph) commands_.showGraph(row);
        });
    }
    // These actions carry the set's number in data(), so their order in the list doesn't matter;
    // an action without data would read as 0.
    for (QAction* save : w->saveWindowSetActions()) {
        QObject::connect(save, &QAction::triggered, w, [this, save] {
            if (commands_.saveWindowSet) commands_.saveWindowSet(save->data().toInt());
        });
    }
    for (QAction* restore : w->restoreWindowSetActions()) {
        QObject::connect(restore, &QAction::triggered, w, [this, restore] {
            if (commands_.restoreWindowSet) commands_.restoreWindowSet(restore->data().toInt());
        });
    }
    QObject::connect(w->restoreDefaultWindowSetAction(), &QAction::triggered, w,
                     [this] { call(commands_.restoreDefaultWindowSet); });
    // data() holds a LaunchedWindowId as an integer here, the same value that updateWindowItems()
    // reads to enable the item.
    for (QAction* item : w->launchedWindowActions()) {
        QObject::connect(item, &QAction::triggered, w, [this, item] {
            if (commands_.showWindow)
                commands_.showWindow(static_cast<LaunchedWindowId>(item->data().toInt()));
        });
    }
    QObject::connect(w->aboutAction(), &QAction::triggered, w,
                     [this] { call(commands_.showAboutBox); });
    QObject::connect(w->manualAction(), &QAction::triggered, w,
                     [this] { call(commands_.displayManual); });
    QObject::connect(w->releaseNotesAction(), &QAction::triggered, w,
                     [this] { call(commands_.displayReleaseNotes); });
    QObject::connect(w->licenseAction(), &QAction::triggered, w,
                     [this] { call(commands_.displayLicense); });
    QObject::connect(w->techManualAction(), &QAction::triggered, w,
                     [this] { call(commands_.displayTechManual); });
    QObject::connect(w->testArchiveAction(), &QAction::triggered, w,
                     [this] { call(commands_.debugGenArchive); });
    for (QAction* item : w->helpLinkActions()) {
        QObject::connect(item, &QAction::triggered, w, [this, item] {
            if (commands_.openHelpLink)
                commands_.openHelpLink(static_cast<HelpLink>(item->data().toInt()));
        });
    }
    // A window registered later (by a part that starts after the menus were made)
    // gets its item enabled the next time the menu opens.
    for (QAction* top : w->menuBar()->actions()) {
        if (QMenu* menu = top->menu())
            QObject::connect(menu, &QMenu::aboutToShow, w, [this] { updateWindowItems(); });
    }
    // Gives the items their first state, since no menu has opened yet.
    updateWindowItems();
    // The log window, often the only one open, carries the menus too.
    if (logWindow) w->addMenusTo(*logWindow);
    // The && makes a missing command answer false: without askQuitOrKeepRunning the first callback
    // returns false, and without `quitting` the program counts as not quitting.
    menuWindows_ = std::make_unique<MenuWindows>(
        [this] { return commands_.askQuitOrKeepRunning && commands_.askQuitOrKeepRunning(); },
        [this] { call(commands_.quit); },
        [this] { return commands_.quitting && commands_.quitting(); });
    menuWindows_->add(*w, [this] { call(commands_.gaugesClosed); });
    if (logWindow) menuWindows_->add(*logWindow, [this] { call(commands_.logClosed); });
    QObject::connect(w->gaugesResetMinMax(), &QCheckBox::toggled, w,
                     [this](bool checked) { call(commands_.gaugesResetMinMaxChanged, checked); });
}

// Members go in reverse order of declaration: menuWindows_ first, then window_, and commands_
// last, so the commands still exist while the window whose actions call them is taken down.
MainWindowWithMenus::~MainWindowWithMenus() = default;

void MainWindowWithMenus::show() {
    window_->show();
}

void MainWindowWithMenus::hide() {
    window_->hide();
}

void MainWindowWithMenus::raise() {
    window_->raise();
}

void MainWindowWithMenus::activate() {
    window_->activateWindow();
}

void MainWindowWithMenus::setStatusText(const QString& text) {
    window_->setStatusText(text);
}

void MainWindowWithMenus::setGaugesResetMinMax(bool checked) {
    // Blocks toggled() while the controller sets the box; otherwise the change would come back
    // through gaugesResetMinMaxChanged as if the user had made it.
    const QSignalBlocker quiet(window_->gaugesResetMinMax());
    window_->gaugesResetMinMax()->setChecked(checked);
}

void MainWindowWithMenus::fitToPanel() {
    window_->fitToPanel();
}

bool MainWindowWithMenus::anyMenuWindowShown() const {
    return menuWindows_->anyShown();
}

void MainWindowWithMenus::addToolToMenu(const QString& title, std::function<void()> chosen) {
    QAction* item = window_->toolMenu()->addAction(title);
    // The item is sender and context in one, so the connection and the `chosen` it owns last as
    // long as the item does.
    QObject::connect(item, &QAction::triggered, item, [chosen = std::move(chosen)] {
        if (chosen) chosen();
    });
}

void MainWindowWithMenus::updateWindowItems() {
    for (QAction* item : window_->launchedWindowActions()) {
        const auto id = static_cast<LaunchedWindowId>(item->data().toInt());
        // Without a windowAvailable command the items are disabled.
        item->setEnabled(commands_.windowAvailable && commands_.windowAvailable(id));
    }
}
