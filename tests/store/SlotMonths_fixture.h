#pragma once
// Month files whose every minute tells where it belongs: its temperature is its own
// slot and its dew point its year and month (202612), so whatever reads a minute can
// say which one it got. Also the minute a data export's time text names.

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <ostream>

#include "store/LocalCalendar.h"
#include "store/MonthFile.h"
#include "store/SampleIndex.h"

namespace sampleindex {

inline void PrintTo(const MonthSlot& p, std::ostream* os) {
    *os << p.year << '-' << p.month << " slot " << p.slot << " (day " << p.slot / 1440 + 1 << ' '
        << p.slot % 1440 / 60 << ':' << p.slot % 60 << ')';
}

}  // namespace sampleindex

namespace slotmonths {

/// The dew point of a fixture minute: its year and month.
inline float monthCode(int year, int month) {
    return static_cast<float>(year * 100 + month);
}

/// Writes the month file at `path`: every slot before `endSlot` (every slot when -1)
/// that names an instant holds a good reading with its slot as temperature, its month
/// code as dew point and a pressure. Returns the number of minutes written.
inline int writeSlotMonth(const QString& path, int year, int month, int endSlot = -1) {
    QDir().mkpath(QFileInfo(path).path());
    const int slots = storecal::daysInMonth(year, month) * 1440;
    MonthData data(slots);
    data.month_start_date = storecal::localMidnight(year, month, 1);
    int written = 0;
    for (int slot = 0; slot < (endSlot < 0 ? slots : endSlot); ++slot) {
        // A station stores nothing in the hour the clock skips.
        const std::optional<double> t = sampleindex::instantOfPlace({year, month, slot});
        if (!t) continue;
        SampleRecord r;
        r.core.validation = kGoodSample;
        r.core.time_of_sample = *t;
        r.set(SampleField::Temperature, static_cast<float>(slot));
        r.set(SampleField::DewPoint, monthCode(year, month));
        r.set(SampleField::Pressure, 1000.0f);
        data.samples.set(slot, r);
        ++written;
    }
    if (!monthfile::writeWholeMonth(path, data).ok()) return -1;
    return written;
}

/// The minute a time text of the export names ("16-Dec-2026 at 10:00").
inline std::optional<sampleindex::MonthSlot> minuteOfText(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{2})-([A-Z][a-z]{2})-(\\d{4}) at (\\d{2}):(\\d{2})$"));
    static const QStringList months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch() || !months.contains(m.captured(2))) return std::nullopt;
    return sampleindex::MonthSlot{
        m.captured(3).toInt(), int(months.indexOf(m.captured(2))) + 1,
        (m.captured(1).toInt() - 1) * 1440 + m.captured(4).toInt() * 60 + m.captured(5).toInt()};
}

}  // namespace slotmonths
