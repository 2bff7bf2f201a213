/*
 * Sorts numeric channel types into groups and derives from them the unit class, unit text,
 * decimals and hour-ago support of a channel. The group tests are shared by the conversion and the
 * text functions, so a type moved between groups changes both its value and its label.
 */
#include "core/plughost/AppPlugInUnits.h"

namespace AppPlugInUnits {

namespace {

// Both ends belong to the range.
bool in(std::int32_t type, std::int32_t first, std::int32_t last) {
    return type >= first && type <= last;
}

// The dew point has a unit choice of its own: it is not among these.
bool isTemperature(std::int32_t type) {
    return type == 1 || type == 3 || type == 14 || in(type, 25, 32);
}

bool isLeafOrSoilTemperature(std::int32_t type) {
    return in(type, 49, 56);
}

bool isMonthOrYearTotal(std::int32_t type) {
    return in(type, 57, 61);
}

bool isSpeed(std::int32_t type) {
    return type == 5 || type == 6 || in(type, 15, 18);
}

}  // namespace

bool isDirection(std::int32_t type) {
    return type == 7 || type == 8 || in(type, 19, 22);
}

// The groups tested here do not overlap, so the order of the tests does not affect the result.
std::optional<DataTypeCode> fromUserUnitClass(std::int32_t type) {
    if (type == 2) return DataType::Dewpoint;
    if (isTemperature(type)) return DataType::Temperature;
    if (type == 4) return DataType::Pressure;
    if (isSpeed(type)) return DataType::WindSpeed;
    if (isDirection(type)) return DataType::WindDirection;
    if (in(type, 9, 11)) return DataType::RainRate;
    if (type == 500) return DataType::CloudBase;
    return std::nullopt;
}

std::optional<DataTypeCode> toUserUnitClass(std::int32_t type) {
    // These types convert only on the way out: 57 gives RainRate here but none from
    // fromUserUnitClass. Everything else is the same both ways.
    if (isLeafOrSoilTemperature(type) || type == 501) return DataType::Temperature;
    if (isMonthOrYearTotal(type)) return DataType::RainRate;
    return fromUserUnitClass(type);
}

// Any blank between number and unit is part of the text, as callers append it directly. With the
// label mm, type 9 gives " mm/h" and type 10 " mm", while temperatures, directions and percentages
// follow without a blank.
QString unitsText(std::int32_t type, const std::function<QString(DataTypeCode)>& unitsOf) {
    const QString blank = QStringLiteral(" ");
    // Each value is named in the unit it is converted to (toUserUnitClass).
    if (type == 2) return unitsOf(DataType::Dewpoint);
    if (isTemperature(type) || isLeafOrSoilTemperature(type) || type == 501)
        return unitsOf(DataType::Temperature);
    if (type == 4) return blank + unitsOf(DataType::Pressure);
    if (isSpeed(type)) return blank + unitsOf(DataType::WindSpeed);
    if (isDirection(type)) return unitsOf(DataType::WindDirection);
    if (type == 9) return blank + unitsOf(DataType::RainRate) + QStringLiteral("/h");
    if (type == 10 || type == 11 || isMonthOrYearTotal(type))
        return blank + unitsOf(DataType::RainRate);
    if (type == 12 || type == 13 || in(type, 33, 40)) return QStringLiteral("%");
    if (type == 23) return QStringLiteral(" W/m^2");
    if (in(type, 45, 48)) return QStringLiteral(" centibar");
    if (type == 500) return blank + unitsOf(DataType::CloudBase);
    // Types not named above, such as 24, have no unit.
    return {};
}

int decimalsFor(std::int32_t type, int pressureUnits, int rainUnits) {
    // Pressure choice 1 needs the third decimal; the rain types 9 to 11 drop to one decimal under
    // choice 0.
    if (type == 4) return pressureUnits == 1 ? 3 : 2;
    if (in(type, 9, 11)) return rainUnits == 0 ? 1 : 2;
    if (type == 5 || type == 6 || type == 7 || type == 8 || type == 12 || type == 13 ||
        in(type, 19, 22) || type == 500) {
        return 0;
    }
    return 1;
}

QString formatNumber(float value, int decimals, const QLocale& locale) {
    QLocale plain = locale;
    // The option is added to those already set, on a copy. In an English locale 1234.5 then reads
    // 1234.5 and not 1,234.5.
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(static_cast<double>(value), 'f', decimals);
}

// The host asks valueOneHourAgo only for these types and reports a change of 0 for others, so a
// type added here must also be supplied by the services.
bool hasHourAgoValue(std::int32_t type) {
    switch (type) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 7:
        case 8:
        case 9:
        case 12:
        case 13:
        case 14:
        case 18:
        case 23:
        case 24:
        case 500:
            return true;
        default:
            return false;
    }
}

}  // namespace AppPlugInUnits
