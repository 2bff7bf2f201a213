#pragma once
// The test camera: a FIFO that ffmpeg fills with its test picture as MJPEG, ten
// frames a second in real time, and a sink that records what a source delivers.

#include <QImage>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

#include "platform/capture/CaptureSource.h"

namespace qnd::test::capture {

class FifoCamera {
public:
    /// Makes the FIFO `folder`/camera; start() runs its writer.
    explicit FifoCamera(const QString& folder);
    ~FifoCamera();
    FifoCamera(const FifoCamera&) = delete;
    FifoCamera& operator=(const FifoCamera&) = delete;

    const QString& path() const { return path_; }
    bool made() const { return made_; }
    /// Starts ffmpeg writing into the FIFO (it waits there for a reader).
    bool start();
    /// Stops the writer for good: the reader then sees the end of the stream.
    void stop();
    /// Freezes the writer where it is, holding the FIFO open (a stalled camera).
    void stall();
    void resume();

private:
    QString path_;
    bool made_ = false;
    QProcess writer_;
};

/// Records every call of a source: the monotonic time of each frame the source
/// took (read from the clock the test hands the source), and each frame delivered.
class RecordingSink final : public qnd::capture::FrameSink {
public:
    /// The monotonic clock to give the source: the steady clock, remembering its
    /// last reading. The source reads it once per frame and asks acceptsFrames()
    /// right after a frame passes the thinning, so that reading is the frame's time.
    double monotonic();

    bool acceptsFrames() const override;
    void frameArrived(QImage frame) override;

    std::atomic<bool> accepting{true};

    int asked() const;
    QList<QImage> frames() const;
    int frameCount() const;
    std::vector<double> takenTimes() const;

private:
    std::atomic<double> lastReading_{0.0};
    mutable QMutex mutex_;
    mutable std::vector<double> takenTimes_;  // guarded by mutex_
    QList<QImage> frames_;                    // guarded by mutex_
};

}  // namespace qnd::test::capture
