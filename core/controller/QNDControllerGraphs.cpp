// The controller's history graphs: what they read of the program, and the graph
// the web pages' pictures are drawn with.

#include "core/controller/ControllerGraphHost.h"
#include "core/controller/QNDController.h"
#include "gauges/graphs/WebGraphView.h"

void QNDController::makeGraphs() {
    ControllerGraphHost::Collaborators with;
    with.dataManager = [this](int location) { return get_QNDdatamanager(location); };
    // The on-screen graphs follow the control panels; until they are on screen the
    // graphs end at the newest minute.
    with.scrollIndex = [] { return 0u; };
    with.units = [this](DataTypeCode code) { return get_units(code); };
    graphHost_ = std::make_unique<ControllerGraphHost>(std::move(with));
    webGraph_ = std::make_unique<WebGraphView>(*graphHost_);
}

QByteArray QNDController::webGraphViewDraw(DataTypeCode code, int location) {
    return webGraph_->webGraphViewDraw(code, location);
}
