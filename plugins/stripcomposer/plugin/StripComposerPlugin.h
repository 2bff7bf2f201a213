#pragma once
// The plug-in's root object: StripComposer as the application plug-in host loads it
// from the program's plug-in folder.
//
// Thread-safety: as StripComposer.

#include <QObject>

#include "plugins/stripcomposer/StripComposer.h"

class StripComposerPlugin final : public QObject, public StripComposer {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QND_APP_PLUGIN_IID)
    Q_INTERFACES(QNDAppPlugInProtocol)

public:
    StripComposerPlugin() = default;
};
