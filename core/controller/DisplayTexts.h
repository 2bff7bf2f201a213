#pragma once
// Ready-made texts of the controller that other parts show or put into pages: the
// last day with rain, the time since start, and the report after a sleep.
//
// Thread-safety: pure functions.

#include <QString>
#include <optional>

namespace DisplayTexts {

/// "<day> (<amount with two decimals> <unit>)", the day being the localized "Today"
/// or `dayText`; "N/A" when there was no rain (`dayText` none).
QString lastRainText(const std::optional<QString>& dayText, bool isToday, float amount,
                     const QString& unitText);

/// The string table's "uptime_str" filled with whole days, hours and minutes of
/// `uptime_s`.
QString uptimeText(double uptime_s);

/// How many sampling ticks (30 s after each whole multiple of `sampleTime_s` since
/// 1970) fell after `asleep_since_s` and up to `awake_at_s`.
int missedUpdates(double asleep_since_s, double awake_at_s, int sampleTime_s);

/// The log line after a wake: seconds below one minute, else minutes and the
/// updates missed.
QString wakeReport(double asleep_since_s, double awake_at_s, int sampleTime_s);

}  // namespace DisplayTexts
