#pragma once
// The network logger's address as the user types it: a host name or dotted IPv4
// address, optionally followed by a colon and a port ("logger.local",
// "192.168.1.20:22222"). Splitting and the host-name lookup live here, apart
// from the socket code, so both can be checked on their own.
//
// Thread-safety: plain functions; the lookup blocks its caller.

#include <QHostAddress>
#include <QString>
#include <cstdint>

namespace nlgr {

/// The port a logger listens on when the address names none.
inline constexpr std::uint16_t kDefaultLoggerPort = 22222;
/// The longest host text that is looked up.
inline constexpr int kMaxHostLength = 98;

struct LoggerAddress {
    QString host;
    /// The port to connect to. 0 when the text after the colon is not a port
    /// (not a number, or outside 1 to 65535): no connection can be made on it.
    std::uint16_t port = kDefaultLoggerPort;
};

/// Splits the setting at every ":": the first piece is the host, the second (when
/// there is one) is read as a decimal number for the port; further pieces are ignored.
LoggerAddress parseLoggerAddress(const QString& setting);

/// The first IPv4 address of the host, from the system's host-name lookup (a
/// dotted address stands for itself). A null address when the host is empty, not
/// ASCII, longer than kMaxHostLength or not known; `error` then says why.
QHostAddress resolveLoggerHost(const QString& host, QString* error);

}  // namespace nlgr
