/*
 * Turns typed or program-written date text into seconds since 1970, and such seconds back into two
 * fixed text forms. Both readDate overloads squeeze the blanks and hand over to readForms, which
 * returns the first valid result: the field-by-field forms first, then the relative words, ISO
 * text, stamps and the locale's own formats. The field-by-field reader computes its seconds
 * directly, while the others produce a QDateTime that seconds() converts. A reader that cannot use
 * a text returns nullopt, which passes the text on to the next one.
 */
#include "store/QueryDates.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <cmath>
#include <cstdlib>

#include "platform/CFormat.h"
#include "store/LocalCalendar.h"
#include "store/LocaleFormat.h"

namespace querydates {

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, int m, int d) {
    // The year is counted from March, so that the leap day falls at its end: January and February
    // belong to the year before. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe
    // 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Days since 1 March. With March as month 0, (153 * month + 2) / 5 is the number of days
    // before that month: April, month 1, gives 155 / 5 = 31.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool validFields(int year, int month, int day, int hour, int minute, int second) {
    // The month is checked before daysInMonth is asked about it. Hour 24 fails here, so an ISO
    // text such as "2024-03-05 24:30" gets past readPrinted to readIso, which takes it as 00:30.
    return year >= 1900 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= storecal::daysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 59;
}

std::optional<double> local(int year, int month, int day, int hour, int minute, int second) {
    if (!validFields(year, month, day, hour, minute, second)) return std::nullopt;
    // instantOf resolves only to the minute, so the seconds are added afterwards.
    return storecal::MonthClock(year, month).instantOf(day, hour, minute) + second;
}

int number(const QRegularExpressionMatch& m, int group) {
    return m.captured(group).toInt();
}

// The query dialog's own two forms and plain ISO dates, read field by field.
std::optional<double> readPrinted(const QString& text) {
    static const QRegularExpression printed(
        QStringLiteral("^(\\d{1,2}):(\\d{2}) (\\d{1,2})/(\\d{1,2})/(\\d{2})$"));
    static const QRegularExpression described(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) ([+-])(\\d{2})(\\d{2})$"));
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?: (\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));

    if (const QRegularExpressionMatch m = printed.match(text); m.hasMatch()) {
        const int yy = number(m, 5);
        return local(yy < 69 ? 2000 + yy : 1900 + yy, number(m, 3), number(m, 4), number(m, 1),
                     number(m, 2), 0);
    }
    if (const QRegularExpressionMatch m = described.match(text); m.hasMatch()) {
        const int year = number(m, 1), month = number(m, 2), day = number(m, 3);
        const int hour = number(m, 4), minute = number(m, 5), second = number(m, 6);
        const int offsetHours = number(m, 8), offsetMinutes = number(m, 9);
        // The offset is bounded separately because validFields knows only the date and time; hours
        // up to 14 pass, with any minutes up to 59.
        if (!validFields(year, month, day, hour, minute, second) || offsetHours > 14 ||
            offsetMinutes > 59) {
            return std::nullopt;
        }
        const int sign = m.captured(7) == QLatin1String("-") ? -1 : 1;
        // The fields are first counted as if they were UTC, then the written offset is taken off,
        // so the computer's own zone plays no part. "2009-03-17 14:05:00 +0100" is day 14320,
        // giving 1237298700, less 3600 = 1237295100.
        const double utc = static_cast<double>(daysFromCivil(year, month, day)) * 86400.0 +
                           hour * 3600 + minute * 60 + second;
        return utc - sign * (offsetHours * 3600 + offsetMinutes * 60);
    }
    if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch()) {
        // Groups that took no part in the match have length 0, so a bare date reads as 00:00:00
        // and a time without seconds as second 0.
        const bool hasTime = m.capturedLength(4) > 0;
        return local(number(m, 1), number(m, 2), number(m, 3), hasTime ? number(m, 4) : 0,
                     hasTime ? number(m, 5) : 0, m.capturedLength(6) > 0 ? number(m, 6) : 0);
    }
    return std::nullopt;
}

QDateTime localFromSeconds(double s) {
    // Rounds to the nearest millisecond instead of cutting off. The value must be finite; readDate
    // lets no other "now" through to here.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(s * 1000.0)));
}

double seconds(const QDateTime& t) {
    return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0;
}

// "24:MM" of a 1-to-24 hour clock is the first hour of the day written.
QString midnightAsZero(QString text) {
    // Matches 24 only as an hour: at the start or after a blank, T or comma, and before a colon
    // and minutes. The 24 in "10:24:30" follows a colon and stays.
    static const QRegularExpression hour24(QStringLiteral("(?<=^|[\\sT,])24(?=:[0-5]\\d)"));
    text.replace(hour24, QStringLiteral("00"));
    return text;
}

std::optional<QTime> readTime(const QString& text) {
    static const char* const formats[] = {"H:mm", "H:mm:ss", "h:mm AP", "h:mm:ss AP",
                                          "h AP", "h:mmAP",  "hAP"};
    // The C locale keeps AM and PM in English whatever the user's language. A format must fit the
    // whole text, so "2:30 PM" fails "H:mm" and is taken by "h:mm AP".
    const QLocale c = QLocale::c();
    for (const char* f : formats) {
        const QTime t = c.toTime(text, QLatin1String(f));
        if (t.isValid()) return t;
    }
    return std::nullopt;
}

enum class Word { None, Now, Midnight, Today, Yesterday };

// The word in English or as the string table has it.
Word wordOf(const QString& text) {
    static const struct {
        const char* key;
        Word word;
    } words[] = {{"now", Word::Now},
                 {"midnight", Word::Midnight},
                 {"today", Word::Today},
                 {"yesterday", Word::Yesterday}};
    for (const auto& w : words) {
        if (text.compare(QLatin1String(w.key), Qt::CaseInsensitive) == 0 ||
            text.compare(textformat::lookUp("QueryDates", w.key), Qt::CaseInsensitive) == 0) {
            return w.word;
        }
    }
    return Word::None;
}

std::optional<QDateTime> readWords(const QString& text, double now) {
    // Relies on the text being simplified already: one blank at most separates the word from its
    // time.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const Word word = wordOf(blank < 0 ? text : text.left(blank));
    const QString timeText = blank < 0 ? QString() : text.mid(blank + 1);
    switch (word) {
        case Word::None:
            return std::nullopt;
        case Word::Now:
        case Word::Midnight:
            if (!timeText.isEmpty()) return std::nullopt;
            if (word == Word::Now) return localFromSeconds(now);
            // startOfDay gives the first moment that exists on that date, which is later than
            // 00:00 where a clock change skips midnight.
            return localFromSeconds(now).date().startOfDay();
        case Word::Today:
        case Word::Yesterday:
            break;
    }
    QDateTime day = localFromSeconds(now);
    // A calendar day back keeps the wall-clock time across a change of summer time.
    if (word == Word::Yesterday) day = day.addDays(-1);
    // Without a time, the word keeps the time of day of "now": at 14:30, "yesterday" means 14:30
    // the day before, not midnight.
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
    // The pattern fixes the date at ten characters, so index 10 is the separator, be it a blank or
    // already a T.
    if (t.size() > 10) t[10] = QLatin1Char('T');
    const QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid()) return std::nullopt;
    return d;
}

// The panels' and the journal's own texts. Their month names are English by default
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

// Qt reads a two-digit year as 19yy; the dates typed here lie after 2000.
QDateTime twoDigitYearsInThisCentury(const QDateTime& d, const QString& format) {
    // The format that parsed the text decides: with "yy", a typed 24 was read as 1924 and becomes
    // 2024. Four-digit years stay as typed.
    if (format.contains(QLatin1String("yyyy")) || !format.contains(QLatin1String("yy"))) return d;
    return d.addYears(100);
}

std::optional<QDateTime> readLocale(const QString& text, const QLocale& locale) {
    // For each length, the format with a time is tried before the date alone, which then means the
    // start of that day.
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

std::optional<double> readForms(const QString& t, std::optional<double> now,
                                const QLocale& userLocale) {
    if (t.isEmpty()) return std::nullopt;
    if (const std::optional<double> printed = readPrinted(t)) return printed;
    // All four readers run before the loop starts; their order decides only whose result wins.
    // Without a "now", the words count as unread.
    for (const auto& read : {
             now ? readWords(t, *now) : std::nullopt,
             readIso(t),
             readStamps(t, userLocale),
             readLocale(t, userLocale),
         }) {
        if (read && read->isValid()) return seconds(*read);
    }
    return std::nullopt;
}

}  // namespace

QString printDate(double t) {
    const storecal::LocalFields f = storecal::localFields(t);
    // The double remainder keeps the two digits from going negative. Seconds and century are lost,
    // so only years 1969 to 2068 read back as the same year.
    return qnd::cformat("%02d:%02d %02d/%02d/%02d", f.hour, f.minute, f.month, f.day,
                        ((f.year % 100) + 100) % 100);
}

QString describeDate(double t) {
    const storecal::LocalFields f = storecal::localFields(t);
    const int offset = storecal::utcOffsetAt(t) / 60;
    // The sign is printed separately from the absolute minutes; otherwise an offset of -30
    // minutes, whose hour part is 0, would lose its minus.
    const int a = std::abs(offset);
    return qnd::cformat("%04d-%02d-%02d %02d:%02d:%02d %c%02d%02d", f.year, f.month, f.day, f.hour,
                        f.minute, f.second, offset < 0 ? '-' : '+', a / 60, a % 60);
}

std::optional<double> readDate(const QString& text) {
    return readForms(text.simplified(), std::nullopt, QLocale());
}

std::optional<double> readDate(const QString& text, double now, const QLocale& userLocale) {
    // A NaN or infinite "now" cannot anchor the words, so only texts that carry their own date are
    // read.
    if (!std::isfinite(now)) return readDate(text);
    return readForms(text.simplified(), now, userLocale);
}

double readDateOrNow(const QString& text, double now, const QLocale& userLocale) {
    return readDate(text, now, userLocale).value_or(now);
}

}  // namespace querydates
