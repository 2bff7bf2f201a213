#pragma once
// The imagery viewer window (imaging/windows) as the controller keeps it, with
// the host it asks: the holder owns both, the host outliving the window. Its frame
// is kept as "QNDImagery" with the other windows' frames.
//
// Thread-safety: a widget; main thread only.

#include <memory>

#include "core/controller/ControllerWindows.h"
#include "imaging/viewer/ImageryViewerHost.h"
#include "imaging/windows/QNDImageViewer.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/windows/WindowFrameMemory.h"

class ImageViewerHolder final : public ImageViewerView {
public:
    explicit ImageViewerHolder(std::unique_ptr<ImageryViewerHost> host)
        : host_(std::move(host)), window_(*host_, qnd::Defaults::standard()) {
        qnd::Defaults& settings = qnd::Defaults::standard();
        WindowFrameMemory::keep(window_, QStringLiteral("QNDImagery"), settings,
                                settings.get(qnd::setting::ImageViewerFrame));
    }

    QNDImageViewer& window() { return window_; }

    void bringForward() override {
        window_.bringForward();
        window_.forceRedraw();
        window_.startAnimationOnWindowOpen();
    }
    void forceRedraw() override { window_.forceRedraw(); }
    void animationUpdate() override { window_.animationUpdate(); }
    void stopSpinner() override { window_.stopSpinner(); }

private:
    std::unique_ptr<ImageryViewerHost> host_;
    QNDImageViewer window_;
};
