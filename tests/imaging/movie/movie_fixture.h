#pragma once
// What the movie tests share: pictures made to order, and movies judged by
// outside tools: ffprobe for the container's facts and every packet, ffmpeg for
// a decode of every frame.

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

namespace qnd::test::movie {

/// A picture of the size with a pattern of its own for each `seed`.
QImage picture(int width, int height, int seed);
/// Writes the picture as a JPEG; false on failure.
bool writeJpeg(const QString& path, const QImage& image);

/// The video stream of a movie file as ffprobe reads it.
struct Probe {
    bool ok = false;  ///< ffprobe read the file
    QString codec;
    QString tag;
    QString timeBase;
    int width = 0;
    int height = 0;
    QString created;  ///< the container's creation_time tag
    QList<qint64> pts;
    QList<qint64> durations;
    int keyFrames = 0;
    int frames() const { return static_cast<int>(pts.size()); }
};
Probe probe(const QString& moviePath);

/// ffmpeg's errors from decoding every frame; empty when the movie decodes whole.
QString decodeErrors(const QString& moviePath);

/// Sets a file's or folder's modification time with touch -d.
bool touch(const QString& path, const QDateTime& when);

}  // namespace qnd::test::movie
