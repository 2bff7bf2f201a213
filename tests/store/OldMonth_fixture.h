#pragma once
// Months in the two formats of earlier releases, written by Python's plistlib (the
// XML form, or the binary form) from a short description: a month of quarter-hour
// slots, each an empty sample unless given, with times counted from 2001.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <vector>

#include "support/TestSupport.h"

namespace oldmonthtest {

/// One sample of an old month: its slot, its keys, and the image it carries (none
/// when empty).
struct OldSample {
    int slot = 0;
    QVariantMap values;
    QByteArray image;
};

struct OldMonthShape {
    int numberOfSamples = 0;
    int arrayLength = 0;  ///< entries of sampleArray (may differ from numberOfSamples)
    std::vector<OldSample> samples;
};

/// Bytes standing for a satellite image: JPEG start and end markers around every
/// byte value, distinct per `seed`.
inline QByteArray jpegBytes(int seed) {
    QByteArray bytes("\xff\xd8\xff\xe0", 4);
    for (int i = 0; i < 256; ++i) bytes.append(char((i + seed) & 0xff));
    bytes.append("\xff\xd9", 2);
    return bytes;
}

/// Writes the month to `path` with plistlib; false (and a test failure) when Python
/// could not.
inline bool writeOldMonth(const QString& path, bool binary, const OldMonthShape& shape) {
    static constexpr char kScript[] = R"PY(
import json, plistlib, sys
shape = json.load(sys.stdin)
samples = [{'validation': 0, 'time_of_sample': float(i * 900)} for i in range(shape['length'])]
for s in shape['samples']:
    d = dict(s['values'])
    if s['image']:
        d['imagery_sat'] = bytes.fromhex(s['image'])
    samples[s['slot']] = d
month = {
    'data_version': 2,
    'month_start_date': 0.0,
    'number_of_samples': shape['count'],
    'sampleArray': samples,
    'date_of_last_sample': 0.0,
}
with open(shape['path'], 'wb') as f:
    f.write(plistlib.dumps(month, fmt=plistlib.FMT_BINARY if shape['binary'] else plistlib.FMT_XML))
)PY";
    QJsonArray samples;
    for (const OldSample& s : shape.samples) {
        samples.append(
            QJsonObject{{QStringLiteral("slot"), s.slot},
                        {QStringLiteral("values"), QJsonObject::fromVariantMap(s.values)},
                        {QStringLiteral("image"), QString::fromLatin1(s.image.toHex())}});
    }
    const QJsonObject description{
        {QStringLiteral("path"), path},
        {QStringLiteral("binary"), binary},
        {QStringLiteral("count"), shape.numberOfSamples},
        {QStringLiteral("length"), shape.arrayLength},
        {QStringLiteral("samples"), samples},
    };
    QByteArray out, err;
    const int rc = qnd::test::runProgram(QStringLiteral("/usr/bin/python3"),
                                         {QStringLiteral("-c"), QString::fromLatin1(kScript)},
                                         QJsonDocument(description).toJson(), &out, &err);
    EXPECT_EQ(rc, 0) << "plistlib failed: " << err.toStdString();
    return rc == 0;
}

}  // namespace oldmonthtest
