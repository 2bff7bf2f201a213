/*
 * Serves pictures from a scratch folder through a Python child process, and makes small images to
 * put there. put() writes into the "root" subfolder that the script serves, while requests() reads
 * the log kept beside it, outside the served files. testJpeg() and testPng() share one drawing
 * routine and differ only in the format.
 */
#include "peers/PictureHttpServer.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>

#include "peers/PeerScript.h"
#include "support/TestSupport.h"

namespace qnd::test {

namespace {

// How long a stalled answer waits: far past any time limit a test gives.
constexpr int kStall_s = 600;

// Draws a blue picture whose top left quarter is yellow: at 100 × 60 the yellow part is 50 × 30.
// The pattern is not symmetric, so a flipped picture can be told from the original.
QByteArray encoded(int width, int height, const char* format) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(20, 60, 140));
    {
        // The inner block ends the painter before the picture is encoded, so that all drawing is
        // finished by then.
        QPainter painter(&picture);
        painter.fillRect(0, 0, width / 2, height / 2, QColor(230, 200, 40));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(picture);
    return bytes;
}

}  // namespace

PictureHttpServer::PictureHttpServer()
    : process_(std::make_unique<QProcess>()),
      folder_(makeScratchFolder(QStringLiteral("pictures"))) {
    // Must exist before put() is called, because QSaveFile does not create folders.
    QDir().mkpath(folder_ + QStringLiteral("/root"));
    const QStringList args{sourceDir() + QStringLiteral("/tests/peers/http/picture_server.py"),
                           QStringLiteral("--root"),
                           folder_ + QStringLiteral("/root"),
                           QStringLiteral("--log"),
                           folder_ + QStringLiteral("/requests.log"),
                           QStringLiteral("--stall"),
                           QString::number(kStall_s)};
    port_ = startPeerScript(*process_, args, QStringLiteral("the picture server"), error_);
}

PictureHttpServer::~PictureHttpServer() {
    stopPeerScript(*process_);
}

QString PictureHttpServer::url(const QString& path) const {
    // `path` has no leading slash, as one is added here: "a.png" or "stall/a.png".
    return QStringLiteral("http://127.0.0.1:%1/").arg(port_) + path;
}

// The bytes go to a temporary file that commit() renames into place, so a request finds the old
// picture or the new one, never a part. A failed write makes commit() return false, so its result
// covers write() too.
bool PictureHttpServer::put(const QString& name, const QByteArray& bytes) const {
    QSaveFile file(folder_ + QStringLiteral("/root/") + name);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

QStringList PictureHttpServer::requests() const {
    QStringList out;
    for (const QByteArray& line : readFile(folder_ + QStringLiteral("/requests.log")).split('\n'))
        if (!line.isEmpty()) out << QString::fromUtf8(line);
    return out;
}

QByteArray testJpeg(int width, int height) {
    return encoded(width, height, "jpeg");
}

QByteArray testPng(int width, int height) {
    return encoded(width, height, "png");
}

}  // namespace qnd::test
