/*
 * Lists the capture nodes under a root folder and signals when a new node appears there.
 * listCaptureDevices() filters and sorts the node names, asks each node's driver for its card
 * name, drops nodes that give none, and looks up a stable id for the rest. The watcher compares
 * names only and opens no node, so it also signals for nodes the list leaves out.
 */
#include "platform/capture/CaptureDevices.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>

#include "platform/Clock.h"

namespace qnd::capture {

namespace {

// Anchored at both ends, because the "video*" filter also lets through names without a plain
// number.
const QRegularExpression& videoNodeName() {
    static const QRegularExpression re(QStringLiteral("^video(\\d+)$"));
    return re;
}

int nodeNumber(const QString& name) {
    return videoNodeName().match(name).captured(1).toInt();
}

// A signal can interrupt the call before it has done its work; EINTR therefore means try again,
// not failure.
int retryingIoctl(int fd, unsigned long request, void* arg) {
    int rc;
    do {
        rc = ::ioctl(fd, request, arg);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

}  // namespace

QString captureCardName(const QString& node) {
    // Non-blocking, so that a busy or odd node never holds up the menu.
    const int fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // A node that is gone or may not be opened reads as no capture device.
    if (fd < 0) return {};
    v4l2_capability cap{};
    const bool queried = retryingIoctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!queried) return {};
    // A node of a device with several functions reports its own in device_caps.
    const quint32 caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))) return {};
    // The card name is a fixed-size array, so the length is bounded by it in case no terminating
    // zero is found.
    const auto* card = reinterpret_cast<const char*>(cap.card);
    return QString::fromUtf8(card, static_cast<int>(qstrnlen(card, sizeof cap.card)));
}

QString uniqueIdFor(const QString& node, const QString& root) {
    const QString target = QFileInfo(node).canonicalFilePath();
    const QDir byId(root + QStringLiteral("/v4l/by-id"));
    // A node that does not exist has an empty canonical path, and is returned as given without a
    // search.
    if (!target.isEmpty()) {
        for (const QFileInfo& link :
             byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
            // Both sides are fully resolved, so relative links compare equal to the node they lead
            // to.
            if (link.isSymLink() && link.canonicalFilePath() == target)
                return link.absoluteFilePath();
        }
    }
    return node;
}

QList<CaptureDevice> listCaptureDevices(const QString& root) {
    const QDir dir(root);
    QStringList names = dir.entryList({QStringLiteral("video*")},
                                      QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    names.erase(
        std::remove_if(names.begin(), names.end(),
                       [](const QString& n) { return !videoNodeName().match(n).hasMatch(); }),
        names.end());
    // Sorted by number, since by text video10 would come before video2.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return nodeNumber(a) < nodeNumber(b); });
    QList<CaptureDevice> devices;
    for (const QString& name : names) {
        const QString node = dir.absoluteFilePath(name);
        const QString card = captureCardName(node);
        if (card.isEmpty()) continue;
        devices.append({uniqueIdFor(node, root), card, node});
    }
    return devices;
}

CaptureDeviceWatcher::CaptureDeviceWatcher(qnd::Clock& clock, const QString& root, QObject* parent)
    : QObject(parent), clock_(clock), root_(root), watcher_(new QFileSystemWatcher(this)) {
    // Taken before watching starts, so that nodes already present are not signalled as new.
    known_ = videoNodes();
    watcher_->addPath(root_);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
            &CaptureDeviceWatcher::rootChanged);
}

CaptureDeviceWatcher::~CaptureDeviceWatcher() {
    // The timer's callback holds this object's bare pointer and must not run after it is gone.
    if (settle_) settle_->cancel();
}

QSet<QString> CaptureDeviceWatcher::videoNodes() const {
    QSet<QString> nodes;
    for (const QString& name : QDir(root_).entryList(
             {QStringLiteral("video*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (videoNodeName().match(name).hasMatch()) nodes.insert(name);
    }
    return nodes;
}

void CaptureDeviceWatcher::rootChanged() {
    const QSet<QString> now = videoNodes();
    const bool added = !(now - known_).isEmpty();
    // Updated on removals too, so that a node seen to go counts as new when it returns.
    known_ = now;
    // Nodes that appear while the timer is pending share its one signal: video2 and then video3
    // half a second later give a single deviceAdded(), and the wait is not extended.
    if (!added || (settle_ && settle_->isValid())) return;
    settle_ = clock_.startTimer(kSettleSeconds, 0.0, [this] { Q_EMIT deviceAdded(); });
}

}  // namespace qnd::capture
