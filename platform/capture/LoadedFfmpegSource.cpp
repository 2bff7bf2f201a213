/*
 * Creates the real source through the FFmpeg module at the first open() and forwards calls to it.
 */
#include "platform/capture/LoadedFfmpegSource.h"

#include "platform/ffmpeg/FfmpegModuleLoader.h"

namespace qnd::capture {

qnd::Status LoadedFfmpegSource::open(const QString& uniqueId, QSize size, FrameSink* sink) {
    if (!source_) {
        const Result<const ffmpeg::ModuleTable*> module = ffmpeg::ffmpegModule();
        if (!module.ok()) {
            if (trace_) trace_(QString::fromLatin1(kOpenFailedLine));
            return module.status;
        }
        // Kept even if its open() fails, so later attempts reuse it.
        source_ = module.value->makeCameraSource(trace_);
    }
    return source_->open(uniqueId, size, sink);
}

}  // namespace qnd::capture
