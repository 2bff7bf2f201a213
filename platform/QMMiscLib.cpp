/*
 * Rounds floats to whole numbers within the 32-bit range and cuts out the text between two
 * markers. Both public search functions hand over to cut() and differ only in case sensitivity.
 * The caller's cursor carries the state from one search to the next: after a success it covers the
 * rest of the considered text, so repeating the call walks through successive fields.
 */
#include "platform/QMMiscLib.h"

#include <QStringView>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

float QMMiscLib::QMroundf(float value) {
    if (std::isnan(value)) return 0.0f;
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    // Widened because float cannot represent the upper limit 2147483647 exactly, while double can.
    const double v = value;
    // The whole part as a 32-bit integer, saturating; the arithmetic below is in 64 bits
    // so that stepping away from a saturated whole part cannot overflow.
    std::int64_t n;
    if (v >= static_cast<double>(kMax)) {
        n = kMax;
    } else if (v <= static_cast<double>(kMin)) {
        n = kMin;
    } else {
        n = static_cast<std::int64_t>(std::trunc(v));
    }
    // Truncation leaves the fraction: 2.6 gives 2 with 0.6 over and steps to 3, while -2.5 leaves
    // exactly 0.5 and stays at -2. A saturated value may step one past the limit here, and the
    // clamp below brings it back.
    if (std::fabs(v - static_cast<double>(n)) > 0.5) n += v >= 0.0 ? 1 : -1;
    n = std::clamp<std::int64_t>(n, kMin, kMax);
    return static_cast<float>(n);
}

QString QMMiscLib::getStringWithLeftBound(const QString& left, const QString& right,
                                          const QString& source, qsizetype length,
                                          QMSearchRange& lastRange) {
    return cut(left, right, source, length, lastRange, Qt::CaseInsensitive);
}

QString QMMiscLib::getStringWithLeftBoundSens(const QString& left, const QString& right,
                                              const QString& source, qsizetype length,
                                              QMSearchRange& lastRange) {
    return cut(left, right, source, length, lastRange, Qt::CaseSensitive);
}

QString QMMiscLib::cut(const QString& left, const QString& right, const QString& source,
                       qsizetype length, QMSearchRange& lastRange, Qt::CaseSensitivity cs) {
    const qsizetype end = std::clamp<qsizetype>(length, 0, source.size());
    const qsizetype from = std::clamp<qsizetype>(lastRange.location, 0, end);
    // Bounds the left marker only, which must lie wholly inside this span; the right marker is
    // searched up to end.
    const qsizetype span = std::clamp<qsizetype>(lastRange.length, 0, end - from);
    const QStringView text(source);

    // An empty marker is never found, as a search for nothing finds nothing.
    const qsizetype leftAt = left.isEmpty() ? -1 : text.mid(from, span).indexOf(left, 0, cs);
    if (leftAt < 0) {
        lastRange = {};
        return {};
    }
    const qsizetype leftStart = from + leftAt;
    const qsizetype leftEnd = leftStart + left.size();
    lastRange = {leftStart, left.size()};

    const qsizetype rightAt =
        right.isEmpty() ? -1 : text.mid(leftEnd, end - leftEnd).indexOf(right, 0, cs);
    if (rightAt < 0) return {};
    const qsizetype rightStart = leftEnd + rightAt;
    const qsizetype rightEnd = rightStart + right.size();
    // For "a<b>c" with markers "<" and ">" and a cursor of {0, 5}, leftEnd is 2 and rightStart 3,
    // so the result is "b" and the cursor becomes {4, 1}.
    lastRange = {rightEnd, end - rightEnd};

    // A found text is never null, even when the markers touch.
    QString found = source.mid(leftEnd, rightStart - leftEnd);
    if (found.isNull()) found = QString(0, QChar());
    return found;
}
