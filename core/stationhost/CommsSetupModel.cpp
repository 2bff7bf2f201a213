/*
 * Holds the choices of a station set-up form and tries them out through the driver host.
 * setupComms has to come first, as it loads the ports, drivers and stored address that the later
 * steps use. handleStationChange then follows the selected driver, and test or done tries the
 * connection.
 */
#include "core/stationhost/CommsSetupModel.h"

#include <QCoreApplication>
#include <QSerialPortInfo>

#include "core/stationhost/StationPlugInManager.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

QString windowText(const char* text) {
    return QCoreApplication::translate("CommsSetupWindow", text);
}

}  // namespace

CommsSetupModel::CommsSetupModel(StationPlugInManager& host, qnd::Defaults* settings,
                                 PortLister ports, QObject* parent)
    : QObject(parent),
      host_(host),
      settings_(settings),
      lister_(ports ? std::move(ports) : PortLister(&CommsSetupModel::systemSerialPorts)) {}

CommsSetupModel::~CommsSetupModel() = default;

QStringList CommsSetupModel::systemSerialPorts() {
    QStringList paths;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        if (!port.systemLocation().isEmpty()) paths.append(port.systemLocation());
    }
    return paths;
}

bool CommsSetupModel::checkStationCommsSetup(const qnd::Defaults& settings) {
    // A network station has no serial port: its address alone is a complete set-up.
    return !settings.get(qnd::setting::stationCommsPort1).isEmpty() ||
           !settings.get(qnd::setting::stationIPAddress1).isEmpty();
}

// Both entries are emptied, because checkStationCommsSetup accepts either one alone as a set-up.
void CommsSetupModel::forgetStationCommsSetup(qnd::Defaults& settings) {
    settings.set(qnd::setting::stationCommsPort1, QString());
    settings.set(qnd::setting::stationIPAddress1, QString());
}

qnd::Defaults& CommsSetupModel::settings() const {
    return settings_ ? *settings_ : qnd::Defaults::standard();
}

bool CommsSetupModel::setupComms() {
    ports_ = lister_();
    drivers_ = host_.getNamesOfDrivers();
    address_ = settings().get(qnd::setting::stationIPAddress1);
    // value(0) gives an empty string when no port was found, where at(0) needs a first element.
    portPath_ = ports_.value(0);
    selected_ = 0;
    return handleStationChange();
}

QString CommsSetupModel::driverName() const {
    if (drivers_.isEmpty()) return {};
    // A selection out of range falls back to the first driver: with two drivers, 2 and -1 both
    // give the one at index 0.
    return selected_ >= 0 && selected_ < drivers_.size() ? drivers_.at(selected_)
                                                         : drivers_.first();
}

bool CommsSetupModel::handleStationChange() {
    if (drivers_.isEmpty()) {
        networkDriver_ = false;
        return false;
    }
    networkDriver_ = host_.isStationIPBased(driverName());
    setResultText(QString());
    return true;
}

void CommsSetupModel::setResultText(const QString& text) {
    resultText_ = text;
    Q_EMIT resultTextChanged(text);
}

bool CommsSetupModel::testConnection() {
    // This text stays until the caller replaces it, on the early returns too.
    setResultText(windowText("Testing..."));
    if (drivers_.isEmpty()) return false;
    const QString name = driverName();
    // Asked again rather than remembered: the selection may have changed since the
    // window last followed it.
    const QString where = host_.isStationIPBased(name) ? address_.trimmed() : portPath_.trimmed();
    if (where.isEmpty()) return false;
    return host_.testForStation(name, where);
}

bool CommsSetupModel::test() {
    if (testConnection()) {
        setResultText(windowText("Found %1 weather station.").arg(driverName()));
        return true;
    }
    // Failure empties the stored port and address, while the choices held in this object stay for
    // another try.
    forgetStationCommsSetup(settings());
    setResultText(windowText("No weather station detected."));
    return false;
}

bool CommsSetupModel::done() {
    qnd::Defaults& s = settings();
    // Saving comes before the test, so the settings keep these choices even when no station
    // answers.
    s.set(qnd::setting::stationDriverName1, driverName());
    s.set(qnd::setting::stationCommsPort1, portPath_.trimmed());
    s.set(qnd::setting::stationIPAddress1, address_.trimmed());
    const bool found = testConnection();
    // Removes the testing text; the outcome is reported only through the return value.
    setResultText(QString());
    return found;
}
