/*
 * Turns a custom alert's template into the finished mail text by working out a value for every tag
 * and then replacing the tags in table order. Numbers run through withUnit() or changeWithUnit(),
 * which end in formatAlertNumber(), so a missing value or an unknown change becomes words and not
 * a figure. The unit labels are fetched from the host beforehand by AlertMailUnits::fromHost(),
 * which leaves the filling itself without any call to the host.
 */
#include "alerts/custom/AlertMailTags.h"

#include <QCoreApplication>
#include <QLocale>

#include "alerts/AlertServices.h"
#include "alerts/fixed/AlertText.h"
#include "platform/CFormat.h"

namespace {

// The codes whose labels the tags print.
constexpr DataTypeCode kTagUnitCodes[] = {
    DataType::Temperature, DataType::Dewpoint,       DataType::Pressure, DataType::WindSpeed,
    DataType::RainRate,    DataType::SolarRadiation, DataType::UVIndex};

// 21.46 with precision 1 and the unit "°C" gives "21.5 °C"; the blank stays even when the unit
// text is empty.
QString withUnit(double value, int precision, const QString& unit) {
    return formatAlertNumber(value, precision) + QLatin1Char(' ') + unit;
}

// A quantity the location's reading did not carry has no value to mail, and no
// default stands in for one.
QString withUnit(const std::optional<float>& value, int precision, const QString& unit) {
    if (!value) return QCoreApplication::translate("AlertMail", "N/A");
    return withUnit(static_cast<double>(*value), precision, unit);
}

// The mark of a change the data manager cannot know is no change to mail.
QString changeWithUnit(float change, int precision, const QString& unit) {
    if (!isChangeKnown(change)) return QCoreApplication::translate("AlertMail", "no change known");
    // The float promotes to double, which overload resolution prefers to the user-defined
    // conversion to std::optional<float>, so this calls the plain-number overload and not the one
    // that can answer "N/A".
    return withUnit(change, precision, unit);
}

}  // namespace

AlertMailUnits AlertMailUnits::fromHost(AlertHost& host) {
    AlertMailUnits out;
    // A code that a new tag prints has to be in kTagUnitCodes as well, otherwise the tag's unit
    // comes out empty.
    for (const DataTypeCode code : kTagUnitCodes) {
        out.units.insert(code, host.getUnitsString(code));
        out.deltaUnits.insert(code, host.getUnitsDeltaString(code));
    }
    return out;
}

QString alertMailSendTime(double time_s) {
    return alerttext::localTime(time_s, "%H:%M:%S %d-%b-%y");
}

QString formatAlertNumber(double value, int precision) {
    // printf's digits and rounding; only the decimal sign is the user's. The C
    // locale's text has no grouping and exactly one '.', so the swap is safe.
    QString text = qnd::cformat("%.*f", precision, value);
    // With a comma as the decimal sign, 3.14159 at precision 2 goes from "3.14" to "3,14".
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String(".")) text.replace(QLatin1Char('.'), point);
    return text;
}

QString fillAlertMailTags(const QString& mailTemplate, const QString& ruleName,
                          const QString& locationName, const CurrentAlertData& data,
                          double sentAt_s, const AlertMailUnits& units) {
    const auto unit = [&](DataTypeCode code) { return units.units.value(code); };
    const auto delta = [&](DataTypeCode code) { return units.deltaUnits.value(code); };
    const QString percent = QStringLiteral("%");
    const QString degrees = QStringLiteral("degrees");

    // The order matters: see the header.
    const std::pair<const char*, QString> tags[] = {
        {"N$", ruleName},
        {"t$", alertMailSendTime(sentAt_s)},
        {"L$", locationName},
        {"C$", data.currentConditionsStr.value_or(QString())},
        {"dT$", changeWithUnit(data.deltaTemperature, 1, delta(DataType::Temperature))},
        {"dD$", changeWithUnit(data.deltaDewpoint, 1, delta(DataType::Dewpoint))},
        {"dW$", changeWithUnit(data.deltaWindspeed, 1, delta(DataType::WindSpeed))},
        {"dP$", changeWithUnit(data.deltaPressure, 3, delta(DataType::Pressure))},
        {"dHI$", changeWithUnit(data.deltaHeatIndex, 1, delta(DataType::Temperature))},
        {"dIT$", changeWithUnit(data.deltaInternalTemperature, 1, delta(DataType::Temperature))},
        {"dR$", changeWithUnit(data.deltaRainRate, 2, delta(DataType::RainRate))},
        {"dS$", changeWithUnit(data.deltaSolar, 1, delta(DataType::SolarRadiation))},
        {"dU$", changeWithUnit(data.deltaUV, 1, delta(DataType::UVIndex))},
        {"dH$", changeWithUnit(data.deltaHumidity, 1, percent)},
        {"IT$", withUnit(data.currentInternalTemperature, 1, unit(DataType::Temperature))},
        {"T$", withUnit(data.currentTemperature, 1, unit(DataType::Temperature))},
        {"WD$", withUnit(data.currentWinddirection, 1, degrees)},
        {"D$", withUnit(data.currentDewpoint, 1, unit(DataType::Dewpoint))},
        {"W$", withUnit(data.currentWindspeed, 1, unit(DataType::WindSpeed))},
        {"P$", withUnit(data.currentPressure, 3, unit(DataType::Pressure))},
        {"HI$", withUnit(data.currentHeatIndex, 1, unit(DataType::Temperature))},
        {"R$", withUnit(data.currentRainRate, 2, unit(DataType::RainRate))},
        {"S$", withUnit(data.currentSolar, 1, unit(DataType::SolarRadiation))},
        {"U$", withUnit(data.currentUV, 1, unit(DataType::UVIndex))},
        {"H$", withUnit(data.currentHumidity, 1, percent)},
    };
    QString text = mailTemplate;
    // replace() is case-sensitive and does not rescan the text it has just put in, so a rule name
    // holding "N$" keeps it. Were "T$" handled before "dT$", a template's "dT$" would become
    // "d21.5 °C" and the change would never be printed. Tags inside the location name or the
    // conditions text are replaced too when their entry comes later in the table.
    for (const auto& [tag, value] : tags) text.replace(QLatin1String(tag), value);
    return text;
}
