/*
 * Picks the serial device for the SMS modem: a path set by the user wins without a check, and
 * otherwise the lister's paths are tried in order against the station's ports.
 */
#include "alerts/sms/ModemFinder.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace qnd::sms {

namespace {

// A device named by a link (such as /dev/serial/by-id/...) is the same port as its target.
QString samePort(const QString& path) {
    // canonicalFilePath() is empty for a path that does not exist, so such a path is compared as
    // written.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

}  // namespace

QStringList systemSerialPorts() {
    QStringList paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        paths.append(info.systemLocation());
    return paths;
}

ModemPath MyGetModemPath(const qnd::Defaults& settings, const PortLister& ports) {
    const QString named = settings.get(setting::SMSModemDevice).trimmed();
    if (!named.isEmpty()) return {named, false};
    QStringList station;
    for (const auto& key :
         {setting::stationCommsPort1, setting::stationCommsPort2, setting::stationCommsPort3}) {
        const QString port = settings.get(key).trimmed();
        if (!port.isEmpty()) station.append(samePort(port));
    }
    if (!ports) return {};
    for (const QString& path : ports()) {
        if (!path.startsWith(QLatin1String("/dev/ttyACM"))) continue;
        // Both sides are resolved, so a station port set as a by-id link still excludes its ttyACM
        // device.
        if (station.contains(samePort(path))) continue;
        return {path, true};
    }
    return {};
}

}  // namespace qnd::sms
