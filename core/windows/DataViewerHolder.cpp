/*
 * Owns the data viewer's window and passes the controller's calls on to it. The constructor wires
 * in the callbacks and the unit lookup, then registers the window's frame with the shared
 * settings. The window is not shown until bringForward().
 */
#include "core/windows/DataViewerHolder.h"

#include "core/controller/UnitTexts.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/windows/WindowFrameMemory.h"
#include "store/QNDDataManager.h"
#include "store/windows/DataViewerWindow.h"

DataViewerHolder::DataViewerHolder(QNDDataManager& dm, std::function<void(const QString&)> trace,
                                   std::function<void()> redrawAll,
                                   std::function<void(int, int)> exportDay)
    : window_(std::make_unique<DataViewerWindow>(
          dm,
          DataViewerModel::Hooks{
              std::move(trace), std::move(redrawAll),
              // The program's unit texts, by the station location's unit choices.
              [&dm](DataTypeCode code) {
                  // The inner lambda asks dm for the quantity's units and UnitTexts turns them
                  // into text. Both lambdas hold dm by reference, so it must outlive the window.
                  return UnitTexts::getUnitsString(
                      code, [&dm](DataTypeCode quantity) { return dm.get_units(quantity); });
              }},
          std::move(exportDay))) {
    qnd::Defaults& settings = qnd::Defaults::standard();
    WindowFrameMemory::keep(*window_, QStringLiteral("DataBrowserFrame"), settings,
                            settings.get(qnd::setting::DataBrowserFrame));
}

DataViewerHolder::~DataViewerHolder() = default;

void DataViewerHolder::bringForward() {
    window_->show();
    // Updates on each call, so a window that is already open is refreshed too.
    window_->forceUpdate();
    window_->raise();
    window_->activateWindow();
}

void DataViewerHolder::forceUpdate() {
    window_->forceUpdate();
}

void DataViewerHolder::disable() {
    window_->disable();
}

void DataViewerHolder::enable() {
    window_->enable();
}
