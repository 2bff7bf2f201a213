#pragma once
// The tags of a custom alert's mail templates: "N$" for the rule's name, "T$" for
// the temperature and so on, each a literal, case-sensitive text ending in "$".
//
// The tags are replaced one after the other in a fixed order, each over the whole
// text the earlier ones left, so a longer tag always goes before a shorter one it
// contains ("dT$" and "IT$" before "T$", "WD$" before "D$"), and a tag that the
// rule's name brings in ("N$" goes first) is replaced too. Numbers are printed with
// printf's rounding and the user's decimal sign (the process's default QLocale),
// then a blank and the unit text.
//
// Thread-safety: plain functions of their arguments; any thread.

#include <QHash>
#include <QString>

#include "alerts/rules/RuleDictionary.h"
#include "store/DataTypeCode.h"

class AlertHost;

/// The unit texts the number tags print, by DataTypeCode: the unit label ("°C") and
/// the label of a change per hour ("°C/h"). A code without a text prints an empty one.
struct AlertMailUnits {
    QHash<DataTypeCode, QString> units;
    QHash<DataTypeCode, QString> deltaUnits;

    /// The host's labels of every code a tag prints.
    static AlertMailUnits fromHost(AlertHost& host);
};

/// The "t$" tag: the local time "%H:%M:%S %d-%b-%y" (month name as the process's
/// LC_TIME has it).
QString alertMailSendTime(double time_s);

/// A number as printf's "%.<precision>f" prints it, with the user's decimal sign.
QString formatAlertNumber(double value, int precision);

/// The template with every tag replaced: the rule's name, the location's display
/// name, the snapshot's values, the time of sending and the unit texts. A value the
/// snapshot has none of is "N/A" (without a unit), a change it knows none of "no
/// change known".
QString fillAlertMailTags(const QString& mailTemplate, const QString& ruleName,
                          const QString& locationName, const CurrentAlertData& data,
                          double sentAt_s, const AlertMailUnits& units);
