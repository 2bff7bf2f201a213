#include "drivers/NetLoggerDriver/LoggerAddress.h"

#include <QHostInfo>
#include <QStringList>

#include "platform/CFormat.h"

namespace nlgr {

LoggerAddress parseLoggerAddress(const QString& setting) {
    const QStringList pieces = setting.split(QLatin1Char(':'));
    LoggerAddress address;
    address.host = pieces.value(0);
    if (pieces.size() >= 2) {
        // A decimal number as the C library reads one: its leading digits, 0 when
        // there are none. A number no port can have is no port either, rather than
        // one cut down to 16 bits, which would reach some other service.
        const QByteArray text = pieces.at(1).toLatin1();
        const long long port = qnd::parseLeadingInt(text.constData(), nullptr);
        address.port = (port >= 1 && port <= 65535) ? static_cast<std::uint16_t>(port) : 0;
    }
    return address;
}

QHostAddress resolveLoggerHost(const QString& host, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return QHostAddress();
    };
    if (host.isEmpty()) return fail(QStringLiteral("no host name given"));
    if (host.size() > kMaxHostLength) return fail(QStringLiteral("host name too long"));
    for (const QChar c : host) {
        if (c.unicode() == 0 || c.unicode() > 0x7F)
            return fail(QStringLiteral("host name is not plain ASCII"));
    }
    // A dotted address needs no lookup.
    QHostAddress literal;
    if (literal.setAddress(host) && literal.protocol() == QAbstractSocket::IPv4Protocol)
        return literal;

    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError) return fail(info.errorString());
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) return a;
    }
    return fail(QStringLiteral("no IPv4 address"));
}

}  // namespace nlgr
