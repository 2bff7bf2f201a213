#pragma once
// The client's own settings that its panel and windows read and write.
// TO BE REPLACED by the client's typed settings header once it exists: these few
// keys then come from there, and this file goes.
//
// Thread-safety: constants.

#include "platform/SettingKey.h"

namespace qnd::client::key {

inline constexpr setting::Key<int> UnitsMenu{"UnitsMenu"};      ///< 0 metric, 1 imperial
inline constexpr setting::Key<int> WSUnitsMenu{"WSUnitsMenu"};  ///< 0 km/h, 1 mph, 2 knots, 3 m/s
inline constexpr setting::Key<int> HeightUnitsMenu{"HeightUnitsMenu"};  ///< 0 feet, 1 metres
inline constexpr setting::Key<int> ShadowsCB{"ShadowsCB"};              ///< read as a number
inline constexpr setting::Key<bool> ThermoBlueCB{"ThermoBlueCB"};
inline constexpr setting::Key<bool> ShowSolar{"ShowSolar"};
inline constexpr setting::Key<int> tempGaugeMaxF{"tempGaugeMaxF"};
inline constexpr setting::Key<int> tempGaugeMaxC{"tempGaugeMaxC"};
inline constexpr setting::Key<QString> QNDCGaugesWindowPos{"QNDCGaugesWindowPos"};

}  // namespace qnd::client::key
