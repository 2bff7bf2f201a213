/*
 * Formats a camera's attribute pairs as one trace line, in list order.
 */
#include "platform/capture/CaptureTrace.h"

#include <QStringList>

namespace qnd::capture {

QString cameraAttributesLine(const QList<std::pair<QString, QString>>& attributes) {
    QStringList parts;
    // Filling both places in one arg() call keeps a "%2" inside a name as text.
    for (const auto& [name, value] : attributes)
        parts << QStringLiteral("%1 = %2;").arg(name, value);
    return QStringLiteral("Camera attributes = { %1 }").arg(parts.join(QLatin1Char(' ')));
}

}  // namespace qnd::capture
