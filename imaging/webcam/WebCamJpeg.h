#pragma once
// The web cam's JPEG encoding. Pictures go out at quality 90; a picture with a
// byte limit (image.jpg, which the weather service refuses above 130000 bytes) is
// encoded again 10 lower each time (80, 70, … 0) until it fits. A picture that is
// still too big at 0 (much fine detail, a noisy sensor at night) is halved in
// size and tried again from 90, as often as it takes: the upload needs a file
// within the limit, and a smaller picture is better than none.
//
// Thread-safety: pure functions; safe from any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>

namespace qnd::webcam {

/// The quality every web cam JPEG starts at.
inline constexpr int kJpegQuality = 90;
/// How much the quality drops per try under a byte limit.
inline constexpr int kJpegQualityStep = 10;
/// The limit of image.jpg in bytes.
inline constexpr qint64 kWeatherServiceJpegLimit = 130000;

/// The picture as JPEG at `quality` (0..100); empty when it cannot be encoded
/// (a null picture).
QByteArray encodeJpeg(const QImage& picture, int quality);

/// A JPEG made within a byte limit, and how it was found.
struct LimitedJpeg {
    QByteArray bytes;  ///< empty when none fits (or the picture is null)
    int quality = 0;   ///< of the stored bytes
    QSize size;        ///< of the stored picture
    int encodings = 0;
    int halvings = 0;  ///< how often the picture was halved to fit
};

/// The picture as JPEG of at most `limit` bytes (0: no limit, quality 90).
/// `decorate`, when given, draws on each picture before it is encoded: the
/// overlay is drawn anew on a halved picture so its texts keep their size.
LimitedJpeg encodeWithinLimit(const QImage& picture, qint64 limit,
                              const std::function<void(QImage&)>& decorate = {});

}  // namespace qnd::webcam
