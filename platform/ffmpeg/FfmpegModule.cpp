/*
 * Gathers the movie functions and the camera factory into one constant table for the program that
 * loads this library.
 */
#include "platform/ffmpeg/FfmpegModule.h"

#include "platform/capture/FfmpegCaptureSource.h"
#include "platform/movie/MovieFile.h"

namespace {

std::unique_ptr<qnd::capture::CaptureSource> makeCameraSource(qnd::capture::Trace trace) {
    return std::make_unique<qnd::capture::FfmpegCaptureSource>(std::move(trace));
}

const qnd::ffmpeg::ModuleTable kTable{
    qnd::ffmpeg::kModuleVersion,
    &qnd::movie::readFactsWithFfmpeg,
    &qnd::movie::appendFrameWithFfmpeg,
    &makeCameraSource,
};

}  // namespace

// C linkage keeps the name unmangled, so dlsym finds it under kModuleEntry.
extern "C" __attribute__((visibility("default"))) const qnd::ffmpeg::ModuleTable*
qnd_ffmpeg_module() {
    return &kTable;
}
