/*
 * Encodes pictures as JPEG in memory and searches for a version within a byte limit. The inner
 * loop lowers the quality, in at most ten encodings per size; when that is not enough, the outer
 * loop halves the size.
 */
#include "imaging/webcam/WebCamJpeg.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

namespace qnd::webcam {

QByteArray encodeJpeg(const QImage& picture, int quality) {
    if (picture.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(picture)) return {};
    return bytes;
}

LimitedJpeg encodeWithinLimit(const QImage& picture, qint64 limit,
                              const std::function<void(QImage&)>& decorate) {
    LimitedJpeg result;
    if (picture.isNull()) return result;
    QSize size = picture.size();
    for (;;) {
        // Scaled from the source each time, so neither blur nor an overlay already drawn builds
        // up.
        QImage drawn = size == picture.size()
                           ? picture.copy()
                           : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (decorate) decorate(drawn);
        for (int quality = kJpegQuality; quality >= 0; quality -= kJpegQualityStep) {
            QByteArray bytes = encodeJpeg(drawn, quality);
            ++result.encodings;
            // A failed encoding ends the search here; its zero bytes would otherwise count as
            // fitting.
            if (bytes.isEmpty()) return result;
            if (limit <= 0 || bytes.size() <= limit) {
                result.bytes = std::move(bytes);
                result.quality = quality;
                result.size = size;
                return result;
            }
        }
        // Stops at 1 × 1. Until then a side of 1 stays 1: 5 × 1 becomes 2 × 1.
        if (size.width() <= 1 && size.height() <= 1) return result;
        size = QSize(std::max(1, size.width() / 2), std::max(1, size.height() / 2));
        ++result.halvings;
    }
}

}  // namespace qnd::webcam
