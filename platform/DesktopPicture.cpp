#include "platform/DesktopPicture.h"

#include <QBuffer>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QUrl>
#include <QVariantMap>
#include <utility>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"

namespace qnd {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kWallpaperInterface = QStringLiteral("org.freedesktop.portal.Wallpaper");
const QString kGnomeSchema = QStringLiteral("org.gnome.desktop.background");
// Asking whether the schema is there takes the tool a few milliseconds; the limit
// only keeps a wedged tool from holding the main thread.
constexpr int kSchemaQueryLimit_ms = 5000;

/// `text` as a GVariant string literal, so that gsettings takes it as it is
/// whatever quotes or backslashes the folder's name holds.
QString gvariantString(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

/// Deletes every file below `folder` (its sub-folders' files too; links are
/// deleted, never followed).
void deleteAllFilesAt(const QString& folder) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) QFile::remove(it.next());
}

}  // namespace

const QString DesktopPicture::kNoWayLine =
    QStringLiteral("This desktop offers no way to set the desktop picture.");

DesktopPicture::DesktopPicture(Options options) : options_(std::move(options)) {}

QString DesktopPicture::temporaryFolder() const {
    const QString web = options_.webPath ? paths::expandTilde(options_.webPath()) : QString();
    return web + QStringLiteral("/QNDTemp/");
}

void DesktopPicture::log(const QString& line) const {
    if (options_.log) options_.log(line);
}

Status DesktopPicture::setDesktopPicture(const QImage& picture) {
    const QString folder = temporaryFolder();
    if (!paths::makeFolder(folder)) {
        const QString line =
            QStringLiteral(
                "***Error*** Couldn't make directory for temporary picture files. Path was: %1")
                .arg(folder);
        log(line);
        return Status::ioError(line);
    }
    deleteAllFilesAt(folder);

    const Clock& clock = options_.clock ? *options_.clock : Clock::shared();
    const QDateTime at =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(clock.now() * 1000.0), Qt::LocalTime);
    const QString path =
        folder + QStringLiteral("QNDDesktopPicture") + at.toString(QStringLiteral("HHmmss"));

    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    Status written = picture.isNull() || !writer.write(picture)
                         ? Status::invalidData(writer.errorString())
                         : safefile::writeWhole(path, tiff);
    if (!written.ok()) {
        const QString line =
            QStringLiteral("***Error*** Couldn't write temporary picture file. File was: %1")
                .arg(path);
        log(line);
        return Status::ioError(line);
    }
    return setDesktopPicture(path);
}

Status DesktopPicture::setDesktopPicture(const QString& path) {
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    if (portalPresent()) {
        QDBusMessage request = QDBusMessage::createMethodCall(
            kPortalService, kPortalPath, kWallpaperInterface, QStringLiteral("SetWallpaperURI"));
        const QVariantMap wallpaperOptions{
            {QStringLiteral("show-preview"), false},
            {QStringLiteral("set-on"), QStringLiteral("background")}};
        // No parent window: the request comes from the program, not from a dialog.
        request << QString() << uri << wallpaperOptions;
        lastWay_ = Way::Portal;
        // send() does not wait for the answer, which the portal gives only after it
        // has done its work.
        if (!options_.bus.send(request)) {
            return Status::ioError(QStringLiteral("Couldn't ask the desktop portal to show %1: %2")
                                       .arg(path, options_.bus.lastError().message()));
        }
        return {};
    }
    if (gnomeSchemaPresent()) {
        lastWay_ = Way::GSettings;
        // Both keys are set by one detached run, one after the other: two runs at once
        // can lose a key where the settings live in a file each run rewrites whole.
        // The tool, schema and value reach the shell as its positional parameters,
        // never as script text.
        QProcess tool;
        tool.setProgram(QStringLiteral("/bin/sh"));
        tool.setArguments({QStringLiteral("-c"),
                           QStringLiteral("\"$0\" set \"$1\" picture-uri \"$2\"; "
                                          "\"$0\" set \"$1\" picture-uri-dark \"$2\""),
                           options_.gsettings, kGnomeSchema, gvariantString(uri)});
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.setStandardErrorFile(QProcess::nullDevice());
        if (!tool.startDetached()) {
            return Status::ioError(QStringLiteral("Couldn't run %1 to set the desktop picture.")
                                       .arg(options_.gsettings));
        }
        return {};
    }
    lastWay_ = Way::None;
    log(kNoWayLine);
    return Status::notFound(kNoWayLine);
}

bool DesktopPicture::portalPresent() {
    if (!options_.bus.isConnected()) return false;
    QDBusConnectionInterface* bus = options_.bus.interface();
    if (!bus) return false;
    if (bus->isServiceRegistered(kPortalService).value()) return true;
    // The portal is usually started on the first request made to it.
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kPortalService);
}

bool DesktopPicture::gnomeSchemaPresent() {
    QProcess tool;
    tool.setProgram(options_.gsettings);
    tool.setArguments({QStringLiteral("writable"), kGnomeSchema, QStringLiteral("picture-uri")});
    tool.start();
    if (!tool.waitForFinished(kSchemaQueryLimit_ms)) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

}  // namespace qnd
