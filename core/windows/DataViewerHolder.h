#pragma once
// The data viewer's window (store/windows) as the controller drives it. Its frame is
// kept as "DataBrowserFrame" with the other windows' frames; it opens only from its
// menu item, never by itself at a start.
//
// Thread-safety: a widget; main thread only.

#include <functional>
#include <memory>

#include "core/controller/ControllerWindows.h"

class DataViewerWindow;
class QNDDataManager;

class DataViewerHolder final : public DataViewerView {
public:
    DataViewerHolder(QNDDataManager& dm, std::function<void(const QString&)> trace,
                     std::function<void()> redrawAll, std::function<void(int, int)> exportDay);
    ~DataViewerHolder() override;

    DataViewerWindow& window() { return *window_; }

    // DataViewerView
    void bringForward() override;
    void forceUpdate() override;
    void disable() override;
    void enable() override;

private:
    std::unique_ptr<DataViewerWindow> window_;
};
