/*
 * Works out which units an import's values are read in and phrases them for the import script. A
 * choice is held as one index per quantity into the unit tables below, so the order of those
 * tables ties together the reading of QND2's settings, unitsOf() and unitArguments(). The settings
 * supply the starting indexes. Where namedUnits() finds a units line in the export, its text takes
 * precedence and no unit arguments are made.
 */
#include "importer/ImportUnits.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include "platform/SettingsCatalogue.h"

namespace qnd::importer {

namespace {

// Positions in these tables are the numbers a UnitChoice stores, and position 0 serves an unset
// setting, so reordering a table changes what a stored choice means.
constexpr Unit kTemperatureUnits[] = {{"\u00b0C", "C"}, {"\u00b0F", "F"}};
constexpr Unit kWindSpeedUnits[] = {
    {"km/h", "km/h"}, {"MPH", "mph"}, {"Knots", "knots"}, {"m/s", "m/s"}};
constexpr Unit kPressureUnits[] = {{"mb", "mb"}, {"inHg", "inHg"}, {"hPa", "hPa"}};
constexpr Unit kRainUnits[] = {{"mm", "mm"}, {"in", "in"}};

// The title and the units line are the first two lines: this much holds both.
constexpr qint64 kHeadBytes = 4096;

/// A setting read as QND2 reads a whole number: YES is 1, a number's leading digits.
int settingNumber(const QSettings& settings, const QString& key) {
    // A missing key gives empty text, which has no leading digits and so counts as 0; "2abc" gives
    // 2 and "NO" gives 0.
    const QString text = settings.value(key).toString().trimmed();
    if (text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0) return 1;
    static const QRegularExpression leading(QStringLiteral("^[-+]?\\d+"));
    const QRegularExpressionMatch m = leading.match(text);
    return m.hasMatch() ? m.captured(0).toInt() : 0;
}

}  // namespace

QString quantityName(Quantity quantity) {
    // With no default label, a compiler can warn when a new quantity lacks a case; Precipitation
    // leaves the switch so that every path returns a name.
    switch (quantity) {
        case Quantity::Temperature:
            return QStringLiteral("Temperature");
        case Quantity::Dewpoint:
            return QStringLiteral("Dewpoint");
        case Quantity::WindSpeed:
            return QStringLiteral("Wind speed");
        case Quantity::Pressure:
            return QStringLiteral("Pressure");
        case Quantity::Precipitation:
            break;
    }
    return QStringLiteral("Precipitation");
}

// The span refers to a table of static lifetime, so callers may keep it.
std::span<const Unit> unitsOf(Quantity quantity) {
    switch (quantity) {
        case Quantity::Temperature:
        case Quantity::Dewpoint:
            return kTemperatureUnits;
        case Quantity::WindSpeed:
            return kWindSpeedUnits;
        case Quantity::Pressure:
            return kPressureUnits;
        case Quantity::Precipitation:
            break;
    }
    return kRainUnits;
}

UnitChoice qnd2UnitChoices(const QString& home) {
    // Zeroed, so that a missing settings file yields °C, km/h, mb and mm.
    UnitChoice choice{};
    const QString path = home + QStringLiteral("/.config/Quillmoor/QND2.conf");
    if (!QFile::exists(path)) return choice;
    // Read only: the settings file is QND2's.
    const QSettings settings(path, QSettings::IniFormat);
    const auto number = [&settings](const auto& key) {
        return settingNumber(settings, key.name());
    };
    unitOf(choice, Quantity::Temperature) = number(qnd::setting::temperatureUnitsMenu) != 0 ? 1 : 0;
    unitOf(choice, Quantity::Dewpoint) = number(qnd::setting::dewpointUnitsMenu) != 0 ? 1 : 0;
    // QND2 takes any pressure setting but 0 and 1 as hectopascals, and keeps km/h for a
    // wind setting it does not know.
    const int pressure = number(qnd::setting::pressureUnitsMenu);
    unitOf(choice, Quantity::Pressure) = pressure == 0 ? 0 : pressure == 1 ? 1 : 2;
    const int wind = number(qnd::setting::windspeedUnitsMenu);
    // The range check keeps the index inside the four wind units: 3 stays 3 (m/s), while 4 or -1
    // becomes 0 (km/h).
    unitOf(choice, Quantity::WindSpeed) = wind >= 0 && wind <= 3 ? wind : 0;
    unitOf(choice, Quantity::Precipitation) =
        number(qnd::setting::precipitationUnitsMenu) != 0 ? 1 : 0;
    return choice;
}

QString namedUnits(const QString& path) {
    // A regular file alone: a pipe or a device would be waited on or read without end.
    if (!QFileInfo(path).isFile()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = file.read(kHeadBytes);
    QList<QByteArray> lines = head.split('\n');
    // Three pieces mean two line breaks were read, so the units line is whole and not cut by the
    // end of the head. A units line with no break after it counts as naming none.
    if (lines.size() < 3 || !lines[0].startsWith("QND Data Export created at")) return {};
    QByteArray line = lines[1];
    // The carriage return must go first, or the final "." would not be found at the end of the
    // line.
    if (line.endsWith('\r')) line.chop(1);
    if (!line.startsWith("Units: ")) return {};
    line.remove(0, 7);
    if (line.endsWith('.')) line.chop(1);
    return QString::fromUtf8(line).trimmed();
}

QStringList unitArguments(const ImportUnits& units) {
    QStringList arguments;
    if (!units.named.isEmpty()) return arguments;
    for (int q = 0; q < kQuantityCount; ++q) {
        const auto quantity = static_cast<Quantity>(q);
        const std::span<const Unit> choices = unitsOf(quantity);
        const int chosen = unitOf(units.chosen, quantity);
        // An index outside the quantity's own table falls back to its first unit instead of
        // reading past the span. Wind speed with index 1 becomes "--unit" and "Wind speed=mph";
        // index 3 is valid for wind but gives "mm" for precipitation.
        const Unit& unit = choices[chosen >= 0 && static_cast<std::size_t>(chosen) < choices.size()
                                       ? static_cast<std::size_t>(chosen)
                                       : 0];
        arguments << QStringLiteral("--unit")
                  << quantityName(quantity) + QLatin1Char('=') + QString::fromUtf8(unit.token);
    }
    return arguments;
}

}  // namespace qnd::importer
