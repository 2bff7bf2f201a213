/*
 * Moves pictures between the imagery fetchers, the stores of the locations and the desktop. A
 * request goes out as a message and nothing waits for it; the bytes come back later in a separate
 * call, and must decode as a picture and be accepted by the store before the desktop or the viewer
 * changes. Fresh and stored pictures reach the desktop by one path: encode, empty the temporary
 * folder, write, hand over the file's path. Locations count from 0 here, while their settings and
 * the desktop menu count from 1.
 */
#include "imaging/imagery/QNDImagery.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageWriter>
#include <cmath>
#include <ctime>

#include "imaging/imagery/DesktopPictureSetter.h"
#include "imaging/imagery/ImageryDataManager.h"
#include "imaging/imagery/ImageryHost.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/SafeFile.h"
#include "platform/SettingsCatalogue.h"

namespace {

bool isLocation(int location) {
    return location >= 0 && location <= 2;
}

// Formats `now` (seconds since 1970) in local time without its fraction: 14:05:09.8 with "%H%M%S"
// gives "140509". The result has to fit in 31 characters, or strftime leaves the buffer undefined.
QString localStamp(double now, const char* pattern) {
    const std::time_t t = static_cast<std::time_t>(std::floor(now));
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, pattern, &local);
    return QString::fromLatin1(stamp);
}

}  // namespace

QNDImagery::QNDImagery(ImageryHost& host, DesktopPictureSetter& desktop, qnd::Defaults& settings,
                       qnd::Clock& clock)
    : host_(host), desktop_(desktop), settings_(settings), clock_(clock) {}

int QNDImagery::getImageryUpdateRateInSeconds(int location) const {
    if (!isLocation(location)) return update_rate[0];
    const int menu = settings_.get(qnd::setting::imageryUpdateMenu(location + 1));
    // A menu position the table does not have is the shortest interval.
    if (menu < 0 || menu >= static_cast<int>(update_rate.size())) return update_rate[0];
    return update_rate[static_cast<size_t>(menu)];
}

void QNDImagery::fetchImageryForLocation(int location) {
    if (!isLocation(location)) return;
    // Spaces around the setting are dropped before the strict parsing. An empty setting or an
    // address without a scheme ends the fetch silently.
    const QUrl url(settings_.get(qnd::setting::imageryURL(location + 1)).trimmed(),
                   QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return;
    fetchAndStoreImage(url, location);
}

void QNDImagery::fetchAndStoreImage(const QUrl& url, int location) {
    // The on switch is read here, so a direct call obeys it as well.
    if (!isLocation(location) || !settings_.get(qnd::setting::imageryOn(location + 1))) return;
    host_.consoleTrace(
        QStringLiteral("QNDImagery: Fetching imagery for location %1.").arg(location));
    qnd::MessagePort* port = host_.getIFThreadPort(location);
    // A fetcher that has not said hello yet cannot be asked; the next interval asks again.
    if (!port) return;
    // The location travels as the raw bytes of a qint32 in the machine's own byte order, so the
    // receiver must read back the same width.
    const qint32 where = location;
    qnd::PortMessage request;
    request.msgid = kIFThreadFetchImage;
    request.components = {url.toString(QUrl::FullyEncoded).toUtf8(),
                          QByteArray(reinterpret_cast<const char*>(&where), sizeof where)};
    request.replyPort = host_.getMainThreadPort();
    // Queued without waiting: the fetcher may be busy handing back an earlier picture
    // to this very thread.
    port->post(std::move(request));
}

void QNDImagery::imageryIsReady(const QByteArray& bytes, int location) {
    if (!isLocation(location)) return;
    // Decoding comes first so that a reply that is no picture, such as an error page, does not
    // reach the store.
    const QImage picture = QImage::fromData(bytes);
    if (picture.isNull()) return;
    ImageryDataManager* store = host_.getImageryDataManager(location);
    if (!store || !store->insertImage(bytes)) return;
    host_.consoleTrace(QStringLiteral("QNDImagery: Good fetch for location %1.").arg(location));
    // Menu values 1 to 3 choose locations 0 to 2; another value matches no location and leaves the
    // desktop alone.
    if (settings_.get(qnd::setting::desktopImageMenu) == location + 1) setDesktopPicture(picture);
    host_.imageViewerForceRedraw();
}

QString QNDImagery::desktopPictureFolder() const {
    return qnd::paths::expandTilde(settings_.get(qnd::setting::webPath)) +
           QStringLiteral("/QNDTemp/");
}

void QNDImagery::setDesktopPicture(const QImage& picture) {
    QByteArray tiff;
    {
        // The writer and the buffer are gone before `tiff` is used. A failed write clears partial
        // bytes, and the check before the file is written catches the empty array.
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        if (!writer.write(picture)) tiff.clear();
    }
    const QString folder = desktopPictureFolder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        host_.logEntry(
            QStringLiteral(
                "***Error*** Couldn't make directory for temporary picture files. Path was: %1")
                .arg(folder));
        return;
    }
    // Has to precede the write, as it would delete the new file too.
    deleteAllFilesAt(folder);
    const QString path =
        folder + QStringLiteral("QNDDesktopPicture") + localStamp(clock_.now(), "%H%M%S");
    if (tiff.isEmpty() || !qnd::safefile::writeWhole(path, tiff).ok()) {
        host_.logEntry(
            QStringLiteral("***Error*** Couldn't write temporary picture file. File was: %1")
                .arg(path));
        return;
    }
    // Its answer is not awaited and its errors are not reported.
    static_cast<void>(desktop_.SetDesktopPicture(path));
}

void QNDImagery::directSetDesktopImage(int location) {
    // A bad location gets no store and so falls through to the colour-bars picture, as does each
    // failed step below.
    ImageryDataManager* store =
        isLocation(location) ? host_.getImageryDataManager(location) : nullptr;
    if (store) {
        // The newest date is known once the index is built; a lookup builds it.
        if (!store->initted()) store->initLocation();
        if (const std::optional<double> newest = store->getLastImageDate()) {
            const std::optional<QByteArray> bytes = store->getPictureDataByDate(*newest);
            if (bytes && !bytes->isEmpty()) {
                const QImage picture = QImage::fromData(*bytes);
                if (!picture.isNull()) {
                    setDesktopPicture(picture);
                    return;
                }
            }
        }
    }
    const QImage noImage = host_.noImagePicture();
    if (!noImage.isNull()) setDesktopPicture(noImage);
}

// Folders stay and only the files in them go. Links to folders found on the way are not followed.
void QNDImagery::deleteAllFilesAt(const QString& folder) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) QFile::remove(it.next());
}
