#pragma once
// The banner as a picture: drawn from its background and items, encoded in the
// user's output format, and the background picture's own file.
//
// Thread-safety: plain functions; drawing text needs the GUI application's fonts
// (main thread).

#include <QByteArray>
#include <QImage>
#include <QString>

#include "platform/Status.h"
#include "plugins/stripcomposer/BannerItem.h"

namespace BannerImage {

/// The banner's size in pixels (and the canvas's in points).
inline constexpr int kWidth = 500;
inline constexpr int kHeight = 80;

/// The banner as drawn: blue without a background, the background over it, the items'
/// texts on top in their frames.
QImage render(const QImage& background, const BannerItems& items);

struct Encoded {
    QByteArray bytes;
    QString fileName;  ///< QNDBanner.jpg, QNDBanner.gif or QNDBanner.png
};
/// 1: JPEG at quality 99; 2: GIF (256 colours); any other: PNG.
qnd::Result<Encoded> encode(const QImage& banner, int outputFormat);
/// A GIF of the picture reduced to 256 colours.
qnd::Result<QByteArray> encodeGif(const QImage& picture);

/// Any picture scaled into a new 500 x 80 RGBA picture, as the background is kept.
QImage toBackground(const QImage& picture);
/// Writes the background as an RGBA TIFF, atomically.
[[nodiscard]] qnd::Status writeBackground(const QString& path, const QImage& background);
/// The most a picture file read here may hold.
inline constexpr qint64 kPictureLimit_bytes = 64 * 1024 * 1024;
/// A picture from a file: only a regular file within kPictureLimit_bytes is read (a
/// pipe or a device is refused at once); Status::InvalidData says why a file was
/// skipped or could not be read as a picture.
qnd::Result<QImage> readPicture(const QString& path);
/// The background; a null picture when the file is missing or unreadable.
QImage readBackground(const QString& path);

}  // namespace BannerImage
