#pragma once
// The default camera source: FFmpeg's libavdevice reads the camera (the
// video4linux2 input, MJPEG asked for first since it fits a USB camera's
// bandwidth at large sizes), libavcodec decodes and libswscale converts to a
// 32-bit QImage of the main picture size, on a capture thread of its own.
//
// A camera id that names a FIFO is read as a stream of JPEG pictures (FFmpeg's
// "mjpeg" input): the test camera, fed by any program that writes MJPEG into the
// FIFO. open() waits (at most kFifoOpenSeconds) for the FIFO's first bytes, so a
// test camera nobody feeds fails to open as a missing camera does. When its writer
// stops, the camera freezes, as an unplugged one does.
//
// Work is spent only on frames that are used: a frame closer than
// kMinimumFrameInterval to the last accepted one (on a monotonic clock) is dropped
// before it is decoded, where the codec allows (every MJPEG or raw frame stands
// alone), and always before it is converted; so is every frame while the sink
// does not accept frames, and every frame while paused. Paused, the device is
// still read, so that play() starts from a fresh frame, never from one queued
// while paused.
//
// Every read goes through an interrupt check and no read blocks for long, so
// pause() and release() return promptly even when the camera (or the FIFO's
// writer) stalls.
//
// Thread-safety: open/play/pause/release on the main thread. The sink is called
// on the capture thread and must outlive release(). The trace is called on the
// main thread only.

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

#include "platform/capture/CaptureSource.h"
#include "platform/capture/CaptureTrace.h"

namespace qnd::capture {

class FfmpegCaptureSource final : public CaptureSource {
public:
    /// Monotonic seconds, for the frame thinning; the steady clock unless a test
    /// passes its own. Called on the capture thread.
    using MonotonicClock = std::function<double()>;
    /// How long open() waits for a FIFO's first bytes before it gives up.
    static constexpr double kFifoOpenSeconds = 5.0;

    explicit FfmpegCaptureSource(Trace trace, MonotonicClock monotonic = {});
    ~FfmpegCaptureSource() override;
    FfmpegCaptureSource(const FfmpegCaptureSource&) = delete;
    FfmpegCaptureSource& operator=(const FfmpegCaptureSource&) = delete;

    [[nodiscard]] qnd::Status open(const QString& uniqueId, QSize size, FrameSink* sink) override;
    [[nodiscard]] bool isOpen() const override;
    void play() override;
    void pause() override;
    void release() override;
    /// This source has no dialog of its own: the controller shows its adjustments.
    bool showSettings() override { return false; }

    /// True once the camera's stream ended or failed (its FIFO's writer went away,
    /// the camera was unplugged): no more frames come until the next open().
    [[nodiscard]] bool streamEnded() const;
    /// How long open() waits for a FIFO's first bytes (kFifoOpenSeconds unless set).
    void setFifoOpenLimit(double seconds) { fifoOpenSeconds_ = seconds; }

private:
    struct Session;
    void close();

    Trace trace_;
    MonotonicClock monotonic_;
    double fifoOpenSeconds_ = kFifoOpenSeconds;
    std::unique_ptr<Session> session_;
};

}  // namespace qnd::capture
