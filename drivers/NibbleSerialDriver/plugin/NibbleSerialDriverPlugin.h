#pragma once
// The plug-in's root object: the driver as the station driver host loads it from
// the station plug-in folder.
//
// Thread-safety: as NibbleSerialDriver.

#include <QObject>

#include "drivers/NibbleSerialDriver/NibbleSerialDriver.h"

class NibbleSerialDriverPlugin final : public QObject, public NibbleSerialDriver {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QND_STATION_PLUGIN_IID)
    Q_INTERFACES(StationPlugInProtocol)

public:
    NibbleSerialDriverPlugin() = default;
};
