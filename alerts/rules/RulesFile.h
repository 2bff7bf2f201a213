#pragma once
// The rules file, "QND rules.plist" in the data folder: a property list whose root
// is an array of rules, each a dictionary with the keys of RuleDictionary and the
// three conditions as nested dictionaries. Integers are written as integers, the
// check boxes as 0 or 1, the triggered flags as booleans, texts as strings.
//
// Reading is tolerant, since the file may have been edited by hand or by another
// tool: an integer or a check box may be a number, a boolean or a text holding a
// number; a rule may lack its clearing keys and alertClearMinutes (off, empty, 120
// minutes, and the default clearing template in the editor); menu codes outside
// the known ones are kept as they are, so a load and a save never lose them.
//
// Thread-safety: plain functions; the values are the caller's.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "alerts/rules/RuleDictionary.h"
#include "platform/Status.h"

namespace rulesfile {

/// "~/Library/QNDData/QND rules.plist".
QString defaultPath();

/// One rule as the file's dictionary. A rule without triggered flags (one never
/// loaded) is written without them; a clearing template or alertClearMinutes the
/// rule does not have is left out.
QVariantMap toPropertyList(const RuleDictionary& rule);
/// One rule from the file's dictionary (never fails: what is missing takes the
/// value a missing key means).
RuleDictionary fromPropertyList(const QVariantMap& dict);

/// The rules of a file. A missing file gives Status::NotFound; a file that is not a
/// property list, or whose root is not an array, gives Status::InvalidData with the
/// reason. An entry of the array that is not a dictionary is no rule: it is left
/// out, the other rules are read, and `setAside` (when given) gets one text for
/// each such entry ("entry 2 is a text").
qnd::Result<QList<RuleDictionary>> read(const QString& path, QStringList* setAside = nullptr);
/// Writes the rules atomically (the old file stays whole when this fails).
qnd::Status write(const QString& path, const QList<RuleDictionary>& rules);

}  // namespace rulesfile
