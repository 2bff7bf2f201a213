/*
 * Stamps a path's modification time through utimensat, splitting Qt's milliseconds since 1970 into
 * seconds and nanoseconds.
 */
#include "platform/movie/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <cerrno>

namespace qnd::movie {

Status setModificationTime(const QString& path, const QDateTime& when) {
    const qint64 ms = when.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    // For example, 1500 ms becomes 1 s here and 500000000 ns below, as tv_nsec holds only the part
    // under a second.
    times[1].tv_sec = static_cast<time_t>(ms / 1000);
    times[1].tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0)
        return Status::success();
    const QString reason = qt_error_string(errno);
    return Status::ioError(QStringLiteral("Couldn't set the time of \"%1\": %2").arg(path, reason));
}

}  // namespace qnd::movie
