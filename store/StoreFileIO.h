#pragma once
// The few file operations the data store makes, over the project's safe file
// layer: read a file whole, replace a file whole atomically, append with every
// write checked. Each returns what went wrong so the caller can log it and tell
// the user.
//
// Thread-safety: reentrant.

#include <QByteArray>
#include <QString>
#include <string_view>

#include "platform/Status.h"

namespace storeio {

/// Reads the whole file, however large. A missing file gives Status::NotFound; one
/// that exists but cannot be opened or read (a folder, no permission, a failing disk)
/// another failure, whose message names the file.
qnd::Result<QByteArray> readWholeFile(const QString& path);

struct [[nodiscard]] WriteOutcome {
    qnd::Status status;    ///< what failed, for the log
    bool created = false;  ///< the file did not exist before

    bool ok() const { return status.ok(); }
};

/// Replaces the file's contents with `bytes`: a temporary file beside it is written,
/// flushed to disk and renamed over it, so readers see the old or the new contents,
/// never a mix; on failure the old file is left as it was.
WriteOutcome replaceFile(const QString& path, std::string_view bytes);

/// Appends `bytes` at the end of the file, creating it when missing. `prefixWhenNew`
/// is written first when the file is missing or empty. When the file's last byte is
/// not `terminator` (a line cut short by a crash), the terminator is written first so
/// the new bytes start on a line of their own. A failed append is undone.
WriteOutcome appendToFile(const QString& path, std::string_view bytes,
                          std::string_view prefixWhenNew, char terminator = '\n');

}  // namespace storeio
