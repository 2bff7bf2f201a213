// The data export over months 0 to 12 back, both clock changes and a run of missing
// months: each line's time names the minute whose values it carries, and a range
// holds its own stored minutes, all of them and no others.

#include <gtest/gtest.h>

#include "store/export/ExportMonths_fixture.h"

namespace {

using sampleindex::MonthSlot;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class DataExportMonthsTest : public exporttest::ExportMonthsTest {};

// QND2's first unit choices.
const QString kUnitsLine = QStringLiteral(
    "Units: Temperature \u00b0C, Dewpoint \u00b0C, Wind speed km/h, Direction \u00b0, Pressure "
    "mb, Precipitation mm.");

TEST_F(DataExportMonthsTest, EachLineNamesTheMinuteItCarries) {
    struct Case {
        const char* name;
        double from;
        double to;
        int lines;
        MonthSlot first;
        MonthSlot last;
    };
    // Wall-clock time alone cannot name the second pass through the hour, so at() is taken for the
    // first pass and an hour of seconds is added.
    const double autumnRepeat = 3600.0;  // the second 01:00 to 01:59 of 25 October
    // The start minute is included and the end minute is not, so a range up to 10:00 ends with
    // 9:59. Slots count wall-clock minutes from 0 at the start of the month, so slotOf(16, 10, 0)
    // is also the number of minutes before it. October still has 31 × 1440 lines, because the
    // repeated hour shares its slots, while March has 60 fewer, because the skipped hour has none.
    const std::vector<Case> cases = {
        {"the current month up to now",
         at(2026, 12, 1, 0, 0),
         now(),
         slotOf(16, 10, 0),
         {2026, 12, 0},
         {2026, 12, slotOf(16, 9, 59)}},
        {"a month back",
         at(2026, 11, 1, 0, 0),
         at(2026, 12, 1, 0, 0),
         30 * 1440,
         {2026, 11, 0},
         {2026, 11, slotOf(30, 23, 59)}},
        {"two months back, with the autumn change",
         at(2026, 10, 1, 0, 0),
         at(2026, 11, 1, 0, 0),
         31 * 1440,
         {2026, 10, 0},
         {2026, 10, slotOf(31, 23, 59)}},
        {"the night of the autumn change",
         at(2026, 10, 25, 0, 30),
         at(2026, 10, 25, 3, 0),
         150,
         {2026, 10, slotOf(25, 0, 30)},
         {2026, 10, slotOf(25, 2, 59)}},
        {"in the repeated hour",
         at(2026, 10, 25, 1, 30) + autumnRepeat,
         at(2026, 10, 25, 1, 40) + autumnRepeat,
         10,
         {2026, 10, slotOf(25, 1, 30)},
         {2026, 10, slotOf(25, 1, 39)}},
        {"across the end of a month",
         at(2026, 10, 31, 23, 30),
         at(2026, 11, 1, 0, 30),
         60,
         {2026, 10, slotOf(31, 23, 30)},
         {2026, 11, slotOf(1, 0, 29)}},
        {"nine months back, with the spring change",
         at(2026, 3, 1, 0, 0),
         at(2026, 4, 1, 0, 0),
         31 * 1440 - 60,
         {2026, 3, 0},
         {2026, 3, slotOf(31, 23, 59)}},
        {"the night of the spring change",
         at(2026, 3, 29, 0, 30),
         at(2026, 3, 29, 3, 0),
         90,
         {2026, 3, slotOf(29, 0, 30)},
         {2026, 3, slotOf(29, 2, 59)}},
        {"twelve months back, behind missing months",
         at(2025, 12, 1, 0, 0),
         at(2026, 1, 1, 0, 0),
         31 * 1440,
         {2025, 12, 0},
         {2025, 12, slotOf(31, 23, 59)}},
        {"across missing months",
         at(2025, 12, 31, 23, 0),
         at(2026, 3, 1, 1, 0),
         120,
         {2025, 12, slotOf(31, 23, 0)},
         {2026, 3, slotOf(1, 0, 59)}},
        {"everything up to now",
         at(2025, 1, 1, 0, 0),
         now(),
         stored_,
         {2025, 12, 0},
         {2026, 12, slotOf(16, 9, 59)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1 so that a build that never sets the count cannot pass for one that wrote no
        // lines.
        int written = -1;
        const QString text = exporter_->build(request(c.from, c.to), &written);
        EXPECT_EQ(written, c.lines);
        // The count offered before an export must match what build writes, including over clock
        // changes and missing months.
        EXPECT_EQ(exporter_->lineCount(c.from, c.to, 0), c.lines);

        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[1], kUnitsLine);
        int count = 0;
        std::optional<MonthSlot> first;
        std::optional<MonthSlot> previous;
        for (qsizetype i = 3; i < lines.size() && !lines[i].isEmpty(); ++i) {
            const QStringList cells = lines[i].split(QLatin1Char('\t'));
            // Eight quantities, each followed by a tab, make nine cells, the last one empty.
            ASSERT_EQ(cells.size(), 9) << lines[i].toStdString();
            const std::optional<MonthSlot> named = slotmonths::minuteOfText(cells[0]);
            ASSERT_TRUE(named) << cells[0].toStdString();
            // The minute whose values the line carries: its slot and its month.
            const int code = cells[3].toDouble() > 0 ? static_cast<int>(cells[3].toDouble()) : 0;
            // The fixture stores each minute's identity in its values: the temperature is the slot
            // and the dew point is year × 100 + month. So 202612 splits into 2026 and 12. Text
            // that is no number reads as 0 and gives a month that matches no real time.
            const MonthSlot carried{code / 100, code % 100, static_cast<int>(cells[2].toDouble())};
            ASSERT_EQ(*named, carried) << lines[i].toStdString();
            // Strictly increasing order also rules out duplicates, so a slot of the repeated
            // autumn hour written twice would fail here.
            if (previous) {
                ASSERT_LT(*previous, carried);
            }
            if (!first) first = carried;
            previous = carried;
            ++count;
        }
        EXPECT_EQ(count, c.lines);
        // With no lines there is no first or last minute to compare.
        if (c.lines == 0) continue;
        // An optional without a value is unequal to any minute, so a missing line fails here too.
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(previous, c.last);
    }
}

TEST_F(DataExportMonthsTest, ARangeWithNothingStoredHasNoLines) {
    // June 2026 is missing; the months on either side are not touched.
    int written = -1;
    const QString text =
        exporter_->build(request(at(2026, 6, 1, 0, 0), at(2026, 7, 1, 0, 0)), &written);
    // Nothing stored is an ordinary result: the count is set to 0, not left at -1, and the title
    // and units line are still written.
    EXPECT_EQ(written, 0);
    EXPECT_EQ(exporter_->lineCount(at(2026, 6, 1, 0, 0), at(2026, 7, 1, 0, 0), 0), 0);
    EXPECT_EQ(text, QStringLiteral("QND Data Export created at 10:00:00 16-Dec-26\n") + kUnitsLine +
                        QStringLiteral("\n\n"));
}

}  // namespace
