#pragma once
// What the client's windows ask of the program: the controller's actions, handed in
// as functions so that the windows know nothing of the controller. An empty function
// does nothing.
//
// Thread-safety: main thread only.

#include <functional>

namespace qnd::client {

struct ClientActions {
    std::function<void()> resetMinMax;
    std::function<void()> showCC;     ///< bring the gauges window forward
    std::function<void()> showPrefs;  ///< fill and bring the preferences window forward
    /// The three unit pop-ups' indexes: units, wind speed, cloud-base height.
    std::function<void(int units, int windSpeed, int height)> setUnits;
    /// The check boxes and the two whole-number fields.
    std::function<void(bool shadows, bool blueThermometers, int maxF, int maxC)> setMiscPrefs;
    std::function<void(bool show)> setShowSolarGauges;
};

}  // namespace qnd::client
