#pragma once
// Files written so that a failure is never silent and never costs the old data.
//
// - writeWhole() replaces a file atomically: the bytes go to a temporary file in
//   the same folder, are flushed and synced, and only then renamed over the old
//   file. A reader sees the old file or the new one, never half of either; after a
//   failure the old file is untouched and no temporary file is left behind.
// - writeRegenerated() replaces a file the same way but does not wait for the disk.
//   Only for output that is rebuilt from kept data on every run (the generated web
//   pages and pictures): a power cut may cost the newest copy, which the next run
//   writes again, while readers still never see a half-written file.
// - append() checks every write; a write that stops short is undone, so the file
//   never ends in half a record.
// - readWhole() tells a missing file (Status::NotFound) from one that cannot be read.
// - moveAside() keeps a file that cannot be read as evidence instead of letting it
//   be replaced: "name" becomes "name.bad", or "name.bad.1", "name.bad.2", ... when
//   earlier evidence already holds that name.
//
// None of these creates folders: callers make sure of their folders (and log their
// own texts when that fails). Every failure is logged under "qnd.file" and returned
// with a message naming the file and the system's reason.
//
// Thread-safety: every function may be called from any thread; two threads writing
// the same file at once get one whole file or the other, never a mixture.

#include <QByteArray>
#include <QString>

#include "platform/Status.h"

namespace qnd::safefile {

/// Replaces the whole content of `path` with `bytes` atomically (creating the
/// file when it does not exist; an existing file keeps its permissions).
Status writeWhole(const QString& path, const QByteArray& bytes);

/// As writeWhole(), without syncing the file or its folder to the disk. Never for
/// user data, settings or archives: only for files regenerated on every run.
Status writeRegenerated(const QString& path, const QByteArray& bytes);

/// Appends `bytes` to `path`, creating the file when it does not exist. When the
/// bytes cannot all be written, the file is cut back to its former length.
Status append(const QString& path, const QByteArray& bytes);

/// The whole content of `path`. A file that does not exist gives Status::NotFound.
Result<QByteArray> readWhole(const QString& path);

/// Renames the file at `path` to the first free name of "path.bad", "path.bad.1",
/// "path.bad.2", ... and returns that new path. Existing ".bad" files are never
/// replaced.
Result<QString> moveAside(const QString& path);

}  // namespace qnd::safefile
