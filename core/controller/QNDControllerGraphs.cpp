// The controller's history graphs: what they read of the program, the graph the
// web pages' pictures are drawn with, the fifteen graph windows with their sets, the
// control panels that scroll them, and the floating picture and tray readings drawn
// beside them.

#include "core/controller/ControllerDisplayHosts.h"
#include "core/controller/ControllerGraphHost.h"
#include "core/controller/ControllerWindows.h"
#include "core/controller/CurrentConditionsTexts.h"
#include "core/controller/GraphScrolling.h"
#include "core/controller/GraphWindowSets.h"
#include "core/controller/QNDController.h"
#include "core/controller/WindowFactory.h"
#include "core/log/LogManager.h"
#include "gauges/extras/Aux_UI.h"
#include "gauges/graphs/WebGraphView.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/QNDDataManager.h"

// Builds and runs the history graphs in two stages. makeGraphs creates the scrolling state and the
// hosts that read station data; makeGraphWindows then dereferences these to make the panels,
// floating picture and windows, so it must come second. GraphScrolling holds the shared scroll
// index: graph host, key host and custom graphs all take their position from it. Opening and
// closing a window also stores its open flag, which reopenGraphWindows reads to bring the windows
// back. forgetDisplays clears the raw pointers given to the tray drawer and the scrolling.
void QNDController::makeGraphs() {
    const auto dataManager = [this](int location) { return get_QNDdatamanager(location); };
    const auto inUse = [this](int location) { return isLocationInUse(location); };

    GraphScrolling::Collaborators scrolling;
    scrolling.isLocationInUse = inUse;
    // A location without a data manager gives index 0 here, and 0.0 from the two date callbacks
    // below, so GraphScrolling gets a plain number in every case.
    scrolling.oldestIndex = [this](int location) {
        const QNDDataManager* manager = get_QNDdatamanager(location);
        return manager ? manager->getOldestIndex() : 0;
    };
    scrolling.dateOfLastSample = [this](int location) {
        const QNDDataManager* manager = get_QNDdatamanager(location);
        return manager ? manager->get_date_of_last_sample() : 0.0;
    };
    scrolling.dateFromIndex = [this](int location, int index) {
        const QNDDataManager* manager = get_QNDdatamanager(location);
        return manager ? manager->getDateFromIndex(index) : 0.0;
    };
    // Takes no location: dates are looked up in the records of location 0. An empty optional says
    // that there is no data manager, which an index of 0 could not express.
    scrolling.indexFromDate = [this](double date_s) -> std::optional<int> {
        const QNDDataManager* station = get_QNDdatamanager(0);
        if (!station) return std::nullopt;
        return station->getIndexFromDate(date_s);
    };
    // The history graph windows are simply redrawn, as their host asks for the scroll index
    // itself, while the custom graphs must be given it. Both pointers are tested because this can
    // run before either set of windows is made.
    scrolling.redrawGraphs = [this] {
        if (graphWindows_) graphWindows_->redrawAll();
        if (customGraphs_)
            customGraphs_->setScrollIndex(static_cast<int>(graphScrolling_->scrollIndex()));
    };
    scrolling.redrawAll = [this] { force_redraw(0); };
    graphScrolling_ =
        std::make_unique<GraphScrolling>(std::move(scrolling), qnd::Defaults::standard());

    ControllerGraphHost::Collaborators with;
    with.dataManager = dataManager;
    // Read through graphScrolling_ at each call, so a drawing uses the position of that moment.
    // This is why the scrolling is made before the host.
    with.scrollIndex = [this] { return graphScrolling_->scrollIndex(); };
    with.units = [this](DataTypeCode code) { return get_units(code); };
    graphHost_ = std::make_unique<ControllerGraphHost>(std::move(with));
    webGraph_ = std::make_unique<WebGraphView>(*graphHost_);

    DisplayCollaborators displays;
    displays.dataManager = dataManager;
    displays.isLocationInUse = inUse;
    displays.conditions = [this](int location) { return texts_->get(location); };
    displays.unitsText = [this](DataTypeCode code) { return getUnitsString(code); };
    displays.shuttingDown = [this] { return shuttingDown(); };
    displays.booted = [this] { return areWeBooted(); };
    displays.log = [this](const QString& line) { log_.do_log_entry(line); };
    // The key host gets displays as it stands and the extras host below takes it by move, so this
    // order matters: after the move the callbacks in displays can no longer be relied on.
    keyHost_ = std::make_unique<ControllerKeyHost>(
        displays, [this] { return graphScrolling_->scrollIndex(); });
    extrasHost_ = std::make_unique<ControllerExtrasHost>(std::move(displays));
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
    // Keeps references only, so the controller and the windows view must both outlive this object.
    ControllerGraphFrames(QNDController& controller, GraphWindowsView& windows)
        : controller_(controller), windows_(windows) {}
    QString savedFrame(int row) override { return windows_.savedFrame(row); }
    void setFrame(int row, const QString& frame) override { windows_.setFrame(row, frame); }
    QString factoryFrame(int row) override { return windows_.factoryFrame(row); }
    bool leaveTitleBarsVisible(const QStringList& frames) override {
        return windows_.leaveTitleBarsVisible(frames);
    }
    // For example, open(4) calls showGraph(4), which checks the row, stores its open flag as true
    // and then shows the window. Going straight to windows_ would leave the flag unchanged.
    void open(int row) override { controller_.showGraph(row); }
    void close(int row) override { controller_.closeGraph(row); }

private:
    QNDController& controller_;
    GraphWindowsView& windows_;
};

// Valid rows run from 0 to kGraphWindowCount - 1. Callers check this before indexing
// graphWindowRows().
bool isRow(int row) {
    return row >= 0 && row < kGraphWindowCount;
}

// Searches the row table from the top and returns the first row with this code, or -1 if none has
// it. Callers must test for -1 before using the result as an index.
int rowOf(DataTypeCode code) {
    for (int row = 0; row < kGraphWindowCount; ++row)
        if (graphWindowRows()[size_t(row)].code == code) return row;
    return -1;
}

}  // namespace

void QNDController::makeGraphWindows() {
    graphPanels_ = windows_.makeGraphPanels(*graphScrolling_, *keyHost_, clock());
    // The scrolling gets a plain pointer and graphPanels_ keeps ownership; forgetDisplays takes
    // the pointer back.
    graphScrolling_->setPanels(graphPanels_.get());
    floater_ = windows_.makeFloater(*extrasHost_, clock());
    dockSink_ = windows_.makeDockIconSink([this](const QString& line) { log_.do_log_entry(line); });
    Aux_UI::register_controller(extrasHost_.get());
    Aux_UI::sharedInstance().setSink(dockSink_.get());

    // Covers a close that comes from the window itself. closeGraph stores the same flag on its own
    // when the program closes the window.
    graphWindows_ = windows_.makeGraphWindows(*graphHost_, [](int row) {
        // The user closed it: the next start leaves it closed.
        qnd::Defaults::standard().set(graphWindowRows()[size_t(row)].openKey, false);
    });
    // Without graph windows there are no frames or window sets either, and the save and restore
    // methods below then do nothing. The panels and the floating picture are already made by this
    // point.
    if (!graphWindows_) return;
    graphFrames_ = std::make_unique<ControllerGraphFrames>(*this, *graphWindows_);
    graphSets_ = std::make_unique<GraphWindowSets>(*graphFrames_, qnd::Defaults::standard());
}

// Must run while the panels, sink and extras host still exist, since the tray drawer and the
// scrolling hold plain pointers to them.
void QNDController::forgetDisplays() {
    // The tray drawer outlives the controller: it must not reach into a gone one.
    Aux_UI::sharedInstance().setSink(nullptr);
    Aux_UI::register_controller(nullptr);
    if (graphScrolling_) graphScrolling_->setPanels(nullptr);
}

void QNDController::reopenGraphWindows() {
    qnd::Defaults& settings = qnd::Defaults::standard();
    // Shows the listed graphs in the order given, skipping a code without a row and a row whose
    // open flag is false. showGraph stores the flag as true again, which changes nothing here.
    const auto reopen = [&](std::initializer_list<DataTypeCode> codes) {
        if (!graphWindows_) return;
        for (const DataTypeCode code : codes) {
            const int row = rowOf(code);
            if (row >= 0 && settings.get(graphWindowRows()[size_t(row)].openKey)) showGraph(row);
        }
    };
    // The order the windows come up in, the floating picture among them unless the
    // user closed it (it shows nothing while no location is chosen for it).
    reopen({DataType::Temperature, DataType::WindChill, DataType::HeatIndex, DataType::CloudBase,
            DataType::SolarRadiation, DataType::UVIndex});
    // A setting that was never stored counts as open. So nothing stored shows the picture, stored
    // true shows it, and only stored false keeps it hidden. showFloater then stores true.
    if (!settings.isStored(qnd::setting::floaterWinOpen) ||
        settings.get(qnd::setting::floaterWinOpen))
        showFloater();
    reopen({DataType::Dewpoint, DataType::Pressure, DataType::WindSpeed, DataType::WindDirection,
            DataType::RainRate, DataType::RainTotal, DataType::Humidity, DataType::IndoorHumidity,
            DataType::IndoorTemperature});
    if (settings.get(qnd::setting::ImageViewerWinOpen)) showWindow(LaunchedWindowId::ImageViewer);
}

void QNDController::reopenGraphControls() {
    qnd::Defaults& settings = qnd::Defaults::standard();
    if (settings.get(qnd::setting::controllerWinOpen)) {
        if (settings.get(qnd::setting::VControlPanel))
            showVControlPanel();
        else
            showHControlPanel();
    }
    // Done whether or not a panel was reopened, because the scrolling keeps its own date of the
    // last sample.
    updateDateOfLastSample();
    if (graphSets_) graphSets_->checkIfNeedSaveDefaultWindowSet();
}

// A row out of range, or missing windows, leaves the settings untouched. Otherwise the open flag
// is stored, so that the next start brings the window back.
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

// The tag is passed on unchanged; GraphWindowSets decides which set it means.
void QNDController::restoreWindowPositions(int tag) {
    if (graphSets_) graphSets_->restoreWindowPositions(tag);
}

void QNDController::restoreDefaultWindowPositions() {
    if (graphSets_) graphSets_->restoreDefaultWindowPositions();
}

// ---- The control panels ----

void QNDController::showHControlPanel() {
    if (graphPanels_) graphPanels_->showHControlPanel();
}

void QNDController::showVControlPanel() {
    if (graphPanels_) graphPanels_->showVControlPanel();
}

void QNDController::showHController() {
    if (graphPanels_) graphPanels_->showHController();
}

void QNDController::showVController() {
    if (graphPanels_) graphPanels_->showVController();
}

// Shows the kind of panel chosen in the settings, the same choice reopenGraphControls makes at
// start, but without asking whether a panel was open.
void QNDController::showGraphControls() {
    if (qnd::Defaults::standard().get(qnd::setting::VControlPanel))
        showVControlPanel();
    else
        showHControlPanel();
}

// Uses graphScrolling_ without a test, as getScrollIndex does, so makeGraphs must have run before
// either is called.
void QNDController::updateDateOfLastSample() {
    graphScrolling_->updateDateOfLastSample();
}

void QNDController::forceKeyRedraw() {
    if (graphPanels_) graphPanels_->forceKeyRedraw();
}

void QNDController::viewDate(const QString& text) {
    if (graphPanels_) graphPanels_->viewDate(text);
}

unsigned QNDController::getScrollIndex() const {
    return graphScrolling_->scrollIndex();
}

// ---- The floating picture and the tray readings ----

void QNDController::showFloater() {
    // Returns before storing anything, so without a floating picture the saved open flag stays as
    // it was.
    if (!floater_) return;
    floater_->showFloater();
    qnd::Defaults::standard().set(qnd::setting::floaterWinOpen, true);
}

// Goes through the shared tray drawer, which gets its data host and sink in makeGraphWindows and
// loses them in forgetDisplays.
void QNDController::update_dock_icon() {
    Aux_UI::sharedInstance().set_dock_icon();
}
