#pragma once
// The custom graphs while the program runs: the Custom Graphs menu and its Delete
// submenu, one editor window per graph (matched to its record by unique_id, never by
// position), and the web pictures the custom web pages ask for by web tag.
//
// Thread-safety: main thread, except getAsJpeg(), which the custom web pages thread
// calls. It finds the graph's web picture under the manager's lock, keeps it alive by
// shared ownership, and draws from a copy of its settings; so a graph created, edited
// or deleted on the main thread meanwhile is never half seen nor freed under it.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/runtime/ControllerAlerts.h"
#include "customgraphs/CustomGraphStore.h"
#include "customgraphs/SeriesLists.h"
#include "customgraphs/view/CustomGraphHost.h"
#include "customgraphs/windows/CustomGraphWebPicture.h"

class QMenu;
class QAction;

namespace customgraphs {

class CustomGraphWindow;

class CustomGraphManager : public QObject {
public:
    using LogSink = std::function<void(const QString&)>;

    struct Options {
        /// How long the window frame takes to follow the controls box; 0 at once.
        int frameAnimationMs = 200;
        /// The quiet time after the last resize that counts as the end of a live resize.
        int resizeQuietMs = 300;
    };

    /// `menu` (the main window's Custom Graphs menu), `store`, `channels` (may be null:
    /// no station) and `host` outlive the manager. The menu's items are the manager's.
    CustomGraphManager(QMenu& menu, CustomGraphStore& store, const ChannelList* channels,
                       CustomGraphHost* host, AlertPresenter alerts, LogSink log, Options options);
    CustomGraphManager(QMenu& menu, CustomGraphStore& store, const ChannelList* channels,
                       CustomGraphHost* host, AlertPresenter alerts, LogSink log)
        : CustomGraphManager(menu, store, channels, host, std::move(alerts), std::move(log),
                             Options{}) {}
    ~CustomGraphManager() override;

    /// Builds the menus, opens the stored graphs' windows (their stored frames are not
    /// written back), then tells the user when the graphs file could not be read.
    void start();

    /// Makes a new graph with the defaults and opens its window.
    void createCustomGraph();
    /// Shows the graph's window and stores it as open.
    void showCustomGraph(qint64 id);
    /// Asks the user, then deletes the graph, its window and its menu items.
    void deleteCustomGraph(qint64 id);
    /// Rebuilds the graph items of both menus from the list.
    void setupCustomGraphsMenu();
    /// Draws every graph's screen view now.
    void forceRedraw();
    /// The built-in graphs' scroll position, for the rolling graphs (types 0 to 3).
    void setScrollIndex(int index);
    /// The program has begun to quit: windows closed from now on stay open on file.
    void shutDown();

    /// The JPEG of the graph whose web tag is `tag` (exact), at its web size; empty
    /// when no graph has the tag. Any thread.
    QByteArray getAsJpeg(const QString& tag) const;

    /// Renames a graph on file and, on success, in both menus.
    bool updateWindowName(const QString& name, qint64 id);

    CustomGraphStore& store() { return store_; }
    const ChannelList* channels() const { return channels_; }
    CustomGraphHost* host() const { return host_; }
    const Options& options() const { return options_; }
    void log(const QString& line) const;

    /// The editor of a graph, or nullptr.
    CustomGraphWindow* window(qint64 id) const;
    QAction* newGraphAction() const { return newAction_; }
    QMenu* deleteMenu() const { return deleteMenu_; }

    /// The menu title that shows `name` as typed ("&" is no mnemonic).
    static QString menuTitle(const QString& name);

private:
    void createGraphWindow(const CustomGraphRecord& record);

    QMenu& menu_;
    CustomGraphStore& store_;
    const ChannelList* channels_;
    CustomGraphHost* host_;
    AlertPresenter alerts_;
    LogSink log_;
    Options options_;
    QAction* newAction_ = nullptr;
    QMenu* deleteMenu_ = nullptr;
    std::vector<std::unique_ptr<CustomGraphWindow>> windows_;

    struct WebEntry {
        QString tag;
        std::shared_ptr<CustomGraphWebPicture> picture;
    };
    mutable std::mutex webMutex_;
    std::vector<WebEntry> webPictures_;  // guarded by webMutex_; written on the main thread
};

}  // namespace customgraphs
