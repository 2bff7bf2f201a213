/*
 * Keeps one print dialog alive and brings the same one forward on each request.
 */
#include "core/windows/PrintSelectionHolder.h"

#include "gauges/graphs/control/windows/PrintSelectionDialog.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

// The lambda captures the clock by reference, so the clock must outlive the dialog's use of it.
PrintSelectionHolder::PrintSelectionHolder(GraphHost& host, qnd::Clock& clock,
                                           std::function<void(const QString&)> log)
    : dialog_(std::make_unique<PrintSelectionDialog>(
          host, qnd::Defaults::standard(), [&clock] { return clock.now(); }, std::move(log))) {}

PrintSelectionHolder::~PrintSelectionHolder() = default;

void PrintSelectionHolder::bringForward() {
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}
