#include "plugins/livedatatable/LiveDataTable.h"

#include <QCoreApplication>

#include "plugins/api/AppPlugInManagerAPI.h"
#include "plugins/livedatatable/window/LiveDataTableWindow.h"

namespace {
constexpr float kReloadSeconds = 3.0f;
}

LiveDataTable::LiveDataTable(WindowMaker makeWindow) : makeWindow_(std::move(makeWindow)) {
    if (!makeWindow_) {
        makeWindow_ = [](AppPlugInManagerAPI& host) -> std::unique_ptr<LiveDataTableView> {
            return std::make_unique<LiveDataTableWindow>(host);
        };
    }
}

LiveDataTable::~LiveDataTable() = default;

QString LiveDataTable::name() const {
    return QCoreApplication::translate("LiveDataTable", "Live Data");
}

void LiveDataTable::initWithQND(AppPlugInManagerAPI* host) {
    host_ = host;
    host->logString(
        QCoreApplication::translate("LiveDataTable", "Live Data plug-in initialising."));
    host->requestUpdates(this, kReloadSeconds);
}

void LiveDataTable::selectedFromMenu() {
    if (!host_) return;
    if (!window_) window_ = makeWindow_(*host_);
    window_->show();
}

void LiveDataTable::quit() {
    window_.reset();
}

void LiveDataTable::update() {
    if (window_) window_->kickTable();
}

int LiveDataTable::getNumberOfChannels() const {
    return host_ ? host_->getNumberOfChannels() : 0;
}
