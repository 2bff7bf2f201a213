#pragma once
// The Nowcaster plug-in: turns the station's channel values into the program's
// current-conditions text through the user's ordered rules, with a manual override
// for a chosen number of hours and an outside text from the scripting interface. Its
// settings window (the rule list and the override) opens from the Tools menu.
//
// Thread-safety: the protocol calls and setCC() come on the main thread, getCC() on
// the station driver thread. getCC() works on the shared state only (NowcasterState,
// under its lock); it never touches or creates the window: the window's refresh it
// causes is queued to the main thread. The object is made and destroyed on the main
// thread.

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "plugins/api/QNDAppPlugInProtocol.h"

class NowcasterState;
class QObject;

namespace qnd {
class Clock;
}

/// The settings window as the plug-in drives it (main thread).
class NowcasterWindow {
public:
    virtual ~NowcasterWindow() = default;
    virtual void show() = 0;
    /// The rule list, the result line and the override controls show the state again.
    virtual void kickBrowser() = 0;
};

class Nowcaster : public QNDAppPlugInProtocol, public QNDConditionsPlugIn {
public:
    using WindowMaker = std::function<std::unique_ptr<NowcasterWindow>(Nowcaster&)>;

    /// The window comes from `makeWindow` (the settings window when empty); the
    /// rules from `rulesPath` (the data folder's file when empty); time from `clock`
    /// (the process's clock when null).
    explicit Nowcaster(WindowMaker makeWindow = {}, QString rulesPath = {},
                       qnd::Clock* clock = nullptr);
    ~Nowcaster() override;
    Nowcaster(const Nowcaster&) = delete;
    Nowcaster& operator=(const Nowcaster&) = delete;

    // QNDAppPlugInProtocol
    std::uint32_t interfaceVersion() const override { return kAppPlugInInterfaceVersion; }
    std::uint32_t pluginVersion() const override { return 100; }
    QString name() const override { return QStringLiteral("Nowcaster"); }
    std::int32_t category() const override { return 1; }
    void initWithQND(AppPlugInManagerAPI* host) override;
    void selectedFromMenu() override;
    void weatherUpdate() override {}
    void update() override {}
    /// The window goes now: the plug-in itself lives until the library is unloaded,
    /// after the application object, when no widget may be destroyed any more.
    void quit() override;

    // QNDConditionsPlugIn
    QString getCC() override;
    void setCC(const std::optional<QString>& text) override;

    /// The conditions text without dropping the outside text (the window shows it).
    QString getCC1();
    AppPlugInManagerAPI* getAPIController() const { return host_; }
    /// Null before initWithQND().
    NowcasterState* state() const { return state_.get(); }
    /// The settings window, once made (main thread).
    NowcasterWindow* window() const { return window_.get(); }

private:
    /// Queues the window's refresh to the main thread (once: refreshes asked for
    /// before it ran are the same refresh).
    void refreshWindowLater();

    WindowMaker makeWindow_;
    QString rulesPath_;
    qnd::Clock* clock_;
    AppPlugInManagerAPI* host_ = nullptr;
    std::unique_ptr<NowcasterState> state_;
    std::unique_ptr<NowcasterWindow> window_;
    // Lives on the main thread: queued refreshes run there, and are dropped with it.
    std::unique_ptr<QObject> mainContext_;
    std::atomic<bool> refreshQueued_{false};
};
