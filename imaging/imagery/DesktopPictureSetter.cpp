/*
 * Logs the path if a log function was given; returns 0 either way.
 */
#include "imaging/imagery/DesktopPictureSetter.h"

int LoggingDesktopPicture::SetDesktopPicture(const QString& tiffPath) {
    if (log_)
        log_(QStringLiteral("Desktop picture not changed: no desktop picture service for %1")
                 .arg(tiffPath));
    return 0;
}
