/*
 * Picks the camera source by the user's choice and hides which one it is behind CaptureSource.
 */
#include "platform/capture/CaptureSourceFactory.h"

#include "platform/Defaults.h"
#include "platform/capture/LoadedFfmpegSource.h"

namespace qnd::capture {

std::unique_ptr<CaptureSource> makeCaptureSource(bool useOldCode, qnd::Clock& clock, Trace trace,
                                                 V4l2CaptureSource::ControlsDialog controlsDialog) {
    // The clock and the dialog go unused on this path.
    if (!useOldCode) return std::make_unique<LoadedFfmpegSource>(std::move(trace));
    auto source =
        std::make_unique<V4l2CaptureSource>(clock, std::move(trace), qnd::Defaults::standard());
    // An empty dialog is allowed: showSettings() then returns false.
    source->setControlsDialog(std::move(controlsDialog));
    return source;
}

}  // namespace qnd::capture
