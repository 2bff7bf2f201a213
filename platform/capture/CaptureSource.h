#pragma once
// A camera the web cam controller reads: opened by its unique id at the main
// picture size, left paused until play(), paused again by pause(), and released.
// Frames go to a FrameSink, newest only; the source thins them (at most one per
// minimumFrameInterval on a monotonic clock) before any conversion work.
//
// Thread-safety: open/play/pause/release/showSettings are called on the main
// thread. A source may deliver frames on a thread of its own (the FFmpeg
// source does) or on the main thread (the V4L2 source does); the sink must
// accept either. pause() and release() never wait on a stalled device.

#include <QImage>
#include <QSize>
#include <QString>

#include "platform/Status.h"

namespace qnd::capture {

/// Where accepted frames go. Implemented by the web cam controller.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    /// False while a save is pending: the source then drops the frame before
    /// converting it, so the picture stays the one that completed the settle.
    [[nodiscard]] virtual bool acceptsFrames() const = 0;
    /// One accepted frame (32-bit, QImage::Format_RGB32 or ARGB32). Called at
    /// most once per minimum interval. Any thread.
    virtual void frameArrived(QImage frame) = 0;
};

class CaptureSource {
public:
    static constexpr double kMinimumFrameInterval = 0.1;  ///< seconds between accepted frames

    virtual ~CaptureSource() = default;

    /// Opens the camera `uniqueId` at `size` (the size is a request; frames are
    /// scaled to it when the device cannot give it). Leaves the source paused.
    /// A failure is status NotFound (no such device) or IoError (it would not open).
    [[nodiscard]] virtual qnd::Status open(const QString& uniqueId, QSize size,
                                           FrameSink* sink) = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    /// Closes the device; safe to call when nothing is open.
    virtual void release() = 0;
    /// Shows the device's own settings dialog, when the source has one. Returns
    /// false when it has none (the controller then shows its adjustments panel).
    virtual bool showSettings() = 0;
};

}  // namespace qnd::capture
