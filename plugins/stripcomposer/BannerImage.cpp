/*
 * Draws the banner and turns pictures into bytes and back. render() paints background and texts
 * into a fixed-size image, and encode() sends such an image to Qt's writers or, for GIF, to
 * giflib. A picture from outside passes through readPicture() and toBackground() before
 * writeBackground() stores it. Failures travel as a status beside an empty value, except in
 * readBackground(), which gives just the picture.
 */
#include "plugins/stripcomposer/BannerImage.h"

#include <gif_lib.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTextDocument>
#include <memory>

#include "platform/InputFile.h"

namespace BannerImage {

// Items are painted in list order, so a later one covers an earlier one where they overlap. The
// background is drawn unscaled at the corner and is expected to have the banner's size already.
QImage render(const QImage& background, const BannerItems& items) {
    QImage banner(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    banner.fill(Qt::transparent);
    QPainter painter(&banner);
    if (background.isNull()) {
        painter.fillRect(banner.rect(), Qt::blue);
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QPointF(0, 0), background);
    }
    for (const BannerItem& item : items) {
        QTextDocument document;
        styledtext::toDocument(item.text, document);
        // The text wraps at the frame's width.
        document.setTextWidth(item.frame.width());
        // The canvas counts from its bottom edge, the picture from its top.
        const double top = kHeight - item.frame.y() - item.frame.height();
        // Saving and restoring undoes the translation, so that each item is placed from the
        // banner's corner and not from the item before it.
        painter.save();
        painter.translate(item.frame.x(), top);
        document.drawContents(&painter, QRectF(QPointF(0, 0), item.frame.size()));
        painter.restore();
    }
    return banner;
}

namespace {

qnd::Result<QByteArray> encodeWithQt(const QImage& picture, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality leaves the writer's default in place.
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(picture)) {
        return {qnd::Status::ioError(QStringLiteral("The banner could not be encoded as %1: %2")
                                         .arg(QString::fromLatin1(format), writer.errorString())),
                {}};
    }
    return {qnd::Status::success(), bytes};
}

// giflib's output callback: UserData is the byte array given to EGifOpen(). Returning the full
// length reports success, as a smaller count would be taken for a write error.
int appendToBuffer(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// Closes the encoder on the early error returns. The close error is dropped there because a
// failure is already being reported.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

qnd::Result<QByteArray> gifFailure(int error) {
    return {qnd::Status::ioError(QStringLiteral("The banner could not be encoded as GIF: %1")
                                     .arg(QString::fromUtf8(GifErrorString(error)))),
            {}};
}

}  // namespace

// Going through RGB32 first drops the alpha channel, so the colour table is built from opaque
// colours.
qnd::Result<QByteArray> encodeGif(const QImage& picture) {
    // GIF holds at most 256 colours: Qt reduces the picture, giflib writes it.
    const QImage indexed = picture.convertToFormat(QImage::Format_RGB32)
                               .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QList<QRgb> table = indexed.colorTable();
    // The picture may use fewer than 256 colours; the unused entries become black.
    table.resize(256, qRgb(0, 0, 0));  // a GIF colour map holds a power of two

    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(256, nullptr),
                                                                   GifFreeMapObject);
    if (!map) return gifFailure(E_GIF_ERR_NOT_ENOUGH_MEM);
    for (int i = 0; i < 256; ++i) {
        map->Colors[i] = {static_cast<GifByteType>(qRed(table.at(i))),
                          static_cast<GifByteType>(qGreen(table.at(i))),
                          static_cast<GifByteType>(qBlue(table.at(i)))};
    }

    // The bytes are declared before the encoder so that they are destroyed after it: closing the
    // encoder can still append to them.
    QByteArray bytes;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&bytes, appendToBuffer, &error));
    if (!gif) return gifFailure(error);
    const int width = indexed.width();
    const int height = indexed.height();
    // The colour map is given once for the whole screen; the image passes a null map and so uses
    // that one.
    if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) == GIF_ERROR ||
        EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR) {
        return gifFailure(gif->Error);
    }
    for (int y = 0; y < height; ++y) {
        // giflib takes a writable line; the picture's own line is never changed by it.
        auto* line = const_cast<GifPixelType*>(indexed.constScanLine(y));
        if (EGifPutLine(gif.get(), line, width) == GIF_ERROR) return gifFailure(gif->Error);
    }
    // Closing writes the end of the GIF, so its result has to be checked. Ownership is released
    // first, or the deleter would close the encoder a second time. The error comes back through
    // the variable because the encoder is gone by then.
    GifFileType* done = gif.release();
    if (EGifCloseFile(done, &error) == GIF_ERROR) return gifFailure(error);
    return {qnd::Status::success(), bytes};
}

qnd::Result<Encoded> encode(const QImage& banner, int outputFormat) {
    qnd::Result<QByteArray> bytes;
    QString name;
    if (outputFormat == 1) {
        // JPEG has no alpha channel, so the picture is made opaque first; PNG below gets the
        // banner with its alpha.
        bytes = encodeWithQt(banner.convertToFormat(QImage::Format_RGB32), "jpeg", 99);
        name = QStringLiteral("QNDBanner.jpg");
    } else if (outputFormat == 2) {
        bytes = encodeGif(banner);
        name = QStringLiteral("QNDBanner.gif");
    } else {
        bytes = encodeWithQt(banner, "png", -1);
        name = QStringLiteral("QNDBanner.png");
    }
    if (!bytes.ok()) return {bytes.status, {}};
    return {qnd::Status::success(), {bytes.value, name}};
}

// The picture is stretched to fill the banner without keeping its proportions: one of 1000 x 80 is
// squeezed to half its width.
QImage toBackground(const QImage& picture) {
    QImage background(kWidth, kHeight, QImage::Format_RGBA8888);
    background.fill(Qt::transparent);
    QPainter painter(&background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, kWidth, kHeight), picture);
    return background;
}

// QSaveFile writes to a temporary file and replaces the target only in commit(). Any failure
// before that leaves the former background as it was.
qnd::Status writeBackground(const QString& path, const QImage& background) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return qnd::Status::ioError(
            QStringLiteral("Couldn't write \"%1\": %2").arg(path, file.errorString()));
    }
    QImageWriter writer(&file, "tiff");
    if (!writer.write(background.convertToFormat(QImage::Format_RGBA8888))) {
        file.cancelWriting();
        return qnd::Status::ioError(
            QStringLiteral("Couldn't write \"%1\": %2").arg(path, writer.errorString()));
    }
    if (!file.commit()) {
        return qnd::Status::ioError(
            QStringLiteral("Couldn't write \"%1\": %2").arg(path, file.errorString()));
    }
    return qnd::Status::success();
}

qnd::Result<QImage> readPicture(const QString& path) {
    qnd::Result<QByteArray> bytes = qnd::inputfile::read(path, kPictureLimit_bytes);
    if (!bytes.ok()) return {bytes.status, {}};
    QBuffer buffer(&bytes.value);
    // No format is named, so the reader works it out from the content. It also opens the buffer
    // itself.
    QImageReader reader(&buffer);
    QImage picture = reader.read();
    if (picture.isNull()) {
        return {qnd::Status::invalidData(QStringLiteral("Couldn't read \"%1\" as a picture: %2")
                                             .arg(path, reader.errorString())),
                {}};
    }
    return {qnd::Status::success(), std::move(picture)};
}

// The status is dropped: a failure gives a null picture, which render() shows as plain blue.
QImage readBackground(const QString& path) {
    return readPicture(path).value;
}

}  // namespace BannerImage
