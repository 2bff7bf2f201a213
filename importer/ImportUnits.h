#pragma once
// The units an import reads values in. A data export names the units it was written
// in on the line below its title ("Units: Temperature °F, Dewpoint °C, ..."), and the
// import script reads that line itself. A file that names none (an export older than
// that line, a CSV file) is read in the units the user chooses in the importer's
// window, one per quantity that has a unit choice in QND2, starting at QND2's own
// choices in its settings; they reach the script as "--unit NAME=UNIT" arguments.
//
// Thread-safety: pure functions; qnd2UnitChoices() and namedUnits() read files.

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <span>

namespace qnd::importer {

/// The quantities of an import whose values come in one of several units, in the
/// export's column order.
enum class Quantity { Temperature, Dewpoint, WindSpeed, Pressure, Precipitation };
inline constexpr int kQuantityCount = 5;

/// One unit a quantity's values may be written in.
struct Unit {
    const char* label;  ///< as QND2 shows it: "°F", "MPH", "inHg"
    const char* token;  ///< as the import script takes it: "F", "mph", "inHg"
};

/// The quantity's name in the export's header and the script's arguments ("Wind speed").
QString quantityName(Quantity quantity);
/// Its units, in the order of QND2's unit menu for it.
std::span<const Unit> unitsOf(Quantity quantity);

/// For each quantity, the index of its unit in unitsOf().
using UnitChoice = std::array<int, kQuantityCount>;
inline int& unitOf(UnitChoice& choice, Quantity quantity) {
    return choice[static_cast<std::size_t>(quantity)];
}
inline int unitOf(const UnitChoice& choice, Quantity quantity) {
    return choice[static_cast<std::size_t>(quantity)];
}

struct ImportUnits {
    /// The units the chosen file names ("Temperature °F, Dewpoint °C, ..."); empty
    /// when it names none, or for a folder.
    QString named;
    /// The units values are read in where the file does not name them.
    UnitChoice chosen{};
};

/// QND2's display-unit choices in its settings file under `home`; metric where unset,
/// read by the rules QND2 reads them by.
UnitChoice qnd2UnitChoices(const QString& home);

/// The units the data export at `path` names on its units line, as written there
/// without "Units: " and the final "."; empty for a file that names none, is no
/// export or cannot be read.
QString namedUnits(const QString& path);

/// The script's arguments for `units`: a "--unit NAME=UNIT" pair for every quantity,
/// or nothing when the file names its own units.
QStringList unitArguments(const ImportUnits& units);

}  // namespace qnd::importer
