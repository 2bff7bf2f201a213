#pragma once
// The remote client's own settings (~/.config/Quillmoor/QNDClient.conf): the units,
// the look of the gauges and which windows were open. The client shares no settings
// with QND2; its keys are all here, with the defaults it registers at launch.
//
// Thread-safety: constants; registerClientDefaults as Defaults::registerDefaults.

#include <QVariantMap>

#include "platform/Defaults.h"
#include "platform/SettingKey.h"

namespace qnd::client::setting {

using qnd::setting::Key;

/// The program name that chooses the client's settings file: with
/// Defaults::setStandardProgram(kClientProgram) early in main(), the standard defaults
/// are ~/.config/Quillmoor/QNDClient.conf.
inline constexpr char kClientProgram[] = "QNDClient";

/// Shadows under the dials and thermometers.
inline constexpr Key<int> ShadowsCB{"ShadowsCB"};
/// Blue thermometer columns.
inline constexpr Key<int> ThermoBlueCB{"ThermoBlueCB"};
/// The solar dial and UV thermometer are shown, in a wider window.
inline constexpr Key<int> ShowSolar{"ShowSolar"};
/// "Yes" once the preferences window was shown.
inline constexpr Key<QString> PrefsWinOpen{"PrefsWinOpen"};
/// Wind units: 0 km/h, 1 mph, 2 knots, 3 m/s.
inline constexpr Key<int> WSUnitsMenu{"WSUnitsMenu"};
/// 0 metric, 1 imperial (Fahrenheit, inches of mercury, inches).
inline constexpr Key<int> UnitsMenu{"UnitsMenu"};
/// Cloud base: 0 feet, 1 metres.
inline constexpr Key<int> HeightUnitsMenu{"HeightUnitsMenu"};
/// Tops and bottoms of the temperature thermometers.
inline constexpr Key<float> tempGaugeMaxF{"tempGaugeMaxF"};
inline constexpr Key<int> tempGaugeMinF{"tempGaugeMinF"};
inline constexpr Key<int> tempGaugeMaxC{"tempGaugeMaxC"};
inline constexpr Key<int> tempGaugeMinC{"tempGaugeMinC"};
/// "YES" once the gauges window was brought to the front; never registered.
inline constexpr Key<QString> CCWinOpen{"CCWinOpen"};
/// The gauges window's saved frame, "x y width height"; never registered.
inline constexpr Key<QString> QNDCGaugesWindowPos{"QNDCGaugesWindowPos"};

/// The defaults the client registers, as the texts they are registered with.
inline QVariantMap clientDefaults() {
    QVariantMap d;
    d.insert(ShadowsCB.name(), QStringLiteral("1"));
    d.insert(ThermoBlueCB.name(), QStringLiteral("1"));
    d.insert(ShowSolar.name(), QStringLiteral("0"));
    d.insert(PrefsWinOpen.name(), QStringLiteral("0"));
    d.insert(WSUnitsMenu.name(), QStringLiteral("1"));
    d.insert(UnitsMenu.name(), QStringLiteral("1"));
    d.insert(HeightUnitsMenu.name(), QStringLiteral("0"));
    d.insert(tempGaugeMaxF.name(), QStringLiteral("100"));
    d.insert(tempGaugeMinF.name(), QStringLiteral("0"));
    d.insert(tempGaugeMaxC.name(), QStringLiteral("20"));
    d.insert(tempGaugeMinC.name(), QStringLiteral("0"));
    return d;
}

inline void registerClientDefaults(Defaults& defaults) {
    defaults.registerDefaults(clientDefaults());
}

}  // namespace qnd::client::setting
