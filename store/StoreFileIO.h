#pragma once
// The few file operations the data store makes: read a file whole, replace a
// file whole atomically, append with every write checked. Each returns what went
// wrong so the caller can log it and tell the user.
//
// Thread-safety: reentrant; the test hook is process-wide and meant for tests only.

#include <QString>
#include <functional>
#include <string>
#include <string_view>

namespace storeio {

enum class ReadStatus {
    Ok,
    CannotOpen,  ///< missing, or not openable for reading
    ReadError,   ///< opened, but reading failed
};

/// Reads the whole file into `out`, however large.
ReadStatus readWholeFile(const QString& path, std::string& out);

struct WriteOutcome {
    bool ok = false;
    bool created = false;  ///< the file did not exist before
    QString error;         ///< what failed, for the log, when !ok
};

/// Replaces the file's contents with `bytes`: a temporary file beside it is written,
/// flushed to disk and renamed over it, so readers see the old or the new contents,
/// never a mix; on failure the old file is left as it was.
WriteOutcome replaceFile(const QString& path, std::string_view bytes);

/// Appends `bytes` at the end of the file, creating it when missing. `prefixWhenNew`
/// is written first when the file is missing or empty. When the file's last byte is
/// not `terminator` (a line cut short by an earlier failure), the terminator is
/// written first so the new bytes start on a line of their own.
WriteOutcome appendToFile(const QString& path, std::string_view bytes,
                          std::string_view prefixWhenNew, char terminator = '\n');

/// Test hook: before each write of a replace or an append, called with the number of
/// bytes that write would put in the file; it returns how many may really be written
/// (fewer simulates a disk that fills up; the write then counts as failed). An empty
/// function removes the hook.
void setWriteLimitForTests(std::function<long long(long long wanted)> limit);

}  // namespace storeio
