#pragma once
// What the tests of the graphs' scroll control, control panels, keys and date entry
// share: settings with the catalogue's registered defaults, and a program that
// records what the scroll control tells it.

#include <QString>
#include <array>
#include <memory>

#include "gauges/graphs/control/GraphControlHost.h"
#include "platform/Defaults.h"

namespace controltest {

/// A fresh settings file in the scratch home with every default the catalogue
/// registers as a text (computed ones are left out).
std::unique_ptr<qnd::Defaults> catalogueDefaults(const QString& name);

/// The program around a scroll control: oldest index and newest samples as set,
/// button states and date-field updates recorded.
class RecordingGraphControlHost : public GraphControlHost {
public:
    int getOldestindex() override { return oldest; }
    double get_date_of_last_sample(int location) override {
        return lastSample[static_cast<std::size_t>(location)];
    }
    /// Whole minutes back from the newest sample.
    double dateFromIndex(int location, int index) override {
        return get_date_of_last_sample(location) - 60.0 * index;
    }
    void changeFwdButtonsStatus(bool enabled) override { fwdEnabled = enabled; }
    void changeBackButtonsStatus(bool enabled) override { backEnabled = enabled; }
    void updateDateOfLastSample() override { ++dateUpdates; }

    int oldest = 0;
    std::array<double, 3> lastSample{};
    bool fwdEnabled = true;
    bool backEnabled = true;
    int dateUpdates = 0;
};

}  // namespace controltest
