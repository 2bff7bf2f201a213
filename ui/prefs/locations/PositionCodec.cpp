#include "ui/prefs/locations/PositionCodec.h"

#include <cstdlib>

namespace qnd::prefs {

PositionFields positionFields(int value) {
    // In 64 bits: the magnitude of the lowest int does not fit an int.
    const long long magnitude = std::llabs(static_cast<long long>(value));
    PositionFields fields;
    fields.degrees = static_cast<int>(magnitude / 6000);
    const long long rest = magnitude - fields.degrees * 6000LL;
    fields.minutes = static_cast<int>(rest / 100);
    fields.hundredths = static_cast<int>(rest - fields.minutes * 100LL);
    fields.southOrWest = value < 0;
    return fields;
}

int positionValue(const PositionFields& fields) {
    const int magnitude = fields.degrees * 6000 + fields.minutes * 100 + fields.hundredths;
    return fields.southOrWest ? -magnitude : magnitude;
}

double positionDegrees(const PositionFields& fields) {
    const double degrees = fields.degrees + fields.minutes / 60.0 + fields.hundredths / 6000.0;
    return fields.southOrWest ? -degrees : degrees;
}

QUrl mapUrl(const QString& host, double latitude, double longitude) {
    // asprintf formats in the C locale: a decimal comma would break the query.
    const QString query = QString::asprintf(
        "/?ie=UTF8&om=0&ll=%.7f,%.7f&spn=0.008649,0.018325&z=16", latitude, longitude);
    QString base = host;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + query);
}

}  // namespace qnd::prefs
