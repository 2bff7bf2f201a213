#pragma once
// The FFmpeg camera source as programs use it: the source itself lives in the
// FFmpeg library (platform/ffmpeg/FfmpegModule.h), which is loaded only when a
// camera is first opened. Until then this stands in for it, closed.
//
// Thread-safety: as CaptureSource.h says; the library is loaded on the thread
// that opens.

#include <memory>

#include "platform/capture/CaptureSource.h"
#include "platform/capture/CaptureTrace.h"

namespace qnd::capture {

class LoadedFfmpegSource final : public CaptureSource {
public:
    explicit LoadedFfmpegSource(Trace trace) : trace_(std::move(trace)) {}

    /// Loads the library at the first call; when it cannot be loaded, fails as a
    /// camera that cannot be opened does, with the reason.
    [[nodiscard]] qnd::Status open(const QString& uniqueId, QSize size, FrameSink* sink) override;
    [[nodiscard]] bool isOpen() const override { return source_ && source_->isOpen(); }
    void play() override {
        if (source_) source_->play();
    }
    void pause() override {
        if (source_) source_->pause();
    }
    void release() override {
        if (source_) source_->release();
    }
    bool showSettings() override { return false; }

private:
    Trace trace_;
    std::unique_ptr<CaptureSource> source_;
};

}  // namespace qnd::capture
