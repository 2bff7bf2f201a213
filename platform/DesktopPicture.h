#pragma once
// Making a picture the desktop picture. The picture is written as a TIFF into the
// folder "QNDTemp" of the web folder, which holds that one file only: earlier ones
// are deleted first, and each call uses a new name ("QNDDesktopPicture" and the
// time as HHMMSS), so the desktop always sees a new file. Then the desktop is asked
// to show it, without waiting for its answer:
//   - through the desktop portal's wallpaper request when the portal is on the
//     session bus (running, or started on demand);
//   - else through GNOME's own setting (the gsettings tool, run detached for both
//     keys in turn, with its arguments as a list);
//   - else one log line says that this desktop offers no way.
//
// Thread-safety: none; the main thread only (the bus and the child process are
// used from the calling thread).

#include <QDBusConnection>
#include <QString>
#include <functional>

#include "platform/Status.h"

class QImage;

namespace qnd {

class Clock;

class DesktopPicture {
public:
    /// How the request reached the desktop.
    enum class Way { Portal, GSettings, None };

    struct Options {
        /// The web folder ("~" allowed), read at every call.
        std::function<QString()> webPath;
        /// Takes the log lines (the caller is not held up).
        std::function<void(const QString&)> log;
        /// The time that names the file; the process's clock when null.
        Clock* clock = nullptr;
        /// The session bus of the desktop.
        QDBusConnection bus = QDBusConnection::sessionBus();
        /// The settings tool of the GNOME way.
        QString gsettings = QStringLiteral("gsettings");
    };

    explicit DesktopPicture(Options options);

    /// Writes the temporary TIFF of `picture`, then asks the desktop to show it.
    /// A failure of the folder or the file is logged and returned; the desktop is
    /// then left as it was.
    Status setDesktopPicture(const QImage& picture);
    /// Asks the desktop to show the picture file at `path`. When no way is there,
    /// that is logged and returned; a request that cannot be sent is returned to the
    /// caller only, like any answer of the desktop, which is never awaited.
    Status setDesktopPicture(const QString& path);

    /// The way the last request went.
    Way lastWay() const { return lastWay_; }
    /// The temporary folder: the web folder + "/QNDTemp/".
    QString temporaryFolder() const;

    static const QString kNoWayLine;

private:
    bool portalPresent();
    bool gnomeSchemaPresent();
    void log(const QString& line) const;

    Options options_;
    Way lastWay_ = Way::None;
};

}  // namespace qnd
