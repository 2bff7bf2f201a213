#pragma once
// What the CWOP settings sheet edits: the five servers with their ports, the
// interval between reports and the quantities left out of every report. Loaded
// from the settings, reset to the factory servers, ports and interval, and stored
// as the user left them (nothing is checked: an empty host fails at its turn and
// the worker goes on to the next server). The worker reads them afresh every cycle.
//
// Thread-safety: the caller's thread; the settings are Defaults'.

#include <QString>
#include <array>

#include "publish/cwop/AprsReport.h"

namespace qnd {
class Defaults;
}

namespace qnd::publish::cwop {

struct SheetValues {
    std::array<QString, 5> hosts;
    std::array<int, 5> ports{};
    int interval_min = 0;
    Omissions omit;

    bool operator==(const SheetValues&) const = default;
};

/// The stored values.
SheetValues loadSheetValues(const qnd::Defaults& settings);
/// The factory servers, ports and interval, nothing left out.
SheetValues factorySheetValues(const qnd::Defaults& settings);
/// Stores every value; the interval also under the stepper's key.
void saveSheetValues(qnd::Defaults& settings, const SheetValues& values);

}  // namespace qnd::publish::cwop
