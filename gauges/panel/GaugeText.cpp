/*
 * Makes the texts of the instruments: numbers with the locale's decimal sign, whole numbers and
 * translated words.
 */
#include "gauges/panel/GaugeText.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>
#include <limits>

#include "platform/CFormat.h"

namespace GaugeText {

QString fixed(double value, int decimals) {
    QString text = qnd::cformat("%.*f", decimals, value);
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String(".")) text.replace(QLatin1Char('.'), point);
    return text;
}

QString whole(int value) {
    return QString::number(value);
}

int truncated(double value) {
    if (std::isnan(value)) return 0;
    // Converting a double outside int's range is undefined in C++, so such values, infinities
    // included, stop at the nearest limit; others lose their fraction toward zero, -2.7 giving -2.
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

QString lookUp(const char* key) {
    return QCoreApplication::translate("QND", key);
}

}  // namespace GaugeText
