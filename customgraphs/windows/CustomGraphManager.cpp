/*
 * Keeps the menus, the editor windows and the web pictures in step with the store's list of
 * graphs. The constructor makes only the fixed menu items; start() must follow to add the stored
 * graphs and their windows. Menu items carry a graph's id, and a click looks the window up by it.
 * Creating, deleting and renaming change the store and then rebuild the graph items from it. The
 * list of web pictures is shared with the page thread, so it is changed and searched under
 * webMutex_.
 */
#include "customgraphs/windows/CustomGraphManager.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "customgraphs/view/windows/CustomGraphViewWidget.h"
#include "customgraphs/windows/CustomGraphWindow.h"

namespace customgraphs {

CustomGraphManager::CustomGraphManager(QMenu& menu, CustomGraphStore& store,
                                       const ChannelList* channels, CustomGraphHost* host,
                                       AlertPresenter alerts, LogSink log, Options options)
    : menu_(menu),
      store_(store),
      channels_(channels),
      host_(host),
      alerts_(std::move(alerts)),
      log_(std::move(log)),
      options_(options) {
    // The three fixed items; the graphs follow from position 3.
    menu_.clear();
    newAction_ = menu_.addAction(tr("New Custom Graph"));
    connect(newAction_, &QAction::triggered, this, [this] { createCustomGraph(); });
    deleteMenu_ = menu_.addMenu(tr("Delete"));
    menu_.addSeparator();
    // Nothing can be deleted until setupCustomGraphsMenu finds a graph.
    deleteMenu_->menuAction()->setEnabled(false);
}

CustomGraphManager::~CustomGraphManager() {
    {
        std::lock_guard lock(webMutex_);
        webPictures_.clear();
    }
    // The windows refer back to this manager, so they go while its other members still exist.
    windows_.clear();
}

void CustomGraphManager::log(const QString& line) const {
    if (log_) log_(line);
}

QString CustomGraphManager::menuTitle(const QString& name) {
    QString title = name;
    // "R&D" becomes "R&&D", which a menu shows as "R&D".
    return title.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void CustomGraphManager::start() {
    setupCustomGraphsMenu();
    store_.setLoadingWindows(true);
    for (const CustomGraphRecord& record : store_.graphs()) createGraphWindow(record);
    store_.setLoadingWindows(false);
    // The store has logged it; the user hears of it once the windows are there.
    const qnd::Status& status = store_.startupStatus();
    if (!status.ok() && alerts_) {
        alerts_(AlertRequest{
            AlertRequest::Style::Critical, tr("Custom Graphs"), status.message(), {tr("OK")}});
    }
}

void CustomGraphManager::setupCustomGraphsMenu() {
    const QList<QAction*> items = menu_.actions();
    for (qsizetype i = 3; i < items.size(); ++i) {
        menu_.removeAction(items[i]);
        // removeAction only takes the item off the menu; the action itself still has to be
        // deleted.
        delete items[i];
    }
    deleteMenu_->clear();
    for (const CustomGraphRecord& record : store_.graphs()) {
        // The id is copied into the items because `record` ends with the loop, and positions shift
        // when a graph is deleted.
        const qint64 id = record.unique_id;
        QAction* show = menu_.addAction(menuTitle(record.graph_name));
        connect(show, &QAction::triggered, this, [this, id] { showCustomGraph(id); });
        QAction* remove = deleteMenu_->addAction(menuTitle(record.graph_name));
        connect(remove, &QAction::triggered, this, [this, id] { deleteCustomGraph(id); });
    }
    deleteMenu_->menuAction()->setEnabled(!deleteMenu_->actions().isEmpty());
}

void CustomGraphManager::createGraphWindow(const CustomGraphRecord& record) {
    auto window = std::make_unique<CustomGraphWindow>(record, *this);
    {
        std::lock_guard lock(webMutex_);
        // The entry and the window share the picture, so the page thread needs only this list, not
        // the window.
        webPictures_.push_back({window->webTagString(), window->webPicture()});
    }
    windows_.push_back(std::move(window));
}

void CustomGraphManager::createCustomGraph() {
    const CustomGraphRecord record = store_.createGraph();
    setupCustomGraphsMenu();
    createGraphWindow(record);
}

CustomGraphWindow* CustomGraphManager::window(qint64 id) const {
    for (const auto& window : windows_)
        if (window->uniqueId() == id) return window.get();
    return nullptr;
}

void CustomGraphManager::showCustomGraph(qint64 id) {
    CustomGraphWindow* editor = window(id);
    if (!editor) return;
    (void)store_.updateWindowOpen(true, id);
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void CustomGraphManager::deleteCustomGraph(qint64 id) {
    const CustomGraphRecord* record = store_.findGraph(id);
    CustomGraphWindow* editor = window(id);
    if (!record || !editor) return;
    // The name goes on the second line: a message box takes a text for rich text by
    // what comes before its first line break, so a name such as "<b>x</b>" still
    // shows as typed.
    AlertRequest request{
        AlertRequest::Style::Critical,
        tr("Delete Custom Graph"),
        tr("The graph, its window and its web picture will be removed.\nDelete the custom "
           "graph \"%1\"?")
            .arg(record->graph_name),
        {tr("Cancel"), tr("OK")}};
    // Button 0 is Cancel and 1 is OK; without a presenter nobody can agree, so nothing is deleted.
    if (!alerts_ || !alerts_(request).is(1)) return;

    editor->close();
    {
        std::lock_guard lock(webMutex_);
        // The picture goes while `editor` still exists to compare with; a page thread that has
        // already copied the pointer keeps its picture.
        std::erase_if(webPictures_,
                      [&](const WebEntry& entry) { return entry.picture == editor->webPicture(); });
    }
    std::erase_if(windows_, [&](const auto& window) { return window.get() == editor; });
    // The record goes last, as closing the window still writes to it.
    if (!store_.deleteGraph(id)) log(tr("The custom graph %1 could not be deleted.").arg(id));
    setupCustomGraphsMenu();
}

bool CustomGraphManager::updateWindowName(const QString& name, qint64 id) {
    // The menus take their titles from the store, so a refused name leaves them as they are.
    if (!store_.updateWindowName(name, id)) return false;
    setupCustomGraphsMenu();
    return true;
}

void CustomGraphManager::forceRedraw() {
    for (const auto& window : windows_) window->redrawNow();
}

void CustomGraphManager::setScrollIndex(int index) {
    for (const auto& window : windows_) {
        const int type = window->view().type();
        // Type 3 still follows; the anchored types 4 to 7 and the bars 8 to 10 do not.
        if (type >= 0 && type <= 3) window->view().setScrollIndex(index);
    }
}

void CustomGraphManager::shutDown() {
    store_.setShuttingDown(true);
}

QByteArray CustomGraphManager::getAsJpeg(const QString& tag) const {
    std::shared_ptr<CustomGraphWebPicture> picture;
    {
        std::lock_guard lock(webMutex_);
        const auto found = std::find_if(webPictures_.begin(), webPictures_.end(),
                                        [&](const WebEntry& entry) { return entry.tag == tag; });
        if (found == webPictures_.end()) return {};
        // The copied pointer keeps the picture alive after the lock is released, so a slow drawing
        // does not hold up a graph being created or deleted.
        picture = found->picture;
    }
    return picture->getAsJpeg();
}

}  // namespace customgraphs
