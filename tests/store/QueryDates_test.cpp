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
