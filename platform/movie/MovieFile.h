#pragma once
// The movie file's reading and writing on FFmpeg's libraries: what MovieWriter.h
// promises, done. Built into the FFmpeg library that programs load at its first
// use (platform/ffmpeg/FfmpegModule.h); everything else calls MovieWriter.h.
//
// Thread-safety: as MovieWriter.h says.

#include <QDateTime>
#include <QImage>
#include <QString>

#include "platform/Status.h"
#include "platform/movie/MovieWriter.h"

namespace qnd::movie {

Result<MovieFacts> readFactsWithFfmpeg(const QString& moviePath);
Status appendFrameWithFfmpeg(const QString& moviePath, const QImage& picture,
                             const QDateTime& created, const QString& workFolder);

}  // namespace qnd::movie
