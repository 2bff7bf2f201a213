#pragma once
// Where the importer finds its script and keeps its log: the script in the install
// tree's share/qnd2 beside the executable's bin/, the log in the importer's own folder
// under the user's home. Neither depends on the working folder.
//
// Thread-safety: pure functions.

#include <QString>

namespace qnd::importer {

/// The import script for an executable in `executable_dir` (…/bin).
QString scriptPath(const QString& executable_dir);
/// The log file under `home`.
QString logFilePath(const QString& home);

}  // namespace qnd::importer
