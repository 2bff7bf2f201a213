#pragma once
// The launchers of the program's window controllers: each registered with a maker,
// made once (on first use, or all of a stage at once), kept until the launchers go,
// never made twice. The table of windows (when each is made, the log line written
// when it is) is fixed here; a window not registered stays absent, and the menu
// items that show it are disabled.
//
// Registering a window is one line:
//     launchers.add(LaunchedWindowId::Journal, [&] { return factory.makeJournal(...); });
//
// Windows are made on the main thread only. Some windows are asked for from other
// threads (the journal by the web pages' threads): those are made at start-up by
// launchStage() on the main thread, before those threads run; a window asked for
// from another thread before it was made is not made there: the caller gets null and
// one log line says so.
//
// Thread-safety: add(), launchStage() and bringForward() on the main thread;
// isRegistered() and window() on any thread (window() makes only on the main thread).

#include <QMutex>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/controller/LaunchedWindow.h"

class WindowLaunchers {
public:
    /// When a registered window is made without being asked for.
    enum class Stage {
        ControllerInit,  ///< with the controller's initialisation
        StartUp,         ///< during start-up, before the worker threads run
        FirstShown,      ///< only when first asked for
    };
    using Maker = std::function<std::unique_ptr<LaunchedWindow>()>;

    /// `log` takes the log lines of the windows that have one (main thread).
    explicit WindowLaunchers(std::function<void(const QString&)> log);
    ~WindowLaunchers();
    WindowLaunchers(const WindowLaunchers&) = delete;
    WindowLaunchers& operator=(const WindowLaunchers&) = delete;

    /// Registers the maker of a window; false (and nothing changes) when that window
    /// already has one.
    bool add(LaunchedWindowId id, Maker make);
    bool isRegistered(LaunchedWindowId id) const;

    /// The window, made on first call on the main thread (with its log line); null
    /// when it is not registered, its maker made none, or it is asked for from
    /// another thread before it was made.
    LaunchedWindow* window(LaunchedWindowId id);
    template <class View>
    View* as(LaunchedWindowId id) {
        return dynamic_cast<View*>(window(id));
    }
    /// True once the window was made.
    bool isMade(LaunchedWindowId id) const;

    /// Makes every registered window of that stage not made yet, in table order.
    void launchStage(Stage stage);
    /// Makes the window when needed and brings it forward; false when there is none.
    bool bringForward(LaunchedWindowId id);

    /// The fixed table.
    static Stage stageOf(LaunchedWindowId id);
    /// The log line written when the window is made; empty for none.
    static QString logLineOf(LaunchedWindowId id);
    /// The launcher's name, for the lines that name a window.
    static QString nameOf(LaunchedWindowId id);

private:
    struct Entry {
        Maker make;
        std::unique_ptr<LaunchedWindow> made;
        bool refusedOffThread = false;  // said once in the log
    };

    static bool onMainThread();

    std::function<void(const QString&)> log_;
    mutable QMutex mutex_;
    std::map<LaunchedWindowId, Entry> entries_;  // guarded by mutex_
    std::vector<LaunchedWindowId> madeOrder_;    // main thread; torn down in reverse
};
