/*
 * Turns a rule's stored clearing time, which may be missing, text or a number, into whole minutes.
 */
#include "alerts/rules/RuleDictionary.h"

#include <algorithm>
#include <climits>

#include "platform/CFormat.h"

int RuleDictionary::clearMinutes() const {
    if (!alertClearMinutes.isValid() || alertClearMinutes.isNull()) return 120;
    if (alertClearMinutes.typeId() == QMetaType::QString) {
        const QByteArray text = alertClearMinutes.toString().toLatin1();
        int consumed = 0;
        const long long minutes = qnd::parseLeadingInt(text.constData(), &consumed);
        // Text that does not start with a number, such as "soon", counts as missing.
        if (consumed == 0) return 120;
        return static_cast<int>(std::clamp<long long>(minutes, INT_MIN, INT_MAX));
    }
    // A number's integer value, cut as an integer read of it cuts it.
    const double minutes = alertClearMinutes.toDouble();
    // Clamped first, because casting an out-of-range double to int is undefined.
    return static_cast<int>(std::clamp(minutes, double(INT_MIN), double(INT_MAX)));
}
