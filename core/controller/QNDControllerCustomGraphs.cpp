// The controller's custom graphs: their store, the host their drawings read the
// station through, their windows on the main window's Custom Graphs menu, and the web
// pictures the custom web pages ask for.

#include <QCoreApplication>

#include "core/controller/ControllerCustomGraphHost.h"
#include "core/controller/QNDController.h"
#include "core/controller/WindowFactory.h"
#include "core/log/ConsoleTrace.h"
#include "customgraphs/CustomGraphStore.h"
#include "store/QNDDataManager.h"

// Builds the custom graphs from the bottom up: first the store, then the host and channel list
// that give access to station data, and last the graphs, which take references to all three. A
// repeated call returns at once when the graphs exist. The finished graphs are started and then
// handed to the source that customGraphSource makes on first use.
void QNDController::initMyCustomGraphsManager() {
    if (customGraphs_) return;
    do_log_entry(QCoreApplication::translate("QNDController", "Initialising custom graphs..."));
    customGraphStore_ = std::make_unique<customgraphs::CustomGraphStore>(
        QString(),
        [this] {
            // With no data manager for location 0 the answer is false, as if the data folder were
            // not ready.
            QNDDataManager* station = get_QNDdatamanager(0);
            return station && station->check_QND_data_directory();
        },
        [this](const QString& line) { do_log_entry(line); }, clock());

    ControllerCustomGraphHost::Collaborators with;
    with.station = [this] { return get_QNDdatamanager(0); };
    with.units = [this](DataTypeCode code) { return get_units(code); };
    with.unitsString = [this](DataTypeCode code) { return getUnitsString(code); };
    with.stats = [this] { return getStatsManager(); };
    with.log = [this](const QString& line) { do_log_entry(line); };
    with.trace = [](const QString& line) { QNDLog(line); };
    with.clock = &clock();
    customGraphHost_ = std::make_unique<ControllerCustomGraphHost>(std::move(with));
    // stationHost_ is looked up at each call, so a host made or replaced later is still found.
    channelList_ = std::make_unique<StationChannelList>([this] { return stationHost_.get(); });

    customGraphs_ =
        windows_.makeCustomGraphs(*customGraphStore_, *channelList_, *customGraphHost_, alerts_,
                                  [this](const QString& line) { do_log_entry(line); });
    // The factory may give no graphs; the source is then left without any.
    if (!customGraphs_) return;
    customGraphs_->start();
    customGraphSource().setGraphs(customGraphs_.get());
}

ControllerCustomGraphSource& QNDController::customGraphSource() {
    if (!customGraphSource_) customGraphSource_ = std::make_unique<ControllerCustomGraphSource>();
    return *customGraphSource_;
}
