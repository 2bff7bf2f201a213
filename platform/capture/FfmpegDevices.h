#pragma once
// FFmpeg's device inputs (the video4linux2 camera input among them), loaded on the
// first camera that needs them. Their library brings well over a hundred others
// (filters, speech voices, sound and display outputs) that a program without a
// camera would otherwise keep in memory for its whole life.
//
// Thread-safety: may be called from any thread; the library is loaded once.

#include "platform/Status.h"

namespace qnd::capture {

/// Loads the device library and registers its inputs with FFmpeg; later calls
/// only report the first one's outcome. An error names the library and the reason.
Status loadFfmpegDevices();

}  // namespace qnd::capture
