// The controller's history graphs: what they read of the program, the graph the
// web pages' pictures are drawn with, and the fifteen graph windows with their sets.

#include "core/controller/ControllerGraphHost.h"
#include "core/controller/ControllerWindows.h"
#include "core/controller/GraphWindowSets.h"
#include "core/controller/QNDController.h"
#include "core/controller/WindowFactory.h"
#include "gauges/graphs/WebGraphView.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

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

// ---- The graph windows ----

namespace {

/// The window sets' view of the controller's graph windows: opening and closing
/// are the controller's own actions, so that they are recorded.
class ControllerGraphFrames final : public GraphWindowFrames {
public:
    ControllerGraphFrames(QNDController& controller, GraphWindowsView& windows)
        : controller_(controller), windows_(windows) {}
    QString savedFrame(int row) override { return windows_.savedFrame(row); }
    void setFrame(int row, const QString& frame) override { windows_.setFrame(row, frame); }
    void open(int row) override { controller_.showGraph(row); }
    void close(int row) override { controller_.closeGraph(row); }

private:
    QNDController& controller_;
    GraphWindowsView& windows_;
};

bool isRow(int row) {
    return row >= 0 && row < kGraphWindowCount;
}

}  // namespace

void QNDController::makeGraphWindows() {
    graphWindows_ = windows_.makeGraphWindows(*graphHost_, [](int row) {
        // The user closed it: the next start leaves it closed.
        qnd::Defaults::standard().set(graphWindowRows()[size_t(row)].openKey, false);
    });
    if (!graphWindows_) return;
    graphFrames_ = std::make_unique<ControllerGraphFrames>(*this, *graphWindows_);
    graphSets_ = std::make_unique<GraphWindowSets>(*graphFrames_, qnd::Defaults::standard());
}

void QNDController::reopenGraphWindows() {
    if (!graphWindows_) return;
    for (int row = 0; row < kGraphWindowCount; ++row)
        if (qnd::Defaults::standard().get(graphWindowRows()[size_t(row)].openKey)) showGraph(row);
    graphSets_->checkIfNeedSaveDefaultWindowSet();
}

void QNDController::showGraph(int row) {
    if (!graphWindows_ || !isRow(row)) return;
    const GraphWindowRow& r = graphWindowRows()[size_t(row)];
    qnd::Defaults::standard().set(r.openKey, true);
    graphWindows_->showGraph(row, r.code);
}

void QNDController::closeGraph(int row) {
    if (!graphWindows_ || !isRow(row)) return;
    graphWindows_->hideGraph(row);
    qnd::Defaults::standard().set(graphWindowRows()[size_t(row)].openKey, false);
}

void QNDController::saveWindowPositions(int tag) {
    if (graphSets_) graphSets_->saveWindowPositions(tag);
}

void QNDController::restoreWindowPositions(int tag) {
    if (graphSets_) graphSets_->restoreWindowPositions(tag);
}

void QNDController::restoreDefaultWindowPositions() {
    if (graphSets_) graphSets_->restoreDefaultWindowPositions();
}
