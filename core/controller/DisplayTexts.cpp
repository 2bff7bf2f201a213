/*
 * Turns plain numbers into status texts, with the wording looked up in the installed translations
 * where there is one. The functions keep no state, and wakeReport relies on missedUpdates for the
 * count in its longer form.
 */
#include "core/controller/DisplayTexts.h"

#include <QCoreApplication>
#include <cmath>

#include "platform/CFormat.h"

namespace DisplayTexts {

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

// Ticks lie at 30 s past each multiple of the period; subtracting this puts them on the multiples
// themselves.
constexpr double kGridOffset_s = 30.0;
}  // namespace

QString lastRainText(const std::optional<QString>& dayText, bool isToday, float amount,
                     const QString& unitText) {
    if (!dayText) return QStringLiteral("N/A");
    const QString day = isToday ? tr("Today") : *dayText;
    return day + qnd::cformat(" (%.2f ", static_cast<double>(amount)) + unitText + QLatin1Char(')');
}

QString uptimeText(double uptime_s) {
    // NaN, infinite and negative times become 0 here. As an example, 93784 s splits into 1 day, 2
    // hours and 3 minutes, and the last 4 s are dropped.
    const long long u =
        std::isfinite(uptime_s) && uptime_s > 0 ? static_cast<long long>(uptime_s) : 0;
    const long long days = u / 86400;
    const long long hours = (u - days * 86400) / 3600;
    const long long minutes = (u - days * 86400 - hours * 3600) / 60;
    // The table's wording is the translator's; without one the program says it so.
    QString format = QCoreApplication::translate("QND", "uptime_str");
    // translate() hands back the key itself when it finds no entry, which is how a missing
    // translation shows.
    if (format == QLatin1String("uptime_str")) {
        format = QStringLiteral("%1 days, %2 hours, %3 minutes");
    }
    return format.arg(days).arg(hours).arg(minutes);
}

int missedUpdates(double asleep_since_s, double awake_at_s, int sampleTime_s) {
    // The negated comparison also catches NaN, which would pass a plain <= test.
    if (sampleTime_s <= 0 || !(awake_at_s > asleep_since_s)) return 0;
    const double period = sampleTime_s;
    // With a period of 300, asleep at 1000 and awake at 1700, this is floor(1670/300) -
    // floor(970/300) = 5 - 3 = 2, the ticks at 1230 and 1530. A tick exactly at the start is not
    // counted, one exactly at the end is.
    const double missed = std::floor((awake_at_s - kGridOffset_s) / period) -
                          std::floor((asleep_since_s - kGridOffset_s) / period);
    return missed > 0 ? static_cast<int>(missed) : 0;
}

QString wakeReport(double asleep_since_s, double awake_at_s, int sampleTime_s) {
    const double asleep_s = awake_at_s - asleep_since_s;
    if (asleep_s < 60.0) {
        return tr("QND was asleep for %1 seconds and missed no updates.")
            .arg(static_cast<int>(std::trunc(asleep_s)));
    }
    return tr("QND was asleep for %1 minutes and missed %2 updates. Re-initializing.")
        .arg(static_cast<long long>(std::trunc(asleep_s / 60.0)))
        .arg(missedUpdates(asleep_since_s, awake_at_s, sampleTime_s));
}

}  // namespace DisplayTexts
