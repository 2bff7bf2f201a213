#pragma once
// Comparing property-list values exactly: the same types, doubles bit for bit
// (so -0.0 and 0.0 differ, and NaN equals NaN), dates in UTC. canonicalText()
// gives a value as one line of text that the Python side of the interoperability
// tests prints the same way (kPythonCanon's canon()).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "support/TestSupport.h"

namespace qnd::test {

inline QString doubleBits(double v) {
    if (std::isnan(v)) return QStringLiteral("nan");
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return QStringLiteral("%1").arg(bits, 16, 16, QLatin1Char('0'));
}

inline bool isIntegerType(int type) {
    switch (type) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

/// The value as one line: "int:5", "real:<64-bit pattern in hex>", "str:<UTF-8 in hex>",
/// "data:<hex>", "date:2026-12-13T15:04:05Z", "true", "[a,b]", "{key=value,...}" with
/// keys in the order of their UTF-8 bytes.
inline QString canonicalText(const QVariant& v) {
    const int type = v.typeId();
    if (type == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (isIntegerType(type)) return QStringLiteral("int:%1").arg(v.toLongLong());
    if (type == QMetaType::Double) return QStringLiteral("real:") + doubleBits(v.toDouble());
    if (type == QMetaType::QString) {
        return QStringLiteral("str:") + QString::fromLatin1(v.toString().toUtf8().toHex());
    }
    if (type == QMetaType::QByteArray) {
        return QStringLiteral("data:") + QString::fromLatin1(v.toByteArray().toHex());
    }
    if (type == QMetaType::QDateTime) {
        return QStringLiteral("date:") +
               v.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    }
    if (type == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& item : v.toList()) parts << canonicalText(item);
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (type == QMetaType::QVariantMap) {
        const QVariantMap map = v.toMap();
        QList<QByteArray> keys;
        for (const QString& key : map.keys()) keys << key.toUtf8();
        std::sort(keys.begin(), keys.end());
        QStringList parts;
        for (const QByteArray& key : keys) {
            parts << QStringLiteral("str:") + QString::fromLatin1(key.toHex()) + QLatin1Char('=') +
                         canonicalText(map.value(QString::fromUtf8(key)));
        }
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    QString text;
    QDebug(&text) << "unexpected" << v;
    return text;
}

/// Exact equality: types must match (an integer read back is a qint64), doubles
/// compare bit for bit, dates must be UTC.
inline bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.typeId() != b.typeId()) return false;
    switch (a.typeId()) {
        case QMetaType::Double:
            return doubleBits(a.toDouble()) == doubleBits(b.toDouble());
        case QMetaType::QDateTime:
            return a.toDateTime() == b.toDateTime() && a.toDateTime().timeSpec() == Qt::UTC &&
                   b.toDateTime().timeSpec() == Qt::UTC;
        case QMetaType::QVariantList: {
            const QVariantList x = a.toList(), y = b.toList();
            if (x.size() != y.size()) return false;
            for (qsizetype i = 0; i < x.size(); ++i) {
                if (!sameValue(x[i], y[i])) return false;
            }
            return true;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap x = a.toMap(), y = b.toMap();
            if (x.keys() != y.keys()) return false;
            for (auto it = x.cbegin(); it != x.cend(); ++it) {
                if (!sameValue(it.value(), y.value(it.key()))) return false;
            }
            return true;
        }
        default:
            return a == b;
    }
}

inline QVariant utcDate(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

inline QVariant int64(qint64 v) {
    return QVariant::fromValue<qint64>(v);
}

/// Python's side of canonicalText(): the imports and canon(value), for scripts that
/// run under runPython().
inline constexpr char kPythonCanon[] = R"PY(
import datetime, plistlib, struct, sys

def canon(v):
    if isinstance(v, bool):
        return 'true' if v else 'false'
    if isinstance(v, int):
        return 'int:%d' % v
    if isinstance(v, float):
        return 'real:nan' if v != v else 'real:' + struct.pack('>d', v).hex()
    if isinstance(v, str):
        return 'str:' + v.encode('utf-8').hex()
    if isinstance(v, bytes):
        return 'data:' + v.hex()
    if isinstance(v, datetime.datetime):
        return 'date:%04d-%02d-%02dT%02d:%02d:%02dZ' % (
            v.year, v.month, v.day, v.hour, v.minute, v.second)
    if isinstance(v, list):
        return '[' + ','.join(canon(x) for x in v) + ']'
    if isinstance(v, dict):
        keys = sorted(v, key=lambda k: k.encode('utf-8'))
        return '{' + ','.join('str:' + k.encode('utf-8').hex() + '=' + canon(v[k]) for k in keys) + '}'
    raise TypeError(type(v))
)PY";

/// Runs a Python script with `input` on its standard input; its standard output.
inline QByteArray runPython(const QByteArray& script, const QByteArray& input = {}) {
    QByteArray out, err;
    const int rc = runProgram(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QString::fromUtf8(script)}, input, &out, &err);
    EXPECT_EQ(rc, 0) << "python3 failed: " << err.toStdString();
    return out;
}

}  // namespace qnd::test
