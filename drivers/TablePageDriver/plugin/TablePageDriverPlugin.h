#pragma once
// The plug-in's root object: the driver as the station driver host loads it from
// the station plug-in folder.
//
// Thread-safety: as TablePageDriver.

#include <QObject>

#include "drivers/TablePageDriver/TablePageDriver.h"

class TablePageDriverPlugin final : public QObject, public TablePageDriver {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QND_STATION_PLUGIN_IID)
    Q_INTERFACES(StationPlugInProtocol)

public:
    TablePageDriverPlugin() = default;
};
