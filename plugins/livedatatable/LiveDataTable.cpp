/*
 * Connects the host's calls to a window that is made on first use. initWithQND() stores the host
 * and asks for periodic calls, selectedFromMenu() makes the window once and shows it, and update()
 * passes a periodic call on as a reload. The host must be stored before the reopening step at the
 * end of initWithQND(), which goes through selectedFromMenu() and would do nothing without it.
 */
#include "plugins/livedatatable/LiveDataTable.h"

#include <QCoreApplication>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "plugins/api/AppPlugInManagerAPI.h"
#include "plugins/livedatatable/window/LiveDataTableWindow.h"

namespace {
constexpr float kReloadSeconds = 3.0f;
}

LiveDataTable::LiveDataTable(WindowMaker makeWindow, qnd::Defaults* defaults)
    : makeWindow_(std::move(makeWindow)), defaults_(defaults) {
    if (!makeWindow_) {
        makeWindow_ = [](AppPlugInManagerAPI& host,
                         qnd::Defaults& settings) -> std::unique_ptr<LiveDataTableView> {
            return std::make_unique<LiveDataTableWindow>(host, settings);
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
    // Open when the program last quit: back as it was left.
    if (defaults().get(qnd::setting::LiveDataWinOpen)) selectedFromMenu();
}

void LiveDataTable::selectedFromMenu() {
    if (!host_) return;
    // A later choice of the menu item finds the window already made and shows the same one again.
    if (!window_) window_ = makeWindow_(*host_, defaults());
    defaults().set(qnd::setting::LiveDataWinOpen, true);
    window_->show();
}

void LiveDataTable::quit() {
    window_.reset();
}

void LiveDataTable::update() {
    if (window_) window_->kickTable();
}

qnd::Defaults& LiveDataTable::defaults() const {
    return defaults_ ? *defaults_ : qnd::Defaults::standard();
}

int LiveDataTable::getNumberOfChannels() const {
    return host_ ? host_->getNumberOfChannels() : 0;
}
