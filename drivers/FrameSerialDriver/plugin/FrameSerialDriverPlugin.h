#pragma once
// The plug-in's root object: the driver as the station driver host loads it from
// the station plug-in folder.
//
// Thread-safety: as FrameSerialDriver.

#include <QObject>

#include "drivers/FrameSerialDriver/FrameSerialDriver.h"

class FrameSerialDriverPlugin final : public QObject, public FrameSerialDriver {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QND_STATION_PLUGIN_IID)
    Q_INTERFACES(StationPlugInProtocol)

public:
    FrameSerialDriverPlugin() = default;
};
