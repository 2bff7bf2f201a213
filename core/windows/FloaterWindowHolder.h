#pragma once
// The floating conditions picture as the controller drives it: the drawing and the
// window that shows it, made together.
//
// Thread-safety: widgets; main thread only.

#include "core/controller/ControllerWindows.h"
#include "gauges/extras/FloaterView.h"
#include "gauges/extras/windows/FloaterWindow.h"

class FloaterWindowHolder final : public FloaterWindowView {
public:
    FloaterWindowHolder(ExtrasHost& host, qnd::Defaults& defaults, qnd::Clock& clock)
        : view_(host, defaults, clock), window_(view_) {}

    void showFloater() override {
        window_.show();
        window_.raise();
        window_.forceRedraw();
    }
    void forceRedraw() override { window_.forceRedraw(); }

    FloaterWindow& window() { return window_; }

private:
    FloaterView view_;
    FloaterWindow window_;
};
