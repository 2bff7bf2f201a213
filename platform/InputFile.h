#pragma once
// Reading files the program finds in folders it walks for input (page templates,
// pictures, imagery, plug-ins): only regular files, and only up to a size that fits
// the folder's purpose. Anything else placed or linked there (a named pipe, a device
// such as /dev/zero, a socket, a folder, a file far larger than its kind ever is)
// is skipped with a reason the caller logs, and never opens in a way that blocks or
// reads without end.
//
// The type is looked at before the file is opened (opening a pipe or a serial
// device has effects of its own), and again on the opened file, so that an entry
// replaced between the two is still refused. A file that grows past the limit
// while it is read is refused too.
//
// Thread-safety: every function may be called from any thread.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "platform/Status.h"

namespace qnd::inputfile {

inline constexpr qint64 kMiB = 1024 * 1024;
/// The most a plug-in or station driver library may be: ours are a few megabytes.
inline constexpr qint64 kPlugInLimit_bytes = 256 * kMiB;

/// The whole content of the regular file at `path` (links followed), at most
/// `limit_bytes` long. A missing file gives Status::NotFound; a file of another
/// kind or larger than the limit gives Status::InvalidData; a read that fails gives
/// Status::IoError. Every message names the file and the reason ("Skipped
/// "/x/feed": it is a named pipe, not a regular file.").
Result<QByteArray> read(const QString& path, qint64 limit_bytes);

/// Whether `path` is a regular file (links followed) of at most `limit_bytes`, for
/// files another library opens itself. The same statuses and messages as read().
Status check(const QString& path, qint64 limit_bytes);

}  // namespace qnd::inputfile
