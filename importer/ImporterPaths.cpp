/*
 * Joins fixed tails to the given folders without checking that the files exist; "/opt/bin" gives
 * "/opt/share/qnd2/parse_files.py".
 */
#include "importer/ImporterPaths.h"

#include <QDir>

namespace qnd::importer {

QString scriptPath(const QString& executable_dir) {
    return QDir::cleanPath(executable_dir + QStringLiteral("/../share/qnd2/parse_files.py"));
}

QString logFilePath(const QString& home) {
    return QDir::cleanPath(
        home + QStringLiteral("/Library/Application Support/QNDImporter/importer_log.txt"));
}

}  // namespace qnd::importer
