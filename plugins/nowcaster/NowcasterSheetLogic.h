#pragma once
// What the settings window shows and stores, apart from its widgets: the rule
// sheet's threshold in the user's units and back, and the override's expiry line.
//
// Thread-safety: plain functions; the host's conversions may be called from any thread.

#include <QDateTime>
#include <QString>

#include "plugins/nowcaster/NowcasterRule.h"

class AppPlugInManagerAPI;

namespace NowcasterSheetLogic {

/// The rule's threshold in the user's units of its channel's type.
double shownThreshold(const NowcasterRule& rule, AppPlugInManagerAPI& host);
/// A threshold typed in the user's units of `channel`'s type, in its base unit.
double storedThreshold(double shown, int channel, AppPlugInManagerAPI& host);
/// The threshold as the sheet's field shows it: no more decimals than it needs.
QString thresholdText(double shown);

/// The expiry as the user's long date with short time, then " (1 Hour)" below 2
/// hours, else " (N Hours)".
QString expiryLine(const QDateTime& expiry, int hours);

}  // namespace NowcasterSheetLogic
