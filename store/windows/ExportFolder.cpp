/*
 * Tests the last export's folder and then the documents folder, skipping empty paths, and returns
 * home without testing it.
 */
#include "store/windows/ExportFolder.h"

#include <QFileInfo>

namespace dataexport {

QString startFolder(const QString& lastExportFolder, const QString& documents,
                    const QString& home) {
    for (const QString& folder : {lastExportFolder, documents}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    }
    return home;
}

}  // namespace dataexport
