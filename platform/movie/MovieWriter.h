#pragma once
// The daily movie's file: a QuickTime movie of MPEG-4 video ("mp4v"), every
// frame a key frame lasting 60 units at a time scale of 600 (a tenth of a
// second), with the moov atom in front so that players can start before the
// whole file arrived.
//
// A movie is never changed where it lies. appendFrame() writes the old frames
// (copied as they are, without decoding) and the new one into a temporary file
// in a folder of the caller's, then renames it over the movie: a crash or a full
// disk leaves the former movie whole. A rename drops the file's birth time, so a
// movie carries the time it was started in its "creation_time" tag.
//
// Thread-safety: the functions keep no state; calls on different paths may run
// on different threads at once. Two calls on the same path at once lose one of
// the two frames (never the file).

#include <QDateTime>
#include <QImage>
#include <QString>

#include "platform/Status.h"

namespace qnd::movie {

/// The movie's time scale (units per second) and each frame's length in it.
inline constexpr int kTimeScale = 600;
inline constexpr int kFrameDuration = 60;

/// What a movie file holds.
struct MovieFacts {
    int width = 0;
    int height = 0;
    int frames = 0;
    /// From the "creation_time" tag; invalid when the movie has none.
    QDateTime created;
};

/// Reads a movie's picture size, frame count and creation time. A file that is
/// missing gives Status::NotFound; one that is not a movie of ours InvalidData.
Result<MovieFacts> readFacts(const QString& moviePath);

/// Adds `picture` as one more frame at the end of the movie at `moviePath`.
/// When there is no movie yet, one is started at the picture's size (rounded
/// down to even numbers, as MPEG-4 needs) and tagged with `created`; an existing
/// movie keeps its tag and its size, and a picture of another size is scaled to
/// it. The work file goes into `workFolder`, which must be on the movie's file
/// system; it is gone when the call returns, whatever happened.
Status appendFrame(const QString& moviePath, const QImage& picture, const QDateTime& created,
                   const QString& workFolder);

/// Deletes work files that a crash left in `workFolder`; returns how many.
int removeWorkFiles(const QString& workFolder);

}  // namespace qnd::movie
