#pragma once
// The shipped import script run as QNDImporter runs it (python3, the script from the
// build tree's share/qnd2, the path as its first argument), its output read through
// the importer's own run state, and the month files it writes read back with the
// store's reader.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "importer/ImportRunState.h"

namespace importscripttest {

struct ScriptRun {
    QByteArray output;
    qnd::importer::ImportRunState state;
    /// The output's lines with `key` ("ERROR:"), without their line ends.
    QStringList lines(const char* key) const;
};

/// Runs the script over `path` with `extra` arguments after it, in the current HOME.
ScriptRun runImportScript(const QString& path, const QStringList& extra = {});

}  // namespace importscripttest
