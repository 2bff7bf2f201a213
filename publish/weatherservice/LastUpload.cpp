/*
 * Keeps one time value in a property-list file under the application support folder, reading and
 * writing it through the same key. Reading passes a file error on unchanged and turns a wrong
 * shape into InvalidData, so a caller can tell a missing file from a damaged one.
 */
#include "publish/weatherservice/LastUpload.h"

#include <QVariantMap>

#include "platform/Paths.h"
#include "platform/PropertyList.h"

namespace qnd::publish::weatherservice {

namespace {
constexpr char kKey[] = "lastUploadTime";
}

QString lastUploadFolder() {
    return paths::applicationSupport() + QStringLiteral("/QNDTemp");
}

QString lastUploadFile() {
    return lastUploadFolder() + QStringLiteral("/QNDLastWundergroundUpload.plist");
}

Result<double> readLastUploadTime(const QString& path) {
    const PropertyListResult read = readPropertyListFile(path);
    if (!read.ok()) return {read.status, 0.0};
    const QVariantMap root = read.value.toMap();
    const QVariant time = root.value(QString::fromLatin1(kKey));
    bool isNumber = false;
    const double value = time.toDouble(&isNumber);
    // A QVariant holding the text "12" also converts to a double, so strings are ruled out by
    // type.
    if (read.value.typeId() != QMetaType::QVariantMap || !isNumber ||
        time.typeId() == QMetaType::QString) {
        return {Status::invalidData(QStringLiteral("\"%1\" holds no last-upload time.").arg(path)),
                0.0};
    }
    return {Status::success(), value};
}

Status writeLastUploadTime(const QString& path, double time_s) {
    return writePropertyListFile(path, QVariantMap{{QString::fromLatin1(kKey), time_s}});
}

}  // namespace qnd::publish::weatherservice
