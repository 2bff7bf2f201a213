#pragma once
// How the application plug-in host turns a channel's ChannelType into the program's
// unit classes (data type codes), unit texts and number patterns.
//
// Thread-safety: pure functions.

#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "drivers/api/ChannelType.h"
#include "store/DataTypeCode.h"

namespace AppPlugInUnits {

/// The unit class a value of that type converts with into the user's units; none
/// when it is shown as it comes.
std::optional<DataTypeCode> toUserUnitClass(std::int32_t type);
/// The unit class a value in the user's units converts back with; none when it is
/// stored as typed (leaf and soil temperatures, heat index, month and year rain, ET).
std::optional<DataTypeCode> fromUserUnitClass(std::int32_t type);

/// The unit text put right behind a value; `unitsOf` gives the label of a unit class.
QString unitsText(std::int32_t type, const std::function<QString(DataTypeCode)>& unitsOf);

/// True for the directions, which may be shown as compass points.
bool isDirection(std::int32_t type);

/// The number of decimals of the type's number pattern ("###0.000" is 3, "###0" 0),
/// given the user's pressure and rain unit choices.
int decimalsFor(std::int32_t type, int pressureUnits, int rainUnits);
/// `value` with that many decimals in the locale's digits, without group separators.
QString formatNumber(float value, int decimals, const QLocale& locale);

/// True for the types whose value of an hour ago location 0 keeps.
bool hasHourAgoValue(std::int32_t type);

}  // namespace AppPlugInUnits
