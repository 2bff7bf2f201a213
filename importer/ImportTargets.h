#pragma once
// Where an import sends its data, among QND2's three locations (numbered 1 to 3 as
// QND2 numbers them): the location for data that names none (a CSV file, an export
// of one location, the files of a folder), and for each part of a data export that
// names its location ("Data for <name> follows.") the location it goes into, or none.
// What the importer offers is worked out here from QND2's location names and the
// parts of the chosen file, and handed to the import script as its arguments. The
// choice carries the units its values are read in too (ImportUnits.h).
//
// Thread-safety: pure functions; qnd2LocationNames() and exportPartNames() read files.

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "importer/ImportUnits.h"

namespace qnd::importer {

inline constexpr int kLocationCount = 3;
using LocationNames = std::array<QString, kLocationCount>;

/// The names of QND2's locations, from its settings file under `home`; a location
/// the user never named has the name QND2 starts it with.
LocationNames qnd2LocationNames(const QString& home);

/// The parts of a data export, by the location name each gives, in file order; none
/// for a file that is no export or cannot be read.
QStringList exportPartNames(const QString& path);

/// One part of an export and the location (1 to 3) it goes into; 0 leaves it out.
struct PartTarget {
    QString name;
    int location = 0;
};

struct ImportTargets {
    /// Where data that names no location goes (1 to 3).
    int location = 1;
    /// The path is a folder: its files' parts go by their names.
    bool folder = false;
    /// The parts of the chosen export file, each with its location.
    std::vector<PartTarget> parts;
    /// The units the file names, or those its values are read in.
    ImportUnits units;

    /// False when every part is left out.
    bool importsAnything() const;
};

/// The first proposal for a file of `parts` (none for a folder or a file that names
/// no location): each part into the location of the same name; a part named like
/// none into the location of its place in the file (QND2 exports its locations in
/// order) when no other part takes it, else left out.
ImportTargets proposedTargets(const QStringList& parts, bool folder, const LocationNames& names);

/// The import script's arguments after the path. Nothing for the script's own
/// choice (data that names no location into location 1, each part of a folder's
/// exports into the location of its name); "--location N" for another location;
/// "--part NAME=N" for each part that goes into a location.
QStringList scriptArguments(const ImportTargets& targets, const LocationNames& names);

}  // namespace qnd::importer
