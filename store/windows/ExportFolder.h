#pragma once
// The folder the data export's save dialog opens in.
//
// Thread-safety: pure function; any thread.

#include <QString>

namespace dataexport {

/// Where the last export of this run went, else the user's documents folder, else
/// the home folder: the first of them that is an existing folder (a dialog asked to
/// open in a folder that is not there shows the file system's root instead).
QString startFolder(const QString& lastExportFolder, const QString& documents, const QString& home);

}  // namespace dataexport
