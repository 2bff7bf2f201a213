#pragma once
// The plug-in's root object: LiveDataTable as the application plug-in host loads it
// from the program's plug-in folder.
//
// Thread-safety: as LiveDataTable.

#include <QObject>

#include "plugins/livedatatable/LiveDataTable.h"

class LiveDataTablePlugin final : public QObject, public LiveDataTable {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QND_APP_PLUGIN_IID)
    Q_INTERFACES(QNDAppPlugInProtocol)

public:
    LiveDataTablePlugin() = default;
};
