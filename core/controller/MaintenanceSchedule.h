#pragma once
// The maintenance mail's schedule: the date it is next due, kept in the setting
// MaintenanceStartDate as a date description ("2010-03-01 09:00:00 +0000": date,
// time and offset from UTC), and the schedule text the mail carries, read from a
// file that may be RTF.
//
// Thread-safety: pure functions.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace MaintenanceSchedule {

/// The date a description names; none for an empty or malformed text.
std::optional<QDateTime> parseDateDescription(const QString& text);
/// The description of a date, in local time with its offset.
QString dateDescription(const QDateTime& date);

/// Whether the stored description names `today` (local calendar). An empty or
/// malformed description names no day at all.
bool isDueOn(const QString& description, const QDate& today);
/// The stored date moved on by `months` calendar months, described again; the text
/// itself when it names no date.
QString advancedBy(const QString& description, int months);

/// The plain text of a schedule file: RTF is reduced to its text (paragraphs,
/// tabs and escaped characters kept, formatting dropped); anything else is taken
/// as UTF-8 text.
QString plainText(const QByteArray& file);

}  // namespace MaintenanceSchedule
