#pragma once
// An independent reading of our APRS reports: the decoder of Debian's direwolf
// package, fed one packet on its standard input. Its colour codes are stripped, so
// the text reads as the decoder prints it.

#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include "support/TestSupport.h"

namespace cwoptest {

inline const QString kDecoder = QStringLiteral("/usr/bin/decode_aprs");

/// What the decoder says of `packet`; empty when it could not run.
inline QString decodeAprs(const QByteArray& packet) {
    QByteArray out;
    QByteArray err;
    if (qnd::test::runProgram(kDecoder, {}, packet, &out, &err) != 0) return {};
    static const QRegularExpression colours(QStringLiteral("\x1b\\[[0-9;]*[A-Za-z]"));
    return QString::fromLatin1(out + err).remove(colours);
}

}  // namespace cwoptest
