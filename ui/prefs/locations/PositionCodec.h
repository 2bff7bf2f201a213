#pragma once
// The station position as the locations pane shows it and as the settings keep it.
// The settings hold latitude and longitude as whole hundredths of a minute of arc
// (1/6000 degree), north and east positive; the pane shows degrees, minutes and
// hundredths of a minute with a north/south (east/west) menu.
//
// Thread-safety: pure functions.

#include <QString>
#include <QUrl>

namespace qnd::prefs {

/// One coordinate as its fields show it.
struct PositionFields {
    int degrees = 0;
    int minutes = 0;
    int hundredths = 0;        ///< hundredths of a minute
    bool southOrWest = false;  ///< the menu's item 1
    friend bool operator==(const PositionFields&, const PositionFields&) = default;
};

/// The fields of a stored value: 51° 30.50′ S from −(51 × 6000 + 3050).
PositionFields positionFields(int value);

/// The stored value of the fields, negated for south or west. Fields beyond their
/// usual range (75 minutes) count as typed.
int positionValue(const PositionFields& fields);

/// The fields in decimal degrees, negated for south or west.
double positionDegrees(const PositionFields& fields);

/// The web map's address showing a position in decimal degrees; `host` is the map
/// service's address up to its path ("https://maps.example.net").
QUrl mapUrl(const QString& host, double latitude, double longitude);

}  // namespace qnd::prefs
