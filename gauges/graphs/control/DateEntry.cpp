#include "gauges/graphs/control/DateEntry.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <optional>

namespace dateentry {
namespace {

QDateTime localFromSeconds(double s) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(s * 1000.0)));
}

double seconds(const QDateTime& t) {
    return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0;
}

// "24:MM" of a 1-to-24 hour clock is the first hour of the day written.
QString midnightAsZero(QString text) {
    static const QRegularExpression hour24(QStringLiteral("(?<=^|[\\sT,])24(?=:[0-5]\\d)"));
    text.replace(hour24, QStringLiteral("00"));
    return text;
}

std::optional<QTime> readTime(const QString& text) {
    static const char* const formats[] = {"H:mm", "H:mm:ss", "h:mm AP", "h:mm:ss AP",
                                          "h AP", "h:mmAP",  "hAP"};
    const QLocale c = QLocale::c();
    for (const char* f : formats) {
        const QTime t = c.toTime(text, QLatin1String(f));
        if (t.isValid()) return t;
    }
    return std::nullopt;
}

std::optional<QDateTime> readWords(const QString& text, double now_s) {
    static const QRegularExpression words(QStringLiteral("^(now|today|yesterday)(?:\\s+(.+))?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = words.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QString word = m.captured(1).toLower();
    const QString timeText = m.captured(2);
    if (word == QLatin1String("now")) {
        if (!timeText.isEmpty()) return std::nullopt;
        return localFromSeconds(now_s);
    }
    QDateTime day = localFromSeconds(now_s);
    // A calendar day back keeps the wall-clock time across a change of summer time.
    if (word == QLatin1String("yesterday")) day = day.addDays(-1);
    if (timeText.isEmpty()) return day;
    const std::optional<QTime> time = readTime(midnightAsZero(timeText));
    if (!time) return std::nullopt;
    return QDateTime(day.date(), *time);
}

std::optional<QDateTime> readIso(const QString& text) {
    static const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}(?:[T ]\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?"
                       "(?:Z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    if (!iso.match(text).hasMatch()) return std::nullopt;
    QString t = midnightAsZero(text);
    if (t.size() > 10) t[10] = QLatin1Char('T');
    const QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid()) return std::nullopt;
    return d;
}

// The panel's and the journal's own texts. Their month names are English by default
// and the user's language when the string table says so; both are read.
std::optional<QDateTime> readStamps(const QString& text, const QLocale& userLocale) {
    static const char* const formats[] = {
        "d MMM yyyy H:mm",      "d MMM yyyy H:mm:ss",      "d MMM yyyy h:mm AP", "d MMM yyyy",
        "d-MMM-yyyy H:mm:ss",   "d-MMM-yyyy H:mm",         "d-MMM-yyyy h:mm AP", "d-MMM-yyyy, H:mm",
        "d-MMM-yyyy 'at' H:mm", "d-MMM-yyyy 'at' h:mm AP", "d-MMM-yyyy",
    };
    const QString t = midnightAsZero(text);
    for (const QLocale& locale : {QLocale::c(), userLocale}) {
        for (const char* f : formats) {
            const QDateTime d = locale.toDateTime(t, QLatin1String(f));
            if (d.isValid()) return d;
        }
    }
    return std::nullopt;
}

// Qt reads a two-digit year as 19yy; a weather record's dates lie after 2000.
QDateTime twoDigitYearsInThisCentury(const QDateTime& d, const QString& format) {
    if (format.contains(QLatin1String("yyyy")) || !format.contains(QLatin1String("yy"))) return d;
    return d.addYears(100);
}

std::optional<QDateTime> readLocale(const QString& text, const QLocale& locale) {
    for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QString dateTimeFormat = locale.dateTimeFormat(type);
        const QDateTime d = locale.toDateTime(text, dateTimeFormat);
        if (d.isValid()) return twoDigitYearsInThisCentury(d, dateTimeFormat);
        const QString dateFormat = locale.dateFormat(type);
        const QDate day = locale.toDate(text, dateFormat);
        if (day.isValid()) {
            return twoDigitYearsInThisCentury(day.startOfDay(), dateFormat);
        }
    }
    return std::nullopt;
}

}  // namespace

qnd::Result<double> parse(const QString& text, double now_s, const QLocale& userLocale) {
    const QString t = text.simplified();
    if (!t.isEmpty() && std::isfinite(now_s)) {
        for (const auto& read : {
                 readWords(t, now_s),
                 readIso(t),
                 readStamps(t, userLocale),
                 readLocale(t, userLocale),
             }) {
            if (read && read->isValid()) return {qnd::Status::success(), seconds(*read)};
        }
    }
    return {qnd::Status::invalidData(
                QStringLiteral("\"%1\" is not a date the graphs can go to: type it like \"5 Mar "
                               "2024 14:30\", \"2024-03-05 14:30\", \"today 9:00\" or "
                               "\"yesterday\".")
                    .arg(text)),
            0.0};
}

}  // namespace dateentry
