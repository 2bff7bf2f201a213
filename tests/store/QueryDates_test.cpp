// The query dialog's dates as text: its own printed form, the plain description,
// and the reader that takes them back.

#include "store/QueryDates.h"

#include <gtest/gtest.h>

#include "store/DataManager_fixture.h"

namespace {

class QueryDatesTest : public dmtest::DataManagerTest {};

TEST_F(QueryDatesTest, PrintedFormsAndWhatTheReaderTakes) {
    const double winter = at(2009, 3, 17, 14, 5);
    const double summer = at(2024, 7, 1, 0, 30, 15);
    EXPECT_EQ(querydates::printDate(winter), QStringLiteral("14:05 03/17/09"));
    EXPECT_EQ(querydates::describeDate(winter), QStringLiteral("2009-03-17 14:05:00 +0100"));
    EXPECT_EQ(querydates::describeDate(summer), QStringLiteral("2024-07-01 00:30:15 +0200"));

    struct Case {
        const char* text;
        std::optional<double> date;
    };
    const std::vector<Case> cases = {
        {"14:05 03/17/09", winter},
        {"  14:05 03/17/09 ", winter},
        {"2009-03-17 14:05:00 +0100", winter},
        {"2009-03-17 13:05:00 +0000", winter},
        {"2009-03-17 14:05", winter},
        {"2009-03-17", at(2009, 3, 17, 0, 0)},
        {"00:30 07/01/24", summer - 15},
        {"23:59 12/31/69", at(1969, 12, 31, 23, 59)},
        {"2024-02-30", std::nullopt},
        {"25:00 03/17/09", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(querydates::readDate(QString::fromLatin1(c.text)), c.date);
    }
    for (const double t : {winter, summer}) {
        EXPECT_EQ(querydates::readDate(querydates::describeDate(t)), t);
        EXPECT_EQ(querydates::readDate(querydates::printDate(t)), t - 15.0 * (t == summer));
    }
}

}  // namespace

namespace {

// The words anchored at now, the journal's stamps and the export's fields, and text
// that names no date, which the callers take as now.
TEST_F(QueryDatesTest, WordsStampsAndUnreadableTextMeaningNow) {
    const double now = at(2024, 3, 5, 12, 0, 20);
    const QLocale english(QStringLiteral("en_US"));
    struct Case {
        const char* text;
        std::optional<double> date;
    };
    const std::vector<Case> cases = {
        {"now", now},
        {" NOW ", now},
        {"midnight", at(2024, 3, 5, 0, 0)},
        {"Midnight", at(2024, 3, 5, 0, 0)},
        {"today", now},
        {"today 9:15 pm", at(2024, 3, 5, 21, 15)},
        {"yesterday 14:30", at(2024, 3, 4, 14, 30)},
        // the journal's stamps: 24-hour (hour 24 is the first hour of the day written),
        // 12-hour and back-dated
        {"05-Mar-2024 14:30:00", at(2024, 3, 5, 14, 30)},
        {"05-Mar-2024 24:30:00", at(2024, 3, 5, 0, 30)},
        {"01-Jan-2025 24:00:05", at(2025, 1, 1, 0, 0, 5)},
        {"31-Dec-2024 23:59:59", at(2024, 12, 31, 23, 59, 59)},
        {"05-Mar-2024 2:30 PM", at(2024, 3, 5, 14, 30)},
        {"05-Mar-2024 12:05 AM", at(2024, 3, 5, 0, 5)},
        {"05-Mar-2024, 14:30", at(2024, 3, 5, 14, 30)},
        // the export's fields show "%H:%M %x"
        {"00:00 03/05/24", at(2024, 3, 5, 0, 0)},
        {"12:00 03/05/24", at(2024, 3, 5, 12, 0)},
        // not dates
        {"now 14:30", std::nullopt},
        {"midnight 5:00", std::nullopt},
        {"yesterday 25:00", std::nullopt},
        {"05-Mar-2024 24:60:00", std::nullopt},
        {"nowhere", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(querydates::readDate(text, now, english), c.date);
        EXPECT_EQ(querydates::readDateOrNow(text, now, english), c.date.value_or(now));
    }
    // Without a now the words are not dates.
    EXPECT_EQ(querydates::readDate(QStringLiteral("now")), std::nullopt);
    EXPECT_EQ(querydates::readDate(QStringLiteral("05-Mar-2024, 14:30")), at(2024, 3, 5, 14, 30));
    // Midnight on the day summer time starts is still that day's first minute.
    const double springNoon = at(2024, 3, 31, 12, 0);
    EXPECT_EQ(querydates::readDate(QStringLiteral("midnight"), springNoon), at(2024, 3, 31, 0, 0));
}

}  // namespace
