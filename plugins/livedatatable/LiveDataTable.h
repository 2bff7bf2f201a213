#pragma once
// The LiveDataTable plug-in: a window, opened from the Tools menu, with one row per
// channel the host offers, reloaded every 3 seconds. Updates come from the start; until
// the window has been opened once they do nothing.
//
// Thread-safety: main thread only (every protocol call comes there).

#include <QString>
#include <functional>
#include <memory>

#include "plugins/api/QNDAppPlugInProtocol.h"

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
    using WindowMaker = std::function<std::unique_ptr<LiveDataTableView>(AppPlugInManagerAPI&)>;

    /// The window comes from `makeWindow` (LiveDataTableWindow when empty).
    explicit LiveDataTable(WindowMaker makeWindow = {});
    ~LiveDataTable() override;
    LiveDataTable(const LiveDataTable&) = delete;
    LiveDataTable& operator=(const LiveDataTable&) = delete;

    // QNDAppPlugInProtocol
    std::uint32_t interfaceVersion() const override { return kAppPlugInInterfaceVersion; }
    std::uint32_t pluginVersion() const override { return 100; }
    QString name() const override;
    std::int32_t category() const override { return 1; }
    void initWithQND(AppPlugInManagerAPI* host) override;
    void selectedFromMenu() override;
    void weatherUpdate() override {}
    void update() override;
    /// The window goes now: the plug-in itself lives until the library is unloaded,
    /// after the application object, when no widget may be destroyed any more.
    void quit() override;

    AppPlugInManagerAPI* getAPIController() const { return host_; }
    /// The host's channel count; 0 before initWithQND().
    int getNumberOfChannels() const;
    /// The window, once opened (main thread).
    LiveDataTableView* window() const { return window_.get(); }

private:
    WindowMaker makeWindow_;
    AppPlugInManagerAPI* host_ = nullptr;
    std::unique_ptr<LiveDataTableView> window_;
};
