/*
 * Checks that times given as seconds since 1970 are written by Unicode-style date patterns in a
 * chosen zone, always with the calendar year. The utc helper makes the inputs independent of the
 * machine's zone; only the last test depends on the local zone, which it sets itself.
 */
#include "platform/DateFormat.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace {

double utc(int y, int mo, int d, int h, int mi, int s) {
    return static_cast<double>(
        QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toSecsSinceEpoch());
}

// Quoted text must stay untouched. A doubled apostrophe inside quotes is a literal one and does
// not end them, so in the "It''s" case only the last Y changes.
TEST(CalendarYearPattern, WeekYearLettersOutsideQuotesBecomeCalendarYear) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"dd-MMM-YYYY", "dd-MMM-yyyy"}, {"YY", "yy"},     {"'Year' YYYY", "'Year' yyyy"},
        {"'It''s Y' Y", "'It''s Y' y"}, {"yyyy", "yyyy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qnd::calendarYearPattern(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
    }
}

struct StampCase {
    double when;
    const char* pattern;
    const char* expected;
};

// "kk" counts hours from 1 to 24, so seven seconds past midnight reads 24:00:07. By ISO weeks, 1
// January 2021 still belongs to 2020.
TEST(DateFormatter, FormatsInTheGivenZoneWithTheCalendarYear) {
    const StampCase cases[] = {
        {utc(2026, 12, 13, 15, 4, 5), "h:mm:ss a dd-MMM-YYYY", "3:04:05 PM 13-Dec-2026"},
        {utc(2026, 12, 13, 15, 4, 5), "kk:mm:ss dd-MMM-YYYY", "15:04:05 13-Dec-2026"},
        {utc(2026, 12, 13, 0, 0, 7), "kk:mm:ss", "24:00:07"},
        // The week of New Year: the week-based year would say 2025 here.
        {utc(2024, 12, 31, 12, 0, 0), "dd-MMM-YYYY", "31-Dec-2024"},
        {utc(2021, 1, 1, 12, 0, 0), "dd-MMM-YYYY", "01-Jan-2021"},
    };
    for (const auto& c : cases) {
        qnd::DateFormatter f(QString::fromUtf8(c.pattern), QStringLiteral("en_US"),
                             QStringLiteral("UTC"));
        ASSERT_TRUE(f.isValid());
        EXPECT_EQ(f.format(c.when).toStdString(), c.expected) << c.pattern;
    }
}

// Berlin is two hours ahead of UTC in July and one hour in January, so the same noon gives 14:00
// and 13:00.
TEST(DateFormatter, NamedZoneAppliesDaylightSaving) {
    const double summer = utc(2026, 7, 1, 12, 0, 0);
    const double winter = utc(2026, 1, 1, 12, 0, 0);
    EXPECT_EQ(qnd::formatDate(summer, QStringLiteral("HH:mm"), QStringLiteral("en_US"),
                              QStringLiteral("Europe/Berlin")),
              QStringLiteral("14:00"));
    EXPECT_EQ(qnd::formatDate(winter, QStringLiteral("HH:mm"), QStringLiteral("en_US"),
                              QStringLiteral("Europe/Berlin")),
              QStringLiteral("13:00"));
}

TEST(DateFormatter, LocalZoneFollowsTz) {
    qputenv("TZ", "Australia/Sydney");
    // Needed after each change of TZ, before local times are asked for again.
    qnd::reloadLocalTimeZone();
    // June is winter in Sydney, so the offset is the standard ten hours.
    const double t = utc(2009, 6, 21, 0, 0, 0);
    EXPECT_EQ(qnd::formatDate(t, QStringLiteral("HH:mm"), QStringLiteral("en_US")),
              QStringLiteral("10:00"));
    EXPECT_EQ(qnd::localUtcOffsetSeconds(t), 10 * 3600);
    // TZ holds for the whole process; later tests find it at UTC, not at its earlier value.
    qputenv("TZ", "UTC");
    qnd::reloadLocalTimeZone();
    EXPECT_EQ(qnd::localUtcOffsetSeconds(t), 0);
}

}  // namespace
