#pragma once
// A camera played by the test: it opens (or refuses to) as told, records play,
// pause and release, and delivers the frames the test hands it the way a real
// source does: only while playing, and only when the sink accepts frames.
// Thinning is the source's job and is not played here: every frame delivered is
// one accepted frame.

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

#include "platform/capture/CaptureSource.h"

namespace qnd::test {

/// What the test sees of the sources the controller made (they may outlive none).
struct FakeCameraLog {
    int made = 0;
    int opens = 0;
    int plays = 0;
    int pauses = 0;
    int releases = 0;
    int settingsShown = 0;
    QString openedId;
    QSize openedSize;
    bool lastUseOldCode = false;
};

class FakeCaptureSource : public qnd::capture::CaptureSource {
public:
    FakeCaptureSource(FakeCameraLog& log, qnd::Status openResult, bool hasSettings = false)
        : log_(log), openResult_(std::move(openResult)), hasSettings_(hasSettings) {}

    qnd::Status open(const QString& uniqueId, QSize size, qnd::capture::FrameSink* sink) override {
        ++log_.opens;
        log_.openedId = uniqueId;
        log_.openedSize = size;
        if (!openResult_.ok()) return openResult_;
        sink_ = sink;
        open_ = true;
        return qnd::Status::success();
    }
    bool isOpen() const override { return open_; }
    void play() override {
        ++log_.plays;
        playing_ = true;
    }
    void pause() override {
        ++log_.pauses;
        playing_ = false;
    }
    void release() override {
        ++log_.releases;
        open_ = false;
        playing_ = false;
        sink_ = nullptr;
    }
    bool showSettings() override {
        if (hasSettings_) ++log_.settingsShown;
        return hasSettings_;
    }

    bool playing() const { return playing_; }
    /// Hands one frame to the sink as an open, playing source would; false when
    /// it was not delivered (paused, closed, or the sink holds a save).
    bool deliver(const QImage& frame) {
        if (!open_ || !playing_ || !sink_ || !sink_->acceptsFrames()) return false;
        sink_->frameArrived(frame);
        return true;
    }

private:
    FakeCameraLog& log_;
    qnd::Status openResult_;
    bool hasSettings_;
    qnd::capture::FrameSink* sink_ = nullptr;
    bool open_ = false;
    bool playing_ = false;
};

}  // namespace qnd::test
