#include "store/QueryDates.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>

#include "platform/CFormat.h"
#include "store/LocalCalendar.h"

namespace querydates {

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool validFields(int year, int month, int day, int hour, int minute, int second) {
    return year >= 1900 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= storecal::daysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 59;
}

std::optional<double> local(int year, int month, int day, int hour, int minute, int second) {
    if (!validFields(year, month, day, hour, minute, second)) return std::nullopt;
    return storecal::MonthClock(year, month).instantOf(day, hour, minute) + second;
}

int number(const QRegularExpressionMatch& m, int group) {
    return m.captured(group).toInt();
}

}  // namespace

QString printDate(double t) {
    const storecal::LocalFields f = storecal::localFields(t);
    return qnd::cformat("%02d:%02d %02d/%02d/%02d", f.hour, f.minute, f.month, f.day,
                        ((f.year % 100) + 100) % 100);
}

QString describeDate(double t) {
    const storecal::LocalFields f = storecal::localFields(t);
    const int offset = storecal::utcOffsetAt(t) / 60;
    const int a = std::abs(offset);
    return qnd::cformat("%04d-%02d-%02d %02d:%02d:%02d %c%02d%02d", f.year, f.month, f.day, f.hour,
                        f.minute, f.second, offset < 0 ? '-' : '+', a / 60, a % 60);
}

std::optional<double> readDate(const QString& input) {
    const QString text = input.trimmed();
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
        if (!validFields(year, month, day, hour, minute, second) || offsetHours > 14 ||
            offsetMinutes > 59) {
            return std::nullopt;
        }
        const int sign = m.captured(7) == QLatin1String("-") ? -1 : 1;
        const double utc = static_cast<double>(daysFromCivil(year, month, day)) * 86400.0 +
                           hour * 3600 + minute * 60 + second;
        return utc - sign * (offsetHours * 3600 + offsetMinutes * 60);
    }
    if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch()) {
        const bool hasTime = m.capturedLength(4) > 0;
        return local(number(m, 1), number(m, 2), number(m, 3), hasTime ? number(m, 4) : 0,
                     hasTime ? number(m, 5) : 0, m.capturedLength(6) > 0 ? number(m, 6) : 0);
    }
    return std::nullopt;
}

}  // namespace querydates
