#pragma once
// Makes the camera source the program runs with: the FFmpeg source by default,
// the V4L2 source when the user chose the older capture code (WebCamUseOldCodeCB,
// read once at start-up).
//
// Thread-safety: call on the main thread; the source belongs to it.

#include <memory>

#include "platform/capture/CaptureSource.h"
#include "platform/capture/CaptureTrace.h"
#include "platform/capture/V4l2CaptureSource.h"

namespace qnd {
class Clock;
}

namespace qnd::capture {

/// `controlsDialog` shows the V4L2 source's camera controls (a window of the
/// imaging layer); the FFmpeg source has no dialog and ignores it.
std::unique_ptr<CaptureSource> makeCaptureSource(
    bool useOldCode, qnd::Clock& clock, Trace trace,
    V4l2CaptureSource::ControlsDialog controlsDialog = {});

}  // namespace qnd::capture
