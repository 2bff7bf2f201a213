#pragma once
// The print dialog (gauges/graphs/control/windows) as the controller keeps it.
//
// Thread-safety: a widget; main thread only.

#include <QString>
#include <functional>
#include <memory>

#include "core/controller/LaunchedWindow.h"

class GraphHost;
class PrintSelectionDialog;

namespace qnd {
class Clock;
}

class PrintSelectionHolder final : public LaunchedWindow {
public:
    PrintSelectionHolder(GraphHost& host, qnd::Clock& clock,
                         std::function<void(const QString&)> log);
    ~PrintSelectionHolder() override;

    PrintSelectionDialog& dialog() { return *dialog_; }

    void bringForward() override;

private:
    std::unique_ptr<PrintSelectionDialog> dialog_;
};
