#pragma once
// The live web cam window as the controller keeps it: the preview window over
// the web cam controller, shown, raised and hidden on the controller's word.
//
// Thread-safety: main thread only.

#include <memory>

#include "core/controller/ControllerWindows.h"
#include "imaging/windows/VideoPreviewWindow.h"

class VideoPreviewHolder final : public VideoPreviewView {
public:
    explicit VideoPreviewHolder(qnd::webcam::QNDVideoController& video)
        : window_(std::make_unique<qnd::webcam::VideoPreviewWindow>(video)) {}

    void bringForward() override {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    void hidePreview() override { window_->hide(); }
    qnd::webcam::VideoPreviewWindow* window() const { return window_.get(); }

private:
    std::unique_ptr<qnd::webcam::VideoPreviewWindow> window_;
};
