#pragma once
// The plug-in's root object: Nowcaster as the application plug-in host loads it from
// the program's plug-in folder.
//
// Thread-safety: as Nowcaster.

#include <QObject>

#include "plugins/nowcaster/Nowcaster.h"

class NowcasterPlugin final : public QObject, public Nowcaster {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QND_APP_PLUGIN_IID)
    Q_INTERFACES(QNDAppPlugInProtocol QNDConditionsPlugIn)

public:
    NowcasterPlugin() = default;
};
