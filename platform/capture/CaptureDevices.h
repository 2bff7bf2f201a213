#pragma once
// The video capture devices of this machine, for the camera menu, and a watcher
// that tells when a camera is plugged in.
//
// A device is known by the most stable name the system gives it: its link under
// <root>/v4l/by-id/ (made from the maker, model and serial number, so it survives
// a replug into another port), else its node <root>/videoN. The display name is
// the card name the driver reports. Nodes that are not video capture devices (the
// metadata nodes of a UVC camera, output devices) are left out.
//
// The root is /dev in the program; tests point it at a scratch folder.
//
// Thread-safety: listCaptureDevices() and uniqueIdFor() keep no state and may run
// on any thread. A CaptureDeviceWatcher belongs to the thread that made it.

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

class QFileSystemWatcher;

namespace qnd {
class Clock;
class Timer;
}  // namespace qnd

namespace qnd::capture {

inline constexpr const char* kDeviceRoot = "/dev";

struct CaptureDevice {
    QString uniqueId;     ///< what mySavedCamID holds: the by-id link, else the node
    QString displayName;  ///< the card name, for the menu
    QString node;         ///< <root>/videoN
};

/// The capture devices, in node order (video0, video1, ...). Empty when there is none.
QList<CaptureDevice> listCaptureDevices(const QString& root = QString::fromLatin1(kDeviceRoot));

/// The unique id of the node `node`: the first (by name) link under <root>/v4l/by-id
/// that leads to it, else `node` itself.
QString uniqueIdFor(const QString& node, const QString& root = QString::fromLatin1(kDeviceRoot));

/// The card name of a V4L2 capture node, or an empty text when `node` is not a video
/// capture device.
QString captureCardName(const QString& node);

/// Signals deviceAdded() when a new video node appears under the root. A node that
/// goes away is not signalled (an unplugged camera leaves the web cam as it is). The
/// signal waits a settle time after the node appears, so that the system has made
/// the node's by-id link by then.
class CaptureDeviceWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr double kSettleSeconds = 1.0;

    explicit CaptureDeviceWatcher(qnd::Clock& clock,
                                  const QString& root = QString::fromLatin1(kDeviceRoot),
                                  QObject* parent = nullptr);
    ~CaptureDeviceWatcher() override;

Q_SIGNALS:
    void deviceAdded();

private:
    void rootChanged();
    QSet<QString> videoNodes() const;

    qnd::Clock& clock_;
    QString root_;
    QFileSystemWatcher* watcher_;
    QSet<QString> known_;
    std::shared_ptr<qnd::Timer> settle_;
};

}  // namespace qnd::capture
