/*
 * Reads a camera through libv4l2 by polling it from a timer, with no thread of its own. open()
 * picks a node, openNode() agrees a format with the driver and sizes the buffer, and
 * startPolling() starts the timer whose poll() converts the newest frame for the sink. A
 * descriptor of -1 means closed, and release() returns to that state from any point.
 * showSettings() stops the timer while its dialog is up and starts it again afterwards.
 */
#include "platform/capture/V4l2CaptureSource.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <cerrno>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace qnd::capture {

namespace {

// A camera gives a few frames per poll at most; the bound keeps a device that
// never says "no more" from holding the main thread.
constexpr int kMaxReadsPerPoll = 16;

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// stat() follows symbolic links, so a link to a camera's node passes as well.
bool isDeviceNode(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISCHR(info.st_mode);
}

}  // namespace

V4l2CaptureSource::V4l2CaptureSource(qnd::Clock& clock, Trace trace, qnd::Defaults& defaults,
                                     QString deviceRoot)
    : clock_(clock), trace_(std::move(trace)), defaults_(defaults), root_(std::move(deviceRoot)) {}

V4l2CaptureSource::~V4l2CaptureSource() {
    release();
}

// An id that is no longer a device node falls back to the first camera listed; an empty result
// means there is none.
QString V4l2CaptureSource::chooseNode(const QString& uniqueId) const {
    if (isDeviceNode(uniqueId)) return uniqueId;
    const QList<CaptureDevice> devices = listCaptureDevices(root_);
    return devices.isEmpty() ? QString() : devices.first().node;
}

Status V4l2CaptureSource::open(const QString& uniqueId, QSize size, FrameSink* sink) {
    release();
    Status status;
    const QString node = chooseNode(uniqueId);
    if (!sink || size.isEmpty())
        status = Status::invalidData(QStringLiteral("No picture size or receiver for the camera"));
    else if (node.isEmpty())
        status = Status::notFound(
            QStringLiteral("No camera %1, and no other camera is connected").arg(quoted(uniqueId)));
    else {
        // Set before openNode(), which asks the driver for size_.
        size_ = size;
        sink_ = sink;
        status = openNode(node);
    }
    if (!status.ok()) {
        // openNode() can fail with the descriptor already open; this closes it and clears the
        // sink.
        release();
        if (trace_) trace_(QString::fromLatin1(kOpenFailedLine));
        return status;
    }
    if (trace_) {
        trace_(QString::fromLatin1(kAcquiredLine));
        trace_(cameraAttributesLine(
            {{QStringLiteral("Input"), QStringLiteral("libv4l2")},
             {QStringLiteral("Device"), node},
             {QStringLiteral("DeviceSize"),
              QStringLiteral("%1x%2").arg(deviceSize_.width()).arg(deviceSize_.height())},
             {QStringLiteral("Width"), QString::number(size_.width())},
             {QStringLiteral("Height"), QString::number(size_.height())},
             {QStringLiteral("PixelFormat"), QStringLiteral("RGB32")},
             {QStringLiteral("PollInterval"), QString::number(kPollSeconds)}}));
    }
    playing_ = false;
    startPolling();
    return Status::success();
}

Status V4l2CaptureSource::openNode(const QString& node) {
    fd_ = v4l2_open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return Status::ioError(QStringLiteral("Couldn't open the camera %1: %2")
                                   .arg(quoted(node), systemReason(errno)));
    v4l2_capability cap{};
    // A driver that sets V4L2_CAP_DEVICE_CAPS describes this node in device_caps, while
    // capabilities covers the whole device, whose other nodes may be the ones that capture.
    if (v4l2_ioctl(fd_, VIDIOC_QUERYCAP, &cap) != 0 ||
        !(((cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities) &
          V4L2_CAP_VIDEO_CAPTURE))
        return Status::ioError(QStringLiteral("%1 is not a camera").arg(quoted(node)));

    // libv4l2 converts the camera's own format to RGB24 on the way.
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<quint32>(size_.width());
    format.fmt.pix.height = static_cast<quint32>(size_.height());
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (v4l2_ioctl(fd_, VIDIOC_S_FMT, &format) != 0)
        return Status::ioError(QStringLiteral("The camera %1 refused the picture size: %2")
                                   .arg(quoted(node), systemReason(errno)));
    // VIDIOC_S_FMT may succeed with other values than those asked for, so the format is checked
    // again and the size is taken from the answer.
    if (format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24 || format.fmt.pix.width == 0 ||
        format.fmt.pix.height == 0)
        return Status::ioError(
            QStringLiteral("The camera %1 gives no picture this program can read")
                .arg(quoted(node)));
    deviceSize_ =
        QSize(static_cast<int>(format.fmt.pix.width), static_cast<int>(format.fmt.pix.height));
    bytesPerLine_ = static_cast<int>(format.fmt.pix.bytesperline);
    // RGB24 takes three bytes a pixel, so a row 640 wide needs at least 1920 bytes, whatever the
    // driver reports.
    if (bytesPerLine_ < deviceSize_.width() * 3) bytesPerLine_ = deviceSize_.width() * 3;
    // Never smaller than the rows poll() will read from it: 640x480 at 1920 bytes a row needs
    // 921600.
    const qsizetype frameBytes =
        qMax<qsizetype>(format.fmt.pix.sizeimage, qsizetype(bytesPerLine_) * deviceSize_.height());
    buffer_.resize(frameBytes);

    applyControls(fd_, parseControls(defaults_.get(setting::CamSettingsData)));
    return Status::success();
}

// The timer goes before the descriptor, so that no poll is left to run on a closed one. Repeated
// calls do nothing more.
void V4l2CaptureSource::release() {
    if (timer_) timer_->cancel();
    timer_.reset();
    if (fd_ >= 0) v4l2_close(fd_);
    fd_ = -1;
    playing_ = false;
    sink_ = nullptr;
}

void V4l2CaptureSource::startPolling() {
    timer_ = clock_.startTimer(kPollSeconds, kPollSeconds, [this] { poll(); });
}

void V4l2CaptureSource::poll() {
    if (fd_ < 0) return;
    // Read everything queued, even while paused, so that play() starts from a
    // fresh frame; only the newest is converted.
    bool haveFrame = false;
    // Each read overwrites the buffer from its start, so the last successful one leaves the newest
    // frame.
    for (int i = 0; i < kMaxReadsPerPoll; ++i) {
        const ssize_t n = v4l2_read(fd_, buffer_.data(), static_cast<size_t>(buffer_.size()));
        if (n < 0) break;  // EAGAIN: nothing more; other errors: the camera stalled or went
        haveFrame = haveFrame || n > 0;
    }
    if (!haveFrame || !playing_ || !sink_ || !sink_->acceptsFrames()) return;
    // Wraps the buffer without copying; the conversion below makes a copy, so the sink's image is
    // untouched by later reads.
    const QImage frame(reinterpret_cast<const uchar*>(buffer_.constData()), deviceSize_.width(),
                       deviceSize_.height(), bytesPerLine_, QImage::Format_RGB888);
    QImage image = frame.convertToFormat(QImage::Format_RGB32);
    if (image.size() != size_)
        image = image.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    sink_->frameArrived(std::move(image));
}

bool V4l2CaptureSource::showSettings() {
    if (fd_ < 0 || !dialog_) return false;
    if (timer_) timer_->cancel();
    // Taken before the dialog opens, because its changes reach the camera at once and a cancel has
    // to put these values back.
    const ControlValues before = currentControls(fd_);
    const int fd = fd_;
    const bool kept = dialog_(listControls(fd),
                              [fd](quint32 id, qint32 value) { (void)setControl(fd, id, value); });
    // Saves what the camera now reports, not what was asked of it; openNode() applies the saved
    // values at the next open.
    if (kept)
        defaults_.set(setting::CamSettingsData, serialiseControls(currentControls(fd_)));
    else
        applyControls(fd_, before);
    // Needed whether the changes were kept or not, as the timer was cancelled above.
    startPolling();
    return true;
}

}  // namespace qnd::capture
