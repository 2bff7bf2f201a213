#pragma once
// Which serial device the SMS modem is on. Linux has no class of modem devices to
// ask for, so the setting SMSModemDevice names it; when that is empty the first
// USB modem port (/dev/ttyACM*) among the system's serial ports is taken, unless it
// is the weather station's own port.
//
// Thread-safety: pure, given a lister that may be called from any thread
// (the system's is).

#include <QString>
#include <QStringList>
#include <functional>

namespace qnd {
class Defaults;
}

namespace qnd::sms {

/// Lists the system's serial devices by path.
using PortLister = std::function<QStringList()>;

/// The serial ports the system knows of (QSerialPortInfo).
QStringList systemSerialPorts();

struct ModemPath {
    QString path;  ///< empty: no modem
    /// True when the path came from the search rather than the setting.
    bool searched = false;
};

/// The modem's device path from the settings, or from the search over `ports`.
ModemPath MyGetModemPath(const qnd::Defaults& settings, const PortLister& ports);

}  // namespace qnd::sms
