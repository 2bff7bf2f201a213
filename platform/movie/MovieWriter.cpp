/*
 * Forwards reading and appending to the FFmpeg module's function table, asked for on each call, so
 * a module that cannot be had comes back as an ordinary failed status. Removing left-over work
 * files needs only the folder and the name pattern, and so works without the module.
 */
#include "platform/movie/MovieWriter.h"

#include <QDir>

#include "platform/ffmpeg/FfmpegModuleLoader.h"
#include "platform/movie/MovieWorkFiles.h"

namespace qnd::movie {

Result<MovieFacts> readFacts(const QString& moviePath) {
    const Result<const ffmpeg::ModuleTable*> module = ffmpeg::ffmpegModule();
    if (!module.ok()) return {module.status, {}};
    return module.value->readFacts(moviePath);
}

Status appendFrame(const QString& moviePath, const QImage& picture, const QDateTime& created,
                   const QString& workFolder) {
    const Result<const ffmpeg::ModuleTable*> module = ffmpeg::ffmpegModule();
    if (!module.ok()) return module.status;
    return module.value->appendFrame(moviePath, picture, created, workFolder);
}

int removeWorkFiles(const QString& workFolder) {
    QDir folder(workFolder);
    int removed = 0;
    const QStringList names =
        folder.entryList({QLatin1String(kWorkGlob)}, QDir::Files | QDir::Hidden);
    // A file that cannot be deleted is not counted and does not end the loop.
    for (const QString& name : names)
        if (folder.remove(name)) ++removed;
    return removed;
}

}  // namespace qnd::movie
