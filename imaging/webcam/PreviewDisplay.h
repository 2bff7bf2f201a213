#pragma once
// What the web cam controller asks of its preview window, and nothing more:
// redraw the picture, enable the camera-settings button, show the adjustment
// values and bring the adjustments panel forward. The window
// (imaging/windows/VideoPreviewWindow) implements it and registers itself with
// the controller; without a window the controller runs on.
//
// Thread-safety: main thread only.

#include "imaging/webcam/ImageAdjustments.h"

namespace qnd::webcam {

class PreviewDisplay {
public:
    virtual ~PreviewDisplay() = default;
    /// The picture is drawn afresh (the view asks the controller for it).
    virtual void redraw() = 0;
    virtual void setCameraSettingsEnabled(bool enabled) = 0;
    /// The adjustments panel shows these values; its six sliders are enabled
    /// exactly when `enabled`.
    virtual void setAdjustments(const AdjustmentValues& values, bool enabled) = 0;
    virtual void showAdjustmentsPanel() = 0;
    /// The scale check box and the view follow previewImageScales.
    virtual void setScaleImage(bool scales) = 0;
};

}  // namespace qnd::webcam
