/*
 * Lays the gauge panel, check box and status label into a fixed-size window and fills the menu bar
 * once, in the constructor. Window-set, kept-window and help-link actions are also collected in
 * lists and carry an int as data, so that a handler can tell them apart; no action is connected
 * here. MenuWindows works separately as an event filter: it sees the close events of the windows
 * given to add() and decides from the others' visibility whether to let a close through, or to ask
 * and perhaps quit.
 */
#include "core/windows/QNDMainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/controller/GraphWindowSets.h"
#include "core/controller/HelpLinks.h"
#include "core/controller/LaunchedWindow.h"
#include "gauges/panel/GaugePanelWidget.h"

// The gauges, check box and label are created without a parent; adding them to the layout and the
// status bar gives them one, and the window then deletes them with its other children.
QNDMainWindow::QNDMainWindow(currentConditionsView& panel, QWidget* parent)
    : QMainWindow(parent),
      gauges_(new GaugePanelWidget(panel)),
      resetMinMax_(new QCheckBox(tr("Reset gauges' min/max at midnight"))),
      status_(new QLabel) {
    setWindowTitle(QStringLiteral("QND"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gauges_);
    layout->addWidget(resetMinMax_);
    setCentralWidget(central);
    statusBar()->addWidget(status_, 1);
    // The window is as big as the panel, and follows it when the solar gauges come
    // and go.
    QMainWindow::layout()->setSizeConstraint(QLayout::SetFixedSize);

    // An item of a kept window: disabled until the program has that window.
    const auto launched = [this](QMenu* menu, const QString& title, LaunchedWindowId id) {
        QAction* action = menu->addAction(title);
        action->setData(static_cast<int>(id));
        action->setEnabled(false);
        launchedWindow_.append(action);
        return action;
    };

    QMenu* file = menuBar()->addMenu(tr("&File"));
    updateNow_ = file->addAction(tr("Update Now"));
    file->addSeparator();
    launched(file, tr("Print..."), LaunchedWindowId::PrintSelection)
        ->setShortcut(QKeySequence::Print);
    file->addSeparator();
    showPrefs_ = file->addAction(tr("Preferences..."));
    showPrefs_->setShortcut(QKeySequence::Preferences);
    showStationSettings_ = file->addAction(tr("Station Settings..."));
    configureComms_ = file->addAction(tr("Configure Comms..."));
    file->addSeparator();
    quit_ = file->addAction(tr("Quit QND"));
    quit_->setShortcut(QKeySequence::Quit);

    QMenu* window = menuBar()->addMenu(tr("&Window"));
    showGauges_ = window->addAction(tr("Current Conditions"));
    showStats_ = window->addAction(tr("Statistics"));
    showLog_ = window->addAction(tr("Log"));
    launched(window, tr("Data Viewer"), LaunchedWindowId::DataViewer);
    launched(window, tr("Database Management"), LaunchedWindowId::DBManagement);
    launched(window, tr("Data Export"), LaunchedWindowId::DataExport);
    launched(window, tr("Journal"), LaunchedWindowId::Journal);
    launched(window, tr("Imagery Viewer"), LaunchedWindowId::ImageViewer);
    launched(window, tr("Live Web Cam"), LaunchedWindowId::WebCam);
    window->addSeparator();
    showRules_ = window->addAction(tr("Custom Alerts"));
    showRulesTester_ = window->addAction(tr("Custom Alert Tester"));
    window->addSeparator();
    // The graph windows in the window sets' order, and the sets with their tags.
    QMenu* graphs = window->addMenu(tr("Graphs"));
    // An action's index in showGraph_ equals its row's index in graphWindowRows(), so the list
    // position identifies the graph. The titles are looked up under the "GraphWindows" context,
    // not this class's as tr() would do.
    for (const GraphWindowRow& row : graphWindowRows())
        showGraph_.append(
            graphs->addAction(QCoreApplication::translate("GraphWindows", row.title)));
    showGraphControls_ = window->addAction(tr("Graph Controls"));
    showVController_ = window->addAction(tr("Vertical Graph Controls"));
    showHController_ = window->addAction(tr("Horizontal Graph Controls"));
    showFloater_ = window->addAction(tr("Floating Picture"));
    QMenu* sets = window->addMenu(tr("Window Sets"));
    // Tags start at 1 while list positions start at 0: tag 3 sits at index 2 of saveWindowSet_, so
    // a handler should read data() rather than the position.
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* save = sets->addAction(tr("Save Window Set %1").arg(tag));
        save->setData(tag);
        saveWindowSet_.append(save);
    }
    sets->addSeparator();
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* restore = sets->addAction(tr("Restore Window Set %1").arg(tag));
        restore->setData(tag);
        restoreWindowSet_.append(restore);
    }
    sets->addSeparator();
    restoreDefaultWindowSet_ = sets->addAction(tr("Restore Factory Window Set"));

    customGraphs_ = menuBar()->addMenu(tr("Custom Graphs"));
    tools_ = menuBar()->addMenu(tr("Tools"));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    about_ = help->addAction(tr("About QND"));
    manual_ = help->addAction(tr("QND User Manual"));
    techManual_ = help->addAction(tr("QND Technical Manual"));
    releaseNotes_ = help->addAction(tr("Release Notes"));
    license_ = help->addAction(tr("License"));
    help->addSeparator();
    const auto link = [this, help](const QString& title, HelpLink which) {
        QAction* action = help->addAction(title);
        action->setData(static_cast<int>(which));
        helpLinks_.append(action);
    };
    link(tr("Quillmoor Web Site"), HelpLink::MakerHome);
    link(tr("QND Weather Sites Directory"), HelpLink::SitesDirectory);
    link(tr("Quillmoor Forums"), HelpLink::Forums);
    link(tr("QND Web Page"), HelpLink::ProductPage);
    help->addSeparator();
    link(tr("Report a Problem..."), HelpLink::ReportProblem);
    help->addSeparator();
    testArchive_ = help->addAction(tr("Generate Test Data..."));
}

QNDMainWindow::~QNDMainWindow() = default;

void QNDMainWindow::setStatusText(const QString& text) {
    status_->setText(text);
}

QString QNDMainWindow::statusText() const {
    return status_->text();
}

void QNDMainWindow::fitToPanel() {
    // Tells the layout that the panel's size hint may have changed; adjustSize() then works from
    // the new hint rather than a cached one.
    gauges_->updateGeometry();
    adjustSize();
}

QMenuBar* QNDMainWindow::addMenusTo(QWidget& window) const {
    auto* bar = new QMenuBar(&window);
    // The same menus, not copies: what other parts add to them shows in both.
    bar->addActions(menuBar()->actions());
    if (window.layout()) window.layout()->setMenuBar(bar);
    return bar;
}

// ---- MenuWindows ----

MenuWindows::MenuWindows(std::function<bool()> askQuit, std::function<void()> quit,
                         std::function<bool()> quitting, QObject* parent)
    : QObject(parent),
      askQuit_(std::move(askQuit)),
      quit_(std::move(quit)),
      quitting_(std::move(quitting)) {}

MenuWindows::~MenuWindows() = default;

void MenuWindows::add(QWidget& window, std::function<void()> closedByUser) {
    windows_.push_back(&window);
    if (closedByUser) closedByUser_.insert(&window, std::move(closedByUser));
    window.installEventFilter(this);
    // By the time destroyed arrives the window is being torn down, so the slot only compares its
    // address and calls nothing on it. Passing `this` as context drops the connection if this
    // object goes first.
    connect(&window, &QObject::destroyed, this, [this, gone = static_cast<QObject*>(&window)] {
        std::erase_if(windows_, [gone](const QWidget* w) { return w == gone; });
        closedByUser_.remove(gone);
    });
}

bool MenuWindows::anyShown() const {
    return std::any_of(windows_.begin(), windows_.end(),
                       [](const QWidget* window) { return window->isVisible(); });
}

bool MenuWindows::eventFilter(QObject* watched, QEvent* event) {
    // A close() called from code sends the same event and is handled like the user's; hide() sends
    // none. Returning false passes the event on to the window. An empty quitting_ counts as not
    // quitting.
    if (event->type() != QEvent::Close || (quitting_ && quitting_())) return false;
    // The user's close: the next start leaves the window closed.
    const auto closed = [this, watched] {
        if (const auto it = closedByUser_.constFind(watched); it != closedByUser_.cend()) (*it)();
        return false;
    };
    // The watched window is normally still visible while its Close event is handled, so it has to
    // be skipped. With the main and log windows shown, closing the log finds the main window and
    // goes ahead; closing the main window next finds none and reaches the question.
    for (const QWidget* window : windows_) {
        if (window != watched && window->isVisible()) return closed();
    }
    if (!askQuit_ || !askQuit_()) return closed();  // kept running: the window closes
    // The window stays while the program quits.
    event->ignore();
    if (quit_) quit_();
    // Close events start out accepted, so returning true alone would still let the window close;
    // with the event ignored as well, close() leaves it open, and its own closeEvent() is not
    // called.
    return true;
}
