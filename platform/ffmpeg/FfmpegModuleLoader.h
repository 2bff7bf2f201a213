#pragma once
// Loads the FFmpeg library (see FfmpegModule.h) from the program's lib/ folder
// the first time it is asked for, and keeps it loaded.
//
// Thread-safety: may be called from any thread; the library is loaded once.

#include "platform/Status.h"
#include "platform/ffmpeg/FfmpegModule.h"

namespace qnd::ffmpeg {

/// The library's table; an error (the same one at every later call) names the
/// library and why it could not be used.
Result<const ModuleTable*> ffmpegModule();

}  // namespace qnd::ffmpeg
