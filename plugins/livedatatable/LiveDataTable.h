#pragma once
// The LiveDataTable plug-in: a window, opened from the Tools menu, with one row per
// channel the host offers, reloaded every 3 seconds. Updates come from the start; until
// the window has been opened once they do nothing. Like the program's own windows, the
// window is recorded open when shown and closed when the user closes it, and a start
// reopens it when it was open at the last quit; it keeps the place the user left it
// at.
//
// Thread-safety: main thread only (every protocol call comes there).

#include <QString>
#include <functional>
#include <memory>

#include "plugins/api/QNDAppPlugInProtocol.h"

namespace qnd {
class Defaults;
}

/// The window as the plug-in drives it (main thread).
class LiveDataTableView {
public:
    virtual ~LiveDataTableView() = default;
    virtual void show() = 0;
    /// Reads every cell again from the host.
    virtual void kickTable() = 0;
};

class LiveDataTable : public QNDAppPlugInProtocol {
public:
    using WindowMaker =
        std::function<std::unique_ptr<LiveDataTableView>(AppPlugInManagerAPI&, qnd::Defaults&)>;

    /// The window comes from `makeWindow` (LiveDataTableWindow when empty); the window's
    /// state is kept in `defaults` (the program's settings when none; not owned).
    explicit LiveDataTable(WindowMaker makeWindow = {}, qnd::Defaults* defaults = nullptr);
    ~LiveDataTable() override;
    LiveDataTable(const LiveDataTable&) = delete;
    LiveDataTable& operator=(const LiveDataTable&) = delete;

    // QNDAppPlugInProtocol
    std::uint32_t interfaceVersion() const override { return kAppPlugInInterfaceVersion; }
    std::uint32_t pluginVersion() const override { return 100; }
    QString name() const override;
    std::int32_t category() const override { return 1; }
    /// Also reopens the window when it was open at the last quit.
    void initWithQND(AppPlugInManagerAPI* host) override;
    void selectedFromMenu() override;
    void weatherUpdate() override {}
    void update() override;
    /// The window goes now, still recorded as it was (open or closed) for the next
    /// start: the plug-in itself lives until the library is unloaded, after the
    /// application object, when no widget may be destroyed any more.
    void quit() override;

    AppPlugInManagerAPI* getAPIController() const { return host_; }
    /// The host's channel count; 0 before initWithQND().
    int getNumberOfChannels() const;
    /// The window, once opened (main thread).
    LiveDataTableView* window() const { return window_.get(); }

private:
    qnd::Defaults& defaults() const;

    WindowMaker makeWindow_;
    qnd::Defaults* defaults_;
    AppPlugInManagerAPI* host_ = nullptr;
    std::unique_ptr<LiveDataTableView> window_;
};
