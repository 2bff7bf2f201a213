/*
 * Builds translated titles for sets of locations held as three bits, and fills both menus from
 * them, one shifted by one so that it has no empty set.
 */
#include "ui/prefs/messaging/LocationMenus.h"

#include <QCoreApplication>

namespace qnd::prefs {

QString locationSetTitle(int bits) {
    QStringList numbers;
    // Only the lowest three bits count: 5 is binary 101 and gives "Locations 1 and 3".
    for (int bit = 0; bit < 3; ++bit)
        if (bits & (1 << bit)) numbers.append(QString::number(bit + 1));
    switch (numbers.size()) {
        case 0:
            return QCoreApplication::translate("LocationMenus", "None");
        case 1:
            return QCoreApplication::translate("LocationMenus", "Location %1").arg(numbers[0]);
        case 2:
            return QCoreApplication::translate("LocationMenus", "Locations %1 and %2")
                .arg(numbers[0], numbers[1]);
        default:
            return QCoreApplication::translate("LocationMenus", "All three locations");
    }
}

QStringList alertLocationMenuItems() {
    QStringList items;
    // m + 1 runs from 1 to 7, so "None" never appears.
    for (int m = 0; m < 7; ++m) items.append(locationSetTitle(m + 1));
    return items;
}

QStringList emailDataMenuItems() {
    QStringList items;
    for (int i = 0; i < 8; ++i) items.append(locationSetTitle(i));
    return items;
}

}  // namespace qnd::prefs
