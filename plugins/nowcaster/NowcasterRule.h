#pragma once
// One Nowcaster rule, the rule list's file, the default rules and the test of a
// rule against the station's channels.
//
// The rules file (QNDCurrentConditionsRules.plist in the data folder) is an XML
// property list whose root is an array with one dictionary per rule, in evaluation
// order, keyed as the fields below are named.
//
// Thread-safety: plain values and functions without shared state; the host's channel
// reads may be called from any thread.

#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

#include "platform/Status.h"

class AppPlugInManagerAPI;

struct NowcasterRule {
    QString rule_name;
    QString result_string;
    std::int32_t station_channel_number_1 = -1;  ///< an exported channel; -1: none
    double value_1 = 0.0;                        ///< the threshold, in the channel's base unit
    std::int32_t compare_operation_1 = 2;  ///< 0 =, 1 ≠, 2 >, 3 ≥, 4 <, 5 ≤; others never hold
    // Stored for the file's sake; never evaluated.
    std::int32_t logical_operation = 0;
    std::int32_t station_channel_number_2 = -1;
    double value_2 = 0.0;
    std::int32_t compare_operation_2 = 2;

    bool operator==(const NowcasterRule&) const = default;
};

using NowcasterRules = QList<NowcasterRule>;

namespace NowcasterRuleFile {

/// ~/Library/QNDData/QNDCurrentConditionsRules.plist
QString standardPath();

QVariant toPropertyList(const NowcasterRules& rules);
/// The rules of a property-list root; InvalidData when the root is not an array of
/// dictionaries. Missing numbers read as 0, missing texts as empty (a file edited by
/// hand still loads).
qnd::Result<NowcasterRules> fromPropertyList(const QVariant& root);

/// The rules of the file: NotFound when there is none, InvalidData or IoError when
/// it exists but cannot be read as rules.
qnd::Result<NowcasterRules> read(const QString& path);
/// Writes the rules whole and atomically (the folder is made when missing).
qnd::Status write(const QString& path, const NowcasterRules& rules);

}  // namespace NowcasterRuleFile

namespace NowcasterRuleLogic {

/// The default rules for the host's channels: four rain-rate and six cloud-base rules.
/// Empty (after a log line) when the host has no rain-rate channel.
NowcasterRules createDefaultRules(AppPlugInManagerAPI& host);
/// Default rules saved under their string-table keys ("Heavy Rain Rule Name") get
/// their names back.
void nameDefaultRules(NowcasterRules& rules);
/// A new rule as the settings window adds it: on the outside temperature, no result.
NowcasterRule newRule(AppPlugInManagerAPI& host);

/// The rule's result when its condition holds with the channel's current value. A
/// channel without data (the no-data value) never makes a rule hold; neither does a
/// rule without a result.
std::optional<QString> check_rule(const NowcasterRule& rule, AppPlugInManagerAPI& host);
/// The first holding rule's result, or none.
std::optional<QString> firstResult(const NowcasterRules& rules, AppPlugInManagerAPI& host);

/// The list after dragging the rows starting at `dragged` to the gap before row
/// `dropRow` (dropRow == size: after the last).
NowcasterRules moveRule(NowcasterRules rules, int dragged, int dropRow);

}  // namespace NowcasterRuleLogic
