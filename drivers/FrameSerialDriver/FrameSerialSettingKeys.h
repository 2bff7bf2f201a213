#pragma once
// The user settings of the frame console driver and its preferences window. The
// driver registers the defaults of its own keys when it is created; it reads them
// each time it needs one, so a change in the window counts at once.
//
// Thread-safety: constants.

#include <QVariantMap>

#include "platform/SettingsCatalogue.h"

namespace wmr::settings {

using qnd::setting::Key;

/// Divides the console's rain total and rain rate; 0 counts as 1.
inline constexpr Key<double> kRainMultiplier{"FrameSerialDriverRainMultiplier"};
/// The names of the extra sensors' channels.
inline constexpr Key<QString> kChan1TempName{"FrameSerialDriverChan1TempName"};
inline constexpr Key<QString> kChan2TempName{"FrameSerialDriverChan2TempName"};
inline constexpr Key<QString> kChan3TempName{"FrameSerialDriverChan3TempName"};
inline constexpr Key<QString> kChan1HumName{"FrameSerialDriverChan1HumName"};
inline constexpr Key<QString> kChan2HumName{"FrameSerialDriverChan2HumName"};
inline constexpr Key<QString> kChan3HumName{"FrameSerialDriverChan3HumName"};
/// Extra sensor 3 stands in for the outside sensor.
inline constexpr Key<bool> kChan3IsExt{"FrameSerialDriverChan3IsExt"};
/// Emptied when no console answered on the chosen port.
inline constexpr Key<QString> kCommsPort{"stationCommsPort"};

inline constexpr Key<QString> kStationPort = qnd::setting::stationCommsPort1;
inline constexpr Key<bool> kDontSendWind = qnd::setting::CWOPDontSendWind;

/// What the driver registers when it is created (held in memory, never written).
inline QVariantMap registeredDefaults() {
    return {
        {kRainMultiplier.name(), QStringLiteral("1")},
        {kChan1TempName.name(), QStringLiteral("Temperature1")},
        {kChan2TempName.name(), QStringLiteral("Temperature2")},
        {kChan3TempName.name(), QStringLiteral("Temperature3")},
        {kChan1HumName.name(), QStringLiteral("Humidty1")},
        {kChan2HumName.name(), QStringLiteral("Humidty2")},
        {kChan3HumName.name(), QStringLiteral("Humidty3")},
        {kChan3IsExt.name(), QStringLiteral("NO")},
    };
}

}  // namespace wmr::settings
