#pragma once
// The older camera source: the camera read straight through libv4l2, which
// converts whatever the camera gives (MJPEG, YUYV, ...) to RGB. It is polled on
// the main thread every kPollSeconds through the clock service, and the newest
// frame of each poll is converted.
//
// The device's own controls (brightness, exposure, white balance, ...) are shown
// by a settings dialog, kept in the setting CamSettingsData, and set again each
// time the device opens.
//
// The camera is the one the id names; when no such device is there (the camera
// menu is not used with this source), the first capture device.
//
// Thread-safety: main thread only; the sink is called on the main thread.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

#include "platform/capture/CaptureDevices.h"
#include "platform/capture/CaptureSource.h"
#include "platform/capture/CaptureTrace.h"
#include "platform/capture/V4l2Controls.h"

namespace qnd {
class Clock;
class Defaults;
class Timer;
}  // namespace qnd

namespace qnd::capture {

class V4l2CaptureSource final : public CaptureSource {
public:
    /// Shows the controls and returns when the user is done; `apply` sets one control
    /// on the device at once, so the picture shows the change. True when the user kept
    /// the changes, false when they cancelled (the former values are then set again).
    using ControlsDialog = std::function<bool(const QList<ControlInfo>& controls,
                                              const std::function<void(quint32, qint32)>& apply)>;
    static constexpr double kPollSeconds = 0.2;

    V4l2CaptureSource(qnd::Clock& clock, Trace trace, qnd::Defaults& defaults,
                      QString deviceRoot = QString::fromLatin1(kDeviceRoot));
    ~V4l2CaptureSource() override;
    V4l2CaptureSource(const V4l2CaptureSource&) = delete;
    V4l2CaptureSource& operator=(const V4l2CaptureSource&) = delete;

    /// The window that shows the controls; without one, showSettings() returns false.
    void setControlsDialog(ControlsDialog dialog) { dialog_ = std::move(dialog); }

    [[nodiscard]] qnd::Status open(const QString& uniqueId, QSize size, FrameSink* sink) override;
    [[nodiscard]] bool isOpen() const override { return fd_ >= 0; }
    void play() override { playing_ = true; }
    void pause() override { playing_ = false; }
    void release() override;
    /// Pauses the polling, shows the controls, stores them in CamSettingsData and resumes.
    bool showSettings() override;

private:
    QString chooseNode(const QString& uniqueId) const;
    qnd::Status openNode(const QString& node);
    void startPolling();
    void poll();

    qnd::Clock& clock_;
    Trace trace_;
    qnd::Defaults& defaults_;
    QString root_;
    ControlsDialog dialog_;

    int fd_ = -1;
    QSize size_;        // the main picture size
    QSize deviceSize_;  // what the device gives
    int bytesPerLine_ = 0;
    QByteArray buffer_;  // one frame as read
    FrameSink* sink_ = nullptr;
    bool playing_ = false;
    std::shared_ptr<qnd::Timer> timer_;
};

}  // namespace qnd::capture
