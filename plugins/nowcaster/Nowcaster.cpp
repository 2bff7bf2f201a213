/*
 * Joins the host's calls, the rule state and the settings window. initWithQND() builds the state
 * that the text calls work on; until then they answer "N/A" or do nothing. getCC() and setCC() act
 * on the state first and then queue a window refresh for the main thread, with an atomic flag that
 * keeps requests from piling up.
 */
#include "plugins/nowcaster/Nowcaster.h"

#include <QCoreApplication>
#include <QObject>

#include "platform/QueuedCall.h"
#include "plugins/api/AppPlugInManagerAPI.h"
#include "plugins/nowcaster/NowcasterState.h"
#include "plugins/nowcaster/window/CCSetupWindow.h"

Nowcaster::Nowcaster(WindowMaker makeWindow, QString rulesPath, qnd::Clock* clock)
    : makeWindow_(std::move(makeWindow)),
      rulesPath_(rulesPath.isEmpty() ? NowcasterRuleFile::standardPath() : std::move(rulesPath)),
      clock_(clock),
      mainContext_(std::make_unique<QObject>()) {
    if (!makeWindow_) {
        makeWindow_ = [](Nowcaster& n) -> std::unique_ptr<NowcasterWindow> {
            return std::make_unique<CCSetupWindow>(n);
        };
    }
}

Nowcaster::~Nowcaster() = default;

void Nowcaster::initWithQND(AppPlugInManagerAPI* host) {
    host_ = host;
    state_ = std::make_unique<NowcasterState>(*host, rulesPath_, clock_);
    host->logString(QCoreApplication::translate("Nowcaster", "QND Nowcaster initialising."));
}

void Nowcaster::quit() {
    window_.reset();
}

void Nowcaster::selectedFromMenu() {
    if (!state_) return;
    if (!window_) {
        // The list is read again when the window is first made.
        state_->initRulesArray();
        window_ = makeWindow_(*this);
    }
    window_->show();
}

QString Nowcaster::getCC() {
    if (!state_) return QStringLiteral("N/A");
    const QString text = state_->getCC();
    refreshWindowLater();
    return text;
}

QString Nowcaster::getCC1() {
    // Queues no refresh, unlike getCC(): a window that reads its text here while redrawing would
    // otherwise set off its own next redraw.
    return state_ ? state_->getCC1() : QStringLiteral("N/A");
}

void Nowcaster::setCC(const std::optional<QString>& text) {
    if (!state_) return;
    state_->setCC(text);
    refreshWindowLater();
}

void Nowcaster::refreshWindowLater() {
    // Called from the station driver thread: the window is read on the main thread only.
    if (refreshQueued_.exchange(true)) return;
    qnd::queueCall(mainContext_.get(), [this] {
        // Cleared before the window reads the state, so a change that arrives during the refresh
        // queues another one. Cleared afterwards, such a change could stay unshown.
        refreshQueued_.store(false);
        if (window_) window_->kickBrowser();
    });
}
