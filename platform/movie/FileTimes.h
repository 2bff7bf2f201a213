#pragma once
// Sets the modification time of a file or a folder. The daily movie judges its
// folders by their modification times, and stamps them with its own clock so
// that a clock other than the system's (a test's) sees the times it wrote.
//
// Thread-safety: no state; any thread.

#include <QDateTime>
#include <QString>

#include "platform/Status.h"

namespace qnd::movie {

/// Sets the modification time of `path` (file or folder) to `when`, to the
/// millisecond; the access time is left alone.
Status setModificationTime(const QString& path, const QDateTime& when);

}  // namespace qnd::movie
