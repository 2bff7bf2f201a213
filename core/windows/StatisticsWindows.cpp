/*
 * Builds the statistics window and its query dialog as a pair, links them, and passes the
 * controller's calls on to the window.
 */
#include "core/windows/StatisticsWindows.h"

#include <QCoreApplication>

#include "store/windows/QueryDialog.h"
#include "store/windows/StatsWindow.h"

StatisticsWindows::StatisticsWindows(StatsManager& stats, StatsHost& host, qnd::Defaults& settings,
                                     std::function<void()> requestStatsString)
    : window_(std::make_unique<StatsWindow>(std::move(requestStatsString), settings)),
      queryDialog_(std::make_unique<QueryDialog>(stats, host, settings)) {
    window_->setWindowTitle(QCoreApplication::translate("QNDController", "QND Statistics"));
    // The window gets a plain pointer while this object keeps ownership, so the destructor has to
    // take the pointer back.
    window_->setQueryDialog(queryDialog_.get());
}

StatisticsWindows::~StatisticsWindows() {
    // The window holds the dialog it opens: the dialog goes first.
    window_->setQueryDialog(nullptr);
    queryDialog_.reset();
}

void StatisticsWindows::show() {
    window_->show();
}

void StatisticsWindows::raise() {
    window_->raise();
}

void StatisticsWindows::bringForward() {
    // Shown first, so that raising and activating act on a visible window.
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool StatisticsWindows::isShown() const {
    return window_->isVisible();
}

void StatisticsWindows::doStats() {
    window_->doStats();
}

void StatisticsWindows::displayStatsString(const QString& text) {
    window_->displayStatsString(text);
}
