#pragma once
// The floating conditions picture as the controller drives it: the drawing and the
// window that shows it, made together. The window keeps its place between starts,
// and the user's close is recorded (floaterWinOpen NO) so the next start leaves it
// closed.
//
// Thread-safety: widgets; main thread only.

#include "core/controller/ControllerWindows.h"
#include "gauges/extras/FloaterView.h"
#include "gauges/extras/windows/DesktopTranslucency.h"
#include "gauges/extras/windows/FloaterWindow.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/windows/WindowFrameMemory.h"

class FloaterWindowHolder final : public FloaterWindowView {
public:
    FloaterWindowHolder(ExtrasHost& host, qnd::Defaults& defaults, qnd::Clock& clock)
        : view_(host, defaults, clock), window_(view_, desktopDrawsTranslucency()) {
        window_.setClosedByUser([&defaults] { defaults.set(qnd::setting::floaterWinOpen, false); });
        WindowFrameMemory::keep(window_, QStringLiteral("floaterWin"), defaults, {},
                                Qt::AlignRight | Qt::AlignBottom);
    }

    void showFloater() override { window_.open(); }
    void forceRedraw() override { window_.forceRedraw(); }

    FloaterWindow& window() { return window_; }

private:
    FloaterView view_;
    FloaterWindow window_;
};
