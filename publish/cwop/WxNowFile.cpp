/*
 * Writes a report to WXNOW.txt in the web folder and turns a failure into a translated message
 * that names the path concerned.
 */
#include "publish/cwop/WxNowFile.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/SafeFile.h"

namespace qnd::publish::cwop {

QString wxNowPath(const QString& webFolder) {
    return webFolder + QStringLiteral("/WXNOW.txt");
}

qnd::Status saveWxNow(const QString& webFolder, const QByteArray& report) {
    const QString folder = webFolder + QLatin1Char('/');
    // mkpath() creates missing parent folders too and succeeds when the folder already exists, so
    // this can run at every report.
    if (!QDir().mkpath(folder)) {
        return qnd::Status::ioError(
            QCoreApplication::translate(
                "QND2", "***Error*** Couldn't make directory for CWOP file. Path was: %1")
                .arg(folder));
    }
    const QString path = wxNowPath(webFolder);
    // The caller gets this message in place of the one in `written`.
    if (const qnd::Status written = qnd::safefile::writeWhole(path, report); !written.ok()) {
        return qnd::Status::ioError(
            QCoreApplication::translate("QND2",
                                        "***Error*** Couldn't write CWOP file. File was: %1")
                .arg(path));
    }
    return {};
}

}  // namespace qnd::publish::cwop
