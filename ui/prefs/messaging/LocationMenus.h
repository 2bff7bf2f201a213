#pragma once
// The item titles of the alert panes' location menus. Two readings of a menu index
// exist: the fixed alerts' location menus select the locations whose bit is set in
// index + 1 (there is no "none" item), the daily data mail's menu selects those
// whose bit is set in the index itself (item 0 is "none").
//
// Thread-safety: plain functions.

#include <QString>
#include <QStringList>

namespace qnd::prefs {

/// The words for a set of locations: bit 0 location 1, bit 1 location 2, bit 2
/// location 3; 0 is "None".
QString locationSetTitle(int bits);

/// The seven items of a fixed alert's location menu: item m names the set m + 1.
QStringList alertLocationMenuItems();
/// The eight items of the daily data mail's menu: item i names the set i.
QStringList emailDataMenuItems();

}  // namespace qnd::prefs
